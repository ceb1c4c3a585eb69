#include "driver/device/driver_configurator.h"

#include "qx/driver_exports.h"
#include "qx/function_ref.h"

namespace qx {
namespace {

// The host sets it before it enumerates, so it needs no lock.
constinit CComponentRef libWideFeatureList;

int Guarded(const LogMsgWriter& log, const char* function, FunctionRef<int()> call) {
  try {
    return call();
  } catch (const Eqx& error) {
    log.writeError("%s(%d): Exception: %s(%d)\n", function, __LINE__, error.what(),
                   error.getErrorCode());
    return error.getErrorCode();
  }
}

}  // namespace

int DriverConfigurator::GetParam(const GetArguments& arguments) {
  return Guarded(log_, "qx::DriverConfigurator::GetParam", [&] { return GetParamImpl(arguments); });
}

int DriverConfigurator::SetParam(int unused, int parameter, const UParam* values,
                                 std::size_t count) {
  if (!values) return kErrBadParameter;
  return Guarded(log_, "qx::DriverConfigurator::SetParam", [&] {
    return SetParamImpl(unused, parameter, {values, count});
  });
}

int DriverConfiguratorWithCustomFeatureListSupport::SetParamImpl(int /*unused*/, int parameter,
                                                                 std::span<const UParam> values) {
  if (parameter != kParamLibWideFeatureList) return kErrNotSupported;
  if (values.empty() || values.front().tag != ParamTag::kHandle) return kErrInvalidArgument;
  libWideFeatureList = CComponentRef{values.front().value.As<HComponent>()};
  return kNoError;
}

CComponentRef LibWideFeatureList() { return libWideFeatureList; }

}  // namespace qx
