// Questions to the operating system and the processor.
#pragma once

#include <cstdint>
#include <string>

namespace qx {

// Whether the variable exists, even if empty. Only then does `value` receive it.
bool GetEnvironmentVariableString(const std::string& name, std::string* value = nullptr);

// The system's one-line message for an errno value; empty when it has none.
std::string GetSystemErrorText(int code);

// The EDX word of CPUID leaf 1; 0 on processors without that instruction.
std::uint32_t getCpuFeatureFlags();

}  // namespace qx
