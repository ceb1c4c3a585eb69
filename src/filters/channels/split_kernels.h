// Carries out a channel split: copies the parts of a plan, in parallel over their lines.
#pragma once

#include "filters/channels/split_plan.h"

namespace qx {

// Writes all of `output`: what no part reaches becomes 0.
void CopyParts(const Image& input, const SplitPlan& plan, const Image& output);

}  // namespace qx
