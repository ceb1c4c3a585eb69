#include "filters/tone/bayer_gain.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "imageproc/base/filter_errors.h"
#include "imageproc/base/line_blocks.h"
#include "primitives/arithmetic.h"

namespace qx {
namespace {

// Read in groups of four pixels, a line's two colours are a constant of a four-channel primitive.
constexpr int kGroup = 4;
template <typename T>
using Group = std::array<T, kGroup>;

constexpr int kGainShift = 4;
constexpr int kUnity = 1 << kGainShift;

template <typename Sample>
struct Primitives {
  const MultiplyPrimitive<Sample, kGroup>& multiply;
  const ConstantPrimitive<Sample, kGroup>& add;
  const ConstantPrimitive<Sample, kGroup>& subtract;
  const ConstantPrimitive<Sample, 1>& threshold;
  const char* offsetRoutine;
};

constexpr Primitives<std::uint8_t> kPrimitives8{
    ippiMulC_8u_C4IRSfs, ippiAddC_8u_C4IRSfs, ippiSubC_8u_C4IRSfs, ippiThreshold_GT_8u_C1IR,
    "qx::CFltGainOffsetKnee::ApplyOffset_8u_C4_Bayer_2Channels"};
constexpr Primitives<std::uint16_t> kPrimitives16{
    ippiMulC_16u_C4IRSfs, ippiAddC_16u_C4IRSfs, ippiSubC_16u_C4IRSfs, ippiThreshold_GT_16u_C1IR,
    "qx::CFltGainOffsetKnee::ApplyOffset_16u_C4_Bayer_2Channels"};

// The values for a group of the lines `firstLine`, `firstLine` + 2, ...
template <typename T>
Group<T> SelectBayerPairValues(const BayerValues<T>& values, int parity, int firstLine) {
  // For a line that starts like each parity: which values its even and odd columns take.
  constexpr int kValuesOfLine[4][2] = {{1, 0}, {0, 1}, {2, 3}, {3, 2}};
  const auto [even, odd] = kValuesOfLine[parity ^ (2 * firstLine)];
  return {values[even], values[odd], values[even], values[odd]};
}

// Every second line of a mosaic: all of them hold the same two colours.
template <typename Sample>
class LineSet {
 public:
  LineSet(const Image& mosaic, int firstLine)
      : lines_(mosaic.Plane<Sample>().Lines(firstLine, (mosaic.height + 1 - firstLine) / 2)),
        maximum_(static_cast<Sample>((1 << mosaic.Info().bitDepth) - 1)) {
    lines_.pitch *= 2;
  }

  Sample Maximum() const { return maximum_; }
  bool FillsSample() const { return maximum_ == std::numeric_limits<Sample>::max(); }

  // Block by block: `onGroups` takes the whole groups, `onRest` maps each pixel behind them, given
  // its place in a group, and `onBlock` finishes the block.
  void Transform(const auto& onGroups, const auto& onRest, const auto& onBlock) const {
    const int groups = lines_.width / kGroup;
    ForEachLineBlock(groups, lines_.height, [&](LineRange range) {
      const ImageView<Sample> block = range.Of(lines_);
      if (groups > 0) onGroups(ImageView<Sample>{block.data, block.pitch, groups, block.height});
      for (int y = 0; y < block.height; ++y) {
        Sample* rest = block.Row(y) + groups * kGroup;
        for (int i = 0; i < block.width % kGroup; ++i) {
          rest[i] = static_cast<Sample>(onRest(rest[i], i));
        }
      }
      onBlock(block);
    });
  }

