// "EventSubSystem": tells the application of things that happen in the hardware without a request.
//
// Events are registered while the device is opened. After that the board's thread raises them and
// the application's threads wait for them and fetch their results, which are published under the
// tree lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "driver/driver_lists.h"
#include "driver/events/event_type.h"
#include "runtime/log/log_writer.h"
#include "runtime/thread/sync_objects.h"

namespace qx {

class EventSubsystem {
 public:
  // `onSettingsChanged` is the change handler of all events' settings.
  EventSubsystem(const DriverLists& lists, const LogMsgWriter& log,
                 std::function<int()> onSettingsChanged);
  // Ends every wait with kErrWaitAbandoned first.
  ~EventSubsystem();
  // Ends every wait with kErrWaitAbandoned, from now on.
  void EndWaits() { closing_.Set(); }

  const LogMsgWriter& Log() const { return log_; }

  // The event starts as "Ignore". A failure, such as a second registration, is only reported.
  void EventRegister(EventType type);
  bool IsEventEnabled(EventType type) const;
  // Counts the event and ends one wait for it, unless it is ignored.
  void RaiseEvent(EventType type, std::uint32_t stampHigh, std::uint32_t stampLow);
  // Shows an event's "QueueDepth" only while it notifies.
  void UpdateVisibility() const;

 private:
  struct Results {
    std::uint32_t count = 0;
    std::uint32_t stampLow = 0;
    std::uint32_t stampHigh = 0;
  };

  struct DriverEventEntry {
    DriverEventEntry(CComponentRef settings, CComponentRef results)
        : settingsList(settings), resultsList(results) {}

    bool IsEnabled() const;

    const CComponentRef settingsList;
    const CComponentRef resultsList;
    CEvent raised;
    std::mutex mutex;  // held only to change or copy `latest`
    Results latest;
  };

  void CreateTemplates(CComponentRef hidden);
  const char* GetEventName(EventType type) const;
  // Null unless it is registered and notifies.
  DriverEventEntry* FindEnabled(EventType type) const;

  int EventWaitFor(int timeout_ms, int mask);
  int EventUpdateData(EventType type, UParam* resultsList);
  int DriverEventSettingsChanged() { return onSettingsChanged_(); }

  const LogMsgWriter& log_;
  const std::function<int()> onSettingsChanged_;
  CComponentRef settings_;
  CComponentRef results_;
  CComponentRef settingsTemplate_;
  CComponentRef resultsTemplate_;
  std::map<EventType, std::unique_ptr<DriverEventEntry>> events_;

  CEvent closing_{EventReset::kManual};
  std::shared_mutex waiting_;  // shared by the waits, so that the destructor can see them out
};

}  // namespace qx
