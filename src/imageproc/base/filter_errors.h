// How filters and conversion routines give up: all of these raise EImageProcessing. `routine` is
// the qualified name that the message carries.
#pragma once

#include <string>
#include <type_traits>

#include "primitives/types.h"
#include "runtime/exceptions.h"

namespace qx {

[[noreturn]] void ThrowImageProcessingException(std::string message);
[[noreturn]] void RaiseInternalException(const std::string& routine, const std::string& info = {});
[[noreturn]] void RaiseInternalErrorCode(const std::string& routine, int errorCode,
                                         const std::string& info = {});

// Calls an image primitive, and raises unless it succeeds.
template <typename... Parameters>
void CallPrimitive(const char* routine, const Primitive<Parameters...>& primitive,
                   std::type_identity_t<Parameters>... arguments) {
  if (const PrimitiveStatus status = primitive(arguments...); status != kPrimitiveOk) [[unlikely]] {
    RaiseInternalErrorCode(routine, status, std::string("(") + primitive.name + ")");
  }
}

// The same primitive under another name in that message.
template <typename... Parameters>
Primitive<Parameters...> Named(const char* name, const Primitive<Parameters...>& primitive) {
  return {name, primitive.function};
}

}  // namespace qx
