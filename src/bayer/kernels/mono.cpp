/*
 * Reduces a mosaic to one channel in three ways. The first interpolates the colours and then
 * weighs them, the second applies luma weights directly to a site and its neighbours, and the
 * third only moves samples into quarters. The two grey conversions let vector code take part of a
 * row and finish it with a plain loop.
 */
#include "bayer/kernels/mono.h"

#include <algorithm>

#include "bayer/kernels/bilinear_vectors.h"
#include "imageproc/base/line_blocks.h"

namespace qx::bayer {
namespace {

template <typename Sample>
void ColorBayerToMono(const Mosaic<Sample>& mosaic, ImageView<Sample> out) {
  ForEachLine(mosaic.width, mosaic.height, [&](int y) {
    const MosaicRows rows(mosaic, y);
    Sample* grey = out.Row(y);
    ForEachColumnLeft(rows.All(), GreyVectors(rows, grey), [&](int x) {
      const auto [red, green, blue] = rows.Interpolate(x);
      // This shift rounds down a second time, after Interpolate() has already dropped the
      // quarters.
      grey[x] = static_cast<Sample>(
          (kGreyWeights.red * red + kGreyWeights.green * green + kGreyWeights.blue * blue) >>
          kGreyShift);
    });
  });
}

Rgb<int> LumaWeights(const Rgb<double>& gains) {
  // An eighth of this saturates with a sample of 1, and the sums still fit into 32 bits.
  constexpr int kSaturatingWeight = 8 * (256 << kWeightShift);
  const auto weight = [](double gain, double share) {
    return TruncateInto(static_cast<float>(gain) * share * (1 << kWeightShift), kSaturatingWeight);
  };
  return {weight(gains.red, 0.299), weight(gains.green, 0.587), weight(gains.blue, 0.114)};
}

// Shares each colour's weight among the samples of that colour. `halveX` and `halveY` are 1 on an
// outermost column and row, where half as many neighbours take twice the share.
Neighbourhood<int> SiteWeights(const Rgb<int>& weights, int parity, int halveX, int halveY) {
  const int rowColour = IsRedRow(parity) ? weights.red : weights.blue;
  const int otherColour = IsRedRow(parity) ? weights.blue : weights.red;
  if (IsGreenSite(parity)) {
    return {weights.green >> 1, rowColour >> (1 - halveX), otherColour >> (1 - halveY),
            weights.green >> (3 - halveX - halveY)};
  }
  return {rowColour, weights.green >> (2 - halveX), weights.green >> (2 - halveY),
          otherColour >> (2 - halveX - halveY)};
}

std::uint8_t WeightedGrey(const Rows8& rows, int x, const Rgb<int>& colourWeights) {
  const int halveX = rows.IsOutermostColumn(x) ? 1 : 0;
  const int halveY = rows.outermost ? 1 : 0;
  const auto weights = SiteWeights(colourWeights, ParityAt(rows.parity, x), halveX, halveY);
  const auto sums = rows.Around(x);
  // At a border the mirrored neighbours are the same sample, so halving their sum is exact.
  // Halving the sum and doubling the share is not the same as leaving both alone: with a green
  // weight of 7 and a neighbour of 100, (7 >> 1) * 100 = 300, but (7 >> 2) * 200 = 200.
  const int total = weights.centre * sums.centre +
                    weights.horizontal * (sums.horizontal >> halveX) +
                    weights.vertical * (sums.vertical >> halveY) +
                    weights.diagonal * (sums.diagonal >> (halveX + halveY));
  return static_cast<std::uint8_t>(std::min(total >> kWeightShift, 255));
}

template <typename Sample>
void RawToPlanes(const Mosaic<Sample>& mosaic, ImageView<Sample> out) {
  const int width = mosaic.width / 2;
  const int height = mosaic.height / 2;
  // Both rows of a pair go to the same two output rows, the red one to the left half and the blue
  // one to the right. In a 4 x 4 mosaic, row 2 fills output rows 1 and 3. Lower output rows are
  // written before the mosaic is read to its end, so the two must not share memory.
  for (int y = 0; y < 2 * height; ++y) {
    const int parity = ParityAt(mosaic.parity, 0, y);
    const int left = IsRedRow(parity) ? 0 : width;
    Sample* chroma = out.Row(y / 2) + left;
    Sample* green = out.Row(height + y / 2) + left;
    Sample* even = IsGreenSite(parity) ? green : chroma;
    Sample* odd = IsGreenSite(parity) ? chroma : green;
    const Sample* samples = mosaic.Row(y);
    for (int x = 0; x < width; ++x) {
      even[x] = samples[2 * x];
      odd[x] = samples[2 * x + 1];
    }
    if (mosaic.width % 2 != 0) out.Row(y)[mosaic.width - 1] = 0;
  }
  if (mosaic.height % 2 != 0) std::fill_n(out.Row(mosaic.height - 1), mosaic.width, Sample{0});
}

}  // namespace

void ColorBayerToMono8(const Mosaic<std::uint8_t>& mosaic, ImageView<std::uint8_t> out) {
  ColorBayerToMono(mosaic, out);
}

void ColorBayerToMono16(const Mosaic<std::uint16_t>& mosaic, ImageView<std::uint16_t> out) {
  ColorBayerToMono(mosaic, out);
}

void ColorBayerToMono8MMX(const Mosaic<std::uint8_t>& mosaic, const Rgb<double>& gains,
                          ImageView<std::uint8_t> out) {
  const Rgb<int> weights = LumaWeights(gains);
  for (int y = 0; y < mosaic.height; ++y) {
    const MosaicRows rows(mosaic, y);
    std::uint8_t* grey = out.Row(y);
    Columns done;
    // The vector weights are those of inner sites. On an outermost row `done` stays empty and the
    // plain loop, which adjusts the weights, takes all columns.
    if (!rows.outermost) {
      // SiteWeights() needs just the row's colour and the kind of site, so this names a chroma
      // site of the row wherever its first one lies. One column further is the green site.
      const int chromaSite = IsRedRow(rows.parity) ? bmpRG : bmpBG;
      done = WeightedGreyVectors(rows, SiteWeights(weights, chromaSite, 0, 0),
                                 SiteWeights(weights, ParityAt(chromaSite, 1), 0, 0), grey);
    }
    ForEachColumnLeft(rows.All(), done, [&](int x) { grey[x] = WeightedGrey(rows, x, weights); });
  }
}

void RawToPlanes8(const Mosaic<std::uint8_t>& mosaic, ImageView<std::uint8_t> out) {
  RawToPlanes(mosaic, out);
}

void RawToPlanes16(const Mosaic<std::uint16_t>& mosaic, ImageView<std::uint16_t> out) {
  RawToPlanes(mosaic, out);
}

}  // namespace qx::bayer
