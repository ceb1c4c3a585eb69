// The two groups of cases.
#pragma once

#include "bench/contest.h"

namespace qx::bench {

// One job of the chain against the peers' calls for the same job.
void AddFilterCases(const Effort& effort);
// The built plug-in on a simulated board, driven through the host library.
void AddPluginCases(const Effort& effort);

}  // namespace qx::bench
