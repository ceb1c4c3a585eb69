#include "driver/device/driver_configurator.h"

#include "qx/driver_exports.h"
#include "qx/function_ref.h"
#include "runtime/error_report.h"
#include "runtime/text.h"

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
    return SetLastError(error.getErrorCode(), error.what());
  }
}

int RefuseParameter(int parameter) {
  return SetLastError(kErrNotSupported,
                      sprintfToString("This driver has no parameter %d to set", parameter));
}

}  // namespace

int DriverConfigurator::GetParam(const GetArguments& arguments) {
  return Guarded(log_, "qx::DriverConfigurator::GetParam", [&] { return GetParamImpl(arguments); });
}

int DriverConfigurator::SetParam(int unused, int parameter, const UParam* values,
                                 std::size_t count) {
  if (!values) return SetLastError(kErrBadParameter, "No parameter values were given");
  return Guarded(log_, "qx::DriverConfigurator::SetParam", [&] {
    return SetParamImpl(unused, parameter, {values, count});
  });
}

int DriverConfiguratorWithCustomFeatureListSupport::SetParamImpl(int /*unused*/, int parameter,
                                                                 std::span<const UParam> values) {
  if (parameter != kParamLibWideFeatureList) return RefuseParameter(parameter);
  if (values.empty() || values.front().tag != ParamTag::kHandle) {
    return SetLastError(kErrInvalidArgument,
                        "The library-wide feature list is to be given as a component handle");
  }
  libWideFeatureList = CComponentRef{values.front().value.As<HComponent>()};
  return kNoError;
}

int DriverConfigurator::GetParamImpl(const GetArguments&) {
  return SetLastError(kErrNotSupported, "This driver has no parameter to read");
}

int DriverConfigurator::SetParamImpl(int /*unused*/, int parameter,
                                     std::span<const UParam> /*values*/) {
  return RefuseParameter(parameter);
}

CComponentRef LibWideFeatureList() { return libWideFeatureList; }

}  // namespace qx
