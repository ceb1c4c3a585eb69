/*
 * Carries events from the threads that raise them to callers that wait for them. Each registered
 * type has a settings list, a results list and an entry in events_ with its latest data and a sync
 * object. RaiseEvent stores the data and signals; a caller returns from EventWaitFor with the type
 * and then calls EventUpdateData, which copies the data into the results list. Raising and
 * updating apply only to types whose mode is "Notify". The map is read without a lock, so all
 * types must be registered before events are raised or waited for.
 */
#include "driver/events/event_subsystem.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/property/method_bridge.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"
#include "runtime/property/walkers.h"
#include "runtime/text.h"

namespace qx {
namespace {

enum SubsystemEntry : EntryIndex { kSettings, kResults, kWaitFor, kUpdateData };
enum SettingsEntry : EntryIndex { kMode, kQueueDepth, kType };
enum ResultsEntry : EntryIndex { kCount, kTimestamp };

enum class EventMode { kIgnore, kNotify };

constexpr DictEntry kModes[] = {{"Ignore", EventMode::kIgnore}, {"Notify", EventMode::kNotify}};
// The texts also name the lists of each event. A new event type needs a row here, or GetEventName
// reports it as unhandled.
constexpr DictEntry kEventNames[] = {
    {"None", EventType::kNone},
    {"PnPArrival", EventType::kPnPArrival},
    {"PnPRemoval", EventType::kPnPRemoval},
    {"FrameStart", EventType::kFrameStart},
    {"HistogramReady", EventType::kHistogramReady},
};

// What the results show before their first update.
constexpr int kNotUpdated = -1;

}  // namespace

// Builds the lists, the two methods and the templates. The types themselves come later, through
// EventRegister.
EventSubsystem::EventSubsystem(const DriverLists& lists, const LogMsgWriter& log,
                               std::function<int()> onSettingsChanged)
    : log_(log), onSettingsChanged_(std::move(onSettingsChanged)) {
  const CComponentRef list =
      AddList(lists.driverData, {.index = driver_data_entry::kEventSubSystem,
                                 .name = "EventSubSystem",
                                 .displayName = "Event Control",
                                 .doc = "This list contains event related features"});
  settings_ = AddList(list, {.index = kSettings, .name = "Settings"});
  results_ = AddList(list, {.index = kResults, .name = "Results", .flags = kReadable | kNotStored});
  AddMethod<&EventSubsystem::EventWaitFor>(
      list, *this, {.index = kWaitFor, .name = "EventWaitFor@iiiii", .flags = kReadable | kHidden});
  AddMethod<&EventSubsystem::EventUpdateData>(
      list, *this,
      {.index = kUpdateData, .name = "EventUpdateData@iiii", .flags = kReadable | kHidden});
  // Reaches just what has been added so far, so it follows the lists and methods. The templates
  // set their own level.
  SetLevelRecursive(list, FeatureLevel::kExpert);
  CreateTemplates(lists.hidden);
  settings_.AttachHandler(AddMethod<&EventSubsystem::DriverEventSettingsChanged>(
      lists.callbacks, *this, {.name = "DriverEventSettingsChanged@i"}));
}

// Wakes the waiting callers first and then takes waiting_ exclusively, which succeeds once every
// EventWaitFor has given up its shared hold. In the opposite order the destructor would sit out
// their timeouts.
EventSubsystem::~EventSubsystem() {
  closing_.Set();
  const std::lock_guard allHaveLeft(waiting_);
}

void EventSubsystem::CreateTemplates(CComponentRef hidden) {
  settingsTemplate_ = AddList(hidden, {.name = "DefaultEventSettings"});
  AddProperty(
      settingsTemplate_,
      IntProperty{
          .index = kMode, .name = "Mode", .dictionary = kModes, .value = EventMode::kIgnore});
  // Hidden from the start, to agree with the default mode "Ignore"; UpdateVisibility reveals it
  // when the mode is "Notify".
  AddProperty(settingsTemplate_, IntProperty{.index = kQueueDepth,
                                             .name = "QueueDepth",
                                             .flags = kSetting | kHidden,
                                             .min = 1,
                                             .max = std::numeric_limits<int>::max(),
                                             .value = 5});
  AddProperty(settingsTemplate_, IntProperty{.index = kType,
                                             .name = "Type",
                                             .flags = kInfo,
                                             .dictionary = kEventNames,
                                             .value = EventType::kNone});
  SetLevelRecursive(settingsTemplate_, FeatureLevel::kExpert);

  resultsTemplate_ = AddList(hidden, {.name = "DefaultEventResults"});
  AddProperty(resultsTemplate_,
              IntProperty{.index = kCount, .name = "Count", .flags = kInfo, .value = kNotUpdated});
  // Two values: the low part of the stamp, then the high part, as EventUpdateData writes them.
  AddProperty(resultsTemplate_, IntProperty{.index = kTimestamp,
                                            .name = "Timestamp",
                                            .flags = kInfo | kGrowable,
                                            .count = 2,
                                            .value = kNotUpdated});
  SetLevelRecursive(resultsTemplate_, FeatureLevel::kExpert);
}

// Does not return null: an unknown type is logged and yields a fixed text, which EventRegister
// would then use as a list name.
const char* EventSubsystem::GetEventName(EventType type) const {
  const auto number = static_cast<int>(type);
  const auto* found = std::ranges::find(kEventNames, number, &DictEntry::value);
  if (found != std::end(kEventNames)) return found->text;
  log_.writeError("%s: Unhandled event type %d.\n", "qx::CDriver::GetEventName", number);
  return "BugInFunctionCDriver::GetEventName";
}

// The entry goes into the map last, so a failure before that leaves the type unregistered, and
// raising it does nothing. The error is logged and not passed on. A type that is already in the
// map keeps its first entry.
void EventSubsystem::EventRegister(EventType type) {
  try {
    const char* name = GetEventName(type);
    const CComponentRef settings = settings_.CreateDerivedList(settingsTemplate_, name);
    const CComponentRef results = results_.CreateDerivedList(resultsTemplate_, name);
    settings.Child(kType).WriteInt(static_cast<int>(type));
    events_.try_emplace(type, std::make_unique<DriverEventEntry>(settings, results));
  } catch (const Eqx& error) {
    ReportWarning(log_, "qx::CDriver::EventRegister", error.getErrorCode(), error.what());
  }
}

// Reads the property on each call, so a change of the mode takes effect with the next raise or
// update.
bool EventSubsystem::DriverEventEntry::IsEnabled() const {
  return settingsList.Child(kMode).ReadAs<EventMode>() == EventMode::kNotify;
}

// Null stands for both an unregistered type and one that is set to "Ignore".
EventSubsystem::DriverEventEntry* EventSubsystem::FindEnabled(EventType type) const {
  const auto found = events_.find(type);
  return found != events_.end() && found->second->IsEnabled() ? found->second.get() : nullptr;
}

bool EventSubsystem::IsEventEnabled(EventType type) const { return FindEnabled(type) != nullptr; }

// Keeps the latest stamp but counts every raise: after three raises without an update, the count
// is three higher and the stamp is that of the third. Both halves have the same type, so the
// compiler will not notice if they are swapped.
void EventSubsystem::RaiseEvent(EventType type, std::uint32_t stampHigh, std::uint32_t stampLow) {
  DriverEventEntry* const event = FindEnabled(type);
  if (!event) return;
  {
    const std::lock_guard lock(event->mutex);
    event->latest = {
        .count = event->latest.count + 1, .stampLow = stampLow, .stampHigh = stampHigh};
  }
  // Signals after the data is stored, so that a woken caller finds this raise or a newer one.
  event->raised.Set();
}

void EventSubsystem::UpdateVisibility() const {
  for (const auto& [type, event] : events_) {
    event->settingsList.Child(kQueueDepth).SetHidden(!event->IsEnabled());
  }
}

// Waits for one of the types whose bits are in `mask` and returns that type. The mode is not
// checked, so a wait for an ignored type normally ends with the timeout.
int EventSubsystem::EventWaitFor(int timeout_ms, int mask) {
  const std::shared_lock lock(waiting_);
  // The two vectors run in parallel. With two matching types they hold three elements, and index 2
  // stands for the second type; index 0 is the closing of the subsystem.
  std::vector<CSyncObj*> objects{&closing_};
  std::vector<int> outcomes{kErrWaitAbandoned};
  for (const auto& [type, event] : events_) {
    if ((static_cast<int>(type) & mask) == 0) continue;
    objects.push_back(&event->raised);
    outcomes.push_back(static_cast<int>(type));
  }
  // No registered type matches the mask, so it returns at once instead of waiting for the closing
  // alone.
  if (objects.back() == &closing_) return static_cast<int>(EventType::kNone);
  std::size_t index = 0;
  const WaitResult result = WaitForAnySyncObj(objects, index, Timeout{timeout_ms});
  if (result != WaitResult::kSignalled) return kErrEventTimeout;
  if (outcomes[index] == kErrWaitAbandoned) {
    return SetLastError(kErrWaitAbandoned, "Wait operation has been abandoned");
  }
  return outcomes[index];
}

int EventSubsystem::EventUpdateData(EventType type, UParam* resultsList) {
  if (!resultsList) return bridge::ReportParameterCount(log_, 1, 2);
  // Set before the checks, so that a call that fails further on leaves an invalid handle and not
  // an old value.
  resultsList->value = UValue{kInvalidHandle};
  DriverEventEntry* const event = FindEnabled(type);
  if (!event) {
    return SetLastError(kErrBadParameter,
                        sprintfToString("Event type %d is not registered or not switched on",
                                        static_cast<int>(type)));
  }

  {
    // Publishers take their copies in turn and write them whole, so none writes an older raise
    // over a newer one, and a reader under the tree lock sees a count with its own stamp. A raise
    // waits only for the copy.
    const TreeLock publishing;
    // The order of the locks is the tree, then the event's mutex. RaiseEvent keeps to it by
    // reading the mode before it takes the mutex.
    Results latest;
    {
      const std::lock_guard lock(event->mutex);
      latest = event->latest;
    }
    event->resultsList.Child(kCount).WriteInt(static_cast<int>(latest.count));
    // The unsigned halves appear as signed integers: 4294967295 is shown as -1.
    event->resultsList.Child(kTimestamp)
        .WriteAllInts(
            std::array{static_cast<int>(latest.stampLow), static_cast<int>(latest.stampHigh)});
  }
  resultsList->value = UValue{event->resultsList.Handle()};
  return kNoError;
}

}  // namespace qx
