#include "imageproc/base/filter_errors.h"

#include "runtime/text.h"

namespace qx {
namespace {

const char* OrNone(const std::string& info) { return info.empty() ? "none" : info.c_str(); }

}  // namespace

void ThrowImageProcessingException(std::string message) {
  throw EImageProcessing(std::move(message));
}

void RaiseInternalException(const std::string& routine, const std::string& info) {
  ThrowImageProcessingException(
      sprintfToString("'%s' raised an internal exception (additional information: %s)",
                      routine.c_str(), OrNone(info)));
}

void RaiseInternalErrorCode(const std::string& routine, int errorCode, const std::string& info) {
  ThrowImageProcessingException(sprintfToString(
      "'%s' raised an internal exception (errorCode: %d, additional information: %s)",
      routine.c_str(), errorCode, OrNone(info)));
}

}  // namespace qx
