/*
 * Queries the processor's feature bits and turns them into a comma-separated text, in the order of
 * the name table rather than of the bits.
 */
#include "driver/device/cpu_feature_report.h"

#include <utility>

#include "primitives/cpu_features.h"
#include "runtime/text.h"

namespace qx {
namespace {

constexpr std::pair<CpuFeature, const char*> kFeatureNames[] = {
    {kCpuMmx, "MMX"},
    {kCpuSse, "SSE"},
    {kCpuSse2, "SSE2"},
    {kCpuSse3, "SSE3"},
    {kCpuSsse3, "SSSE3"},
    {kCpuMovbe, "MOVBE"},
    {kCpuSse41, "SSE41"},
    {kCpuSse42, "SSE42"},
    {kCpuAvx, "AVX"},
    {kCpuAvxEnabledByOs, "AVX support by OS"},
    {kCpuAes, "AES"},
    {kCpuClmul, "CLMUL"},
    {kCpuAbr, "ABR"},
    {kCpuRdrand, "RDRAND"},
    {kCpuF16c, "F16C"},
    {kCpuAvx2, "AVX2"},
    {kCpuAdcox, "ADCOX"},
    {kCpuRdseed, "RDSEED"},
    {kCpuPrefetchw, "PREFETCHW"},
    {kCpuSha, "SHA"},
};

}  // namespace

std::string CpuFeaturesToString(std::uint64_t mask) {
  if (mask == 0) return "None";
  std::string text;
  for (const auto& [feature, name] : kFeatureNames) {
    // The separator depends on whether anything was written yet, so SSE and AVX give "SSE, AVX".
    // Bits without a row in the table are skipped.
    if (mask & feature) text.append(text.empty() ? "" : ", ").append(name);
  }
  return text;
}

bool QueryCpuFeatures(std::uint64_t* mask, std::string* report) {
  std::uint64_t features = 0;
  const PrimitiveStatus status = ippGetCpuFeatures(features);
  // Written even when the query fails, so callers have to look at the return value before they
  // rely on the mask.
  if (mask) *mask = features;
  if (report) {
    *report = status == kPrimitiveOk
                  ? "Detected CPU features = " + CpuFeaturesToString(features)
                  : sprintfToString("Failed to query CPU features (error code: %d)", status);
  }
  return status == kPrimitiveOk;
}

}  // namespace qx
