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
  firstEntry_ += calls_.size();
  calls_.clear();
  active_ = true;
}

std::vector<std::string> CallMonitor::Take() {
  std::vector<std::string> texts;
  for (RecordedCall& call : TakeRecord()) texts.push_back(std::move(call.text));
  return texts;
}

std::vector<RecordedCall> CallMonitor::TakeRecord() {
  const std::scoped_lock lock(mutex_);
  firstEntry_ += calls_.size();
  const std::deque<RecordedCall> calls = std::exchange(calls_, {});
  return {calls.begin(), calls.end()};
}

void CallMonitor::Complete(Entry entry, const SnapEffect& effect) {
  if (entry == 0) return;
  const std::scoped_lock lock(mutex_);
  if (entry >= firstEntry_ && entry - firstEntry_ < calls_.size()) {
    calls_[entry - firstEntry_].effect = effect;
  }
}

void CallMonitor::PlanFailure(std::string operation, CallFailure failure, int times) {
  const std::scoped_lock lock(mutex_);
  plans_.push_back({std::move(operation), std::move(failure), times});
  active_ = true;
}

std::optional<CallFailure> CallMonitor::Examine(Entry& entry, std::string_view operation,
                                                std::string call) {
  const std::scoped_lock lock(mutex_);
  if (recorded_ && (recorded_->empty() || std::ranges::count(*recorded_, operation) > 0)) {
    if (calls_.size() == kCallsKept) {
      calls_.pop_front();
      ++firstEntry_;
    }
    calls_.push_back({std::move(call)});
    entry = firstEntry_ + calls_.size() - 1;
  }

  const auto plan = std::ranges::find(plans_, operation, &Plan::operation);
  if (plan == plans_.end()) return std::nullopt;
  CallFailure failure = plan->failure;
  if (--plan->times <= 0) plans_.erase(plan);
  return failure;
}

}  // namespace qx::board
