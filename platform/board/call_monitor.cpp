#include "board/call_monitor.h"

#include <algorithm>
#include <utility>

namespace qx::board {
namespace {

constexpr std::size_t kCallsKept = 10000;

}  // namespace

void CallMonitor::Record(std::vector<std::string> operations) {
  const std::scoped_lock lock(mutex_);
  recorded_ = std::move(operations);
  calls_.clear();
  active_ = true;
}

std::vector<std::string> CallMonitor::Take() {
  const std::scoped_lock lock(mutex_);
  const std::deque<std::string> calls = std::exchange(calls_, {});
  return {calls.begin(), calls.end()};
}

void CallMonitor::PlanFailure(std::string operation, CallFailure failure, int times) {
  const std::scoped_lock lock(mutex_);
  plans_.push_back({std::move(operation), std::move(failure), times});
  active_ = true;
}

std::optional<CallFailure> CallMonitor::Examine(std::string_view operation, std::string call) {
  const std::scoped_lock lock(mutex_);
  if (recorded_ && (recorded_->empty() || std::ranges::count(*recorded_, operation) > 0)) {
    if (calls_.size() == kCallsKept) calls_.pop_front();
    calls_.push_back(std::move(call));
  }

  const auto plan = std::ranges::find(plans_, operation, &Plan::operation);
  if (plan == plans_.end()) return std::nullopt;
  CallFailure failure = plan->failure;
  if (--plan->times <= 0) plans_.erase(plan);
  return failure;
}

}  // namespace qx::board
