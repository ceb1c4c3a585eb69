// Writing pictures to files. Failures are thrown as an Error. A picture into a FIFO or a device is
// written in place, and one into the file that standard output or error is goes through that open
// stream, after what stdio holds for it. A signal whose handler does not restart calls (no
// SA_RESTART) ends a wait for its reader, or for another writer of a file that can only be written
// in place, with an Error too. Any thread may call these.
#pragma once

#include <filesystem>

#include "host/picture.h"

namespace qx::host {

// The picture's bytes as they were delivered: the extent that its channels' offsets and line
// pitches and its height describe, which may be less than the buffer.
void WriteRaw(const Picture& picture, const std::filesystem::path& file);

// For the mono and packed RGB formats. Samples of more than 8 bits are scaled to 16, by repeating
// their high bits below them.
void WritePng(const Picture& picture, const std::filesystem::path& file);

}  // namespace qx::host
