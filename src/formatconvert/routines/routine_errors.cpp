/*
 * Builds the qualified name of a routine and raises errors under it, so that failed primitives and
 * missing memory are reported alike.
 */
#include "formatconvert/routines/routine_errors.h"

#include "imageproc/base/filter_errors.h"

namespace qx {

std::string QualifiedRoutineName(const char* routine) {
  return std::string("qx::CFltFormatConvert::") + routine;
}

void RaiseRoutineError(const char* routine, int code, const std::string& information) {
  RaiseInternalErrorCode(QualifiedRoutineName(routine), code, information);
}

void RequireData(const char* routine, const void* source, const void* destination) {
  // One null pointer of the two is enough to raise.
  if (source && destination) return;
  RaiseInternalException(QualifiedRoutineName(routine),
                         "Either source or destination pointer is null");
}

}  // namespace qx
