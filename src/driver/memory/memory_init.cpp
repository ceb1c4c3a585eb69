/*
 * Turns the settings of a property list into a run of bytes and writes it over and over into image
 * buffers. A change of a setting calls MemoryInitFeatureChanged, which builds a new immutable
 * filling and swaps it in under the lock. InitBufferMemory picks up the current filling and
 * repeats it through the layout's data. Loading a pattern file only writes the pattern property,
 * whose change handler does the rest.
 */
#include "driver/memory/memory_init.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "os/files.h"
#include "runtime/property/property_builder.h"
#include "runtime/text.h"

namespace qx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Both callbacks find their entries by these positions, so each must stay equal to the `.index`
// under which the entry is created.
enum Entry : EntryIndex { kEnable, kMode, kValue, kPattern, kPatternFileName, kPatternLoad };
enum class Mode { kFixedValue, kRamp, kPattern };

constexpr DictEntry kModes[] = {
    {"FixedValue", Mode::kFixedValue}, {"Ramp", Mode::kRamp}, {"Pattern", Mode::kPattern}};
constexpr auto kLevel = FeatureLevel::kGuru;

// The handler is attached to each property that shapes the filling. The file name has none, as it
// matters only when MemoryInitPatternLoad is called.
void CreateProperties(CComponentRef list, CComponentRef handler) {
  AddProperty(list, IntProperty{.index = kEnable,
                                .name = "MemoryInitEnable",
                                .dictionary = kOnOff,
                                .value = 0,
                                .level = kLevel,
                                .representation = Representation::kBoolean,
                                .doc = "Enables the custom initialisation of buffer memory. "
                                       "Switching on this feature will have negative impact on the "
                                       "performance and should only be used for debugging purposes",
                                .onChange = handler});
  AddProperty(list, IntProperty{.index = kMode,
                                .name = "MemoryInitMode",
                                .dictionary = kModes,
                                .value = Mode::kFixedValue,
                                .level = kLevel,
                                .doc = "Defines how buffer memory is initialised. 'FixedValue' "
                                       "writes 'MemoryInitValue' to the whole buffer, 'Ramp' "
                                       "writes a ramp from 0 to 'MemoryInitValue' - 1 over and "
                                       "over, and 'Pattern' writes the binary pattern of "
                                       "'MemoryInitPattern' over and over",
                                .onChange = handler});
  AddProperty(list, IntProperty{.index = kValue,
                                .name = "MemoryInitValue",
                                .min = 0,
                                .max = 0xFFFF,
                                .value = 0,
                                .level = kLevel,
                                .doc = "Defines the fixed value, or the upper limit of the ramp. "
                                       "With a value larger than a byte can hold, every value "
                                       "takes 2 bytes of the buffer",
                                .onChange = handler});
  AddProperty(list, StringProperty{.index = kPattern,
                                   .name = "MemoryInitPattern",
                                   .flags = kSetting | kBinary,
                                   .level = kLevel,
                                   .representation = Representation::kFileName,
                                   .doc = "Contains an arbitrary binary pattern the initialise the "
                                          "buffer memory with",
                                   .onChange = handler});
  AddProperty(list, StringProperty{.index = kPatternFileName,
                                   .name = "MemoryInitPatternFileName",
                                   .flags = kSetting | kBinary,
                                   .level = kLevel,
                                   .doc = "Contains the file name of a binary pattern to load into "
                                          "the 'MemoryInitPattern' property"});
}

// The values from `first` to `last`; where `last` needs a word, each is one, low byte first.
Bytes ValueRun(int first, int last) {
  // `last` sets the width for the whole run, so small values in a wide run take two bytes as well.
  // ValueRun(5, 5) gives the single byte 05, ValueRun(300, 300) gives 2C 01, and ValueRun(0, 256)
  // starts with 00 00 01 00.
  Bytes bytes;
  for (int value = first; value <= last; ++value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    if (last > UINT8_MAX) bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return bytes;
}

// Doubles what is written, so that a short period costs no more than a long one.
void Repeat(std::span<const std::uint8_t> period, std::span<std::uint8_t> memory) {
  // A period longer than the memory is cut off. An empty one leaves `written` at 0, so the loop is
  // skipped and the memory stays as it was.
  std::size_t written = std::min(period.size(), memory.size());
  std::copy_n(period.begin(), written, memory.begin());
  while (written > 0 && written < memory.size()) {
    // Until the last copy `written` is a multiple of the period, so copying from the start keeps
    // the phase, and source and target never overlap. A period of 3 in 10 bytes grows from 3 to 6
    // to 10.
    const std::size_t count = std::min(written, memory.size() - written);
    std::copy_n(memory.begin(), count, memory.begin() + written);
    written += count;
  }
}

// What the failure's text adds to the file name. An empty file and whatever is no plain file count
// as opened, and their reading as failed.
std::string FailureRemark(const std::string& name, std::error_code error) {
  // No error at this point means that the file was read but held nothing.
  if (!error || error == std::errc::is_a_directory || error == std::errc::not_supported ||
      error == std::errc::io_error) {
    return ", fread failed";
  }
  if (error == std::errc::file_too_large) {
    return ", larger than " + std::to_string(os::kLargestStoredFile) + " bytes";
  }
  // Other errors, such as a missing file, add nothing here, because FailureReason gives the
  // system's text for them.
  return name.empty() ? "(empty)" : "";
}

// The system's reason, or what stands for one.
std::string FailureReason(const std::string& name, std::error_code error) {
  // Tested first, so that an unset name is reported as such whatever error the attempt to read
  // gave.
  if (name.empty()) return "no file is named";
  if (!error) return "the file is empty";
  if (error == std::errc::not_supported) return "it is not a plain file";
  return error.message();
}

}  // namespace

