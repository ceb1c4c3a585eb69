/*
 * Runs master offset, gain and channel offset over the image in that order, after Tone has turned
 * the percentages into sample units for the format's bit depth. DoExecute chooses between mosaics,
 * colour planes and packed samples, and each path pairs a Route of IPP primitives with a list
 * saying which channel's constants belong at each place. Packed and planar data go through
 * Process, which does all three steps on one strip before taking the next. Mosaics make a separate
 * pass for each step, because their constants change from line to line.
 */
#include "filters/tone/gain_offset_knee_filter.h"

#include <optional>

#include "filters/tone/bayer_gain.h"
#include "filters/tone/tone_operations.h"
#include "formatconvert/routines/sample_order.h"
#include "imageproc/base/line_blocks.h"

namespace qx {
namespace {

// ---- The operations for each layout ----

template <typename Sample, std::size_t kChannels>
struct Route {
  OffsetOperation<Sample, kChannels> offset;
  GainOperation<Sample, kChannels> gain;
};

constexpr char kDoExecute[] = "qx::CFltGainOffsetKnee::DoExecute";
constexpr char kApplyGain_T_C4[] = "qx::CFltGainOffsetKnee::ApplyGain_T_C4";

// Adding and subtracting primitives share a type, with the multiplying one between them, so the
// compiler does not notice if the two are exchanged.
Route<uint8_t, 3> Route_8u_Cx(const ConstantPrimitive<uint8_t, 3>& add,
                              const MultiplyPrimitive<uint8_t, 3>& multiply,
                              const ConstantPrimitive<uint8_t, 3>& subtract) {
  return {{"qx::CFltGainOffsetKnee::ApplyOffset_8u_C3", Named("pAddFunc", add),
           Named("pSubFunc", subtract)},
          {"qx::CFltGainOffsetKnee::Process_8u_Cx_Data", Named("pMulFunc", multiply)}};
}

const Route<uint8_t, 1> k8u_C1{
    {"qx::CFltGainOffsetKnee::ApplyOffset_8u_C1", ippiAddC_8u_C1IRSfs, ippiSubC_8u_C1IRSfs},
    {kDoExecute, ippiMulC_8u_C1IRSfs}};
const auto k8u_C3 = Route_8u_Cx(ippiAddC_8u_C3IRSfs, ippiMulC_8u_C3IRSfs, ippiSubC_8u_C3IRSfs);
// The AC4 primitives leave the fourth sample of a pixel alone. The result has the same type as
// k8u_C3, which lets DoExecute choose between the two in one expression.
const auto k8u_AC4 = Route_8u_Cx(ippiAddC_8u_AC4IRSfs, ippiMulC_8u_AC4IRSfs, ippiSubC_8u_AC4IRSfs);
const Route<uint8_t, kSampleGroup> k8u_C4{
    {"qx::CFltGainOffsetKnee::ApplyOffset_8u_C4", ippiAddC_8u_C4IRSfs, ippiSubC_8u_C4IRSfs},
    {kApplyGain_T_C4, Named("pMulFunc", ippiMulC_8u_C4IRSfs)}};

// The 16-bit primitives saturate at 65535, but a Mono10 sample may not exceed 1023. These routes
// therefore carry a threshold primitive as well, which the 8-bit ones do without.
const Route<uint16_t, 1> k16u_C1{
    {"qx::CFltGainOffsetKnee::ApplyOffset_16u_C1", ippiAddC_16u_C1IRSfs, ippiSubC_16u_C1IRSfs,
     ippiThreshold_GT_16u_C1IR},
    {kDoExecute, ippiMulC_16u_C1IRSfs, ippiThreshold_GT_16u_C1IR}};
const Route<uint16_t, 3> k16u_C3{
    {"qx::CFltGainOffsetKnee::ApplyOffset_16u_C3", ippiAddC_16u_C3IRSfs, ippiSubC_16u_C3IRSfs,
     ippiThreshold_GT_16u_C3IR},
    {"qx::CFltGainOffsetKnee::Process_16u_C3_Data", ippiMulC_16u_C3IRSfs,
     ippiThreshold_GT_16u_C3IR}};
const Route<uint16_t, kSampleGroup> k16u_C4{
    {"qx::CFltGainOffsetKnee::ApplyOffset_16u_C4", ippiAddC_16u_C4IRSfs, ippiSubC_16u_C4IRSfs,
     ippiThreshold_GT_16u_C1IR},
    {kApplyGain_T_C4, Named("pMulFunc", ippiMulC_16u_C4IRSfs),
     Named("pThreshFunc", ippiThreshold_GT_16u_C1IR)}};

// ---- Running them ----

// The settings in the sample units of one format.
struct Tone {
  Tone(const CFltGainOffsetKnee::Settings& settings, int bitDepth)
      : maximum((1 << bitDepth) - 1), gains(settings.gains) {
    // The unit comes first, which makes 100 percent of 255 come out as 254.
    const auto toSamples = [unit = maximum / 100.0](double percent) {
      // The cast cuts towards zero: 10 percent of 1023 is 102.3 and becomes 102, and -0.5 percent
      // of 255 is -1.275 and becomes -1.
      return static_cast<int>(unit * percent);
    };
    masterOffset = toSamples(settings.masterOffset_pc);
    std::ranges::transform(settings.offsets_pc, offsets.begin(), toSamples);
  }

