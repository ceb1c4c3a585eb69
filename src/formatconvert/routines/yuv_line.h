// One line of an image in each YUV layout, seen as three runs of samples.
//
// A line whose width does not fill its last pair or group holds only those samples that lie inside
// its pitch, so each run knows how many it has.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formatconvert/routines/sample_order.h"
#include "qx/image.h"

namespace qx {

// The samples of one channel. Each stands for `kPixels` pixels, and two of them advance by
// `kDoubleStep` samples, which lets 4:1:1 luminance alternate between steps of 1 and 2.
template <typename Sample, int kPixels, int kDoubleStep>
struct SampleRun {
  static constexpr int kPixelsPerSample = kPixels;

  Sample* line = nullptr;
  int first = 0;
  std::ptrdiff_t count = 0;

  Sample& operator[](std::ptrdiff_t index) const {
    return line[first + index * (kDoubleStep / 2) + (kDoubleStep % 2) * (index >> 1)];
  }

  // Pixels beyond the last sample share it; without any they get `neutral`.
  Sample OfPixel(std::ptrdiff_t x, Sample neutral) const {
    return count > 0 ? (*this)[std::min(x / kPixels, count - 1)] : neutral;
  }
};

template <typename Sample, int kPixels, int kStep>
using EvenRun = SampleRun<Sample, kPixels, 2 * kStep>;

template <typename S>
struct MonoLine {
  using Sample = S;

  MonoLine(const Image& image, int row) : y{image.Plane<S>().Row(row), 0, image.width} {}

  EvenRun<S, 1, 1> y, u, v;
};

// Y U V, or U Y V.
template <typename S>
struct YUV444Line {
  using Sample = S;

  YUV444Line(const Image& image, int row) {
    S* line = image.Plane<S>().Row(row);
    const ChannelOrder order = ChannelOrderOf(image);
    y = {line, order[0], image.width};
    u = {line, order[1], image.width};
    v = {line, order[2], image.width};
  }

  EvenRun<S, 1, 3> y, u, v;
};

// Y U Y V, or U Y V Y. The last pixel of an odd width has a U but no V.
template <typename S>
struct YUV422Line {
  using Sample = S;

  YUV422Line(const Image& image, int row) {
    S* line = image.Plane<S>().Row(row);
    const int firstChroma = IsLumaFirst(image) ? 1 : 0;
    y = {line, 1 - firstChroma, image.width};
    u = {line, firstChroma, image.width - image.width / 2};
    v = {line, firstChroma + 2, image.width / 2};
  }

  EvenRun<S, 1, 2> y;
  EvenRun<S, 2, 4> u, v;
};

// The last pixel of an odd width has no chroma.
struct YUV422PlanarLine {
  using Sample = std::uint8_t;

  YUV422PlanarLine(const Image& image, int row)
      : y{image.Plane(0).Row(row), 0, image.width},
        u{image.Plane(1).Row(row), 0, image.width / 2},
        v{image.Plane(2).Row(row), 0, image.width / 2} {}

  EvenRun<Sample, 1, 1> y;
  EvenRun<Sample, 2, 1> u, v;
};

// U Y Y V Y Y, cut off after 3 * width / 2 bytes. The last pixel of an odd width has no luminance.
struct YUV411Line {
  using Sample = std::uint8_t;

  YUV411Line(const Image& image, int row) {
    Sample* line = image.Plane().Row(row);
    const std::ptrdiff_t width = image.width;
    y = {line, 1, width - width % 2};
    u = {line, 0, (width + 3) / 4};
    v = {line, 3, (width + 1) / 4};
  }

  SampleRun<Sample, 1, 3> y;
  EvenRun<Sample, 4, 6> u, v;
};

}  // namespace qx
