// The ways in which cameras can be wired to the RGB board, one for each "CameraOutputUsed".
#pragma once

#include <span>
#include <vector>

#include "grabber/cameras/standard_video_camera.h"
#include "runtime/property/property_builder.h"

namespace qx {

enum class VideoMode { kComposite, kYC, kRgb };

struct VideoInput {
  using Pins = std::span<const char* const>;  // by "VideoChannel"

  // The values of "Gain_dB" and "Offset_mV": one for each colour or channel.
  constexpr int LevelCount() const { return mode == VideoMode::kRgb ? 3 : channelCount; }
  // Channels side by side are always grey.
  constexpr bool CarriesColour(VideoStandard standard) const {
    return mode != VideoMode::kComposite || (channelCount == 1 && IsColourStandard(standard));
  }

  const char* name;
  CameraOutput output;
  CameraOutput offeredFor;  // a description's "VideoOutput"
  VideoMode mode;
  int channelCount;  // composite signals that are captured side by side
  Pins okranPins;
  Pins pelorPins;  // empty when that board lacks the input
};

const VideoInput& CompositeVideoInput();
// The connector's choice, or for "Auto" the description's. Composite if that has none.
const VideoInput& SelectedVideoInput(const CaptureLists& lists);

// The pins of an input. Where the qxPELOR lacks it, those of its composite inputs.
VideoInput::Pins PinsOf(const VideoInput& input, bool isOkran);

// Dictionaries for "CameraOutputUsed": all that a board has, and what suits a camera's outputs.
std::vector<DictEntry> CameraOutputChoices(bool isOkran);
std::vector<DictEntry> CameraOutputChoices(bool isOkran, std::span<const int> videoOutputs);

}  // namespace qx
