// What the library keeps for each thread: its last error, its hold on the two public locks, and
// the texts it was handed.
#pragma once

#include "proptree/failure.h"
#include "proptree/values/value.h"

namespace qx::proptree {

Failure& LastError();

enum class PublicLock { kTree, kGlobal };

void Enter(PublicLock lock);
// Throws if this thread does not hold the lock.
void Leave(PublicLock lock);

// Lends texts to the calling thread. They live until it leaves the tree lock or, if it is not
// inside that lock, until the next loan begins.
class TextLoan {
 public:
  TextLoan();
  const char* Lend(Text text) const;
};

}  // namespace qx::proptree
