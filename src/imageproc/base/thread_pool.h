// The driver's own threads for its parallel loops, one set for the whole process and shared by
// every device. While the loops make progress and for a moment after they spin, so that the loops
// of one frame follow each other quickly, and then sleep until the next one: a camera's pace costs
// the processor its frames' work and no more. Between the frames of a thread that keeps running
// from one to the next, as back to back, they wait on for its next frame, a millisecond at most.
// Nothing of an application's own OpenMP, neither its threads nor its environment, plays a part
// here. Any thread may start a team; the pool needs no lock.
#pragma once

#include "qx/function_ref.h"

namespace qx {

// The processors that this process may run on. Read once.
int ProcessorCount();

// The threads that one team may have, the caller's included: the processors that this process may
// run on, or fewer where OMP_NUM_THREADS asks for fewer, as it always could. Read once.
int PoolThreadCount();

// The pool's threads that are awake without work, spinning for the next team. They count as busy
// processors to anyone who looks at the system's load.
int IdlePoolThreads();

// Whether the calling thread is running a member of a team, where a team of its own would only
// wait for the threads that are busy with the outer one.
bool InsidePoolTeam();

// Calls `member` once for each of 0 .. size - 1 and returns when all are done. Member 0 runs first
// on the calling thread; the others on whichever of the pool's threads come, and the calling thread
// takes those that none has taken. A team started inside a member runs all its members on its own
// thread. The first exception of a member is rethrown here after all have ended.
void RunTeam(int size, FunctionRef<void(int)> member);

}  // namespace qx