 private:
  ImageView<Sample> lines_;
  Sample maximum_;
};

template <typename Sample, typename T, typename Convert>
Group<Sample> ToConstants(const Group<T>& values, const Convert& convert) {
  Group<Sample> constants;
  std::ranges::transform(values, constants.begin(), [&](T value) {
    const double exact = convert(static_cast<double>(value));
    constexpr double kLimit = std::numeric_limits<Sample>::max();
    return static_cast<Sample>(exact > 0 ? std::min(exact, kLimit) : 0);
  });
  return constants;
}

template <typename Sample>
void ApplyGain_T_C4_Bayer_2Channels(const Primitives<Sample>& primitives,
                                    const LineSet<Sample>& lines, const Group<double>& gains) {
  constexpr char kRoutine[] = "qx::CFltGainOffsetKnee::ApplyGain_T_C4_Bayer_2Channels";
  const auto factors = ToConstants<Sample>(gains, [](double gain) { return gain * kUnity; });
  if (factors[0] == kUnity && factors[1] == kUnity) return;

  const MultiplyPrimitive<Sample, kGroup> multiply{"pMulFunc", primitives.multiply.function};
  const ConstantPrimitive<Sample, 1> threshold{"pThreshFunc", primitives.threshold.function};
  const bool clip = !lines.FillsSample() && std::ranges::max(factors) > kUnity;
  lines.Transform(
      [&](ImageView<Sample> groups) {
        CallPrimitive(kRoutine, multiply, groups, factors, kGainShift);
      },
      [&](std::uint32_t pixel, int i) {
        return std::min<std::uint32_t>(pixel * factors[i] >> kGainShift, lines.Maximum());
      },
      [&](ImageView<Sample> block) {
        if (clip) CallPrimitive(kRoutine, threshold, block, {lines.Maximum()});
      });
}

template <typename Sample>
void ApplyOffset_C4_Bayer_2Channels(const Primitives<Sample>& primitives,
                                    const LineSet<Sample>& lines, const Group<int>& offsets) {
  const char* routine = primitives.offsetRoutine;
  if (std::ranges::max(offsets) > 0) {
    const auto addends = ToConstants<Sample>(offsets, [](double offset) { return offset; });
    lines.Transform(
        [&](ImageView<Sample> groups) { CallPrimitive(routine, primitives.add, groups, addends); },
        [&](int pixel, int i) { return std::min<int>(pixel + addends[i], lines.Maximum()); },
        [&](ImageView<Sample> block) {
          if (lines.FillsSample()) return;
          CallPrimitive(routine, primitives.threshold, block, {lines.Maximum()});
        });
  }
  if (std::ranges::min(offsets) < 0) {
    const auto amounts = ToConstants<Sample>(offsets, [](double offset) { return -offset; });
    lines.Transform(
        [&](ImageView<Sample> groups) {
          CallPrimitive(routine, primitives.subtract, groups, amounts);
        },
        [&](int pixel, int i) { return std::max(pixel - amounts[i], 0); },
        [](ImageView<Sample>) {});
  }
}

template <typename Sample, typename T>
void ApplyToBothLineSets(void (*pass)(const Primitives<Sample>&, const LineSet<Sample>&,
                                      const Group<T>&),
                         const Primitives<Sample>& primitives, const Image& mosaic, int parity,
                         const BayerValues<T>& values) {
  if (parity < bmpGR || parity > bmpGB) return;
  for (int firstLine = 0; firstLine < std::min(mosaic.height, 2); ++firstLine) {
    pass(primitives, {mosaic, firstLine}, SelectBayerPairValues(values, parity, firstLine));
  }
}

}  // namespace

void ApplyBayerGain_8u(const Image& mosaic, int parity, const BayerValues<double>& gains) {
  ApplyToBothLineSets(ApplyGain_T_C4_Bayer_2Channels, kPrimitives8, mosaic, parity, gains);
}

void ApplyBayerGain_16u(const Image& mosaic, int parity, const BayerValues<double>& gains) {
  ApplyToBothLineSets(ApplyGain_T_C4_Bayer_2Channels, kPrimitives16, mosaic, parity, gains);
}

void ApplyBayerOffset_8u(const BayerValues<int>& offsets, const Image& mosaic, int parity) {
  ApplyToBothLineSets(ApplyOffset_C4_Bayer_2Channels, kPrimitives8, mosaic, parity, offsets);
}

void ApplyBayerOffset_16u(const BayerValues<int>& offsets, const Image& mosaic, int parity) {
  ApplyToBothLineSets(ApplyOffset_C4_Bayer_2Channels, kPrimitives16, mosaic, parity, offsets);
}

}  // namespace qx
