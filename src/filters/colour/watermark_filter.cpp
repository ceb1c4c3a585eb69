/*
 * Changes the samples under one vertical and one horizontal bar directly in the image. Draw lets
 * Place fix the position and thickness once, then calls DrawCrossHair for each channel to be
 * marked, with an Ink made for that channel and bit depth. Place keeps the horizontal bar inside
 * the image, and DrawCrossHair relies on that; it cuts the vertical bar at the right edge itself.
 */
#include "filters/colour/watermark_filter.h"

#include <algorithm>
#include <cstdint>

#include "formatconvert/routines/sample_order.h"

namespace qx {
namespace {

struct CrossHair {
  int x;  // the first column and line of the bars
  int y;
  int thickness;
};

// User position 100 with thickness 5 starts at 98 and covers 98 to 102. A start before the image
// is moved to 0, which shifts the bar and does not trim it. The extent must be at least 1, or the
// clamp has no valid range.
int BarStart(const Watermark& watermark, int userPosition, int extent) {
  int start = 0;
  if (watermark.positionMode == Watermark::PositionMode::kCentered) {
    start = (extent - watermark.thickness) / 2;
  } else if (watermark.positionMode == Watermark::PositionMode::kUser) {
    start = userPosition - watermark.thickness / 2;
  }
  return std::clamp(start, 0, extent - 1);
}

CrossHair Place(const Watermark& watermark, int width, int height) {
  CrossHair cross{BarStart(watermark, watermark.userX, width),
                  BarStart(watermark, watermark.userY, height), 1};
  if (watermark.thicknessMode == Watermark::ThicknessMode::kUser) {
    // A bar stops short of the last line unless it starts there, and the other bar shrinks with it.
    const int lastLine = height - 1;
    // With 480 lines, a start at 470 and thickness 20, 479 - 470 = 9 lines remain, 470 to 478.
    const int fitting = std::min(watermark.thickness, lastLine - cross.y);
    // The lower limit keeps a bar that starts on the last line visible. The upper one matters for
    // an image of a single line, where the thickness becomes 0 and nothing is drawn.
    cross.thickness = std::min(std::max(fitting, 1), lastLine);
  }
  return cross;
}

// What a bar makes of a sample: ((sample & keep) ^ flip) + add, wrapping around within `range`.
struct Ink {
  Ink(const Watermark& watermark, int channel, int bitDepth) : range((1 << bitDepth) - 1) {
    if (watermark.colorMode == Watermark::ColorMode::kInverted) {
      // Flipping all bits turns 200 into 55 at 8 bits. At the crossing the second bar flips them
      // back, so the original shows there.
      flip = range;
    } else if (watermark.colorMode == Watermark::ColorMode::kUser) {
      // Nothing of the sample is kept, so the crossing has the same colour as the bars. A colour
      // above the range loses its high bits.
      keep = 0;
      add = watermark.userColor[channel];
    } else {
      // A quarter of the range: at 8 bits 100 becomes 164, while 200 becomes 264 and wraps to 8.
      // The crossing is raised twice, by 128.
      add = 1 << (bitDepth - 2);
    }
  }

  int operator()(int sample) const { return (((sample & keep) ^ flip) + add) & range; }

  // Must be declared before `keep`, whose initial value is taken from it.
  int range;
  int keep = range;
  int flip = 0;
  int add = 0;
};

// Draws into one channel, whose samples lie `stride` apart. The crossing gets both bars' ink.
template <typename Sample>
void DrawCrossHair(ImageView<Sample> channel, int stride, CrossHair cross, Ink ink) {
  const auto paint = [=](int y, int firstColumn, int endColumn) {
    Sample* const line = channel.Row(y);
    for (int x = firstColumn; x < endColumn; ++x) {
      line[x * stride] = static_cast<Sample>(ink(line[x * stride]));
    }
  };
  const int barEnd = std::min(cross.x + cross.thickness, channel.width);
  for (int y = 0; y < channel.height; ++y) paint(y, cross.x, barEnd);
  // Needs no limit here, since Place never lets the bar pass the last line.
  for (int y = cross.y; y < cross.y + cross.thickness; ++y) paint(y, 0, channel.width);
}

template <typename Sample>
void Draw(const Image& image, const Watermark& watermark) {
  const PixelFormatInfo& info = image.Info();
  const CrossHair cross = Place(watermark, image.width, image.height);
  const int stride = SamplesPerPixel(info);
  const bool subsampled = stride == 2 || info.format == ibpfYUV422Planar;
  // The luminance need not come first in a packed pixel pair, so its offset is looked up by name.
  const int first = subsampled ? static_cast<int>(info.channels.find('Y')) : 0;
  for (int i = 0; i < (subsampled ? 1 : info.ChannelCount()); ++i) {
    ImageView<Sample> channel = image.Plane<Sample>(i);
    // Packed channels share their lines and differ in the first sample: channel 1 of an RGB image
    // starts at sample 1 and goes on in steps of three.
    if (!info.planar) channel.data += first + i;
    DrawCrossHair(channel, stride, cross, Ink(watermark, i, info.bitDepth));
  }
}

}  // namespace

CFltWatermark::CFltWatermark() : CFltBase("Watermark", false) {
  // clang-format off
  RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16, ibpfBGR888Packed,
                        ibpfRGB888Packed, ibpfRGB101010Packed, ibpfRGB121212Packed,
                        ibpfRGB141414Packed, ibpfRGB161616Packed, ibpfRGBx888Packed,
                        ibpfRGB888Planar, ibpfRGBx888Planar, ibpfYUV422Packed, ibpfYUV422_10Packed,
                        ibpfYUV422_UYVYPacked, ibpfYUV422_UYVY_10Packed, ibpfYUV444_UYVPacked,
                        ibpfYUV444_UYV_10Packed, ibpfYUV444Packed, ibpfYUV444_10Packed,
                        ibpfYUV422Planar});
  // clang-format on
}

CImageLayout2D& CFltWatermark::DoExecute(CDriver&, CProcHead&, CImageLayout2D& input) {
  if (watermark_.layout != Watermark::Layout::kCrossHair) return input;
  const auto draw = input.Info().bitDepth > 8 ? Draw<std::uint16_t> : Draw<std::uint8_t>;
  draw(input.Pixels(), watermark_);
  return input;
}

}  // namespace qx
