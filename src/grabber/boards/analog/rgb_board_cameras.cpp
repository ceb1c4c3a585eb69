/*
 * Prepares the records of the RGB board for its two kinds of camera. Each Prepare stores the
 * standard, the selected input and the sync source, then has AnalogData read the timing with a
 * shift that fits the signal's path. The standard camera has a second path for colour standards on
 * a board with the decoder, which uses fixed shifts and the digital clock and then checks the scan
 * rate.
 */
#include "grabber/boards/analog/rgb_board_cameras.h"

#include "grabber/boards/analog/rgb_board.h"

namespace qx {
namespace {

using namespace analog_entry;

constexpr char kStandardPrepare[] = "qx::CRGBStdGreyCamera::Prepare";

// At 13500 kHz this is -0.945 samples before conversion.
constexpr double kSignalDelay_s = -7e-8;
// The decoder's shifts are fixed counts, independent of the scan rate, and positive: the windows
// move to later samples, and for NTSC the area also moves down two lines.
constexpr VideoShift kPalDecoderShift = {.samples = 10};
constexpr VideoShift kNtscDecoderShift = {.samples = 14, .lines = 2};

// The standard is the template's and not the description's. That does no harm: the answer is only
// ever asked whether it is Bayer.
CameraFormat FormatOf(const CaptureLists& lists, const CCameraContainer& container) {
  const auto standard = container.Template().Child(kVideoStandard).ReadAs<VideoStandard>();
  return SelectedVideoInput(lists).CarriesColour(standard) ? CameraFormat::kRGB
                                                           : CameraFormat::kMono;
}

}  // namespace

CameraFormat CRGBStdGreyCamera::GetFormat(const CaptureLists& lists) const {
  return FormatOf(lists, Container());
}

int CRGBStdGreyCamera::Prepare(CGrabberData& record, const CaptureLists& lists) const {
  // The return type is spelled out so that the constant and the result of CheckDecoderRate both
  // come back as int.
  return GuardPreparation(kStandardPrepare, [&]() -> int {
    auto& data = static_cast<CRGBG4Func::CRGBData&>(record);
    data.videoStandard = lists.description.EntryAt(kVideoStandard).ReadAs<VideoStandard>();
    data.input = &SelectedVideoInput(lists);
    // RGB takes its sync from green and several grey channels take it from red; a single input
    // leaves the choice to the board.
    data.syncSource = data.input->mode == VideoMode::kRgb ? SyncSource::kGreen
                      : data.input->channelCount > 1      ? SyncSource::kRed
                                                          : SyncSource::kAuto;
    // Without the check, or with a grey standard, the signal does not pass the decoder, and the
    // shift follows from the delay.
    if (!scanStandardCheck_ || !IsColourStandard(data.videoStandard)) {
      data.ReadStandardVideo(lists, VideoShift::OfDelay(kSignalDelay_s, lists.description));
      return kNoError;
    }
    const bool isPal = data.videoStandard == VideoStandard::kPal;
    data.ReadStandardVideo(lists, isPal ? kPalDecoderShift : kNtscDecoderShift);
    // Has to follow ReadStandardVideo, which sets the line frequency from the "ScanClock"
    // property. The check below needs that call as well, for the scan rate.
    data.lineFrequency = AnalogData::kDigitalClock;
    return CheckDecoderRate(lists, data.scanRate_kHz);
  });
}

int CRGBStdGreyCamera::CheckDecoderRate(const CaptureLists& lists, int scanRate_kHz) const {
  const CComponentRef videoStandard = lists.description.EntryAt(kVideoStandard);
  const CComponentRef scanStandard = lists.description.EntryAt(kScanStandard);
  const auto rateMode = lists.camera.EntryAt(camera_entry::kScanRateMode).ReadAs<ScanRateMode>();
  // A rate from the setting makes the description's ScanStandard irrelevant, so it counts as kUser
  // and is judged by its number: 13500 kHz passes even with a square-pixel description, 14750 kHz
  // does not.
  const ScanStandard scan =
      rateMode == ScanRateMode::kAuto ? scanStandard.ReadAs<ScanStandard>() : ScanStandard::kUser;
  if (scan == ScanStandard::kSquare) {
    Log().writeError("%s: ScanStandard (%s) not valid for this VideoStandard(%s)\n",
                     kStandardPrepare, scanStandard.ReadStringFormatted().c_str(),
                     videoStandard.ReadStringFormatted().c_str());
    return SetLastError(kErrCameraDescriptionInvalid,
                        "A colour VideoStandard needs the ScanStandard ITU-601 on this board");
  }
  if (scan == ScanStandard::kUser && scanRate_kHz != kItu601Rate_kHz) {
    Log().writeError("%s: ScanRate must be 13500 kHz for this Videostandard(%s)\n",
                     kStandardPrepare, videoStandard.ReadStringFormatted().c_str());
    return SetLastError(kErrCameraDescriptionInvalid,
                        "A colour VideoStandard needs a scan rate of 13500 kHz on this board");
  }
  // Reached by a matching user rate, and by any other ScanStandard of the description without a
  // look at the number.
  return kNoError;
}

CameraFormat CRGBNonStdGreyCamera::GetFormat(const CaptureLists& lists) const {
  return FormatOf(lists, Container());
}

int CRGBNonStdGreyCamera::Prepare(CGrabberData& record, const CaptureLists& lists) const {
  return GuardPreparation("qx::CRGBNonStdGreyCamera::Prepare", [&] {
    auto& data = static_cast<CRGBG4Func::CRGBData&>(record);
    // A non-standard description's standard is not read; a fixed one keeps VideoFormatOf's table
    // index valid.
    data.videoStandard = VideoStandard::kCcir;
    data.input = &SelectedVideoInput(lists);
    data.syncSource = lists.description.EntryAt(kSyncOutput).ReadAs<SyncSource>();
    // An explicit sync source in the description is kept; just the automatic one is replaced for
    // RGB.
    if (data.syncSource == SyncSource::kAuto && data.input->mode == VideoMode::kRgb) {
      data.syncSource = SyncSource::kGreen;
    }
    data.ReadNonStandardVideo(lists, VideoShift::OfDelay(kSignalDelay_s, lists.description));
    return kNoError;
  });
}

}  // namespace qx
