// The features that say how a board is initialised. They exist twice: in the device's entry, and,
// deprecated, in the opened driver's "DeviceSpecificData".
#pragma once

#include <optional>

#include "runtime/log/log_writer.h"
#include "runtime/property/component_ref.h"

namespace qx {

// When the board's FPGA is loaded.
enum class HardwareInit { kOnce, kDefault, kAlways };

struct OnBoardBufferPools {
  struct Pool {
    int number;
    int size;
  };
  Pool input;
  Pool output;
};

// Each creates its feature at that position of the list, and returns it.
CComponentRef RegisterHardwareInitFeature(CComponentRef list, EntryIndex index);
CComponentRef RegisterOnBoardMemoryFeatures(CComponentRef list, EntryIndex index);

// The change handler of an "OnBoardMemory" list: shows the pools only in the mode "User".
int OnBoardMemoryHandler(CComponentRef onBoardMemory, const LogMsgWriter& log);
// None unless that mode is set.
std::optional<OnBoardBufferPools> ReadUserBufferPools(CComponentRef onBoardMemory);

}  // namespace qx
