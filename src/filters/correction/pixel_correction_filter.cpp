/*
 * Runs one image through a correction step in the role set beforehand: the image is left alone,
 * corrected, overwritten with correction values, or added to a calibration run's sums. Sums and
 * finished values share the memory of `image_`, and an `imagesAdded` above 0 means that it holds
 * sums. DoExecute only adds; once EndsCalibration says so, FinishCalibration averages the sums,
 * has the derived class turn them into values and stores a 16-bit copy. Correcting and copying
 * both find the values for an input through CheckSrcLayoutIntersection.
 */
#include "filters/correction/pixel_correction_filter.h"

#include <algorithm>
#include <utility>

#include "formatconvert/mono32_to_mono16.h"
#include "runtime/text.h"

namespace qx {
namespace {

// Offsets may come from a record, so nothing is known about their range.
bool Covers(std::int64_t start, std::int64_t length, std::int64_t innerStart,
            std::int64_t innerLength) {
  // The ends are added in 64 bits, where offsets of type int cannot overflow. Touching ends count
  // as covered: 90 + 10 lies within 0 + 100, but 91 + 10 does not.
  return innerStart >= start && innerStart + innerLength <= start + length;
}

std::uint64_t CorrectionSizeOf(const CImageLayout2D& layout) {
  return std::uint64_t{sizeof(std::uint32_t)} * layout.Width() * layout.Height();
}

}  // namespace

CFltPixelCorrectionBase::CFltPixelCorrectionBase(CorrectionImage& image, std::string name,
                                                 CorrectionStorage storage)
    : CFltBase(std::move(name), false), image_(image), storage_(storage) {
  RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16});
}

bool CFltPixelCorrectionBase::ComesTooLate() const {
  return Calibrates() && !image_.Admits(role_.run);
}

// Not when the image failed before it could join a newer run: the sums are another run's then.
bool CFltPixelCorrectionBase::EndsCalibration() const {
  using enum PixelCorrectionMode;
  // FinishCalibration sets `runEnded` even if it finds nothing to average, so a run is finished
  // only once.
  return (role_.mode == kLastImage || role_.mode == kOnlyImage) && image_.run == role_.run &&
         !image_.runEnded;
}

CImageLayout2D& CFltPixelCorrectionBase::DoExecute(CDriver& driver, CProcHead&,
                                                   CImageLayout2D& input) {
  using enum PixelCorrectionMode;
  // Before anything can raise: a run ends with its last image whatever that one's result.
  if (Calibrates()) JoinRun();
  ValidateInputFormat(input);
  switch (role_.mode) {
    case kOff:
      break;
    case kOn:
      Correct(driver.Log(), input);
      break;
    case kTransmitCorrectionData:
      CopyCorrectionImage(driver.Log(), input);
      break;
    case kFirstImage:
    case kCalibrate:
    case kLastImage:
    case kOnlyImage:
      // All four roles add alike; what sets the last image apart is left to EndsCalibration and
      // FinishCalibration.
      SumCorrectionData(input, driver);
      break;
  }
  return input;
}

void CFltPixelCorrectionBase::RefuseSampleSize(const LogMsgWriter& log, const char* wording,
                                               const char* routine,
                                               const CImageLayout2D& input) const {
  // `wording` is a format string that must take the routine's name first and the bytes per pixel
  // second.
  log.writeError(wording, routine, input.Info().bytesPerPixel);
  throw EInvalidInputFormat(Name());
}

// ---- Calibrating ----

bool CFltPixelCorrectionBase::Calibrates() const {
  using enum PixelCorrectionMode;
  return role_.mode == kCalibrate || role_.mode == kFirstImage || role_.mode == kLastImage ||
         role_.mode == kOnlyImage;
}

// Whichever image of a run comes first starts its sums. Those of an older run that never ended go
// at once, so that they can never pass for correction values.
void CFltPixelCorrectionBase::JoinRun() {
  if (role_.run <= image_.run) return;
  // If no image has been added, the memory holds the values in force. They stay until the new
  // run's first image is summed.
  if (image_.imagesAdded > 0) image_.Reset();
  image_.run = role_.run;
  image_.runEnded = false;
}