// Every mode comes down to bytes that repeat.
struct MemoryInit::Filling {
  // Empty when the pattern property is empty; Repeat then writes nothing.
  Bytes period;
  bool wholeWords = false;  // an odd last byte is left alone
};

// `filling_` stays null until MemoryInitFeatureChanged first runs. That is harmless while
// `enabled_` is false, since InitBufferMemory returns before it uses the pointer.
MemoryInit::MemoryInit(const DriverLists& lists, const LogMsgWriter& log) : log_(log) {
  const CComponentRef list =
      AddList(lists.systemTemplate,
              {.index = system_entry::kMemoryInit,
               .name = "MemoryInit",
               .level = kLevel,
               .doc = "This list contains various features to control the way, buffer memory is "
                      "initialised each time before it is used by the driver. This can be useful "
                      "for debugging purposes"});
  // The handler goes into the callbacks list and must exist before the properties, which receive
  // it on creation. The load method sits in the list itself, where the application can call it.
  CreateProperties(list, AddMethod<&MemoryInit::MemoryInitFeatureChanged>(
                             lists.callbacks, *this, {.name = "MemoryInitFeatureChanged@ii"}));
  AddMethod<&MemoryInit::MemoryInitPatternLoad>(
      list, *this,
      {.index = kPatternLoad,
       .name = "MemoryInitPatternLoad@i",
       .doc = "Calling this method will load the binary pattern selected by "
              "'MemoryInitPatternFileName' into the 'MemoryInitPattern' property"});
}

void MemoryInit::InitBufferMemory(const CImageLayout2D& layout) const {
  // A layout may have no memory, for instance with a CVirtualBuffer, whose block has a null
  // address.
  if (!enabled_ || !layout.Data()) return;
  std::unique_lock lock(mutex_);
  const std::shared_ptr<const Filling> filling = filling_;
  // Filling a large image takes time, so the lock covers only the copying of the pointer. A change
  // made meanwhile applies to the next fill, and this copy keeps the old bytes alive.
  lock.unlock();
  const std::size_t size = layout.DataSize();
  // With two-byte values, 7 bytes of data get 6 filled, so that no value is cut in half. One-byte
  // values and patterns fill all 7.
  Repeat(filling->period, {layout.Data(), filling->wholeWords ? size - size % 2 : size});
}

int MemoryInit::MemoryInitFeatureChanged(CComponentRef changed) {
  try {
    // Held while the list is read, so that of two changes the later one stands.
    const std::lock_guard lock(mutex_);
    // Everything is read before anything is stored, so a read that raises leaves the former
    // filling and flag in force.
    const bool enabled = changed.EntryAt(kEnable).ReadBool();
    const auto mode = changed.EntryAt(kMode).ReadAs<Mode>();
    const int value = changed.EntryAt(kValue).ReadInt();
    const bool usesPattern = mode == Mode::kPattern;
    // A fixed value is a run whose two ends are equal: 5 repeats one byte, 300 repeats two and
    // sets `wholeWords`. A pattern is taken byte for byte, so its `wholeWords` stays false.
    filling_ = std::make_shared<const Filling>(
        usesPattern ? Filling{changed.EntryAt(kPattern).ReadBinary()}
                    : Filling{ValueRun(mode == Mode::kRamp ? 0 : value, value), value > UINT8_MAX});
    // Set after the filling, because InitBufferMemory tests the flag without the lock: whoever
    // sees true must find a filling. Switching off keeps the filling for the same reason, as a
    // fill may already be past the test.
    enabled_ = enabled;

    // The enabling property itself is never hidden, or the feature could not be found again. The
    // value shows in the two numeric modes, the three pattern entries only in pattern mode.
    changed.EntryAt(kMode).SetHidden(!enabled);
    changed.EntryAt(kValue).SetHidden(!enabled || usesPattern);
    for (const Entry entry : {kPattern, kPatternFileName, kPatternLoad}) {
      changed.EntryAt(entry).SetHidden(!enabled || !usesPattern);
    }
    return kNoError;
  } catch (const Eqx& error) {
    return ReportFailure("qx::CDriver::MemoryInitFeatureChanged", error);
  }
}

int MemoryInit::MemoryInitPatternLoad(CalledMethod method) {
  constexpr char kFunction[] = "qx::CDriver::MemoryInitPatternLoad";
  try {
    const std::string name = method.EntryAt(kPatternFileName).ReadString();
    std::error_code error;
    const std::optional<std::string> pattern =
        os::ReadPlainFile(name, &error, os::kLargestStoredFile);
    // An empty file counts as a failure, and the pattern property then keeps its former content.
    if (!pattern || pattern->empty()) {
      return ReportError(
          log_, kFunction, kErrFileAccess,
          sprintfToString("Failed to load memory init pattern(file name: '%s'%s): %s; set "
                          "MemoryInitPatternFileName to a plain file that holds the pattern",
                          name.c_str(), FailureRemark(name, error).c_str(),
                          FailureReason(name, error).c_str()));
    }
    // This write reaches the buffers through the property's `onChange`, MemoryInitFeatureChanged.
    // That handler locks `mutex_`, which is not recursive, so the lock must not be held here.
    method.EntryAt(kPattern).WriteBinary(pattern->data(), pattern->size());
    return kNoError;
  } catch (const Eqx& error) {
    return ReportFailure(kFunction, error);
  }
}

int MemoryInit::ReportFailure(const char* function, const Eqx& error) const {
  // Both callbacks pass a caught Eqx through here, so that the caller gets a result and not an
  // exception; the log text carries the error's own message and code.
  return ReportError(log_, function, error.getErrorCode(),
                     sprintfToString("Failed to load memory init pattern. Message: %s(%d)",
                                     error.what(), error.getErrorCode()));
}

}  // namespace qx
