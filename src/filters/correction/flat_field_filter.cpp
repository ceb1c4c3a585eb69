#include "filters/correction/flat_field_filter.h"

#include <algorithm>
#include <limits>

#include "filters/correction/correction_kernels.h"
#include "filters/correction/mean.h"

namespace qx {
namespace {

std::uint32_t GainOf(std::uint32_t average, std::uint32_t mean, std::uint32_t fullScale) {
  return std::max(mean, 1u) * fullScale / std::max(average, 1u);
}

}  // namespace

void CFltFlatField::Correct(const LogMsgWriter& log, CImageLayout2D& input) {
  using enum FlatFieldCorrectionMode;
  constexpr char kRoutine[] = "qx::CFltFlatField::DoExecute";
  const int bits = input.Info().bitDepth;
  const FlatFieldCorrectionMode mode = IsLineForm(input) ? kDefault : correctionMode_;

  if (mode == kScaled && minimumGain_ > 0) {
    CorrectLines(log, kRoutine, input, [&](auto pixels, const std::uint32_t* gains) {
      FlatFieldCorrectScaled(pixels, gains, bits, minimumGain_);
    });
  } else if (mode == kDefault || mode == kScaled) {
    CorrectLines(log, kRoutine, input, [&](auto pixels, const std::uint32_t* gains) {
      FlatFieldCorrect(pixels, gains, bits);
    });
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
  ForEachMosaicValue(parity, [&](std::uint32_t value, Colour colour) { means[colour].Add(value); });
  return {means[kRed].Value(), means[kGreen].Value(), means[kBlue].Value()};
}

void CFltFlatField::CalculateCorrectionImageGrey(const LogMsgWriter& log, std::uint32_t fullScale) {
  minimumGain_ = std::numeric_limits<std::uint32_t>::max();
  if (!image_.layout.Data()) {
    log.writeError("%s: ERROR! Invalid data pointer.\n",
                   "qx::CFltFlatField::CalculateCorrectionImageGrey");
    return;
  }
  const std::uint32_t mean = CalculateMean();
  const ImageView<std::uint32_t> values = image_.View();
  ForEachLine(values.width, values.height, [&](int y) {
    for (std::uint32_t& value : std::span(values.Row(y), values.width)) {
      value = GainOf(value, mean, fullScale);
    }
  });
  minimumGain_ = std::ranges::min(image_.Values());
}

void CFltFlatField::CalculateCorrectionImageBayer(int parity, std::uint32_t fullScale) {
  const auto means = CalculateChannelMeans(parity);
  ForEachMosaicValue(parity, [&](std::uint32_t& value, Colour colour) {
    value = GainOf(value, means[colour], fullScale);
  });
}

}  // namespace qx
