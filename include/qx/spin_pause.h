// For a thread that spins on a word another thread is about to change.
#pragma once

namespace qx {

// Tells the processor that this is a spin: it lets the other hardware thread of the core run, and
// leaves the loop without the penalty of a mispredicted memory order.
[[gnu::always_inline]] inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace qx
