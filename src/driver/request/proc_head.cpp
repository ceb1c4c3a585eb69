/*
 * Carries one request's values between plain members and its property list. Configure binds the
 * request to a setting and keeps handles to that setting's lists, so later accesses need no new
 * search. Information values and step results collect in members while the request travels, and
 * UpdateRequestInfo writes them to the list in one go. The final image goes through SetFinalImage
 * and PublishImageBuffer, and is given back by ReleaseImage.
 */
#include "driver/request/proc_head.h"

#include <bit>
#include <stdexcept>
#include <utility>

#include "driver/driver.h"
#include "driver/image/image_buffer.h"
#include "driver/settings/named_settings.h"
#include "runtime/error_report.h"
#include "runtime/property/scopes.h"
#include "runtime/text.h"

namespace qx {
namespace {

// For an entry that is known to exist; unlike EntryAt it does not ask the library.
CComponentRef EntryOf(CComponentRef contents, EntryIndex index) {
  return CComponentRef{SiblingHandle(contents.Handle(), index)};
}

// The one place that pairs members with entries. The constructor reads through it and
// UpdateRequestInfo writes through it, so a value left out here would be neither read nor
// published.
void ForEachInfoValue(RequestInfo& info, const auto& visit) {
  visit(info.frameID, info_entry::kFrameID);
  visit(info.frameNr, info_entry::kFrameNr);
  visit(info.exposeTime_us, info_entry::kExposeTime);
  visit(info.exposeStart_us, info_entry::kExposeStart);
  visit(info.timeStamp_us, info_entry::kTimeStamp);
  visit(info.gain_dB, info_entry::kGain);
  visit(info.missingData_pc, info_entry::kMissingData);
  visit(info.videoChannel, info_entry::kVideoChannel);
}

// Throws for 0 as well, which is not a power of two, so callers must sort that out first. For an
// alignment of 16, address 4112 passes and 4104 leaves a rest of 8.
bool isAligned(const void* address, unsigned alignment) {
  if (!std::has_single_bit(alignment)) throw std::invalid_argument("isAligned: Invalid alignment");
  return reinterpret_cast<std::uintptr_t>(address) % alignment == 0;
}

}  // namespace

CProcHead::CProcHead(CComponentRef list, int number, CDriver& driver)
    : driver_(driver),
      number_(number),
      contents_(list.Contents()),
      infoList_(list.Child(request_entry::kInfo).Contents()),
      imageBuffer_(std::make_unique<CImageBuffer>(driver.Lists().imageTemplate, list, "Image",
                                                  driver.Log())) {
  ForEachInfoValue(info, [this]<typename T>(InfoValue<T>& entry, EntryIndex index) {
    // Assigns the inner value directly. Assigning to the entry itself would set its changed flag,
    // and the value just read would be written back.
    entry.value = EntryOf(infoList_, index).Read<T>(0);
  });
  // The order of the entries gives the step numbers: RecordStepResult uses the number as an index
  // into this vector.
  for (const auto property : EntryOf(infoList_, info_entry::kImageProcessingResults).Entries()) {
    stepResults_.push_back({property, property.ReadAs<TImageProcessingResult>(), std::nullopt});
  }
}

// Defined here because the header only declares CImageBuffer, and the unique_ptr needs the
// complete type to delete it.
CProcHead::~CProcHead() = default;

bool CProcHead::HasUnselectedBufferParts() const {
  return EntryOf(contents_, request_entry::kBufferParts).GetAttr44();
}

void CProcHead::SetResult(TRequestResult result) {
  if (result == result_) return;
  EntryOf(contents_, request_entry::kResult).WriteInt(static_cast<int>(result));
  result_ = result;
}

void CProcHead::RecordStepResult(int stepNumber, TImageProcessingResult result) {
  const CCriticalSectionGuard lock(lock_);
  // A number without an entry in the list raises std::out_of_range.
  auto& recorded = stepResults_.at(stepNumber).recorded;
  if (!recorded) recorded = result;
}

void CProcHead::UpdateRequestInfo() {
  const TreeLock treeLock;
  ForEachInfoValue(info, [this](auto& entry, EntryIndex index) {
    // A value that was not assigned since the last call is not written, so the list goes on
    // showing the earlier one.
    if (entry.changed) EntryOf(infoList_, index).Write(entry.value, 0);
    entry.changed = false;
  });
  PublishStepResults();
}

void CProcHead::PublishStepResults() {
  const CCriticalSectionGuard lock(lock_);
  for (StepResult& step : stepResults_) {
    // Taking the result out readies the step for the next round. A step that recorded nothing
    // counts as skipped, and if it was skipped the last time too, nothing is written.
    const auto result = std::exchange(step.recorded, {}).value_or(TImageProcessingResult::kSkipped);
    if (result != step.published) step.property.WriteInt(static_cast<int>(result));
    step.published = result;
  }
}

TRequestState CProcHead::State() const {
  const CCriticalSectionGuard lock(lock_);
  return state_;
}

bool CProcHead::SetState(TRequestState state, TRequestState expected, bool force) {
  using enum TRequestState;
  const CCriticalSectionGuard lock(lock_);
  const TRequestState found = state_;
  // The test and the change happen under one lock, so of two threads that expect the same state
  // only one can make the change. Asking for the state already found writes nothing.
  if (state != found && (found == expected || force)) {
    state_ = state;
    EntryOf(contents_, request_entry::kState).WriteInt(static_cast<int>(state));
    // The image's property flags change only on the way into or out of kBeingConfigured: true on
    // entering, false on leaving.
    if (state == kBeingConfigured || found == kBeingConfigured) {
      imageBuffer_->SetPropertyFlags(state == kBeingConfigured);
    }
  }
  // Judged by the state found, so a forced change from an unexpected state still returns false.
  return found == expected;
}

int CProcHead::ValidateAndConfigureUserBuffer() {
  constexpr char kFunction[] = "qx::CProcHead::ValidateAndConfigureUserBuffer";
  // Dropped before any check, so that UserLayout gives null after each early return below, and a
  // failed attempt cannot leave the previous memory attached.
  userLayout_.SetBuffer(nullptr);
  const auto entry = [this](EntryIndex index) { return imageBuffer_->Entry(index); };
  if (entry(image_entry::kMemoryMode).ReadAs<MemoryMode>() != MemoryMode::kUser) return kNoError;

  const LogMsgWriter& log = driver_.Log();
  void* const address = entry(image_entry::kData).ReadPointer();
  if (!address) {
    log.writeError("%s: Invalid user buffer assigned to request number %d\n", kFunction, number_);
    return SetLastError(
        kErrUserBufferNull,
        sprintfToString("Invalid user buffer assigned to request number %d", number_));
  }
  const int alignment =
      driver_.Lists().info.Child(driver_info_entry::kCaptureBufferAlignment).ReadInt();
  // An alignment of 0 asks for nothing and must be tested first, because isAligned would throw on
  // it.
  if (alignment != 0 && !isAligned(address, alignment)) {
    log.writeError(
        "%s: Someone tried to assign a misaligned user buffer to request number %d. Alignment "
        "needed: %d, address got: %p\n",
        kFunction, number_, alignment, address);
    return SetLastError(kErrUserBufferMisaligned,
                        sprintfToString("The user buffer of request number %d is misaligned. "
                                        "Alignment needed: %d, address got: %p",
                                        number_, alignment, address));
  }
  const int size = entry(image_entry::kSize).ReadInt();
  if (size <= 0) {
    log.writeError("%s: Someone tried to assign a user buffer with size 0 to request number %d.\n",
                   kFunction, number_);
    return SetLastError(
        kErrUserBufferSize,
        sprintfToString("The user buffer of request number %d has size 0", number_));
  }
  userLayout_.SetBuffer(std::make_unique<CUserSuppliedBuffer>(address, size));
  return kNoError;
}

void CProcHead::Configure(CComponentRef requestControl) {
  // Read before the handle, so that a replacement in between is still followed.
  const std::uint32_t replacements = driver_.Settings().Replacements();
  const CComponentRef control = requestControl.Contents();
  const CComponentRef setting{
      EntryOf(control, request_control_entry::kSetting).ReadAs<HComponent>()};
  // The first call always binds, since settingStamp_ is still empty. While both the stamp and the
  // count of replacements match, the handles from the last bind are used again.
  if (const int stamp = setting.GetAttr15();
      stamp != settingStamp_ || replacements != settingReplacements_) {
    BindSetting(setting, replacements);
    settingStamp_ = stamp;
  }
  mode_ = EntryOf(control, request_control_entry::kMode).ReadAs<TImageRequestControlMode>();
  resultQueue_ = EntryOf(control, request_control_entry::kResultQueue).ReadInt();

  // Only forgets the image; unlike DiscardImage it does not release the buffer.
  layout = nullptr;
  userBufferInstalled_ = false;
  negotiation.outstandingOutputBuffers = 0;
  negotiation.mustBeProcessed = false;
  negotiation.scalingTaken = false;
}

void CProcHead::FollowReplacedSetting() {
  const NamedSettings& settings = driver_.Settings();
  const std::uint32_t replacements = settings.Replacements();
  if (replacements == settingReplacements_) return;
  // Found by name because the old handle belongs to the replaced setting. If the request was bound
  // at count 3 and a load made it 4, this binds once and stores 4, and the next call returns
  // above.
  BindSetting(settings.SettingNamed(settingName_), replacements);
  settingStamp_.reset();  // the next Configure reads the control's choice anew
}

void CProcHead::BindSetting(CComponentRef setting, std::uint32_t replacements) {
  EntryOf(infoList_, info_entry::kSettingUsed).WriteInt(static_cast<int>(setting.Handle()));
  settingName_ = setting.Name();
  settingReplacements_ = replacements;
  setting_ = setting.Contents();
  imageProcessing_ = EntryOf(setting_, setting_entry::kImageProcessing).Contents();
  imageDestination_ = EntryOf(setting_, setting_entry::kImageDestination).Contents();
  // These handles belong to the previous setting. ProcessingList looks them up again when they are
  // asked for.
  processingLists_.clear();

  const CComponentRef switches = EntryOf(setting_, setting_entry::kRequestInfo);
  if (const int stamp = switches.GetAttr15(); stamp != requestInfoStamp_) {
    UpdateRequestInfoVisibility(switches);
    requestInfoStamp_ = stamp;
  }
}

CComponentRef CProcHead::ProcessingList(EntryIndex position) const {
  // Grows on demand: position 4 in a vector of two makes it five long, with the new slots invalid
  // until they are looked up. The handle is returned by value, so a later resize does not affect
  // callers.
  if (position >= processingLists_.size()) processingLists_.resize(position + 1);
  CComponentRef& list = processingLists_[position];
  if (list == CComponentRef{}) list = EntryOf(imageProcessing_, position).Contents();
  return list;
}

void CProcHead::UpdateRequestInfoVisibility(CComponentRef switches) const {
  for (const CComponentRef infoSwitch : switches.Entries()) {
    // A switch and its value share an index. EntryAt is used instead of EntryOf because a switch
    // may have no value at that index, which the test below passes over.
    const CComponentRef value = infoList_.EntryAt(infoSwitch.Index());
    if (value.IsValid()) value.SetHidden(infoSwitch.IsHidden() || !infoSwitch.ReadBool());
  }
}

void CProcHead::DiscardImage() {
  // The pointer is cleared along with the release, so a second call does nothing.
  if (CImageLayout2D* image = std::exchange(layout, nullptr)) image->ReleaseBuffer();
}

void CProcHead::SetFinalImage(CImageLayout2D* image) {
  imageBuffer_->Update(image);
  finalImage_ = image;
}

void CProcHead::PublishImageBuffer() {
  // With parts of which none is selected, the "Image" list stays as it was.
  if (!HasUnselectedBufferParts()) imageBuffer_->UpdateProps();
}

// Forgetting the image keeps a later failure from showing memory that has been freed since.
void CProcHead::ReleaseImage() {
  // The buffer is released first, because SetFinalImage then overwrites the pointer to it.
  if (finalImage_) finalImage_->ReleaseBuffer();
  SetFinalImage(nullptr);
}

}  // namespace qx
