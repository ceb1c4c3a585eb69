/*
 * Turns a Bayer mosaic into mono, YUV or RGB by setting up a conversion engine and choosing its
 * kernel from output format, mode and bit depth. The engine's state is shared with other users, so
 * DoExecute sets parity, factors and tables anew for each image before Convert runs. White balance
 * set from outside waits in members until the next image, which may first be used to measure the
 * gains. The output format follows the depth of the input.
 */
#include "bayer/bayer_filter.h"

#include <algorithm>
#include <utility>

#include "driver/driver.h"
#include "filters/tone/bayer_gain.h"
#include "runtime/text.h"

namespace qx {
namespace {

using enum BayerConversionMode;

constexpr char kDoExecute[] = "qx::CFltBayer::DoExecute";

// Sorts output formats by the family of kernels that writes them. kImpossible is what the filter
// cannot produce; Convert turns it into an exception.
enum class Output { kMono, kPackedRGB, kDeepRGB, kPlanarRGB, kYUV, kImpossible };

Output OutputOf(TImageBufferPixelFormat format) {
  switch (format) {
    case ibpfMono8:
    case ibpfMono10:
    case ibpfMono12:
    case ibpfMono14:
    case ibpfMono16:
      return Output::kMono;
    case ibpfRGB888Packed:
    case ibpfRGBx888Packed:
      return Output::kPackedRGB;
    case ibpfRGB101010Packed:
    case ibpfRGB121212Packed:
    case ibpfRGB141414Packed:
    case ibpfRGB161616Packed:
      return Output::kDeepRGB;
    case ibpfRGB888Planar:
    case ibpfRGBx888Planar:
      return Output::kPlanarRGB;
    case ibpfYUV422Packed:
      return Output::kYUV;
    default:
      return Output::kImpossible;
  }
}

}  // namespace

// Pairs a mosaic with the deep packed RGB format of the same bit depth, 12 bits with 12 for
// instance. Gives nothing for a format that is not mono or has no such partner.
std::optional<TImageBufferPixelFormat> DeepRGBFormatFor(TImageBufferPixelFormat mosaic) {
  const PixelFormatInfo* mono = FindPixelFormat(mosaic);
  if (!mono || mono->model != PixelFormatInfo::kMono) return std::nullopt;
  const auto rgb = std::ranges::find_if(kPixelFormats, [&](const PixelFormatInfo& info) {
    return info.bitDepth == mono->bitDepth && OutputOf(info.format) == Output::kDeepRGB;
  });
  return rgb == kPixelFormats.end() ? std::nullopt : std::optional{rgb->format};
}

CFltBayer::CFltBayer(BayerMosaicConversion& engine)
    : CFltBase("BayerConversion", true), engine_(engine) {
  RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16});
  AllocateOwnLayout(ibpfRGBx888Packed);
}

// Takes effect with the next image. The `calibrate` request holds for one image, whose measured
// gains then replace the ones given here.
void CFltBayer::SetWhiteBalance(const WhiteBalance& values, bool calibrate) {
  whiteBalance_ = values;
  gainsChanged_ = true;
  calibrate_ = calibrate;
}

// Drops a change that is still waiting. The next image then uses the gains the engine already
// holds, and only the tables are rebuilt.
void CFltBayer::KeepEngineWhiteBalance() {
  gainsChanged_ = false;
  calibrate_ = false;
}

void CFltBayer::SetWhiteBalanceAoi(WhiteBalanceAoiMode mode, const PixelArea& area) {
  aoiMode_ = mode;
  aoi_ = area;
}

std::optional<Rgb<double>> CFltBayer::TakeCalibrationResult() {
  // Hands a result out once; further calls give nothing until another calibration has run.
  return std::exchange(calibrationResult_, std::nullopt);
}

bool CFltBayer::IsInputFormatSupported(const CImageLayout2D& input) const {
  // DoExecute reads the parity without asking whether it is there, so an input without it must be
  // turned away here.
  return input.HasAttribute(kAttrBayerParity) && CFltBase::IsInputFormatSupported(input);
}

CImageLayout2D& CFltBayer::DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) {
  if (input.Width() < 2 || input.Height() < 2) {
    RaiseInternalException(kDoExecute, "A Bayer mosaic needs at least 2x2 pixels");
  }
  // Must come before InstallOutput, which is given the format this may change.
  AdjustOutputFormatToInputDepth(input.Info());
  FilterOutput output =
      InstallOutput(driver, request, OutputFormat(), input.Width(), input.Height());
  output->CopyAttributes(input);

  // A calibration demosaics too, so the parity comes first.
  BayerMosaicConversionImpl& state = engine_.State();
  state.parity = *input.GetAttribute(kAttrBayerParity);
  state.chromaFactors = options_.chromaFactors;
  // Gains are loaded only when they changed, but tables depend on the bit depth and are built in
  // both branches.
  if (gainsChanged_) {
    SetNewGainOffset(input, driver.Log());
  } else {
    state.BuildLUTs(input.Info().bitDepth);  // another slot may have left tables of another depth
  }

  Convert(input, *output, driver.Log());
  // The attributes were copied from the mosaic, but the result is none. Without its parity this
  // filter will not accept it as input either.
  output->RemoveAttribute(kAttrBayerParity);
  return output.Replace(input);
}

