#include "filters/correction/dark_current_filter.h"

#include <algorithm>

#include "filters/correction/correction_kernels.h"
#include "filters/correction/mean.h"

namespace qx {
namespace {

// The dark level is the mean of a histogram with one bin per grey value, for which no bins need to
// be kept. A run that mixes depths can leave values beyond the last one; they count in it.
std::uint32_t BinOf(std::uint32_t value, std::uint32_t fullScale) {
  return std::min(value, fullScale - 1);
}

}  // namespace

void CFltDarkCurrent::Correct(const LogMsgWriter& log, CImageLayout2D& input) {
  CorrectLines(log, "qx::CFltDarkCurrent::DoExecute", input,
               [bits = input.Info().bitDepth](auto pixels, const std::uint32_t* deviations) {
                 DarkCurrentCorrect(pixels, deviations, bits);
               });
}

void CFltDarkCurrent::CalculateCorrectionImageGrey(const LogMsgWriter&, std::uint32_t fullScale) {
  Mean mean;
  for (const std::uint32_t value : image_.Values()) mean.Add(BinOf(value, fullScale));
  const std::uint32_t level = mean.Value();
  for (std::uint32_t& value : image_.ChangeValues()) value -= level;
}

void CFltDarkCurrent::CalculateCorrectionImageBayer(int parity, std::uint32_t fullScale) {
  Mean means[kColourCount];
  ForEachMosaicValue(image_.View(), parity, [&](std::uint32_t value, Colour colour) {
    means[colour].Add(BinOf(value, fullScale));
  });
  const std::uint32_t levels[] = {means[kRed].Value(), means[kGreen].Value(), means[kBlue].Value()};
  ForEachMosaicValue(image_.Change(), parity,
                     [&](std::uint32_t& value, Colour colour) { value -= levels[colour]; });
}

}  // namespace qx
