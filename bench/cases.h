// The groups of cases.
#pragma once

#include "bench/contest.h"

namespace qx::bench {

// One job of the chain against the peers' calls for the same job.
void AddFilterCases(const Effort& effort);
// The built plug-in on a simulated board, driven through the host library.
void AddPluginCases(const Effort& effort);
// Several devices in one process, and readers beside a capturing one.
void AddSharedTreeCases(const Effort& effort);

}  // namespace qx::bench
