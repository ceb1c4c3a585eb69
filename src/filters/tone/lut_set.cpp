/*
 * Maps an image in two steps: Apply makes the primitive's specification for the image's format if
 * the last one was made for another, then runs the in-place primitive over blocks of lines.
 * Initialise picks the curves through CurveOf, decides whether one curve will do, and fills the
 * specification for 8-bit or 16-bit samples. Apply reads that decision back from singleCurve_, so
 * the two must agree on it.
 */
#include "filters/tone/lut_set.h"

#include <algorithm>
#include <numeric>

#include "formatconvert/routines/sample_order.h"
#include "imageproc/base/filter_errors.h"
#include "imageproc/base/line_blocks.h"

namespace qx {
namespace {

constexpr char kRoutine[] = "qx::ippLUTFunctionCall";

// Indices into the tables: colour channel 0 uses table 1, channel 2 uses table 3.
enum Lut { kGrey, kFirstColour };

template <typename Sample>
void ippLUTFunctionCall(const LookupPrimitive<Sample>& map, const Image& image, int widthFactor,
                        const LookupSpec<Sample>& spec) {
  ImageView<Sample> view = image.Plane<Sample>();
  // A single-channel primitive counts samples, so 640 RGB pixels become a width of 1920. The
  // blocks are still divided by the width in pixels.
  view.width *= widthFactor;
  ForEachLineBlock(image.width, image.height, [&](LineRange lines) {
    CallPrimitive(kRoutine, Named("pFn", map), lines.Of(view), spec);
  });
}

}  // namespace

std::span<const std::int32_t> GetIdentityLevelTable() {
  // Built once and kept for the life of the program, so spans of it stay valid.
  static const auto levels = [] {
    std::vector<std::int32_t> identity((1 << 16) + 1);
    std::iota(identity.begin(), identity.end(), 0);
    return identity;
  }();
  return levels;
}

std::optional<InterpolationType> LutSet::Type() const {
  if (mode == LutMode::kGamma || mode == LutMode::kDirect) return InterpolationType::kNearest;
  if (mode != LutMode::kInterpolated) return std::nullopt;
  switch (interpolation) {
    case LutInterpolation::kThreshold:
      return InterpolationType::kNearest;
    case LutInterpolation::kLinear:
      return InterpolationType::kLinear;
    case LutInterpolation::kCubic:
      return InterpolationType::kCubic;
  }
  // Reached when the interpolation holds a number outside the enumeration.
  return std::nullopt;
}

void LutSet::Apply(const Image& image) {
  const PixelFormatInfo& info = image.Info();
  const bool deep = info.bitDepth > 8;
  // The tables are constant, so only a change of format makes a specification stale.
  if (info.format != specFormat_) {
    deep ? Initialise(ippiLUT_Init_16u, image, spec16_)
         : Initialise(ippiLUT_Init_8u, image, spec8_);
  }
  const int widthFactor = singleCurve_ ? info.ChannelCount() : 1;
  if (deep) {
    ippLUTFunctionCall(singleCurve_ ? ippiLUT_16u_C1IR : ippiLUT_16u_C3IR, image, widthFactor,
                       spec16_);
  } else if (info.format == ibpfRGBx888Packed) {
    ippLUTFunctionCall(ippiLUT_8u_AC4IR, image, widthFactor, spec8_);
  } else {
    ippLUTFunctionCall(singleCurve_ ? ippiLUT_8u_C1IR : ippiLUT_8u_C3IR, image, widthFactor,
                       spec8_);
  }
}

template <typename Sample>
void LutSet::Initialise(const LookupInitPrimitive<Sample>& init, const Image& image,
                        LookupSpec<Sample>& spec) {
  const PixelFormatInfo& info = image.Info();
  // Stays raw until the end, so that a failure halfway makes the next Apply start over.
  specFormat_ = ibpfRaw;
  const bool mono = info.model == PixelFormatInfo::kMono;
  std::array<LookupCurve, 3> curves;
  std::ranges::transform(ChannelOrderOf(image), curves.begin(), [&](int channel) {
    return CurveOf(mono ? kGrey : kFirstColour + channel);
  });
  // With one curve for all colours, a line without gaps is mapped as if it were grey: far faster.
  const bool alike =
      std::equal(tables.begin() + kFirstColour + 1, tables.end(), tables.begin() + kFirstColour);
  // Comparing table 2 with 1 and table 3 with 2 covers all three. A padding sample rules the short
  // cut out, since it would be mapped too.
  singleCurve_ = mono || (alike && SamplesPerPixel(info) == info.ChannelCount());

  const std::span<const LookupCurve> used(curves.data(), singleCurve_ ? 1 : curves.size());
  std::size_t bytes = 0;
  CallPrimitive(kRoutine, ippiLUT_GetSize, used, sizeof(Sample), bytes);
  spec.tables.reserve(bytes / sizeof(Sample));
  CallPrimitive(kRoutine, Named("pInitFn", init), *Type(), used, spec);
  specFormat_ = info.format;
}

LookupCurve LutSet::CurveOf(int lut) const {
  const std::span values = tables[lut].values;
  const std::span levels =
      mode == LutMode::kInterpolated ? std::span(tables[lut].levels) : GetIdentityLevelTable();
  // The curve borrows its data from the tables. Values beyond the last level are dropped: 300
  // values with 256 levels give 256.
  return {values.first(std::min(values.size(), levels.size())), levels};
}

}  // namespace qx
