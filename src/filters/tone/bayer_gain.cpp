/*
 * Applies four constants, one for each position of a Bayer cell, by treating the even and the odd
 * lines of a mosaic as two separate images. Within such an image each line repeats the same two
 * colours, so one group of four constants serves all its lines. The public functions only choose
 * the sample type and the operation, and ApplyToBothLineSets does the rest.
 */
#include "filters/tone/bayer_gain.h"

#include <algorithm>
#include <cstdint>

#include "filters/tone/tone_operations.h"
#include "imageproc/base/line_blocks.h"

namespace qx {
namespace {

constexpr char kGainRoutine[] = "qx::CFltGainOffsetKnee::ApplyGain_T_C4_Bayer_2Channels";

const GainOperation<uint8_t, kSampleGroup> ApplyGain_T_C4_Bayer_2Channels_8u{
    kGainRoutine, Named("pMulFunc", ippiMulC_8u_C4IRSfs),
    Named("pThreshFunc", ippiThreshold_GT_8u_C1IR)};
const GainOperation<uint16_t, kSampleGroup> ApplyGain_T_C4_Bayer_2Channels_16u{
    kGainRoutine, Named("pMulFunc", ippiMulC_16u_C4IRSfs),
    Named("pThreshFunc", ippiThreshold_GT_16u_C1IR)};
const OffsetOperation<uint8_t, kSampleGroup> ApplyOffset_8u_C4_Bayer_2Channels{
    "qx::CFltGainOffsetKnee::ApplyOffset_8u_C4_Bayer_2Channels", ippiAddC_8u_C4IRSfs,
    ippiSubC_8u_C4IRSfs};
const OffsetOperation<uint16_t, kSampleGroup> ApplyOffset_16u_C4_Bayer_2Channels{
    "qx::CFltGainOffsetKnee::ApplyOffset_16u_C4_Bayer_2Channels", ippiAddC_16u_C4IRSfs,
    ippiSubC_16u_C4IRSfs, ippiThreshold_GT_16u_C1IR};

// The values for a group of the lines `firstLine`, `firstLine` + 2, ...
template <typename T>
std::array<T, kSampleGroup> SelectBayerPairValues(const BayerValues<T>& values, int parity,
                                                  int firstLine) {
  // For a line that starts like each parity: which values its even and odd columns take.
  constexpr int kValuesOfLine[4][2] = {{1, 0}, {0, 1}, {2, 3}, {3, 2}};
  // `firstLine` must be 0 or 1; an odd line flips the upper bit of the parity. Parity 0 gives row
  // 0 on even lines, the green of the red lines and then red, and row 2 on odd lines, blue and
  // then its green.
  const auto [even, odd] = kValuesOfLine[parity ^ (2 * firstLine)];
  return {values[even], values[odd], values[even], values[odd]};
}

// Every second line of a mosaic holds the same two colours, and so takes the same constants.
template <typename Sample, typename T>
void ApplyToBothLineSets(const auto& operation, const Image& mosaic, int parity,
                         const BayerValues<T>& values) {
  // Also keeps the index into kValuesOfLine within its four rows.
  if (parity < bmpGR || parity > bmpGB) return;
  const ImageView<Sample> image = mosaic.Plane<Sample>();
  const int maximum = (1 << mosaic.Info().bitDepth) - 1;
  ForEachLineStrip(image.width, image.height, image.pitch, [&](LineRange strip) {
    for (int i = 0; i < std::min(strip.count, 2); ++i) {
      const int y = strip.first + i;
      // Doubling the pitch skips the lines of the other set. A strip of 5 lines gives 3 for i = 0
      // and 2 for i = 1; a strip of one line has no second set.
      const ImageView<Sample> lines{image.Row(y), 2 * image.pitch, image.width,
                                    (strip.count + 1 - i) / 2};
      // Takes the parity of the line within the whole image, since a strip may begin on an odd
      // line.
      operation({lines, maximum}, SelectBayerPairValues(values, parity, y % 2));
    }
  });
}

}  // namespace

void ApplyBayerGain_8u(const Image& mosaic, int parity, const BayerValues<double>& gains) {
  ApplyToBothLineSets<uint8_t>(ApplyGain_T_C4_Bayer_2Channels_8u, mosaic, parity, gains);
}

void ApplyBayerGain_16u(const Image& mosaic, int parity, const BayerValues<double>& gains) {
  ApplyToBothLineSets<uint16_t>(ApplyGain_T_C4_Bayer_2Channels_16u, mosaic, parity, gains);
}

void ApplyBayerOffset_8u(const BayerValues<int>& offsets, const Image& mosaic, int parity) {
  ApplyToBothLineSets<uint8_t>(ApplyOffset_8u_C4_Bayer_2Channels, mosaic, parity, offsets);
}

void ApplyBayerOffset_16u(const BayerValues<int>& offsets, const Image& mosaic, int parity) {
  ApplyToBothLineSets<uint16_t>(ApplyOffset_16u_C4_Bayer_2Channels, mosaic, parity, offsets);
}

}  // namespace qx
