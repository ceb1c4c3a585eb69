// Turns an image into one of a single channel: its channels, or a mosaic's four sub-images, one
// below the other, side by side, or one of them alone.
#pragma once

#include "filters/channels/split_plan.h"
#include "imageproc/base/filter_base.h"

namespace qx {

struct ChannelSplitSettings {
  ChannelSplitMode mode = ChannelSplitMode::kVertical;
  int channelIndex = 0;
  bool deinterlace = false;  // every two lines of the result become one
};

class CFltChannelSplit final : public CFltBase {
 public:
  CFltChannelSplit();

  static TImageBufferPixelFormat GetOutputPixelFormat(TImageBufferPixelFormat input);

  // `inputFormat` is the one that is expected; the filter goes by the image it then gets.
  void SetUp(TImageBufferPixelFormat inputFormat, const ChannelSplitSettings& settings) {
    preparedFormat_ = inputFormat;
    settings_ = settings;
  }

  // Describes a layout without memory as the filter would leave that image.
  void DescribeOutput(CImageLayout2D& layout) const;

  bool RequiresOutputBuffer() const override {
    return IsActive() && !SplitsInPlace(preparedFormat_);
  }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;

  bool SplitsInPlace(TImageBufferPixelFormat format) const;
  SplitPlan PlanFor(const CImageLayout2D& input) const;
  void DescribeAsResult(CImageLayout2D& layout, const SplitPlan& plan) const;

  TImageBufferPixelFormat preparedFormat_ = ibpfAuto;
  ChannelSplitSettings settings_;
};

}  // namespace qx
