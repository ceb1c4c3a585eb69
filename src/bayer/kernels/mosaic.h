// What the demosaicing kernels share: their view of a mosaic, the bilinear rule and the way they
// store pixels. A kernel converts the whole mosaic, which is at least 2 x 2, and writes nothing
// outside that area.
#pragma once

#include <cstdint>

#include "bayer/bayer_pattern.h"
#include "bayer/gain_table.h"
#include "qx/image_view.h"

namespace qx::bayer {

// Samples from one packed pixel to the next.
inline constexpr int kRGBStride = 3;
inline constexpr int kRGBxStride = 4;

template <typename Sample>
struct Mosaic : ImageView<const Sample> {
  int parity = bmpGR;
};

// The columns first .. end - 1.
struct Columns {
  int first = 0;
  int end = 0;

  bool Empty() const { return end <= first; }
};

// The vector code takes what it can of a row and says which columns that was. This visits the rest.
template <typename Body>
void ForEachColumnLeft(Columns all, Columns done, const Body& body) {
  if (done.Empty()) done = {all.end, all.end};
  for (int x = all.first; x < done.first; ++x) body(x);
  for (int x = done.end; x < all.end; ++x) body(x);
}

// A site's sample and the sums of its neighbours, or anything that comes in these four kinds.
template <typename T>
struct Neighbourhood {
  T centre;
  T horizontal;
  T vertical;
  T diagonal;
};

// A row with the rows above and below it. Beyond its borders the mosaic is mirrored.
template <typename Sample>
struct MosaicRows {
  MosaicRows(const Mosaic<Sample>& mosaic, int y)
      : above(mosaic.Row(y > 0 ? y - 1 : 1)),
        row(mosaic.Row(y)),
        below(mosaic.Row(y < mosaic.height - 1 ? y + 1 : y - 1)),
        width(mosaic.width),
        parity(ParityAt(mosaic.parity, 0, y)),
        outermost(y == 0 || y == mosaic.height - 1) {}

  Columns All() const { return {0, width}; }
  bool IsOutermostColumn(int x) const { return x == 0 || x == width - 1; }

  Neighbourhood<int> Around(int x) const {
    const int left = x > 0 ? x - 1 : 1;
    const int right = x < width - 1 ? x + 1 : x - 1;
    return {row[x], row[left] + row[right], above[x] + below[x],
            above[left] + above[right] + below[left] + below[right]};
  }

  // The bilinear colours in quarters of a sample unit, for those who round after their gains.
  Rgb<int> InterpolateQuarters(int x) const {
    const auto [centre, horizontal, vertical, diagonal] = Around(x);
    if (IsGreenSite(ParityAt(parity, x))) {
      return NameColours(parity, 2 * horizontal, 2 * (centre + diagonal / 4), 2 * vertical);
    }
    return NameColours(parity, 4 * centre, horizontal + vertical, diagonal);
  }

  Rgb<int> Interpolate(int x) const {
    const auto [red, green, blue] = InterpolateQuarters(x);
    return {red >> 2, green >> 2, blue >> 2};
  }

  const Sample* above;
  const Sample* row;
  const Sample* below;
  int width;
  int parity;      // of column 0
  bool outermost;  // the first or the last row
};

// A row of packed pixels, blue first. A fourth sample keeps its value.
template <typename Sample>
struct PackedRow {
  Sample* data;
  int stride;

  Sample* Pixel(int x) const { return data + std::ptrdiff_t{x} * stride; }

  void Put(int x, const Rgb<int>& colour) const {
    Sample* pixel = Pixel(x);
    pixel[0] = static_cast<Sample>(colour.blue);
    pixel[1] = static_cast<Sample>(colour.green);
    pixel[2] = static_cast<Sample>(colour.red);
  }
};

// The kernels that multiply take their gains in single precision and in steps of 1/32.
inline constexpr int kGainShift = 5;

inline Rgb<int> GainFactors(const Rgb<double>& gains) {
  constexpr int kSaturatingFactor = 1 << 22;  // takes the least value that is not 0 past 16 bits
  const auto factor = [](double gain) {
    return TruncateInto(static_cast<float>(gain) * (1 << kGainShift), kSaturatingFactor);
  };
  return {factor(gains.red), factor(gains.green), factor(gains.blue)};
}

// `value`, which has `fractionBits` bits behind the point, times a gain factor.
constexpr int ApplyGainFactor(int value, int fractionBits, int factor, int maximum) {
  const std::int64_t product = std::int64_t{value} * factor >> (kGainShift + fractionBits);
  return static_cast<int>(std::min<std::int64_t>(product, maximum));
}

}  // namespace qx::bayer
