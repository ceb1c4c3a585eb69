// What the library keeps for each thread: its last error and warnings, its hold on the two public
// locks, and the texts it was handed.
#pragma once

#include <string>
#include <vector>

#include "proptree/failure.h"
#include "proptree/values/value.h"

namespace qx::proptree {

Failure& LastError();

// A stored value that a load could not bring back: its path below the loaded list, and why.
struct LeftOutValue {
  std::string path;
  std::string reason;
};

// What the thread's last load of a list left out.
std::vector<LeftOutValue>& LastLoadLeftOut();

// At most this many warnings are kept for a thread; the rest are only counted.
inline constexpr std::size_t kMaxWarnings = 100;

// Keeps each text once. A line end in it becomes a space, so that a warning is one line.
void NoteWarning(std::string text);
// The warnings noted since they were last forgotten, in the order noted.
std::vector<std::string> Warnings();
void ForgetWarnings();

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