void CFltBayer::AdjustOutputFormatToInputDepth(const PixelFormatInfo& input) {
  // Mono output takes the input's own format. Any colour output, planar and YUV included, becomes
  // deep packed RGB for a mosaic that has a deep partner. A deep output that meets a mosaic
  // without one falls back to RGBx888; the format it had before is not restored.
  const Output output = OutputOf(OutputFormat());
  if (output == Output::kImpossible) return;
  if (output == Output::kMono) {
    AllocateOwnLayout(input.format);
  } else if (const auto deep = DeepRGBFormatFor(input.format)) {
    AllocateOwnLayout(*deep);
  } else if (output == Output::kDeepRGB) {
    AllocateOwnLayout(ibpfRGBx888Packed);
  }
}

void CFltBayer::SetNewGainOffset(const CImageLayout2D& input, const LogMsgWriter& log) {
  // The request is cleared before the calibration runs, so one that gives up is not repeated on
  // the next image. It must come first because it replaces the gains read below.
  if (std::exchange(calibrate_, false)) Calibrate(input, log);
  const auto [red, green, blue] = whiteBalance_.gains;
  const double total = whiteBalance_.totalGain;
  // The total gain multiplies each colour: red 1.5 with a total of 2 loads 3.0.
  LoadEngine({red * total, green * total, blue * total}, input.Info().bitDepth);
  gainsChanged_ = false;
}

void CFltBayer::Calibrate(const CImageLayout2D& input, const LogMsgWriter& log) {
  const int bits = input.Info().bitDepth;
  const CImage source(input);
  // A scratch image for the measurement, apart from the filter's output. A deep one has three
  // times the mosaic's depth per pixel, so 36 bits for 12.
  const CImage colour = bits == 8 ? CImage(source.width, source.height, 32, 4, 4)
                                  : CImage(source.width, source.height, 3 * bits, 6, 3);
  if (!source.data) {
    log.writeError(
        "%s: ERROR!!! Invalid image buffer pointer (imSrc.pData: %p, imDst.pData: %p).\n",
        "qx::CFltBayer::SetNewGainOffset", static_cast<void*>(source.data),
        static_cast<void*>(colour.data));
    // The earlier gains stay, and no calibration result is left for the caller.
    return;
  }
  // The picture is measured with neutral gains, or the present ones would distort the result. The
  // offset still applies. SetNewGainOffset loads the final gains afterwards.
  LoadEngine({1.0, 1.0, 1.0}, bits);
  if (bits == 8) {
    engine_.ConvertLinearToRGBx888Packed(source, colour);
  } else {
    engine_.ConvertLinearToRGBDeepPacked(source, colour);
  }
  // The area must be fitted to this image before it is measured.
  UpdateWhiteBalanceAoi(colour.width, colour.height);
  whiteBalance_.gains = BayerMosaicConversion::CalculateWhiteBalanceGains(colour, aoi_);
  calibrationResult_ = whiteBalance_.gains;
}

void CFltBayer::UpdateWhiteBalanceAoi(int width, int height) {
  constexpr int kCenteredSize = 50;
  // On 640x480 the centred area starts at 295, 215. On an image 20 pixels wide x would be -15; the
  // clamps below make that x 0 and width 20.
  if (aoiMode_ == WhiteBalanceAoiMode::kCentered) {
    aoi_ = {(width - kCenteredSize) / 2, (height - kCenteredSize) / 2, kCenteredSize,
            kCenteredSize};
  } else if (aoiMode_ == WhiteBalanceAoiMode::kFull) {
    aoi_ = {0, 0, width, height};
  }
  // The corner is clamped before the size, so at least one pixel remains to its right and below
  // and the later clamps have valid bounds.
  aoi_.x = std::clamp(aoi_.x, 0, width - 1);
  aoi_.y = std::clamp(aoi_.y, 0, height - 1);
  aoi_.width = std::clamp(aoi_.width, 1, width - aoi_.x);
  aoi_.height = std::clamp(aoi_.height, 1, height - aoi_.y);
}

// Sets gains, offset and tables together, as the tables have to be built after the other two.
void CFltBayer::LoadEngine(const Rgb<double>& gains, int bits) {
  BayerMosaicConversionImpl& state = engine_.State();
  state.gains = gains;
  state.offsets = {whiteBalance_.offset, whiteBalance_.offset, whiteBalance_.offset};
  state.BuildLUTs(bits);
}

