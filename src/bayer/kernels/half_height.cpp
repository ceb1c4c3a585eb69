/*
 * Turns each pair of mosaic rows into one row of colour by one of two methods. Convert() works out
 * the gain factors once and then describes a pair by its red and its blue row, so that the methods
 * need not ask which comes first. A method's ConvertRow() lets the vector code convert what it
 * can, and its plain loop fills the columns left. Sums of two samples go through Finish(), which
 * halves them, applies the gain and clips, before Put() stores them packed or planar.
 */
#include "bayer/kernels/half_height.h"

#include <algorithm>

#include "bayer/kernels/half_height_vectors.h"
#include "imageproc/base/line_blocks.h"

namespace qx::bayer {
namespace {

using std::uint16_t;
using std::uint8_t;

// A gain of 1 becomes the factor 32, so that a sum of 40 gives 40 * 32 >> 6 = 20, the plain mean.
constexpr Rgb<double> kNoGains{1.0, 1.0, 1.0};
constexpr int kPlanar = 1;  // as a pixel stride

struct LinearPacked {
  // The first and the last pixel of a row. Where the missing colour lies in the pair's lower row,
  // they take it from the row above the pair too.
  template <typename Sample>
  static Rgb<int> EndPixelSums(const Mosaic<Sample>& mosaic, int y, int x) {
    const Sample* top = mosaic.Row(2 * y);
    const Sample* bottom = mosaic.Row(2 * y + 1);
    // This row has the same colours as the pair's lower row. The first pair has no row above it,
    // so its lower row counts twice: 50 gives the sum 100 and the mean 50.
    const Sample* above = y > 0 ? mosaic.Row(2 * y - 1) : bottom;
    const int beside = x == 0 ? 1 : x - 1;
    const int parity = ParityAt(mosaic.parity, x);
    if (!IsGreenSite(parity)) {
      return NameColours(parity, 2 * top[x], 2 * bottom[x], above[beside] + bottom[beside]);
    }
    // Of the four such cases only this one averages the colour below it.
    const Sample* partner = x == 0 && parity == bmpGB ? above : bottom;
    return NameColours(parity, 2 * top[beside], 2 * top[x], partner[x] + bottom[x]);
  }

