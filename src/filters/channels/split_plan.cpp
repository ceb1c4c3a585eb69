/*
 * Works out where each part of a split comes from and where it lands. PlanSplit lets FindParts
 * describe the sources, then one of three placing functions, chosen by the mode, sets starts, line
 * steps and output size. These functions change the plan in place and rely on the order and widths
 * that FindParts has set. Rounding can leave gaps in the output, which FillsOutput detects.
 */
#include "filters/channels/split_plan.h"

#include <algorithm>
#include <utility>

#include "imageproc/base/filter_errors.h"

namespace qx {
namespace {

using enum ChannelSplitMode;

bool IsYUV411(const Image& image) { return image.format == ibpfYUV411_UYYVYY_Packed; }

bool IsYUV422(const Image& image) {
  return IsPackedYUV422(image.format) || image.format == ibpfYUV422Planar;
}

ChannelPlace SourceOf(const Image& input, int channel) {
  if (input.Info().ChannelCount() == 1 || input.format == ibpfBGR101010Packed_V2) {
    return {.position = channel, .width = input.width};
  }
  if (!IsYUV411(input)) return PlaceOf(input, channel);
  // A group cut off by the right edge is left out: width 10 gives 2 groups, so 8 luma samples and
  // 2 of each chroma.
  const int groups = input.width / kYUV411GroupPixels;
  if (channel == 0) return {.position = 1, .width = groups * kYUV411GroupPixels};
  return {.position = channel == 1 ? 0 : 3, .stride = kYUV411GroupBytes, .width = groups};
}

// R, G, B and the fourth byte; or Y, U, V; or a mosaic's cell line by line. Not yet placed.
SplitPlan FindParts(const Image& input, bool isMosaic) {
  SplitPlan plan;
  if (isMosaic) {
    plan = {.partCount = 4, .partHeight = input.height / 2, .isMosaic = true};
    for (int k = 0; k < plan.partCount; ++k) {
      plan.parts[k] = {{.position = k % 2, .stride = 2, .width = input.width / 2}, k / 2};
    }
    return plan;
  }
  plan.partCount = input.format == ibpfRGBx888Packed ? 4 : input.Info().ChannelCount();
  plan.partHeight = input.height;
  for (int k = 0; k < plan.partCount; ++k) plan.parts[k].source = SourceOf(input, k);
  return plan;
}

void PlaceVertically(const Image& input, SplitPlan& plan) {
  const int width = plan.isMosaic ? input.width / 2 : input.width;
  const std::int64_t band = std::int64_t{width} * plan.partHeight;
  plan.outputSize = {width, input.height * (plan.isMosaic ? 2 : plan.partCount)};
  for (int k = 0; k < plan.partCount; ++k) {
    plan.parts[k].start = k * band;
    plan.parts[k].lineStep = width;
  }

  // The array holds four parts whatever the count, so these references are valid for a mono image
  // too.
  SplitPart& u = plan.parts[1];
  SplitPart& v = plan.parts[2];
  if (IsYUV422(input)) {  // U and V lie side by side
    plan.outputSize.height = 2 * input.height;
    v.start = u.start + u.source.width;
  } else if (IsYUV411(input)) {  // four lines of U, or V, fill one line
    // At 8 x 5 the luma takes 40 samples, U starts at 40 and V at 50. The height is 5 + 3 = 8, and
    // the last 4 of 64 samples belong to no part.
    plan.outputSize.height = input.height + (input.height + 1) / 2;
    u.lineStep = v.lineStep = u.source.width;
    v.start = u.start + band / kYUV411GroupPixels;
  }
}

void PlaceHorizontally(const Image& input, SplitPlan& plan) {
  // Four mosaic parts of half width, or Y and two half-width chroma parts, add up to twice the
  // input width.
  int width = input.width * (plan.isMosaic || IsYUV422(input) ? 2 : plan.partCount);
  if (IsYUV411(input)) width = input.width + input.width / 2;
  plan.outputSize = {width, plan.partHeight};

  // Swapped before the columns are given out, so part 2 stands leftmost. The vertical layout keeps
  // the order.
  if (formats::kPlanarRGB.Contains(input.format)) std::swap(plan.parts[0], plan.parts[2]);
  int column = 0;
  for (int k = 0; k < plan.partCount; ++k) {
    plan.parts[k].start = column;
    plan.parts[k].lineStep = width;
    // The luma of 4:1:1 reserves the full input width: at width 10, U starts at column 10 and V at
    // 12.
    column += k == 0 && IsYUV411(input) ? input.width : plan.parts[k].source.width;
  }
}

// For two families the index counts in the order of memory, and not that of the parts.
int PartFor(const Image& input, int index) {
  if (input.format == ibpfRGBx888Packed && index < 3) return kBlueFirst[index];
  if (IsPackedYUV422(input.format)) return ChannelOrderOf(input)[index];
  return index;
}

void KeepSingle(const Image& input, int index, SplitPlan& plan) {
  // Taken by value, since parts[0] is overwritten below. An index of 7 picks the last part.
  SplitPart part = plan.parts[PartFor(input, std::clamp(index, 0, plan.partCount - 1))];
  int width = part.source.width;
  if (IsYUV411(input) && part.source.stride == 1) {
    // Also the luma of a partial group, but a line of odd width ends before its last sample.
    width = input.width;
    // Luma is copied in pairs. At width 7 the output stays 7 wide but gets 6 samples per line, so
    // FillsOutput is false and the last column becomes 0.
    part.source.width = width - width % 2;
  }
  part.lineStep = width;
  plan.outputSize = {width, plan.partHeight};
  plan.parts[0] = part;
  plan.partCount = 1;
}

}  // namespace

bool SplitPlan::FillsOutput() const {
  std::int64_t samples = 0;
  // Comparing totals is enough as long as the parts do not overlap.
  for (const SplitPart& part : Parts()) samples += std::int64_t{part.source.width} * partHeight;
  return samples == std::int64_t{outputSize.width} * outputSize.height;
}

SplitPlan PlanSplit(const Image& input, bool isMosaic, ChannelSplitMode mode, int index) {
  SplitPlan plan = FindParts(input, isMosaic);
  if (mode == kVertical) {
    PlaceVertically(input, plan);
  } else if (mode == kHorizontal) {
    PlaceHorizontally(input, plan);
  } else if (mode == kExtractSingle) {
    KeepSingle(input, index, plan);
  } else {
    RaiseInternalException("qx::CFltChannelSplit::DoExecuteChannelSplit",
                           "Invalid channel split mode for this code branch(internal error)");
  }
  return plan;
}

}  // namespace qx
