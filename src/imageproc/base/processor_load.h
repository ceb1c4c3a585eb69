// How many processors the work of other threads, of this process or another, leaves to a parallel
// loop. Each thread that starts loops keeps its own estimate; no lock is needed.
#pragma once

namespace qx {

// Between 1 and `processors`: those that the runnable threads of others, averaged over the last
// few milliseconds, leave free.
int FreeProcessors(int processors);

// Counts the system's runnable threads, less the `team` of the caller's that is running, into the
// average. Reads the system at most once a millisecond and is free otherwise.
void CountRunnableBeside(int team);

}  // namespace qx
