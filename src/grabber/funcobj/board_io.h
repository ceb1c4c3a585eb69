// A board's "IOSubSystem": outputs with a level or a pulse sequence each, and inputs that are read
// from the board whenever their property is.
//
// The handlers run on whichever thread writes a property. They keep no state, and skip the board
// until it is open.
#pragma once

#include <span>
#include <vector>

#include "driver/driver.h"
#include "grabber/sdk/sdk_binding.h"
#include "runtime/property/method_bridge.h"
#include "runtime/property/property_builder.h"

namespace qx {

// The entries of an output's list.
namespace output_entry {
enum : EntryIndex {
  kMode = 0,
  kState = 1,
  kPolarity = 2,
  kDelay = 3,
  kWidth = 4,
  kStartLevel = 6,
  kPolaritySwitchAfter = 7,
};
}

enum class OutputMode { kManual, kSinglePulse, kUserDefinedPulse };
enum class OutputControlMode { kSoftware, kRTC };

inline constexpr DictEntry kOutputModes[] = {{"Manual", OutputMode::kManual},
                                             {"SinglePulse", OutputMode::kSinglePulse},
                                             {"UserDefinedPulse", OutputMode::kUserDefinedPulse}};
inline constexpr DictEntry kSignalLevels[] = {{"Low", 0}, {"High", 1}};

// A CameraLink board's first outputs are these lines of each connector.
inline constexpr int kControlLinesPerConnector = 4;

class BoardIO {
 public:
  using Names = std::span<const char* const>;

  BoardIO(CDriver& driver, CQxSDK& sdk);
  virtual ~BoardIO() = default;

  LogMsgWriter& Log() const { return driver_.Log(); }
  CComponentRef IOList() const { return ioList_; }

  // On the board an output goes by its position among the names, and an input is that bit.
  virtual void CreateIOSubSystem(Names outputs, Names inputs);
  virtual void AttachIOHandlers();
  // Once the board is open: makes it follow the properties.
  virtual void ProgramBoard();

 protected:
  // Adds a board's own entries to the template of the outputs.
  virtual void RegisterCustomGPOutFeatures(CComponentRef /*outputTemplate*/) {}
  // Puts the bits that the board reports into the order of the inputs.
  virtual std::uint32_t InputLevels(std::uint32_t boardBits) const { return boardBits; }

  // Each takes an entry of an output's list.
  virtual int GPOUTStateChanged(CComponentRef state);
  int GPOUTModeChanged(CComponentRef mode);
  void GPOUTPulseChanged(CComponentRef entry);

  template <auto kMember>
  CComponentRef CreateHandler(std::string_view name) {
    return AddMethod<kMember>(driver_.GetCallbackList(), static_cast<ObjectOf<kMember>&>(*this),
                              {.name = name});
  }

  CDriver& driver_;
  CQxSDK& sdk_;
  CComponentRef ioList_;
  CComponentRef outputsList_;
  CComponentRef controlMode_;
  CComponentRef pulseStartEvent_;
  CComponentRef imageTrigger_;
  std::vector<CComponentRef> outputs_;  // contents handles
  std::vector<CComponentRef> inputs_;

 private:
  CComponentRef CreateDefGPOut();
  void GPOUTPulseModeHandler();
  void ReadDigIn();
  void CallbackHandler(CComponentRef /*input*/) { ReadDigIn(); }
  int OutputNumberOf(CComponentRef entry) const;

  PropertyCallback refreshInputs_;
};

}  // namespace qx
