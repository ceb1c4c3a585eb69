/*
 * Checks that both views have data, then narrows the image line by line.
 */
#include "formatconvert/mono32_to_mono16.h"

#include <algorithm>

#include "formatconvert/routines/routine_errors.h"
#include "imageproc/base/line_blocks.h"

namespace qx {

void Mono32ToMono16(ImageView<const std::uint32_t> source, ImageView<std::uint16_t> destination) {
  RequireData(__func__, source.data, destination.data);
  // The size comes from the source alone, so the destination must be at least as large.
  ForEachLine(source.width, source.height, [&](int y) {
    // The cast wraps: 70000 is stored as 4464.
    std::transform(source.Row(y), source.Row(y) + source.width, destination.Row(y),
                   [](std::uint32_t value) { return static_cast<std::uint16_t>(value); });
  });
}

}  // namespace qx
