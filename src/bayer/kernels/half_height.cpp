#include "bayer/kernels/half_height.h"

#include "imageproc/base/line_blocks.h"

namespace qx::bayer {
namespace {

using std::uint16_t;
using std::uint8_t;

// Both methods form each colour as a sum of two samples, a lone one counting twice. These finish it.
struct Halve {
  Rgb<int> operator()(const Rgb<int>& sums) const {
    return {sums.red >> 1, sums.green >> 1, sums.blue >> 1};
  }
};

struct HalveWithGains {
  HalveWithGains(const Rgb<double>& gains, int bits)
      : factors(GainFactors(gains)), maximum((1 << bits) - 1) {}

  Rgb<int> operator()(const Rgb<int>& sums) const {
    return {ApplyGainFactor(sums.red, 1, factors.red, maximum),
            ApplyGainFactor(sums.green, 1, factors.green, maximum),
            ApplyGainFactor(sums.blue, 1, factors.blue, maximum)};
  }

  Rgb<int> factors;
  int maximum;
};

struct PlanarRow {
  uint8_t* red;
  std::ptrdiff_t planeSize;

  void Put(int x, const Rgb<int>& colour) const {
    red[x] = static_cast<uint8_t>(colour.red);
    red[planeSize + x] = static_cast<uint8_t>(colour.green);
    red[2 * planeSize + x] = static_cast<uint8_t>(colour.blue);
  }
};

// The rows of a pair by their colour. Red lies in the columns of `redColumn`'s evenness.
template <typename Sample>
struct RowPair {
  RowPair(const Mosaic<Sample>& mosaic, int pair)
      : redRow(mosaic.Row(2 * pair + (IsRedRow(mosaic.parity) ? 0 : 1))),
        blueRow(mosaic.Row(2 * pair + (IsRedRow(mosaic.parity) ? 1 : 0))),
        redColumn(mosaic.parity == bmpRG || mosaic.parity == bmpGB ? 0 : 1) {}

  const Sample* redRow;
  const Sample* blueRow;
  int redColumn;
};

struct LinearPacked {
  // The first and the last pixel of a row. Where the missing colour lies in the pair's lower row,
  // they take it from the row above the pair too.
  template <typename Sample>
  static Rgb<int> EndPixelSums(const Mosaic<Sample>& mosaic, int pair, int x) {
    const Sample* top = mosaic.Row(2 * pair);
    const Sample* bottom = mosaic.Row(2 * pair + 1);
    const Sample* above = pair > 0 ? mosaic.Row(2 * pair - 1) : bottom;
    const int beside = x == 0 ? 1 : x - 1;
    const int parity = ParityAt(mosaic.parity, x);
    if (!IsGreenSite(parity)) {
      return NameColours(parity, 2 * top[x], 2 * bottom[x], above[beside] + bottom[beside]);
    }
    // Of the four such cases only this one averages the colour below it.
    const Sample* partner = x == 0 && parity == bmpGB ? above : bottom;
    return NameColours(parity, 2 * top[beside], 2 * top[x], partner[x] + bottom[x]);
  }

