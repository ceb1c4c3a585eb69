// The lock of one group of lists: shared by the operations that only read, and held alone by those
// that change anything. Every operation holds it for a few microseconds.
//
// A capture reads many values a frame and writes a few, while a user interface may read the same
// lists in a loop on other threads. So reads do not wait for each other, and a reader counts itself
// in the slot of its processor, so that readers do not take turns at one cache line with the
// capture either. A writer marks the lock first, which keeps new readers out, and then waits for
// those inside to leave. A thread that has to wait spins for about as long as a few operations
// take before it sleeps, so that the one who lets it go seldom has to wake it.
#pragma once

#include <sched.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "qx/spin_pause.h"

namespace qx::proptree {

class GroupLock {
 public:
  void lock() {
    for (std::uint32_t held = 0; !writer_.compare_exchange_weak(held, 1); held = 0) {
      if (held != 0) Await(writer_, [](std::uint32_t writer) { return writer == 0; });
    }
    for (Slot& slot : slots_) Await(slot.readers, [](std::uint32_t inside) { return inside == 0; });
  }

  void unlock() {
    writer_.store(0);
    WakeOn(writer_);
  }

  // A reader counts itself in `slot`, the one it names again to unlock_shared: best that of the
  // processor it runs on, SlotHere.
  void lock_shared(std::size_t slot) {
    std::atomic<std::uint32_t>& readers = slots_[slot % kSlots].readers;
    for (;;) {
      readers.fetch_add(1);
      if (writer_.load() == 0) return;
      Leave(readers);
      Await(writer_, [](std::uint32_t writer) { return writer == 0; });
    }
  }

  void unlock_shared(std::size_t slot) { Leave(slots_[slot % kSlots].readers); }

  // The slot of the processor that the calling thread runs on. Two threads that count themselves
  // in one slot at the same time are rare, since one of them must have been moved or stopped.
  static std::size_t SlotHere() {
    const int processor = sched_getcpu();
    return processor > 0 ? static_cast<std::size_t>(processor) : 0;
  }

 private:
  static constexpr std::size_t kSlots = 32;
  static constexpr int kSpins = 2000;

  struct alignas(64) Slot {
    std::atomic<std::uint32_t> readers = 0;
  };

  void Leave(std::atomic<std::uint32_t>& readers) {
    readers.fetch_sub(1);
    // A writer that marked the lock before may be waiting for this slot.
    if (writer_.load() != 0) WakeOn(readers);
  }

  template <typename Done>
  void Await(std::atomic<std::uint32_t>& word, const Done& done) {
    for (int spin = 0; spin < kSpins; ++spin) {
      if (done(word.load())) return;
      SpinPause();
    }
    sleepers_.fetch_add(1);
    for (std::uint32_t value = 0; !done(value = word.load());) word.wait(value);
    sleepers_.fetch_sub(1);
  }

  // After `word` has changed.
  void WakeOn(std::atomic<std::uint32_t>& word) {
    if (sleepers_.load() != 0) word.notify_all();
  }

  // 1 while a writer holds the lock or waits for the readers inside to leave. The operations on it,
  // on the slots and on the count of sleepers that decide are sequentially consistent: a reader
  // counts itself and then looks at the writer, a writer marks the lock and then looks at the
  // slots, a sleeper counts itself and then looks at what it waits for, a waker changes that and
  // then looks at the sleepers; of each two, one sees the other.
  alignas(64) std::atomic<std::uint32_t> writer_ = 0;
  std::atomic<std::uint32_t> sleepers_ = 0;
  std::array<Slot, kSlots> slots_;
};

}  // namespace qx::proptree
