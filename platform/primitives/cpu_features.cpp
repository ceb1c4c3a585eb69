/*
 * Builds a bit mask of the processor's features by looking up each table row through CPUID.
 * ippGetCpuFeatures calls DetectFeatures, which runs IsPresent on every row and then adds the one
 * bit that depends on the operating system. Nothing is cached, so each call queries the processor
 * again.
 */
#include "primitives/cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace qx {
namespace {

#if defined(__x86_64__)

enum Register { kEax, kEbx, kEcx, kEdx };

constexpr unsigned kBasicLeaf = 1;
constexpr unsigned kStructuredLeaf = 7;
constexpr unsigned kExtendedLeaf = 0x80000001;

// Says where CPUID reports one feature: the leaf to ask for, the register of the answer and the
// bit in it.
struct FeatureSource {
  CpuFeature feature;
  unsigned leaf;
  Register where;
  // A mask with the bit set, not its position, as the bit_ constants of cpuid.h are.
  unsigned bit;
};

constexpr FeatureSource kFeatureSources[] = {
    {kCpuMmx, kBasicLeaf, kEdx, bit_MMX},
    {kCpuSse, kBasicLeaf, kEdx, bit_SSE},
    {kCpuSse2, kBasicLeaf, kEdx, bit_SSE2},
    {kCpuSse3, kBasicLeaf, kEcx, bit_SSE3},
    {kCpuSsse3, kBasicLeaf, kEcx, bit_SSSE3},
    {kCpuMovbe, kBasicLeaf, kEcx, bit_MOVBE},
    {kCpuSse41, kBasicLeaf, kEcx, bit_SSE4_1},
    {kCpuSse42, kBasicLeaf, kEcx, bit_SSE4_2},
    {kCpuAvx, kBasicLeaf, kEcx, bit_AVX},
    {kCpuAes, kBasicLeaf, kEcx, bit_AES},
    {kCpuClmul, kBasicLeaf, kEcx, bit_PCLMUL},
    {kCpuRdrand, kBasicLeaf, kEcx, bit_RDRND},
    {kCpuF16c, kBasicLeaf, kEcx, bit_F16C},
    {kCpuAvx2, kStructuredLeaf, kEbx, bit_AVX2},
    {kCpuAdcox, kStructuredLeaf, kEbx, bit_ADX},
    {kCpuRdseed, kStructuredLeaf, kEbx, bit_RDSEED},
    {kCpuPrefetchw, kExtendedLeaf, kEcx, bit_PRFCHW},
    {kCpuSha, kStructuredLeaf, kEbx, bit_SHA},
};

bool IsPresent(const FeatureSource& source) {
  std::array<unsigned, 4> r{};
  // Returns 0 if the processor lacks the leaf, which then counts as an absent feature. Subleaf 0
  // is named because leaf 7 selects its answer by ECX.
  return __get_cpuid_count(source.leaf, 0, &r[kEax], &r[kEbx], &r[kEcx], &r[kEdx]) != 0 &&
         (r[source.where] & source.bit) != 0;
}

uint64_t DetectFeatures() {
  uint64_t mask = 0;
  for (const FeatureSource& source : kFeatureSources) {
    if (IsPresent(source)) mask |= source.feature;
  }
  // Unlike the processor's own bit, this also asks whether the kernel saves the wide registers.
  if (__builtin_cpu_supports("avx")) mask |= kCpuAvxEnabledByOs;
  return mask;
}

#else

uint64_t DetectFeatures() { return 0; }

#endif

}  // namespace

PrimitiveStatus ippGetCpuFeatures(uint64_t& mask) {
  // Replaces the caller's mask, so bits set beforehand do not survive.
  mask = DetectFeatures();
  return kPrimitiveOk;
}

}  // namespace qx
