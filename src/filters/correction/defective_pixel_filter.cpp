/*
 * Runs one mode on an image in place: the replacing modes patch the listed pixels, and the
 * calibrating ones search the image and add their finds to the shared `DefectList`. The list holds
 * sensor coordinates, so the offsets of the image's layout are subtracted before replacing and
 * added after detecting. `VisitSamples` provides the view with the matching sample type, and an
 * image that it does not accept is logged as having an invalid format.
 */
#include "filters/correction/defective_pixel_filter.h"

#include <algorithm>

#include "driver/driver.h"
#include "filters/correction/defect_kernels.h"
#include "filters/correction/records/defective_pixel_record.h"
#include "filters/correction/sensor_image.h"

namespace qx {
namespace {

using enum DefectivePixelMode;

constexpr char kDetect[] = "qx::CFltDefectivePixel::DetectDefectivePixels";

int NeighbourDistance(const CImageLayout2D& image) { return IsMosaic(image) ? 2 : 1; }

int WindowRadius(const CImageLayout2D& image, const LogMsgWriter& log) {
  constexpr int kRadius = 10;
  // The window is twice the radius wide and high and must fit into the image: 15 x 40 pixels allow
  // a radius of 7. An image only one pixel wide or high gets 0, with which the search finds
  // nothing.
  const int fitting = std::min(image.Width(), image.Height()) / 2;
  if (fitting >= kRadius) return kRadius;
  log.writeWarning(
      "%s(%d): Forcefully decreasing local area size from %dx%d to %dx%d due to small input image "
      "size(%dx%d)!\n",
      kDetect, __LINE__, kRadius, kRadius, fitting, fitting, image.Width(), image.Height());
  return fitting;
}

void LogInvalidFormat(const LogMsgWriter& log, const char* routine, int line,
                      const CImageLayout2D& image) {
  log.writeError("%s(%d): Invalid pixel format: %s(%d bytes per pixel)\n", routine, line,
                 image.Info().name, image.Info().bytesPerPixel);
}

}  // namespace

CFltDefectivePixel::CFltDefectivePixel(DefectList& defects)
    : CFltBase("DefectivePixel", true), defects_(defects) {
  RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16});
}

void CFltDefectivePixel::SetCalibrationData(RecordBytes payload) {
  // Pixels already listed stay, and those beyond the list's capacity are dropped.
  defects_.Add(DecodeDefectivePixelRecord(payload));
}

bool CFltDefectivePixel::Replaces() const {
  return mode_ == kReplace3x1Average || mode_ == kReplace3x3Median;
}

bool CFltDefectivePixel::IsActive() const {
  // Calibrating modes are not held back by an empty list, since they are what fills it.
  return CFltBase::IsActive() && !(Replaces() && defects_.Size() == 0);
}

CImageLayout2D& CFltDefectivePixel::DoExecute(CDriver& driver, CProcHead&, CImageLayout2D& input) {
  if (Replaces()) ReplaceDefectivePixels(input, driver.Log());
  if (IsCalibration(mode_)) DetectDefectivePixels(input, driver.Log());
  return input;
}

// One after the other, as a listed pixel may be the neighbour of another.
void CFltDefectivePixel::ReplaceDefectivePixels(CImageLayout2D& input,
                                                const LogMsgWriter& log) const {
  const std::int64_t offsetX = GetLayoutOffsetX(input);
  const std::int64_t offsetY = GetLayoutOffsetY(input);
  const int distance = NeighbourDistance(input);
  const bool replaced = VisitSamples(input, [&]<typename Sample>(ImageView<Sample> image) {
    const auto replace =
        mode_ == kReplace3x1Average ? Replace3x1Average<Sample> : Replace3x3Median<Sample>;
    // The list stays locked until the last pixel is replaced, so it cannot change midway; other
    // threads that need it wait that long.
    defects_.Read([&](std::span<const DefectivePixel> pixels) {
      for (const DefectivePixel pixel : pixels) {
        // With an offset of 100, sensor column 130 is image column 30, while column 90 becomes -10
        // and is skipped because it lies outside this image.
        const std::int64_t x = pixel.x - offsetX;
        const std::int64_t y = pixel.y - offsetY;
        if (x < 0 || x >= image.width || y < 0 || y >= image.height) continue;
        replace(image, {static_cast<int>(x), static_cast<int>(y)}, distance);
      }
    });
  });
  if (!replaced) LogInvalidFormat(log, "qx::CFltDefectivePixel::DoExecute", __LINE__, input);
}

void CFltDefectivePixel::DetectDefectivePixels(const CImageLayout2D& input,
                                               const LogMsgWriter& log) {
  // Spares the costly search when `Add` could not take a single find.
  if (defects_.Size() >= DefectList::kCapacity) return;

  // That many finds fill the list, however many of them it holds already.
  const bool leaky = mode_ == kCalibrateLeakyPixel;
  // Leaky pixels are compared with all pixels of the window, even in a mosaic; cold ones there
  // only with those on their own mosaic position.
  const DefectSearch search{.radius = WindowRadius(input, log),
                            .distance = leaky ? 1 : NeighbourDistance(input),
                            .maxCount = DefectList::kCapacity};
  std::vector<DefectivePixel> found;
  const bool searched = VisitSamples(input, [&](auto image) {
    found = leaky ? DetectLeakyPixels(image, search, leakyLimit_)
                  : DetectColdPixels(image, search, coldPercentage_);
  });
  if (!searched) LogInvalidFormat(log, kDetect, __LINE__, input);

  // The shift is the same for all finds, so they remain ordered by line and column, and a list
  // that fills up takes the first ones.
  for (auto& [x, y] : found) {
    x += GetLayoutOffsetX(input);
    y += GetLayoutOffsetY(input);
  }
  defects_.Add(found);
}

}  // namespace qx
