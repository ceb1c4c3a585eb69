/*
 * Builds the doubly linked list of steps, then runs requests along it and makes sure that each
 * failed run still ends in a posted request. The map owns the steps and orders them by id, whereas
 * the links give the order of execution, so the two can differ. Insertion has to be finished
 * before the steps are numbered and requests run. Running and updating exclude each other through
 * the chain lock.
 */
#include "driver/chain/processing_chain.h"

#include "driver/driver.h"
#include "runtime/error_report.h"
#include "runtime/property/property_builder.h"

namespace qx {
namespace {

constexpr char kInsert[] = "qx::CDriver::InsertCustomFuncObject";

void CreateStepLists(CComponentRef settingTemplate) {
  constexpr char kContentText[] =
      "Image processing functions executed on the host unless stated otherwise";
  AddList(settingTemplate,
          {.index = setting_entry::kImageProcessing,
           .name = "ImageProcessing",
           .contentText = kContentText,
           .doc = "This list contains various image processing related features. Most of them will "
                  "introduce additional CPU load. The order of the features in this list "
                  "represents the order of the processing pipeline, thus e.g. mirror operations "
                  "will be applied AFTER the flat field correction"});
  AddList(settingTemplate, {.index = setting_entry::kImageDestination,
                            .name = "ImageDestination",
                            .contentText = kContentText,
                            .doc = "This list contains features to modify the size and format of "
                                   "the captured image before it is passed to an application"});
}

}  // namespace

void ProcessingChain::Create(std::unique_ptr<CDeviceFuncObj> deviceObject,
                             std::span<const StepDescription> steps) {
  tail_ = device_ = deviceObject.get();
  steps_[ChainPosition::kDevice] = std::move(deviceObject);
  // The lists come before the steps, which look up "ImageProcessing" through GetSettingList to add
  // their own.
  CreateStepLists(owner_.Lists().settingTemplate);

  auto buffer = std::make_unique<CBufferFunc>(owner_);
  buffer_ = buffer.get();
  // The buffer step goes in first and each later step is put behind the last one created, so it is
  // pushed along to the end: device-buffer, device-A-buffer, device-A-B-buffer.
  InsertCustomFuncObject({std::move(buffer), ChainPosition::kDevice, ChainPosition::kBuffer});

  ChainPosition last = ChainPosition::kDevice;
  for (const StepDescription& description : steps) {
    // A step that this device lacks leaves `last` alone, so the next one is linked to the latest
    // step that exists.
    if (std::unique_ptr<CFuncObj> step = description.create(owner_)) {
      InsertCustomFuncObject({std::move(step), last, description.id});
      last = description.id;
    }
  }
}

void ProcessingChain::InsertCustomFuncObject(FuncObjInsertion insertion) {
  CFuncObj* const step = insertion.object.get();
  if (!step) {
    owner_.Log().writeError("%s: Invalid custom filter pointer detected!\n", kInsert);
    return;
  }
  const auto predecessor = steps_.find(insertion.insertAfter);
  if (predecessor == steps_.end()) {
    owner_.Log().writeError("%s: Invalid insertion position(%d) for custom filter detected!\n",
                            kInsert, static_cast<int>(insertion.insertAfter));
    unregistered_.push_back(std::move(insertion.object));
    return;
  }

  step->previous_ = predecessor->second.get();
  // Inserting S behind A in A-B makes A point to S and S to B; the next line turns B's back link
  // to S.
  step->next_ = std::exchange(step->previous_->next_, step);
  if (step->next_) step->next_->previous_ = step;

  // With an id already taken, try_emplace does not move from its argument, so the object can still
  // be kept below. It must be, because its neighbours already link to it.
  if (!steps_.try_emplace(insertion.id, std::move(insertion.object)).second) {
    unregistered_.push_back(std::move(insertion.object));
  }
  FindTail();
}

// Once a linked step is missing from the map the chain is not to be trusted, and the tail stays.
void ProcessingChain::FindTail() {
  std::size_t linked = 0;
  bool consistent = true;
  CFuncObj* last = nullptr;
  for (CFuncObj* step = device_; step; step = step->next_, ++linked) {
    consistent &= step->previous_ == last;
    last = step;
  }
  // Device, buffer and a step with a duplicate id make three links but two map entries, so the
  // tail is not moved.
  if (consistent && linked == steps_.size()) {
    tail_ = last;
  } else {
    LogCorruption();
  }
}

void ProcessingChain::LogCorruption() const {
  const LogMsgWriter& log = owner_.Log();
  log.writeError("%s: List of function objects has been corrupted! Dump:\n", kInsert);
  for (const auto& [id, step] : steps_) {
    log.writeError("%s: %d: %p %s %p\n", kInsert, static_cast<int>(id),
                   static_cast<void*>(step->previous_), step->Name().c_str(),
                   static_cast<void*>(step->next_));
  }
}

void ProcessingChain::NumberSteps() {
  int number = 0;
  // The device object keeps -1. In device-A-buffer, A gets 0 and the buffer step 1. A later
  // insertion would leave these numbers out of date.
  for (CFuncObj* step = device_->next_; step; step = step->next_) step->stepNumber_ = number++;
}

void ProcessingChain::Run(CFuncObj& first, CProcHead& request) {
  const auto execute = [&] { return first.Execute(request) == kNoError; };
  if (first.HandsOverToOwnThread()) {
    // After a successful hand-over the request belongs to the other thread and must not be touched
    // here.
    if (TryRun(execute)) return;
  } else {
    // Only the buffer step knows whether the request is still ours: a step may fail after it.
    const std::lock_guard lock(chainLock_);
    // Comparing the count before and after is reliable because it changes only under the chain
    // lock.
    const std::uint64_t completed = buffer_->CompletedCount();
    // A load may have replaced the setting since the request was prepared; it holds this lock.
    TryRun([&] {
      request.FollowReplacedSetting();
      return execute();
    });
    // A changed count means that the buffer step has posted the request. Posting it again below
    // would finish it twice.
    if (buffer_->CompletedCount() != completed) return;
  }
  request.DiscardImage();
  owner_.PostRequestDone(TRequestResult::kError, request);
}

bool ProcessingChain::TryRun(FunctionRef<bool()> run) const {
  try {
    return run();
  } catch (const std::exception& error) {
    LogFailure(owner_.Log(), "qx::CDriver::RunSteps", error, kExceptionColonWording);
    return false;
  }
}

void ProcessingChain::UpdateFuncObjRequestCount(std::size_t count) {
  for (const auto& [id, step] : steps_) step->SetRequestCount(count);
}

void ProcessingChain::UpdateAll() {
  // The mutex is not recursive, so no step's Update may call back into anything that takes the
  // chain lock.
  const std::lock_guard lock(chainLock_);
  for (const auto& [id, step] : steps_) step->Update();
}

void ProcessingChain::WhileNoStepRuns(FunctionRef<void()> change) {
  const std::lock_guard lock(chainLock_);
  change();
}

void ProcessingChain::CloseAll() {
  for (const auto& [id, step] : steps_) step->Close();
}

void ProcessingChain::DeleteAll() {
  // Resetting one by one destroys the steps in ascending order of id, the device object first,
  // which clear alone does not promise.
  for (auto& [id, step] : steps_) step.reset();
  steps_.clear();
  unregistered_.clear();
}

}  // namespace qx
