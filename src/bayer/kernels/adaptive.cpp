#include "bayer/kernels/adaptive.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "bayer/kernels/adaptive_vectors.h"
#include "imageproc/base/line_blocks.h"

namespace qx::bayer {
namespace {

constexpr int kRing = 2;  // width of the border ring

// Wider images are converted in strips, so that the differences of three rows fit on the stack.
constexpr int kStripWidth = 4096;

// A pixel of the ring keeps its own colour; the others are the means of the neighbours that exist.
template <typename Sample>
Rgb<int> AdaptiveBorderPixel(const MosaicRows<Sample>& rows, int x) {
  // Mirroring counts a lone neighbour twice, which changes a mean only where it mixes directions.
  const auto [centre, horizontal, vertical, diagonal] = rows.Around(x);
  if (IsGreenSite(ParityAt(rows.parity, x))) {
    return NameColours(rows.parity, horizontal / 2, centre, vertical / 2);
  }
  int green = (horizontal + vertical) / 4;
  if (rows.outermost != rows.IsOutermostColumn(x)) {
    green = (rows.outermost ? horizontal + vertical / 2 : horizontal / 2 + vertical) / 3;
  }
  return NameColours(rows.parity, centre, green, diagonal / 4);
}

// Green at a chroma site inside the ring.
template <typename Sample>
int AdaptiveGreen(const Mosaic<Sample>& mosaic, int x, int y) {
  const auto at = [&](int dx, int dy) -> int { return mosaic.Row(y + dy)[x + dx]; };
  const int changeAcross = std::abs((at(-2, 0) + at(2, 0)) / 2 - at(0, 0));
  const int changeDown = std::abs((at(0, -2) + at(0, 2)) / 2 - at(0, 0));
  const int horizontal = at(-1, 0) + at(1, 0);
  const int vertical = at(0, -1) + at(0, 1);
  if (changeAcross == changeDown) return (horizontal + vertical) / 4;
  return (changeAcross < changeDown ? horizontal : vertical) / 2;
}

// A pixel inside the ring.
template <typename Sample>
Rgb<int> AdaptiveColour(const AdaptiveRow<Sample>& row, int x) {
  const auto limit = [&](int value) { return std::clamp(value, 0, row.maximum); };
  const auto verticalSum = [&](int at) { return *row.above.At(at) + *row.below.At(at); };
  const int sample = row.samples[x];
  if (IsGreenSite(ParityAt(row.parity, x))) {
    const int horizontal = *row.own.At(x - 1) + *row.own.At(x + 1);
    return NameColours(row.parity, limit(sample + horizontal / 2), sample,
                       limit(sample + verticalSum(x) / 2));
  }
  const int green = sample - *row.own.At(x);
  const int diagonal = verticalSum(x - 1) + verticalSum(x + 1);
  return NameColours(row.parity, sample, green, limit(green + diagonal / 4));
}

// Converts in one pass: a block of lines works out the greens of the rows next to it for itself, so
// blocks share nothing and the output is never read.
template <typename Sample>
class AdaptiveConversion {
 public:
  AdaptiveConversion(const Mosaic<Sample>& mosaic, int bits, ImageView<Sample> out, int pixelStride)
      : mosaic_(mosaic), maximum_((1 << bits) - 1), out_(out), pixelStride_(pixelStride) {}

  void Run() const {
    ForEachLineBlock(mosaic_.width, mosaic_.height, [this](LineRange lines) {
      const int top = std::max(lines.first, kRing);
      const int bottom = std::min(lines.first + lines.count, mosaic_.height - kRing);
      const int right = mosaic_.width - kRing;
      for (int left = kRing; left < right && top < bottom; left += kStripWidth) {
        ConvertStrip({left, std::min(left + kStripWidth, right)}, {top, bottom - top});
      }
      for (int y : lines) ConvertRing(y);
    });
  }

 private:
  using Line = DifferenceLine<Sample>;

  PackedRow<Sample> Pixels(int y) const { return {out_.Row(y), pixelStride_}; }

  Columns InsideRing(int y) const {
    if (y < kRing || y >= mosaic_.height - kRing) return {};
    return {kRing, mosaic_.width - kRing};
  }

  void ConvertRing(int y) const {
    const MosaicRows rows(mosaic_, y);
    const auto pixels = Pixels(y);
    ForEachColumnLeft(rows.All(), InsideRing(y),
                      [&](int x) { pixels.Put(x, AdaptiveBorderPixel(rows, x)); });
  }

  // Fills `line` for the strip and one more column on either side.
  void FindDifferences(Columns strip, int y, Line line) const {
    const MosaicRows rows(mosaic_, y);
    const Columns inside = InsideRing(y);
    const Columns done = inside.Empty() ? inside : DifferenceVectors(mosaic_, y, strip, line);
    ForEachColumnLeft({strip.first - 1, strip.end + 1}, done, [&](int x) {
      if (IsGreenSite(ParityAt(rows.parity, x))) return;
      const int green = x >= inside.first && x < inside.end ? AdaptiveGreen(mosaic_, x, y)
                                                            : AdaptiveBorderPixel(rows, x).green;
      *line.At(x) = static_cast<typename Line::Value>(rows.row[x] - green);
    });
  }

  void ConvertStrip(Columns strip, LineRange lines) const {
    std::array<std::array<typename Line::Value, kStripWidth / 2 + kRing>, 3> differences;
    const auto line = [&](int y) { return Line{differences[y % 3].data(), strip.first - kRing}; };

    for (int y : {lines.first - 1, lines.first}) FindDifferences(strip, y, line(y));
    for (int y : lines) {
      FindDifferences(strip, y + 1, line(y + 1));
      const AdaptiveRow<Sample> row{.samples = mosaic_.Row(y),
                                    .parity = ParityAt(mosaic_.parity, 0, y),
                                    .maximum = maximum_,
                                    .above = line(y - 1),
                                    .own = line(y),
                                    .below = line(y + 1)};
      const auto pixels = Pixels(y);
      ForEachColumnLeft(strip, ColourVectors(row, strip, pixels),
                        [&](int x) { pixels.Put(x, AdaptiveColour(row, x)); });
    }
  }

  Mosaic<Sample> mosaic_;
  int maximum_;
  ImageView<Sample> out_;
  int pixelStride_;
};

}  // namespace

void AdaptiveEdgeSensing8(const Mosaic<std::uint8_t>& mosaic, ImageView<std::uint8_t> out,
                          int pixelStride) {
  AdaptiveConversion(mosaic, 8, out, pixelStride).Run();
}

void AdaptiveEdgeSensing16(const Mosaic<std::uint16_t>& mosaic, int bits,
                           ImageView<std::uint16_t> out) {
  AdaptiveConversion(mosaic, bits, out, kRGBStride).Run();
}

}  // namespace qx::bayer