void CFltPixelCorrectionBase::SumCorrectionData(const CImageLayout2D& input, CDriver& driver) {
  PrepareCorrectionLayout(input, driver);
  // Taken only now, because the preparation may have installed another buffer.
  const ImageView<std::uint32_t> sums = image_.Change();
  // 32 bits hold the sum of 65537 samples of 65535. Each line writes only its own row of sums, so
  // lines can be added in parallel.
  const bool added = VisitSamples(input, [&](auto pixels) {
    ForEachLine(sums.width, sums.height, [&](int y) {
      // The line form of a mosaic has two rows even if the input has one.
      const auto* line = pixels.Row(y < pixels.height ? y : 0);
      std::transform(line, line + sums.width, sums.Row(y), sums.Row(y), std::plus{});
    });
  });
  if (!added) {
    RefuseSampleSize(driver.Log(),
                     "%s: Invalid value for parameter bytesPerPixel during calibration: %d. Cannot "
                     "process data\n",
                     "qx::CFltPixelCorrectionBase::SumCorrectionData", input);
  }
  // Counted only after the adding: the average divides by this number, and a refused image has
  // left the sums as they were.
  ++image_.imagesAdded;
}

// An installation may overwrite the memory, so there is one only where the sums start anew: with a
// run's first image to arrive, whatever its role, and in a run whose sums a reload has replaced.
void CFltPixelCorrectionBase::PrepareCorrectionLayout(const CImageLayout2D& input,
                                                      CDriver& driver) {
  CImageLayout2D& layout = image_.layout;
  // Line form needs one row of sums, or two for a mosaic, whose even and odd lines have different
  // colours. Further input lines are not summed.
  const int lines = !IsLineForm(input) ? input.Height() : IsMosaic(input) ? 2 : 1;
  if (image_.imagesAdded == 0 || layout.Width() != input.Width() || layout.Height() != lines) {
    image_.Reset();
    driver.InstallBuffer(layout, ibpfMono32, input.Width(), lines, false, BufferMode::kHeap, true);
    // Adding reads each sum before it writes it, so a new buffer has to start at 0.
    std::ranges::fill(image_.ChangeValues(), 0);
  }
  if (!IsLineForm(input)) return;
  // OverlayForCorrection later compares this form with that of the image to be corrected.
  layout.SetAttribute(kAttrLineForm, 1);
  if (const auto parity = input.GetAttribute(kAttrBayerParity)) {
    layout.SetAttribute(kAttrBayerParity, *parity);
  }
}

void CFltPixelCorrectionBase::FinishCalibration(CDriver& driver, const CImageLayout2D& lastImage) {
  // Set before anything can fail, so that the run counts as ended whatever becomes of its result.
  image_.runEnded = true;
  if (!AverageCorrectionLayout(driver.Log())) return;

  // A depth of 12 gives 4096. A depth of 16 gives 65536, which is why 16 bits would not do.
  const auto fullScale = static_cast<std::uint32_t>(std::uint64_t{1} << lastImage.Info().bitDepth);
  if (const auto parity = lastImage.GetAttribute(kAttrBayerParity)) {
    CalculateCorrectionImageBayer(*parity, fullScale);
  } else {
    CalculateCorrectionImageGrey(driver.Log(), fullScale);
  }
  // The place on the sensor lets a later input with another offset find its values. It is set
  // before storing, so that the record has it too.
  image_.layout.SetAttribute(kAttrOffsetX, GetLayoutOffsetX(lastImage));
  image_.layout.SetAttribute(kAttrOffsetY, GetLayoutOffsetY(lastImage));
  StoreCorrectionData(driver);
}

bool CFltPixelCorrectionBase::AverageCorrectionLayout(const LogMsgWriter& log) {
  // Taking the count also clears it, and from then on OverlayForCorrection no longer refuses the
  // image as unfinished.
  const std::uint32_t count = std::exchange(image_.imagesAdded, 0);
  if (count == 0) {
    log.writeError("%s: Invalid parameter: Calibration end count %d.\n",
                   "qx::CFltPixelCorrectionBase::AverageCorrectionLayout", 0);
    return false;
  }
  const ImageView<std::uint32_t> sums = image_.Change();
  ForEachLine(sums.width, sums.height, [&](int y) {
    // The division drops the fraction: samples of 100, 101 and 101 sum to 302 and average 100. The
    // check above keeps `count` from being 0.
    for (std::uint32_t& sum : std::span(sums.Row(y), sums.width)) sum /= count;
  });
  return true;
}

