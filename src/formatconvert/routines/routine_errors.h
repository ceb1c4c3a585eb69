// How a conversion routine fails: with an EImageProcessing that names it as part of the converter.
// `routine` is its plain name.
#pragma once

#include <string>
#include <type_traits>

#include "primitives/types.h"
#include "qx/image.h"

namespace qx {

std::string QualifiedRoutineName(const char* routine);

[[noreturn]] void RaiseRoutineError(const char* routine, int code, const std::string& information);

// Raises unless both have memory.
void RequireData(const char* routine, const void* source, const void* destination);
inline void RequireData(const char* routine, const Image& source, const Image& destination) {
  RequireData(routine, source.planes[0], destination.planes[0]);
}

// Calls an image primitive, and raises unless it succeeds.
template <typename... Arguments>
void Call(const char* routine, const Primitive<Arguments...>& primitive,
          std::type_identity_t<Arguments>... arguments) {
  if (const PrimitiveStatus status = primitive(arguments...); status != kPrimitiveOk) {
    RaiseRoutineError(routine, status, std::string("(") + primitive.name + ")");
  }
}

}  // namespace qx
