// How an operation fails inside the library. The exports turn it into a code and the last error.
#pragma once

#include <string>

#include "qx/error_codes.h"

namespace qx::proptree {

struct Failure {
  int code = kNoError;
  std::string text;
};

}  // namespace qx::proptree
