// The board for analog colour cameras, which can also capture up to four grey ones side by side.
#pragma once

#include <array>
#include <tuple>
#include <utility>

#include "grabber/boards/analog/analog_board.h"
#include "grabber/boards/analog/rgb_video_inputs.h"
#include "grabber/cameras/non_standard_video_camera.h"

namespace qx {

class CRGBG4Func final : public AnalogBoard {
 public:
  static constexpr int kPictureControlCount = 4;

  // One value for each colour or channel; 0 for those not in use.
  template <typename T>
  using Levels = std::array<T, 4>;

  struct CRGBData : AnalogData {
    const VideoInput* input = &CompositeVideoInput();
    VideoStandard videoStandard = VideoStandard::kCcir;
    SyncSource syncSource = SyncSource::kAuto;
    Levels<double> gains_dB{};
    Levels<int> offsets_mV{};
    std::array<int, kPictureControlCount> pictureControls_pc{};
  };

  CRGBG4Func(CDriver& owner, CQxSDK& sdk);

 private:
  void CreateFeatures();
  const char* InitFailureWording() const override;
  void UpdateSetting(CComponentRef description, CComponentRef setting) override;
  void OfferCameraOutputs(CComponentRef description, CComponentRef setting) const;
  void SetVisibleConnectorProperties(CComponentRef connector) override;
  void ProgramSyncOutputs(const SyncPulses& pulses) override;

  std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CRGBData>(); }
  CaptureImage PrepareCapture(CProcHead& request, CGrabberData& data,
                              const CaptureLists& lists) override;
  TRequestResult ApplyRequestSettings(const CGrabberData& data) override;
  // Each returns false when the board refused a value.
  bool ApplyLevels(const CRGBData& data);
  bool ApplyOutputFormat(const CRGBData& data);
  bool ApplyPictureControls(const CRGBData& data);

  const bool isOkran_;  // only that model has the colour decoder and a fourth pin per connector

  // The worker's own. Equal levels are due again for another input, which has other amplifiers.
  Programmed<std::tuple<VideoStandard, VideoMode, SignalEdge, SignalEdge>> videoFormat_;
  Programmed<SyncSource> syncSource_;
  Programmed<std::tuple<const VideoInput*, int, Levels<double>>> gains_;  // with the video channel
  Programmed<std::pair<const VideoInput*, Levels<int>>> offsets_;
  Programmed<std::pair<TImageBufferPixelFormat, int>> outputFormat_;  // with the channel count
  std::array<Programmed<int>, kPictureControlCount> pictureControls_;
};

}  // namespace qx
