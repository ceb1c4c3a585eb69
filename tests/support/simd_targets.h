// Runs a test's body once for each instruction set that the build and the processor both have.
#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>

namespace qx::test {

// While `body` runs, every dynamically dispatched kernel of this program uses the one instruction
// set, and failures name it.
template <typename Body>
void ForEachSimdTarget(const Body& body) {
  struct Restore {
    ~Restore() { hwy::SetSupportedTargetsForTest(0); }
  } restore;
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    SCOPED_TRACE(hwy::TargetName(target));
    hwy::SetSupportedTargetsForTest(target);
    body();
  }
}

}  // namespace qx::test
