/*
 * Answers questions about camera wiring from one constant table: which input a setting selects,
 * which pins an input has on either board, and which choices to offer. Composite is the fallback,
 * both for an output without a row and for an input that a board lacks. The table and its pin
 * lists are static, so the references and spans handed out stay valid for the whole run.
 */
#include "grabber/boards/analog/rgb_video_inputs.h"

#include <algorithm>

namespace qx {
namespace {

using enum CameraOutput;

constexpr const char* kEightSingles[] = {"V1(J9.2)",  "V2(J9.3)",  "V3(J9.4)",  "V4(J9.5)",
                                         "V5(J11.2)", "V6(J11.3)", "V7(J11.4)", "V8(J11.5)"};
// Leaves out the fourth signal of each connector, so positions shift: index 3 is V5 here but V4 in
// the list of eight.
constexpr const char* kSixSingles[] = {"V1(J9.2)",  "V2(J9.3)",  "V3(J9.4)",
                                       "V5(J11.2)", "V6(J11.3)", "V7(J11.4)"};
constexpr const char* kYcPairs[] = {"Y1/C1(J9.2/J9.3)", "Y2/C2(J9.4/J9.5)", "Y3/C3(J11.2/J11.3)",
                                    "Y4/C4(J11.4/J11.5)"};
constexpr const char* kRgbTriples[] = {"RGB(J9.2/J9.3/J9.4)", "RGB(J11.2/J11.3/J11.4)"};
constexpr const char* kPairs[] = {"V1/2(J9.2/J9.3)", "V5/6(J11.2/J11.3)"};
constexpr const char* kTriples[] = {"V1/2/3(J9.2/J9.3/J9.4)", "V5/6/7(J11.2/J11.3/J11.4)"};
constexpr const char* kQuadruples[] = {"V1/2/3/4(J9.2/J9.3/J9.4/J9.5)",
                                       "V5/6/7/8(J11.2/J11.3/J11.4/J11.5)"};

// Composite has to stay the first row, because the fallback is taken by position. Four rows are
// offered for kComposite, so one such output in a description yields four choices.
constexpr VideoInput kInputs[] = {
    {"Composite", kComposite, kComposite, VideoMode::kComposite, 1, kEightSingles, kSixSingles},
    {"SVideo", kSVideo, kSVideo, VideoMode::kYC, 1, kYcPairs, {}},
    {"RGB", kRGB, kRGB, VideoMode::kRgb, 1, kRgbTriples, kRgbTriples},
    {"2xComposite", k2xComposite, kComposite, VideoMode::kComposite, 2, kPairs, kPairs},
    {"3xComposite", k3xComposite, kComposite, VideoMode::kComposite, 3, kTriples, kTriples},
    {"4xComposite", k4xComposite, kComposite, VideoMode::kComposite, 4, kQuadruples, {}},
};
constexpr const VideoInput& kCompositeInput = kInputs[0];

constexpr DictEntry kAutoChoice = {"Auto", kAuto};

bool BoardHas(const VideoInput& input, bool isOkran) { return isOkran || !input.pelorPins.empty(); }

}  // namespace

const VideoInput& CompositeVideoInput() { return kCompositeInput; }

const VideoInput& SelectedVideoInput(const CaptureLists& lists) {
  auto output = lists.connector.EntryAt(connector_entry::kCameraOutputUsed).ReadAs<CameraOutput>();
  if (output == kAuto) {
    output = lists.description.EntryAt(description_entry::kVideoOutput).ReadAs<CameraOutput>();
  }
  // No row has kAuto, so a description that says "Auto" as well ends up at composite.
  const VideoInput* found = std::ranges::find(kInputs, output, &VideoInput::output);
  return found != std::end(kInputs) ? *found : kCompositeInput;
}

VideoInput::Pins PinsOf(const VideoInput& input, bool isOkran) {
  if (isOkran) return input.okranPins;
  // For example, SVideo has no pins on the qxPELOR, which gives the six single composite pins
  // instead.
  return BoardHas(input, isOkran) ? input.pelorPins : kCompositeInput.pelorPins;
}

std::vector<DictEntry> CameraOutputChoices(bool isOkran) {
  std::vector<DictEntry> choices{kAutoChoice};
  for (const VideoInput& input : kInputs) {
    if (BoardHas(input, isOkran)) choices.emplace_back(input.name, input.output);
  }
  return choices;
}

std::vector<DictEntry> CameraOutputChoices(bool isOkran, std::span<const int> videoOutputs) {
  std::vector<DictEntry> choices{kAutoChoice};
  for (const int videoOutput : videoOutputs) {
    for (const VideoInput& input : kInputs) {
      // On a qxPELOR, kComposite matches four rows; the one for four channels is lacking there and
      // turns into a second "Composite".
      if (input.offeredFor != CameraOutput{videoOutput}) continue;
      // A name that comes twice is entered once.
      const VideoInput& offered = BoardHas(input, isOkran) ? input : kCompositeInput;
      choices.emplace_back(offered.name, offered.output);
    }
  }
  return choices;
}

}  // namespace qx
