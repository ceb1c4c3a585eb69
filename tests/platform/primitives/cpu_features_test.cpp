/*
 * Checks the feature mask against the compiler's own processor detection on x86-64; for other
 * targets no test is built.
 */
#include "primitives/cpu_features.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

#if defined(__x86_64__)
TEST(CpuFeatures, AgreeWithTheCompilersDetection) {
  // Starts with all bits set, so a call that left the mask untouched would fail the upper bound
  // below.
  uint64_t mask = ~uint64_t{0};
  ASSERT_EQ(ippGetCpuFeatures(mask), kPrimitiveOk);
  const std::pair<uint64_t, int> features[] = {
      {0x1, __builtin_cpu_supports("mmx")},    {0x4, __builtin_cpu_supports("sse2")},
      {0x10, __builtin_cpu_supports("ssse3")}, {0x80, __builtin_cpu_supports("sse4.2")},
      {0x400, __builtin_cpu_supports("aes")},  {0x800, __builtin_cpu_supports("pclmul")}};
  for (const auto& [bit, present] : features) EXPECT_EQ((mask & bit) != 0, present != 0) << bit;
  // Two bits, 0x8000 and 0x200; AVX2 counts as present only when both are set.
  constexpr uint64_t kUsableAvx2 = 0x8300;
  EXPECT_EQ((mask & kUsableAvx2) == kUsableAvx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_LT(mask, 0x100000u);
}
#endif

}  // namespace
}  // namespace qx