  template <typename Sample, typename Finish, typename Row>
  static void ConvertRow(const Mosaic<Sample>& mosaic, int pair, Finish finish, Row out) {
    const auto [red, blue, redColumn] = RowPair(mosaic, pair);
    const int last = mosaic.width - 1;
    for (int x = 2 - redColumn; x < last; x += 2) {
      out.Put(x, finish({2 * red[x], 2 * blue[x], blue[x - 1] + blue[x + 1]}));
    }
    for (int x = 1 + redColumn; x < last; x += 2) {
      out.Put(x, finish({red[x - 1] + red[x + 1], 2 * red[x], 2 * blue[x]}));
    }
    for (int x : {0, last}) out.Put(x, finish(EndPixelSums(mosaic, pair, x)));
  }
};

struct PackedInterpolation {
  template <typename Sample, typename Finish, typename Row>
  static void ConvertRow(const Mosaic<Sample>& mosaic, int pair, Finish finish, Row out) {
    const RowPair rows(mosaic, pair);
    const int width = mosaic.width;
    const auto cellAt = [&](int x) {
      const int red = x + rows.redColumn;
      const int blue = x + 1 - rows.redColumn;
      return finish(
          {2 * rows.redRow[red], rows.redRow[blue] + rows.blueRow[red], 2 * rows.blueRow[blue]});
    };
    Rgb<int> cell = cellAt(0);
    int x = 0;
    for (; x + 3 < width; x += 2) {
      const Rgb<int> next = cellAt(x + 2);
      out.Put(x, cell);
      out.Put(x + 1, Halve()({cell.red + next.red, cell.green + next.green, cell.blue + next.blue}));
      cell = next;
    }
    for (; x < width; ++x) out.Put(x, cell);
  }
};

template <typename Method, typename Sample, typename Finish>
void ToPacked(const Mosaic<Sample>& mosaic, Finish finish, ImageView<Sample> out, int pixelStride) {
  ForEachLine(mosaic.width, mosaic.height / 2, [&](int pair) {
    Method::ConvertRow(mosaic, pair, finish, PackedRow<Sample>{out.Row(pair), pixelStride});
  });
}

template <typename Method>
void ToPlanar(const Mosaic<uint8_t>& mosaic, const Rgb<double>& gains, ImageView<uint8_t> out) {
  const HalveWithGains finish(gains, 8);
  const int pairs = mosaic.height / 2;
  ForEachLine(mosaic.width, pairs, [&](int pair) {
    Method::ConvertRow(mosaic, pair, finish, PlanarRow{out.Row(pair), out.pitch * pairs});
  });
}

}  // namespace

void LinearPacked8(const Mosaic<uint8_t>& mosaic, ImageView<uint8_t> out, int pixelStride) {
  ToPacked<LinearPacked>(mosaic, Halve(), out, pixelStride);
}

void LinearPackedGain8(const Mosaic<uint8_t>& mosaic, const Rgb<double>& gains,
                       ImageView<uint8_t> out, int pixelStride) {
  ToPacked<LinearPacked>(mosaic, HalveWithGains(gains, 8), out, pixelStride);
}

void LinearPacked16(const Mosaic<uint16_t>& mosaic, ImageView<uint16_t> out) {
  ToPacked<LinearPacked>(mosaic, Halve(), out, kRGBStride);
}

void LinearPackedGain16(const Mosaic<uint16_t>& mosaic, const Rgb<double>& gains, int bits,
                        ImageView<uint16_t> out) {
  ToPacked<LinearPacked>(mosaic, HalveWithGains(gains, bits), out, kRGBStride);
}

void LinearPackedToPlanarGain8(const Mosaic<uint8_t>& mosaic, const Rgb<double>& gains,
                               ImageView<uint8_t> out) {
  ToPlanar<LinearPacked>(mosaic, gains, out);
}

void PackedInterpolation8(const Mosaic<uint8_t>& mosaic, ImageView<uint8_t> out, int pixelStride) {
  ToPacked<PackedInterpolation>(mosaic, Halve(), out, pixelStride);
}

void PackedInterpolationGain8(const Mosaic<uint8_t>& mosaic, const Rgb<double>& gains,
                              ImageView<uint8_t> out, int pixelStride) {
  ToPacked<PackedInterpolation>(mosaic, HalveWithGains(gains, 8), out, pixelStride);
}

void PackedInterpolation16(const Mosaic<uint16_t>& mosaic, ImageView<uint16_t> out) {
  ToPacked<PackedInterpolation>(mosaic, Halve(), out, kRGBStride);
}

void PackedInterpolationGain16(const Mosaic<uint16_t>& mosaic, const Rgb<double>& gains, int bits,
                               ImageView<uint16_t> out) {
  ToPacked<PackedInterpolation>(mosaic, HalveWithGains(gains, bits), out, kRGBStride);
}

void PackedInterpolationToPlanarGain8(const Mosaic<uint8_t>& mosaic, const Rgb<double>& gains,
                                      ImageView<uint8_t> out) {
  ToPlanar<PackedInterpolation>(mosaic, gains, out);
}

}  // namespace qx::bayer
