// Writing pictures to files. Failures are thrown as an Error.
#pragma once

#include <filesystem>

#include "host/picture.h"

namespace qx::host {

// The bytes as they were delivered.
void WriteRaw(const Picture& picture, const std::filesystem::path& file);

// For the mono and packed RGB formats. Samples of more than 8 bits are scaled to 16, by repeating
// their high bits below them.
void WritePng(const Picture& picture, const std::filesystem::path& file);

}  // namespace qx::host
