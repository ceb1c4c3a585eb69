// The geometry of a channel split: which parts of the input go where in the one-channel output.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "filters/channels/channel_place.h"
#include "primitives/types.h"

namespace qx {

enum class ChannelSplitMode { kVertical, kHorizontal, kExtractSingle };

// A channel of the input, or one of a mosaic's four sub-images.
struct SplitPart {
  // The position of a BGR101010Packed_V2 channel counts bit fields. The luma of 4:1:1 has the
  // stride 1, although it passes over the chroma.
  ChannelPlace source;
  int firstSourceLine = 0;

  // In samples of the output, which has no padding.
  std::int64_t start = 0;
  int lineStep = 0;
};

struct SplitPlan {
  int SourceLineStep() const { return isMosaic ? 2 : 1; }
  std::span<const SplitPart> Parts() const { return std::span(parts).first(partCount); }
  // Whether the input is too small to have the parts that are asked for.
  bool IsEmpty() const {
    return outputSize.width == 0 || partHeight == 0 || (isMosaic && parts[0].source.width == 0);
  }
  // Whether the parts leave no sample of the output unwritten.
  bool FillsOutput() const;

  RegionSize outputSize;
  std::array<SplitPart, 4> parts;
  int partCount = 0;
  int partHeight = 0;
  bool isMosaic = false;
};

// Looks at no pixel of `input`. `index` counts for kExtractSingle only, and is limited to the parts
// that the image has.
SplitPlan PlanSplit(const Image& input, bool isMosaic, ChannelSplitMode mode, int index);

}  // namespace qx
