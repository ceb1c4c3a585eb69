// Records a board's calls and makes chosen ones fail. Until it is asked to do either, a call costs
// it one atomic load. Any thread may call.
#pragma once

#include <atomic>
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
  // Returns the failure that is planned for this call, if any.
  template <typename... Arguments>
  std::optional<CallFailure> Notice(std::string_view operation, const Arguments&... arguments) {
    if (!active_) return std::nullopt;
    return Examine(operation, CallText(operation, arguments...));
  }

  // Starts an empty record of these operations; of all, when none is named.
  void Record(std::vector<std::string> operations);
  std::vector<std::string> Take();

  void PlanFailure(std::string operation, CallFailure failure, int times);

 private:
  struct Plan {
    std::string operation;
    CallFailure failure;
    int times;
  };

  std::optional<CallFailure> Examine(std::string_view operation, std::string call);

  std::atomic<bool> active_ = false;
  std::mutex mutex_;
  std::optional<std::vector<std::string>> recorded_;
  std::deque<std::string> calls_;
  std::vector<Plan> plans_;
};

}  // namespace qx::board
