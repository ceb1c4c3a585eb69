// Which steps a chain has.
#pragma once

#include <span>

#include "driver/chain/step_description.h"

namespace qx {

// The steps that every device has between its device object and its buffer step, in the order in
// which they run.
std::span<const StepDescription> StandardSteps();

}  // namespace qx