void CFltPixelCorrectionBase::StoreCorrectionData(CDriver& driver) const {
  const CImageLayout2D& layout = image_.layout;
  PixelCorrectionDataHeader header{.width = layout.Width(), .height = layout.Height()};
  // With too many attributes nothing is stored, rather than a record that lacks some. The values
  // in memory stay in force.
  if (layout.Attributes().size() > header.attributes.size()) {
    driver.Log().writeError(
        "%s: Too many attributes(%zd) detected while there is only storage space for %zd\n",
        Name().c_str(), std::ssize(layout.Attributes()), std::ssize(header.attributes));
    return;
  }
  for (const auto [key, value] : layout.Attributes()) {
    header.attributes[header.attributeCount++] = {key, value};
  }

  // On a copy: the values in force keep their full range.
  const std::span<const std::uint32_t> values = image_.Values();
  std::vector<std::uint32_t> limited(values.begin(), values.end());
  // Comes before the narrowing, so that each value already fits into 16 bits there.
  if (const std::size_t cut = SaturateCorrectionValues(limited, storage_.type)) {
    driver.Log().writeWarning(
        "%s: %zu correction value(s) do not fit into the 16 bits of the calibration record and "
        "are stored saturated.\n",
        Name().c_str(), cut);
  }
  std::vector<std::uint16_t> stored(limited.size());
  const std::ptrdiff_t pitch = layout.LinePitch();
  // The pitch counts bytes, and values shrink from four to two: lines of 2560 bytes become lines
  // of 1280.
  Mono32ToMono16({limited.data(), pitch, header.width, header.height},
                 {stored.data(), pitch / 2, header.width, header.height});
  StoreCalibrationData({driver}, storage_.recordId, EncodeCorrectionRecord(header, stored));
}

// ---- Using the correction image ----

CFltPixelCorrectionBase::Overlay CFltPixelCorrectionBase::CheckSrcLayoutIntersection(
    const CImageLayout2D& input) {
  CImageLayout2D& layout = image_.layout;
  // The values of an old record belong to the first image that they fit.
  if (layout.Width() == 0 && layout.Height() == 0 && layout.DataSize() == CorrectionSizeOf(input)) {
    layout.Relabel(ibpfMono32, input.Width(), input.Height());
  }

  const int inX = GetLayoutOffsetX(input);
  const int inY = GetLayoutOffsetY(input);
  const int ownX = GetLayoutOffsetX(layout);
  const int ownY = GetLayoutOffsetY(layout);
  const bool lineForm = IsLineForm(input);
  // The input has to lie wholly inside. If the values start at column 100 and are 200 wide, an
  // input at 150 may be 150 wide, but not 151. Rows do not matter in line form, where the same
  // ones serve every line.
  if (layout.DataSize() < CorrectionSizeOf(layout) ||
      !Covers(ownX, layout.Width(), inX, input.Width()) ||
      !(lineForm || Covers(ownY, layout.Height(), inY, input.Height()))) {
    RaiseInternalException(
        "qx::CFltPixelCorrectionBase::CheckSrcLayoutIntersection",
        sprintfToString("%s: Cannot process data. The ROI of the input image(%d, %d(%dx%d)) does "
                        "not intersect with the ROI of the correction image(%d, %d(%dx%d))",
                        Name().c_str(), inX, inY, input.Width(), input.Height(), ownX, ownY,
                        layout.Width(), layout.Height()));
  }

  ImageView<const std::uint32_t> values = image_.View();
  // Moves the view to the input's first pixel: with offsets of 150 and 100, column 0 of the input
  // meets column 50 of the values.
  values.data = values.Row(lineForm ? 0 : inY - ownY) + (inX - ownX);
  if (!lineForm) return {values, ~0};
  return {values, IsMosaic(input) && layout.Height() > 1 ? 1 : 0};
}

CFltPixelCorrectionBase::Overlay CFltPixelCorrectionBase::OverlayForCorrection(
    const CImageLayout2D& input) {
  // While images are being added the memory holds sums, which must not be applied as correction
  // values.
  if (image_.imagesAdded > 0) {
    ThrowImageProcessingException(Name() +
                                  ": Cannot process data. The calibration is not finished");
  }
  const Overlay overlay = CheckSrcLayoutIntersection(input);
  if (ReadLayoutAttribute5(input) != ReadLayoutAttribute5(image_.layout)) {
    throw EInvalidInputFormat(Name());
  }
  return overlay;
}

void CFltPixelCorrectionBase::CopyCorrectionImage(const LogMsgWriter& log, CImageLayout2D& input) {
  // Narrowing keeps the low bits: 0x12345 becomes 0x2345 in a 16-bit sample and 0x45 in an 8-bit
  // one.
  const auto copyLowBits = [](auto pixels, const std::uint32_t* values) {
    std::copy_n(values, pixels.size(), pixels.begin());
  };
  // Only the position is checked here, not whether a calibration is still running or the forms
  // agree.
  if (ForEachLineOver(input, CheckSrcLayoutIntersection(input), copyLowBits)) return;
  RefuseSampleSize(log,
                   "%s: Invalid value for parameter bytesPerPixel during copying correction data: "
                   "%d. Can't process data\n",
                   "qx::CFltPixelCorrectionBase::CopyCorrectionImage", input);
}

}  // namespace qx
