// The processor's instruction-set features, in words for the log.
#pragma once

#include <cstdint>
#include <string>

namespace qx {

// `mask` holds CpuFeature bits.
std::string CpuFeaturesToString(std::uint64_t mask);

// Either result may be null. When the query fails, the report says so.
bool QueryCpuFeatures(std::uint64_t* mask, std::string* report);

}  // namespace qx