// Multiplies the mosaic itself, for the kernels that know no gains.
void CFltBayer::ApplyGain(const CImageLayout2D& input, const LogMsgWriter& log) const {
  const BayerMosaicConversionImpl& state = engine_.State();
  const auto [red, green, blue] = state.gains;
  const int bits = input.Info().bitDepth;
  if (bits == 8) {
    // Green appears twice because each 2x2 cell of a mosaic has two green pixels. The gains come
    // from the engine and so already contain the total gain.
    ApplyBayerGain_8u(input.Pixels(), state.parity, {red, green, blue, green});
  } else if (bits <= 16) {
    ApplyBayerGain_16u(input.Pixels(), state.parity, {red, green, blue, green});
  } else {
    log.writeError("%s: ERROR!!! Unsupported channel bit depth: %d.\n", "qx::CFltBayer::ApplyGain",
                   bits);
  }
}

void CFltBayer::Convert(const CImageLayout2D& input, CImageLayout2D& output,
                        const LogMsgWriter& log) const {
  const CImage source(input);
  const CImage destination(output);
  if (!source.data || !destination.data) {
    RaiseInternalException(kDoExecute, "Either source or destination pointer is null");
  }
  // Mono and YUV return from inside the switch and keep their full height; only the RGB branches
  // reach the relabelling at the end.
  switch (OutputOf(OutputFormat())) {
    case Output::kMono:
      return ConvertToMono(source, destination);
    case Output::kYUV:
      return engine_.ConvertToYUV422Packed(source, destination, options_.sharpenLuma);
    case Output::kPackedRGB:
    case Output::kDeepRGB:
      // Must precede the conversion, which reads the same pixels. It changes the input image, so
      // it has to happen once per image.
      if (options_.mode == kAdaptiveEdgeSensing) ApplyGain(input, log);
      ConvertToPackedRGB(source, destination);
      break;
    case Output::kPlanarRGB:
      ConvertToPlanarRGB(source, destination);
      break;
    case Output::kImpossible:
      throw EInvalidOutputFormat(sprintfToString("Invalid output format(%s) reached filter %s",
                                                 output.Info().name, Name().c_str()));
  }
  // The data size stays that of the full height.
  if (IsPackedMode(options_.mode)) output.Relabel(output.Format(), source.width, source.height / 2);
}

void CFltBayer::ConvertToMono(const TIMAGE& source, const TIMAGE& destination) const {
  // A mosaic has one sample per pixel, so its bits per pixel are its depth. The options choose
  // between separate planes and a grey picture.
  const bool deep = source.bitsPerPixel > 8;
  if (options_.rawToPlanes) {
    return deep ? engine_.ConvertRawToPlanes16(source, destination)
                : engine_.ConvertRawToPlanes8(source, destination);
  }
  return deep ? engine_.ConvertColorBayerToMono16(source, destination)
              : engine_.ConvertColorBayerToMono8(source, destination);
}

void CFltBayer::ConvertToPackedRGB(const TIMAGE& source, const TIMAGE& destination) const {
  const bool deep = source.bitsPerPixel > 8;
  switch (options_.mode) {
    case kAdaptiveEdgeSensing:
      return engine_.ConvertAdaptiveEdgeSensing(source, destination);
    case kPackedInterpolation:
      return deep ? engine_.ConvertPackedInterpolationToRGBDeepPacked(source, destination)
                  : engine_.ConvertPackedInterpolationToRGBPacked(source, destination);
    case kLinearPacked:
      return deep ? engine_.ConvertLinearPackedToRGBDeepPacked(source, destination)
                  : engine_.ConvertLinearPackedToRGBPacked(source, destination);
    // Any mode not named above is treated as linear. Here the two 8-bit layouts need different
    // kernels, so the output format decides.
    default:
      if (deep) return engine_.ConvertLinearToRGBDeepPacked(source, destination);
      return OutputFormat() == ibpfRGB888Packed
                 ? engine_.ConvertLinearToRGB888Packed(source, destination)
                 : engine_.ConvertLinearToRGBx888Packed(source, destination);
  }
}

void CFltBayer::ConvertToPlanarRGB(const TIMAGE& source, const TIMAGE& destination) const {
  // There is no deep branch, since a mosaic with a deep partner has been switched to packed output
  // before. Modes other than these two have no planar kernel and raise an exception.
  switch (options_.mode) {
    case kPackedInterpolation:
      return engine_.ConvertPackedInterpolationToRGBPlanar(source, destination);
    case kLinearPacked:
      return engine_.ConvertLinearPackedToRGBPlanar(source, destination);
    default:
      RaiseInternalException(kDoExecute,
                             sprintfToString("Invalid Bayer conversion mode selected (%d)",
                                             static_cast<int>(options_.mode)));
  }
}

}  // namespace qx
