#include "imageproc/steps/decoupler_step.h"

namespace qx {

CDecouplerFunc::CDecouplerFunc(CDriver& owner, CFuncObj& bypassTarget)
    : CImageProcFunc(owner, "Decoupler"), bypassTarget_(bypassTarget) {
  if (!thread_.Start([this](std::stop_token stop) { ProcessQueue(stop); },
                     [this] { queue_.Close(); })) {
    throw EDriver("The decoupler's thread could not be started", kErrInternal);
  }
}

int CDecouplerFunc::Execute(CProcHead& request) {
  // Once pushed, the request can be finished at any time, but not published while this is held.
  const CCriticalSectionGuard lock(request.Lock());
  const bool queued = queue_.Push(&request);
  request.RecordStepResult(
      StepNumber(), queued ? TImageProcessingResult::kApplied : TImageProcessingResult::kFailed);
  return queued ? kNoError : kErrExceptionCaught;
}

// Ends when the queue is closed and empty.
void CDecouplerFunc::ProcessQueue(std::stop_token stop) {
  for (CProcHead* request = nullptr; queue_.Pop(kInfinite, request) == PopResult::kItem;) {
    const bool bypass = !stop.stop_requested() && MayBypass(*request);
    Owner().RunSteps(bypass ? bypassTarget_ : *Next(), *request);
  }
}

bool CDecouplerFunc::MayBypass(const CProcHead& request) const {
  return Owner().ProcessingMode() == ImageProcessingMode::kProcessLatestOnly &&
         !request.negotiation.mustBeProcessed && queue_.Size() > 0;
}

}  // namespace qx
