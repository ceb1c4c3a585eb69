#include "runtime/property/method_bridge.h"

#include "runtime/text.h"

namespace qx {
namespace bridge {

constexpr char kFunction[] = "qx::ObjectHandlerCall";

int ReportParameterCount(const LogMsgWriter& log, std::size_t got, std::size_t need) {
  return ReportError(log, kFunction, kErrBadParameterCount,
                     sprintfToString("Invalid parameter count(got: %d, need: %d)",
                                     static_cast<int>(got), static_cast<int>(need)));
}

int ReportNullText(const LogMsgWriter& log) {
  return ReportError(log, kFunction, kErrBadParameter, "A text parameter is missing");
}

int ReportException(const LogMsgWriter& log, const std::exception& error) {
  return ReportFailure(log, kFunction, error, kExceptionColonWording, kErrExceptionCaught);
}

}  // namespace bridge

PropertyCallback::PropertyCallback(CallbackFunction function, const void* object) {
  kRootList.Check(qxPropCreateCallback(function, UParam::Pointer(object), &handle_));
}

PropertyCallback::~PropertyCallback() { qxPropDeleteCallback(handle_); }

void PropertyCallback::RegisterWith(CComponentRef property) const {
  property.Check(qxPropRegisterCallback(property.Handle(), handle_));
}

}  // namespace qx
