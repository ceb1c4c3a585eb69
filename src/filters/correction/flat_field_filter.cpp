/*
 * Turns calibration values into fixed-point gains and multiplies images by them. Calibrating
 * overwrites the correction image's values with the gains, and for grey images also notes the
 * smallest one. Correcting chooses between the plain and the scaled kernel by mode, then runs it
 * on a 16-bit copy of the gains if all of them fit, and on the 32-bit values otherwise.
 */
#include "filters/correction/flat_field_filter.h"

#include <algorithm>
#include <limits>

#include "filters/correction/correction_kernels.h"
#include "filters/correction/mean.h"

namespace qx {
namespace {

// For a mean of 100, an average of 80 and a full scale of 256 the gain is 320, or 1.25, which
// brings 80 back to 100. The lower bounds of 1 prevent a division by 0 and keep a black image from
// yielding gains of 0. The product fits into 32 bits while the mean is below a full scale of at
// most 65536.
std::uint32_t GainOf(std::uint32_t average, std::uint32_t mean, std::uint32_t fullScale) {
  return std::max(mean, 1u) * fullScale / std::max(average, 1u);
}

}  // namespace

// Scans the gains only when the count of changes differs from that of the last scan. An empty copy
// records that they do not fit, so a failed attempt is not repeated for each image either.
const std::uint16_t* CFltFlatField::SharedData::NarrowGains() {
  // Nothing is corrected then: the checks refuse it.
  if (imagesAdded > 0 || !layout.Data()) return nullptr;
  if (narrowedAt_ != Changes()) {
    narrowedAt_ = Changes();
    const std::span<const std::uint32_t> gains = Values();
    narrowGains_.clear();
    if (std::ranges::all_of(gains, [](std::uint32_t gain) { return gain <= 0xFFFF; })) {
      narrowGains_.assign(gains.begin(), gains.end());
    }
  }
  return narrowGains_.empty() ? nullptr : narrowGains_.data();
}

template <typename Kernel>
void CFltFlatField::CorrectWithGains(const LogMsgWriter& log, CImageLayout2D& input,
                                     const Kernel& kernel) {
  const std::uint16_t* narrow = shared_.NarrowGains();
  const std::uint32_t* wide = narrow ? shared_.Values().data() : nullptr;
  CorrectLines(log, "qx::CFltFlatField::DoExecute", input,
               [&](auto pixels, const std::uint32_t* gains) {
                 if (narrow) {
                   // `gains` points into the wide values, so its distance from their start is also
                   // the index into the narrow copy, which has the same order.
                   kernel(pixels, narrow + (gains - wide));
                 } else {
                   kernel(pixels, gains);
                 }
               });
}

void CFltFlatField::Correct(const LogMsgWriter& log, CImageLayout2D& input) {
  using enum FlatFieldCorrectionMode;
  const int bits = input.Info().bitDepth;
  // An image in line form gets the plain product, whatever mode is set.
  const FlatFieldCorrectionMode mode = IsLineForm(input) ? kDefault : correctionMode_;
  const std::uint32_t minimumGain = shared_.minimumGain;

  // The scaled kernel divides by the smallest gain, so while that is 0, as it is initially, the
  // scaled mode falls through to the plain product.
  if (mode == kScaled && minimumGain > 0) {
    CorrectWithGains(log, input, [&](auto pixels, const auto* gains) {
      FlatFieldCorrectScaled(pixels, gains, bits, minimumGain);
    });
  } else if (mode == kDefault || mode == kScaled) {
    CorrectWithGains(
        log, input, [&](auto pixels, const auto* gains) { FlatFieldCorrect(pixels, gains, bits); });
  } else {
    OverlayForCorrection(input);  // only its checks remain
  }
}

std::uint32_t CFltFlatField::CalculateMean() const {
  Mean mean;
  for (const std::uint32_t value : image_.Values()) mean.Add(value);
  return mean.Value();
}

auto CFltFlatField::CalculateChannelMeans(int parity) const
    -> std::array<std::uint32_t, kColourCount> {
  Mean means[kColourCount];
  ForEachMosaicValue(image_.View(), parity,
                     [&](std::uint32_t value, Colour colour) { means[colour].Add(value); });
  return {means[kRed].Value(), means[kGreen].Value(), means[kBlue].Value()};
}

void CFltFlatField::CalculateCorrectionImageGrey(const LogMsgWriter& log, std::uint32_t fullScale) {
  shared_.minimumGain = std::numeric_limits<std::uint32_t>::max();
  if (!image_.layout.Data()) {
    log.writeError("%s: ERROR! Invalid data pointer.\n",
                   "qx::CFltFlatField::CalculateCorrectionImageGrey");
    return;
  }
  // Must be complete before the loop below replaces the values it is taken from.
  const std::uint32_t mean = CalculateMean();
  const ImageView<std::uint32_t> values = image_.Change();
  ForEachLine(values.width, values.height, [&](int y) {
    for (std::uint32_t& value : std::span(values.Row(y), values.width)) {
      value = GainOf(value, mean, fullScale);
    }
  });
  // The smallest gain belongs to the pixel with the highest average. Scaled correction limits its
  // products to this value and stretches them to the full range.
  shared_.minimumGain = std::ranges::min(image_.Values());
}

void CFltFlatField::CalculateCorrectionImageBayer(int parity, std::uint32_t fullScale) {
  // Each colour has its own mean; a common one would make the gains level the colours against each
  // other as well.
  const auto means = CalculateChannelMeans(parity);
  ForEachMosaicValue(image_.Change(), parity, [&](std::uint32_t& value, Colour colour) {
    value = GainOf(value, means[colour], fullScale);
  });
}

}  // namespace qx
