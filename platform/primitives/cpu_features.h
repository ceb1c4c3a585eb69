// The query for the processor's instruction-set features.
#pragma once

#include <cstdint>

#include "primitives/types.h"

namespace qx {

enum CpuFeature : uint64_t {
  kCpuMmx = 0x1,
  kCpuSse = 0x2,
  kCpuSse2 = 0x4,
  kCpuSse3 = 0x8,
  kCpuSsse3 = 0x10,
  kCpuMovbe = 0x20,
  kCpuSse41 = 0x40,
  kCpuSse42 = 0x80,
  kCpuAvx = 0x100,
  kCpuAvxEnabledByOs = 0x200,
  kCpuAes = 0x400,
  kCpuClmul = 0x800,
  kCpuAbr = 0x1000,  // the query never sets it
  kCpuRdrand = 0x2000,
  kCpuF16c = 0x4000,
  kCpuAvx2 = 0x8000,
  kCpuAdcox = 0x10000,
  kCpuRdseed = 0x20000,
  kCpuPrefetchw = 0x40000,
  kCpuSha = 0x80000,
};

// Stores the CpuFeature bits of this processor; none on a processor that is not an x86.
[[nodiscard]] PrimitiveStatus ippGetCpuFeatures(uint64_t& mask);

}  // namespace qx
