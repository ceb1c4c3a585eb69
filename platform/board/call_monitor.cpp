/*
 * Keeps a bounded queue of recorded calls and a list of planned failures under one mutex. Examine
 * adds a call and looks up its failure; Complete later finds the call by number and adds its
 * effect. Numbers run on as calls leave the front, so calls_[i] has number firstEntry_ + i.
 */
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
  // Passes over the dropped calls' numbers, so that a late Complete cannot hit a new call: from 1
  // with three calls kept, the next is 4.
  firstEntry_ += calls_.size();
  calls_.clear();
  active_ = true;
}

std::vector<std::string> CallMonitor::Take() {
  std::vector<std::string> texts;
  const std::scoped_lock lock(mutex_);
  for (RecordedCall& call : TakeFirst(calls_.size())) texts.push_back(std::move(call.text));
  return texts;
}

std::vector<RecordedCall> CallMonitor::TakeRecord() {
  const std::scoped_lock lock(mutex_);
  const auto awaited = std::ranges::find_if(calls_, [](const Kept& kept) { return kept.awaited; });
  return TakeFirst(static_cast<std::size_t>(awaited - calls_.begin()));
}

std::vector<RecordedCall> CallMonitor::TakeFirst(std::size_t count) {
  std::vector<RecordedCall> calls;
  for (std::size_t i = 0; i < count; ++i) calls.push_back(std::move(calls_[i].call));
  calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(count));
  firstEntry_ += count;
  return calls;
}

void CallMonitor::Complete(Entry entry, const SnapEffect& effect) {
  if (entry == 0) return;
  const std::scoped_lock lock(mutex_);
  // The call may have been taken or pushed out by now; then its effect is dropped.
  if (entry >= firstEntry_ && entry - firstEntry_ < calls_.size()) {
    Kept& kept = calls_[entry - firstEntry_];
    kept.call.effect = effect;
    kept.awaited = false;
  }
}

void CallMonitor::PlanFailure(std::string operation, CallFailure failure, int times) {
  const std::scoped_lock lock(mutex_);
  plans_.push_back({std::move(operation), std::move(failure), times});
  active_ = true;
}

std::optional<CallFailure> CallMonitor::Examine(Entry& entry, bool awaitsEffect,
                                                std::string_view operation, std::string call) {
  const std::scoped_lock lock(mutex_);
  if (recorded_ && (recorded_->empty() || std::ranges::count(*recorded_, operation) > 0)) {
    // With first number 1, a full record drops call 1 and numbers the new one 2 + 9999 = 10001.
    if (calls_.size() == kCallsKept) {
      calls_.pop_front();
      ++firstEntry_;
    }
    entry = firstEntry_ + calls_.size();
    calls_.push_back({{std::move(call)}, awaitsEffect});
  }

  const auto plan = std::ranges::find(plans_, operation, &Plan::operation);
  if (plan == plans_.end()) return std::nullopt;
  // A copy, as the erase below destroys the plan. Plans for one operation are used up in the order
  // they were added.
  CallFailure failure = plan->failure;
  if (--plan->times <= 0) plans_.erase(plan);
  return failure;
}

}  // namespace qx::board
