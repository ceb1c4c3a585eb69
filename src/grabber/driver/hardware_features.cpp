/*
 * Defines the features that control how a board is initialised, and reads them back. The
 * registering functions build the same entries in whichever list they are given, so the device and
 * the opened driver share one layout. Attaching the change handler is left to the caller, who can
 * then use its own log. ReadUserBufferPools finds its values by the positions with which the lists
 * were built.
 */
#include "grabber/driver/hardware_features.h"

#include <limits>

#include "runtime/error_report.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/walkers.h"

namespace qx {
namespace {

// Positions within the nested lists. Registering, handling and reading all use them, so they must
// stay in step with the order of creation.
enum MemoryEntry : EntryIndex { kMode, kPools };
enum PoolsEntry : EntryIndex { kInputBuffer, kOutputBuffer };
enum PoolEntry : EntryIndex { kNumber, kSize };

enum MemoryMode { kDefaultMemory, kUserMemory };

// The names are tied to values, not to places in this table: "Once" stands last here but has the
// value 0, "Default" has 1 and "Always" has 2.
constexpr DictEntry kHardwareInits[] = {{"Default", HardwareInit::kDefault},
                                        {"Always", HardwareInit::kAlways},
                                        {"Once", HardwareInit::kOnce}};
constexpr DictEntry kMemoryModes[] = {{"Default", kDefaultMemory}, {"User", kUserMemory}};

void RegisterOnBoardBufferPoolFeatures(CComponentRef pools, EntryIndex index, std::string_view name,
                                       OnBoardBufferPools::Pool defaults) {
  const CComponentRef pool =
      AddList(pools, {.index = index,
                      .name = name,
                      .doc = "This list contains features to control an internal memory pool"});
  // A pool has at least one buffer, whereas the size below may go down to 0.
  AddProperty(pool,
              IntProperty{.index = kNumber,
                          .name = "Number",
                          .flags = kSetting | kHostHint,
                          .min = 1,
                          .max = std::numeric_limits<int>::max(),
                          .value = defaults.number,
                          .doc = "An integer property to control the number of buffers to use "
                                 "for this memory pool"});
  AddProperty(pool, IntProperty{.index = kSize,
                                .name = "Size",
                                .flags = kSetting | kHostHint,
                                .min = 0,
                                .max = std::numeric_limits<int>::max(),
                                .value = defaults.size,
                                .doc = "An integer property to control the size(in bytes) of each "
                                       "buffer belonging to this memory pool"});
}

// The order follows the members of Pool: number first, then size. Both are int, so a swap would
// compile unnoticed.
OnBoardBufferPools::Pool ReadPool(CComponentRef pool) {
  return {pool.Child(kNumber).ReadInt(), pool.Child(kSize).ReadInt()};
}

}  // namespace

CComponentRef RegisterHardwareInitFeature(CComponentRef list, EntryIndex index) {
  return AddProperty(list,
                     IntProperty{.index = index,
                                 .name = "HardwareInit",
                                 .flags = kSetting | kHostHint,
                                 .dictionary = kHardwareInits,
                                 .value = HardwareInit::kDefault,
                                 .level = FeatureLevel::kExpert,
                                 .doc = "An enumerated integer property defining when during "
                                        "the init process the devices FPGA shall be re-loaded"});
}

// Returns the outer list, not the pools, because the mode and the pools are both needed by the
// handler, and the caller attaches the handler to what it gets here.
CComponentRef RegisterOnBoardMemoryFeatures(CComponentRef list, EntryIndex index) {
  const CComponentRef memory =
      AddList(list, {.index = index,
                     .name = "OnBoardMemory",
                     .doc = "This list contains features to control the devices internal memory"});
  AddProperty(memory, IntProperty{.index = kMode,
                                  .name = "OnBoardMemoryMode",
                                  .flags = kSetting | kHostHint,
                                  .dictionary = kMemoryModes,
                                  .value = kDefaultMemory,
                                  .doc = "An enumerated integer property defining mode for the "
                                         "internal memory of the device that shall be used"});
  const CComponentRef pools =
      AddList(memory, {.index = kPools,
                       .name = "OnBoardBufferPools",
                       .doc = "This list contains a record for each internal memory pool"});
  // Number and size in bytes: 8 * 143000 = 1144000 bytes for input, and 8 * 572000 = 4576000 for
  // output.
  RegisterOnBoardBufferPoolFeatures(pools, kInputBuffer, "InputBuffer", {8, 143000});
  RegisterOnBoardBufferPoolFeatures(pools, kOutputBuffer, "OutputBuffer", {8, 572000});
  // Must come after the pools have been filled, so that the level reaches each of their entries
  // too.
  SetLevelRecursive(memory, FeatureLevel::kGuru);
  return memory;
}

// Serves both the device's list and the driver's deprecated copy; the log tells whose it is.
int OnBoardMemoryHandler(CComponentRef onBoardMemory, const LogMsgWriter& log) {
  constexpr char kFunction[] = "qx::COkran::OnBoardMemoryHandler";
  return LoggingFailure(log, kFunction, [&] {
    const int mode = onBoardMemory.Child(kMode).ReadInt();
    if (mode == kDefaultMemory || mode == kUserMemory) {
      // Hiding leaves the numbers and sizes in place, so they are there again when the user
      // returns to "User".
      onBoardMemory.Child(kPools).SetHidden(mode == kDefaultMemory);
    } else {
      // An unknown mode is logged, and the pools stay as visible as they were.
      log.writeError("%s: Unknown Value: %i\n", kFunction, mode);
    }
  });
}

// The absence of a value lets the caller try another list or leave the board's setup alone. Pools
// that were filled in earlier are ignored once the mode is back at "Default".
std::optional<OnBoardBufferPools> ReadUserBufferPools(CComponentRef onBoardMemory) {
  if (onBoardMemory.Child(kMode).ReadInt() != kUserMemory) return std::nullopt;
  const CComponentRef pools = onBoardMemory.Child(kPools);
  return OnBoardBufferPools{ReadPool(pools.Child(kInputBuffer)),
                            ReadPool(pools.Child(kOutputBuffer))};
}

}  // namespace qx