  template <typename Sample>
  static void ConvertRow(const Mosaic<Sample>& mosaic, int y, const RowPair<Sample>& pair) {
    const Sample* red = pair.redRow;
    const Sample* blue = pair.blueRow;
    // Only inner pixels have a neighbour on both sides. Between red samples of 10 and 30 the sum
    // is 40, which a gain of 1 turns into 20.
    const auto sumsAt = [&](int x) -> Rgb<int> {
      if (x == 0 || x == pair.width - 1) return EndPixelSums(mosaic, y, x);
      if (x % 2 == pair.redColumn) return {2 * red[x], 2 * blue[x], blue[x - 1] + blue[x + 1]};
      return {red[x - 1] + red[x + 1], 2 * red[x], 2 * blue[x]};
    };
    ForEachColumnLeft({0, pair.width}, LinearPackedVectors(pair),
                      [&](int x) { pair.Put(x, pair.Finish(sumsAt(x))); });
  }
};

struct PackedInterpolation {
  template <typename Sample>
  static void ConvertRow(const Mosaic<Sample>&, int, const RowPair<Sample>& pair) {
    // Gains and clipping act on a cell before two cells are averaged, and the vector code keeps
    // that order. The index can be one past the last full cell: in a row of 6, x = 5 asks for
    // cells 2 and 3 and gets cell 2 twice.
    const auto cell = [&](int index) {
      const int left = 2 * std::min(index, pair.width / 2 - 1);  // the last one is repeated
      const int red = left + pair.redColumn;
      const int blue = left + 1 - pair.redColumn;
      return pair.Finish(
          {2 * pair.redRow[red], pair.redRow[blue] + pair.blueRow[red], 2 * pair.blueRow[blue]});
    };
    ForEachColumnLeft({0, pair.width}, PackedInterpolationVectors(pair), [&](int x) {
      // For an even x both cells are the same and the mean changes nothing. For x = 3 they are
      // cells 1 and 2, and reds of 10 and 13 give 11.
      const Rgb<int> a = cell(x / 2);
      const Rgb<int> b = cell((x + 1) / 2);
      pair.Put(x, {(a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2});
    });
  }
};

template <typename Method, typename Sample>
void Convert(const Mosaic<Sample>& mosaic, const Rgb<double>& gains, int bits,
             ImageView<Sample> out, int pixelStride) {
  const Rgb<int> factors = GainFactors(gains);
  const int height = mosaic.height / 2;
  const int redRow = IsRedRow(mosaic.parity) ? 0 : 1;
  ForEachLine(mosaic.width, height, [&](int y) {
    // A green site in column 0 of the red row puts red in column 1. The plane size is the distance
    // from row 0 to row `height`, where the green plane begins. A size of 0 tells Put() to write
    // packed pixels.
    Method::ConvertRow(
        mosaic, y,
        RowPair<Sample>{.redRow = mosaic.Row(2 * y + redRow),
                        .blueRow = mosaic.Row(2 * y + 1 - redRow),
                        .redColumn = IsGreenSite(ParityAt(mosaic.parity, 0, redRow)) ? 1 : 0,
                        .width = mosaic.width,
                        .factors = factors,
                        .maximum = (1 << bits) - 1,
                        .out = {out.Row(y), pixelStride},
                        .planeSize = pixelStride == kPlanar ? out.Row(height) - out.data : 0});
  });
}

}  // namespace

void LinearPacked8(const Mosaic<uint8_t>& mosaic, ImageView<uint8_t> out, int pixelStride) {
  Convert<LinearPacked>(mosaic, kNoGains, 8, out, pixelStride);
}

void LinearPackedGain8(const Mosaic<uint8_t>& mosaic, const Rgb<double>& gains,
                       ImageView<uint8_t> out, int pixelStride) {
  Convert<LinearPacked>(mosaic, gains, 8, out, pixelStride);
}

void LinearPacked16(const Mosaic<uint16_t>& mosaic, ImageView<uint16_t> out) {
  Convert<LinearPacked>(mosaic, kNoGains, 16, out, kRGBStride);
}

void LinearPackedGain16(const Mosaic<uint16_t>& mosaic, const Rgb<double>& gains, int bits,
                        ImageView<uint16_t> out) {
  // The depth only sets the clipping limit, 4095 for 12 bits. Samples are not shifted.
  Convert<LinearPacked>(mosaic, gains, bits, out, kRGBStride);
}

void LinearPackedToPlanarGain8(const Mosaic<uint8_t>& mosaic, const Rgb<double>& gains,
                               ImageView<uint8_t> out) {
  // The output needs 3 * (mosaic.height / 2) rows.
  Convert<LinearPacked>(mosaic, gains, 8, out, kPlanar);
}

void PackedInterpolation8(const Mosaic<uint8_t>& mosaic, ImageView<uint8_t> out, int pixelStride) {
  Convert<PackedInterpolation>(mosaic, kNoGains, 8, out, pixelStride);
}

void PackedInterpolationGain8(const Mosaic<uint8_t>& mosaic, const Rgb<double>& gains,
                              ImageView<uint8_t> out, int pixelStride) {
  Convert<PackedInterpolation>(mosaic, gains, 8, out, pixelStride);
}

void PackedInterpolation16(const Mosaic<uint16_t>& mosaic, ImageView<uint16_t> out) {
  Convert<PackedInterpolation>(mosaic, kNoGains, 16, out, kRGBStride);
}

void PackedInterpolationGain16(const Mosaic<uint16_t>& mosaic, const Rgb<double>& gains, int bits,
                               ImageView<uint16_t> out) {
  Convert<PackedInterpolation>(mosaic, gains, bits, out, kRGBStride);
}

void PackedInterpolationToPlanarGain8(const Mosaic<uint8_t>& mosaic, const Rgb<double>& gains,
                                      ImageView<uint8_t> out) {
  Convert<PackedInterpolation>(mosaic, gains, 8, out, kPlanar);
}

}  // namespace qx::bayer
