#include "filters/channels/mirror_filter.h"

#include <algorithm>

#include "driver/driver.h"
#include "filters/channels/channel_place.h"

namespace qx {
namespace {

void ApplyFilter(CImageLayout2D& image, MirrorMode mode) {
  MirrorPixels(image.Pixels(), mode);
  if (const std::optional<int> parity = image.GetAttribute(kAttrBayerParity)) {
    // At an odd length the first line, or column, lands on one of its own phase.
    image.SetAttribute(
        kAttrBayerParity,
        AdjustBayerParity(*parity, (mode & kMirrorTopDown) && image.Height() % 2 == 0,
                          (mode & kMirrorLeftRight) && image.Width() % 2 == 0));
  }
}

}  // namespace

CFltMirror::CFltMirror(CImageLayout2D& scratch) : CFltBase("Mirror", false), scratch_(scratch) {
  // clang-format off
  RegisterInputFormats({
      ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16,
      ibpfBGR888Packed, ibpfRGB888Packed, ibpfRGB101010Packed, ibpfRGB121212Packed,
      ibpfRGB141414Packed, ibpfRGB161616Packed, ibpfRGBx888Packed, ibpfRGB888Planar,
      ibpfRGBx888Planar,
      ibpfYUV411_UYYVYY_Packed, ibpfYUV422Packed, ibpfYUV422_10Packed, ibpfYUV422_UYVYPacked,
      ibpfYUV422_UYVY_10Packed, ibpfYUV444_UYVPacked, ibpfYUV444_UYV_10Packed, ibpfYUV444Packed,
      ibpfYUV444_10Packed, ibpfYUV422Planar});
  // clang-format on
}

bool CFltMirror::CanMirrorGlobally(const CImageLayout2D& input) const {
  return input.ChannelCount() == 1 || (modes_[0] == modes_[1] && modes_[1] == modes_[2]);
}

CImageLayout2D& CFltMirror::DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) {
  if (input.Format() == ibpfYUV411_UYYVYY_Packed) return MirrorIntoOutput(driver, request, input);

  if (input.Info().HasColourPlanes()) {
    MirrorPlanes(input.Pixels(), modes_);
  } else if (CanMirrorGlobally(input)) {
    ApplyFilter(input, modes_[0]);
  } else {
    const BufferInstallationScope scope(driver, scratch_, ChannelFormatOf(input.Info()),
                                        input.Width(), input.Height(), false);
    MirrorChannels(input.Pixels(), modes_, scratch_.Pixels());
  }
  return input;
}

CImageLayout2D& CFltMirror::MirrorIntoOutput(CDriver& driver, CProcHead& request,
                                             CImageLayout2D& input) {
  FilterOutput output =
      InstallOutput(driver, request, input.Format(), input.Width(), input.Height());
  output->CopyAttributes(input);
  const Image destination = output->Pixels();
  // The channels of this format cannot be flipped apart.
  MirrorHelperParallel(input.Pixels(), destination,
                       CanMirrorGlobally(input) ? modes_[0] : kMirrorOff);
  // At an odd width the pitch is rounded down, which leaves bytes behind the last line.
  const std::ptrdiff_t linesEnd = destination.height * destination.pitches[0];
  std::copy(input.Data() + linesEnd, input.Data() + output->DataSize(), output->Data() + linesEnd);
  return output.Replace(input);
}

}  // namespace qx