  int maximum;
  int masterOffset;
  BayerValues<double> gains;
  BayerValues<int> offsets;
};

// `channels` names the channel at each of the route's places.
template <typename Sample, std::size_t kChannels>
void Process(const Route<Sample, kChannels>& route, ImageView<Sample> image, const Tone& tone,
             const std::array<int, kChannels>& channels) {
  std::array<int, kChannels> masterOffsets, offsets;
  std::array<double, kChannels> gains;
  for (std::size_t i = 0; i < kChannels; ++i) {
    masterOffsets[i] = tone.masterOffset;
    // The entries of `channels` index the four settings directly, so they must lie between 0 and
    // 3.
    gains[i] = tone.gains[channels[i]];
    offsets[i] = tone.offsets[channels[i]];
  }
  ForEachLineStrip(image.width, image.height, image.pitch, [&](LineRange strip) {
    const ToneLines<Sample> lines{strip.Of(image), tone.maximum};
    // The order matters, as each step clips its result. In 8 bits, 200 with a master offset of 100
    // stops at 255, and a gain of 0.5 then gives about 128, not 150.
    route.offset(lines, masterOffsets);
    route.gain(lines, gains);
    route.offset(lines, offsets);
  });
}

template <typename Sample>
void ApplyMasterOffset(const Route<Sample, 1>& route, const Image& image, const Tone& tone) {
  // Saves a pass over the whole image when there is nothing to add.
  if (tone.masterOffset == 0) return;
  ForEachLineBlock(image.width, image.height, [&](LineRange lines) {
    route.offset({lines.Of(image.Plane<Sample>()), tone.maximum}, {tone.masterOffset});
  });
}

// The master offset is the same at all four positions, so it can use the plain one-sample route.
// It is applied even when the parity is out of range and the two Bayer steps do nothing.
void ProcessMosaic(const Image& image, int parity, const Tone& tone) {
  if (image.format == ibpfMono8) {
    ApplyMasterOffset(k8u_C1, image, tone);
    ApplyBayerGain_8u(image, parity, tone.gains);
    ApplyBayerOffset_8u(tone.offsets, image, parity);
  } else {
    ApplyMasterOffset(k16u_C1, image, tone);
    ApplyBayerGain_16u(image, parity, tone.gains);
    ApplyBayerOffset_16u(tone.offsets, image, parity);
  }
}

void ProcessColourPlanes(const Image& image, const Tone& tone) {
  for (int channel = 0; channel < image.Info().ChannelCount(); ++channel) {
    ImageView<uint8_t> plane = image.Plane(channel);
    // The pitch is in bytes and a sample is one byte here, so this covers the full line, including
    // any padding after the pixels. It is right only for 8-bit planes, so a deeper planar format
    // would need a route of its own.
    plane.width = static_cast<int>(plane.pitch);  // a chroma plane is narrower than the image
    Process(k8u_C1, plane, tone, {channel});
  }
}

template <typename Sample>
void Process422(const Route<Sample, kSampleGroup>& route, const Image& image, const Tone& tone) {
  enum { kY, kU, kV };
  ImageView<Sample> samples = image.Plane<Sample>();
  // Each pixel has two samples, so a width of 6 becomes 12 samples, or 3 groups of four. A group
  // is two pixels that share one U and one V, which is why Y is listed twice.
  samples.width *= 2;
  Process(
      route, samples, tone,
      IsLumaFirst(image) ? std::array<int, 4>{kY, kU, kY, kV} : std::array<int, 4>{kU, kY, kV, kY});
}

template <typename Sample>
void ProcessPacked(const Route<Sample, 1>& mono, const Route<Sample, 3>& colour,
                   const Route<Sample, kSampleGroup>& yuv422, const Image& image,
                   const Tone& tone) {
  switch (SamplesPerPixel(image.Info())) {
    case 1:
      // A grey image without a Bayer parity takes the first gain and offset; the other three are
      // not used.
      return Process(mono, image.Plane<Sample>(), tone, {0});
    case 2:
      return Process422(yuv422, image, tone);
    default:
      return Process(colour, image.Plane<Sample>(), tone, ChannelOrderOf(image));
  }
}

}  // namespace

CFltGainOffsetKnee::CFltGainOffsetKnee() : CFltBase("GainOffsetKnee", false) {
  // clang-format off
  RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16, ibpfRGB888Planar,
                        ibpfRGBx888Planar, ibpfRGB888Packed, ibpfRGBx888Packed, ibpfRGB101010Packed,
                        ibpfRGB121212Packed, ibpfRGB141414Packed, ibpfRGB161616Packed,
                        ibpfBGR888Packed, ibpfYUV422Packed, ibpfYUV422_10Packed,
                        ibpfYUV422_UYVYPacked, ibpfYUV422_UYVY_10Packed, ibpfYUV444_UYVPacked,
                        ibpfYUV444_UYV_10Packed, ibpfYUV444Packed, ibpfYUV444_10Packed,
                        ibpfYUV422Planar});
  // clang-format on
}

CImageLayout2D& CFltGainOffsetKnee::DoExecute(CDriver&, CProcHead&, CImageLayout2D& input) {
  const Image image = input.Pixels();
  const PixelFormatInfo& info = image.Info();
  // Built anew for each image, because the same percentages mean other sample values at another
  // bit depth.
  const Tone tone(settings_, info.bitDepth);
  const std::optional<int> parity = input.GetAttribute(kAttrBayerParity);
  // A parity attribute on a colour image is ignored, and the image is handled by its layout.
  if (parity && info.model == PixelFormatInfo::kMono) {
    ProcessMosaic(image, *parity, tone);
  } else if (info.HasColourPlanes()) {
    ProcessColourPlanes(image, tone);
  } else if (info.bitDepth > 8) {
    ProcessPacked(k16u_C1, k16u_C3, k16u_C4, image, tone);
  } else {
    ProcessPacked(k8u_C1, info.format == ibpfRGBx888Packed ? k8u_AC4 : k8u_C3, k8u_C4, image, tone);
  }
  return input;
}

}  // namespace qx
