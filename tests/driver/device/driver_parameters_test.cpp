#include <gmock/gmock.h>

#include "driver/device/cpu_feature_report.h"
#include "driver/device/device_enumerator.h"
#include "driver/device/driver_configurator.h"
#include "fixtures/test_driver.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"

namespace qx {
namespace {

struct NoBoards : DeviceEnumerator {
  NoBoards() : DeviceEnumerator(kRootList, ProcessLog()) {}
  int Enumerate() override { return 0; }
};

TEST(DriverParameters, OnlyAHandleForTheFeatureListIsAccepted) {
  DriverConfiguratorWithCustomFeatureListSupport configurator(ProcessLog());
  const UParam first = UParam::Handle(0x10001), second = UParam::Handle(0x20002);
  const UParam number = UParam::Int(5);
  EXPECT_EQ(configurator.SetParam(0, 2, &first, 1), 0);
  EXPECT_EQ(configurator.SetParam(0, 2, &second, 1), 0);
  EXPECT_EQ(configurator.SetParam(0, 2, &first, 0), -2108);
  EXPECT_EQ(configurator.SetParam(0, 2, &number, 1), -2108);
  EXPECT_EQ(configurator.SetParam(0, 7, &first, 1), -2120);
  EXPECT_EQ(configurator.SetParam(0, 7, nullptr, 1), -2112);
  EXPECT_EQ(configurator.GetParam({}), -2120);
  EXPECT_EQ(LibWideFeatureList().Handle(), 0x20002u);
}

TEST(DriverParameters, AnExceptionIsLoggedAndBecomesTheResult) {
  struct Failing : DriverConfigurator {
    using DriverConfigurator::DriverConfigurator;
    int GetParamImpl(const GetArguments&) override { throw Eqx("broken", -5); }
  };
  const test::TestDeviceEntry device;
  EXPECT_EQ(Failing(device.Log()).GetParam({}), -5);
  EXPECT_THAT(device.LogText(), testing::HasSubstr("): Exception: broken(-5)"));
}

TEST(DriverParameters, EnumeratorsShareOneCallbackListInTheFeatureList) {
  DriverConfiguratorWithCustomFeatureListSupport configurator(ProcessLog());
  {
    const OwnedComponent features(AddList(kRootList, {.name = "Features"}));
    const UParam handle = UParam::Handle(features.Handle());
    configurator.SetParam(0, 2, &handle, 1);
    for (int enumeration = 0; enumeration < 2; ++enumeration) {
      NoBoards enumerator;
      EXPECT_EQ(enumerator.RegisterLibWideFeatures(ProcessLog()), 0);
      EXPECT_EQ(enumerator.LibWideCallbackList(), features.FindChild("Callbacks"));
      EXPECT_EQ(enumerator.LibWideCallbackList().Flags(), 0x13u);
    }
  }
  EXPECT_EQ(NoBoards().RegisterLibWideFeatures(ProcessLog()), -2133);
}

TEST(CpuFeatureReport, NamesTheKnownBits) {
  EXPECT_EQ(CpuFeaturesToString(0), "None");
  EXPECT_EQ(CpuFeaturesToString(0x5), "MMX, SSE2");
  EXPECT_EQ(CpuFeaturesToString(0x80300), "AVX, AVX support by OS, SHA");
  EXPECT_EQ(CpuFeaturesToString(0x100100000), "");

  std::uint64_t mask = 0;
  std::string report;
  ASSERT_TRUE(QueryCpuFeatures(&mask, &report));
  EXPECT_EQ(report, "Detected CPU features = " + CpuFeaturesToString(mask));
}

}  // namespace
}  // namespace qx
