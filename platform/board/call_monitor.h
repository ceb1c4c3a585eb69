// Records a board's calls and makes chosen ones fail. Until it is asked to do either, a call costs
// it one atomic load. Any thread may call.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/call_text.h"

namespace qx::board {

struct CallFailure {
  int code = 0;
  std::string text;
};

class CallMonitor {
 public:
  // The record's number for a call, by which what it did is added; 0 for a call it does not keep.
  using Entry = std::uint64_t;

  // Returns the failure that is planned for this call, if any.
  template <typename... Arguments>
  std::optional<CallFailure> Notice(std::string_view operation, const Arguments&... arguments) {
    if (!active_) return std::nullopt;
    Entry entry = 0;
    return Examine(entry, false, operation, CallText(operation, arguments...));
  }
  // The same for a call whose effect Complete adds; `entry` is for that.
  template <typename... Arguments>
  std::optional<CallFailure> NoticeEntry(Entry& entry, std::string_view operation,
                                         const Arguments&... arguments) {
    entry = 0;
    if (!active_) return std::nullopt;
    return Examine(entry, true, operation, CallText(operation, arguments...));
  }
  // What a snap's wait or abort did, once it has: nothing when the record no longer has the call.
  void Complete(Entry entry, const SnapEffect& effect);

  // Starts an empty record of these operations; of all, when none is named.
  void Record(std::vector<std::string> operations);
  std::vector<std::string> Take();
  // Up to the first wait or abort that has not yet returned, which stays for the next.
  std::vector<RecordedCall> TakeRecord();

  void PlanFailure(std::string operation, CallFailure failure, int times);

 private:
  struct Plan {
    std::string operation;
    CallFailure failure;
    int times;
  };

  struct Kept {
    RecordedCall call;
    bool awaited = false;  // its effect is still to come
  };

  std::optional<CallFailure> Examine(Entry& entry, bool awaitsEffect, std::string_view operation,
                                     std::string call);
  std::vector<RecordedCall> TakeFirst(std::size_t count);  // under the lock

  std::atomic<bool> active_ = false;
  std::mutex mutex_;
  std::optional<std::vector<std::string>> recorded_;
  std::deque<Kept> calls_;
  Entry firstEntry_ = 1;  // the number of the oldest call kept
  std::vector<Plan> plans_;
};

}  // namespace qx::board
