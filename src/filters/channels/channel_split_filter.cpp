#include "filters/channels/channel_split_filter.h"

#include "filters/channels/split_kernels.h"

namespace qx {

CFltChannelSplit::CFltChannelSplit() : CFltBase("ChannelSplit", false) {
  // clang-format off
  RegisterInputFormats({
      ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono12Packed_V1, ibpfMono12Packed_V2, ibpfMono14,
      ibpfMono16,
      ibpfBGR888Packed, ibpfBGR101010Packed_V2, ibpfRGBx888Packed, ibpfRGB888Packed,
      ibpfRGB101010Packed, ibpfRGB121212Packed, ibpfRGB141414Packed, ibpfRGB161616Packed,
      ibpfRGB888Planar, ibpfRGBx888Planar,
      ibpfYUV411_UYYVYY_Packed, ibpfYUV422Packed, ibpfYUV422_10Packed, ibpfYUV422_UYVYPacked,
      ibpfYUV422_UYVY_10Packed, ibpfYUV444_UYVPacked, ibpfYUV444_UYV_10Packed, ibpfYUV444Packed,
      ibpfYUV444_10Packed, ibpfYUV422Planar});
  // clang-format on
}

TImageBufferPixelFormat CFltChannelSplit::GetOutputPixelFormat(TImageBufferPixelFormat input) {
  const PixelFormatInfo* info = FindPixelFormat(input);
  return info ? ChannelFormatOf(*info) : input;
}

// These planes lie one below the other already.
bool CFltChannelSplit::SplitsInPlace(TImageBufferPixelFormat format) const {
  return settings_.mode == ChannelSplitMode::kVertical && formats::kPlanarRGB.Contains(format);
}

SplitPlan CFltChannelSplit::PlanFor(const CImageLayout2D& input) const {
  const bool isMosaic = input.ChannelCount() == 1 && input.HasAttribute(kAttrBayerParity);
  return PlanSplit({input.Format(), input.Width(), input.Height()}, isMosaic, settings_.mode,
                   settings_.channelIndex);
}

void CFltChannelSplit::DescribeAsResult(CImageLayout2D& layout, const SplitPlan& plan) const {
  const int linesInOne = settings_.deinterlace ? 2 : 1;
  layout.Allocate(GetOutputPixelFormat(layout.Format()), plan.outputSize.width * linesInOne,
                  plan.outputSize.height / linesInOne);
}

void CFltChannelSplit::DescribeOutput(CImageLayout2D& layout) const {
  if (!IsActive() || !IsFormatRegistered(layout.Format())) return;
  const SplitPlan plan = PlanFor(layout);
  if (plan.IsEmpty()) return;
  if (!SplitsInPlace(layout.Format())) layout.ClearAttributes();
  DescribeAsResult(layout, plan);
}

CImageLayout2D& CFltChannelSplit::DoExecute(CDriver& driver, CProcHead& request,
                                            CImageLayout2D& input) {
  const SplitPlan plan = PlanFor(input);
  if (plan.IsEmpty()) {
    RaiseInternalErrorCode("qx::CFltChannelSplit::CopyChannel", kPrimitiveBadSize, "(pCopyFunc)");
  }
  if (SplitsInPlace(input.Format())) {
    DescribeAsResult(input, plan);
    return input;
  }
  FilterOutput output = InstallOutput(driver, request, GetOutputPixelFormat(input.Format()),
                                      plan.outputSize.width, plan.outputSize.height);
  CopyParts(input.Pixels(), plan, output->Pixels());
  DescribeAsResult(*output, plan);
  return output.Replace(input);
}

}  // namespace qx
