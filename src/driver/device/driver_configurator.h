// What stands behind DriverGetParam and DriverSetParam. A configurator lives for one such call.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "runtime/log/log_writer.h"
#include "runtime/property/component_ref.h"

namespace qx {

// Knows no parameter.
class DriverConfigurator {
 public:
  using GetArguments = std::array<int, 6>;

  explicit DriverConfigurator(const LogMsgWriter& log) : log_(log) {}
  virtual ~DriverConfigurator() = default;

  // Both log an Eqx and return its code. Every refusal leaves its reason as the last error.
  int GetParam(const GetArguments& arguments);
  int SetParam(int unused, int parameter, const UParam* values, std::size_t count);

 private:
  // Both refuse whatever they are asked.
  virtual int GetParamImpl(const GetArguments&);
  virtual int SetParamImpl(int unused, int parameter, std::span<const UParam> values);

  const LogMsgWriter& log_;
};

// Takes the library-wide feature list.
class DriverConfiguratorWithCustomFeatureListSupport : public DriverConfigurator {
 public:
  using DriverConfigurator::DriverConfigurator;

 private:
  int SetParamImpl(int unused, int parameter, std::span<const UParam> values) override;
};

// The list that the host handed over last, for the whole process; invalid until it has.
CComponentRef LibWideFeatureList();

}  // namespace qx
