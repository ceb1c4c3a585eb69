// How the core is told which steps its chain has, without knowing any of them.
#pragma once

#include <memory>

#include "driver/chain/func_obj.h"

namespace qx {

// Close and Update go by these numbers, not by the order of execution.
enum class ChainPosition {
  kDevice,
  kDecoupler,
  kFormatConvertInternal,
  kFormatReinterpreter,
  kDefectivePixels,
  kDarkCurrent,
  kFlatField,
  kLUT,
  kMirror,
  kGainOffsetKnee,
  kBayerConversion,
  kColorTwist,
  kSoftScaler,
  kFormatConvert,
  kWatermark,
  kChannelSplit,
  kRotate,
  kBuffer,
  kTapSort,
};

struct StepDescription {
  ChainPosition id;
  // The device object and the buffer step exist by then. Null: this device has no such step.
  std::unique_ptr<CFuncObj> (*create)(CDriver& owner);
};

// A step that only some drivers have.
struct FuncObjInsertion {
  std::unique_ptr<CFuncObj> object;
  ChainPosition insertAfter;
  ChainPosition id;
};

}  // namespace qx
