// Chooses a kernel's version for this processor. Unlike HWY_EXPORT, this also takes templates.
#pragma once

#include <hwy/targets.h>

#include <cstddef>

// The address of `kernel`, a function in HWY_NAMESPACE. Its template arguments must not show a
// comma: pass several as a pack.
#define QX_KERNEL(kernel)                                                      \
  [] {                                                                         \
    static constexpr decltype(&HWY_STATIC_DISPATCH(kernel)) kVersions[] = {    \
        nullptr, HWY_CHOOSE_TARGET_LIST(kernel), HWY_CHOOSE_FALLBACK(kernel)}; \
    return kVersions[::qx::primitives::ChosenTargetIndex()];                   \
  }()

namespace qx::primitives {

// Static, as the index depends on the instruction sets that a source file is built for.
[[maybe_unused]] static std::size_t ChosenTargetIndex() {
  hwy::ChosenTarget& chosen = hwy::GetChosenTarget();
  if (!chosen.IsInitialized()) chosen.Update(hwy::SupportedTargets());
  return chosen.GetIndex();
}

}  // namespace qx::primitives
