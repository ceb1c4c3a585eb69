// The fixture for the look-up tables, which it switches on.
#pragma once

#include "fixtures/step_test.h"
#include "fixtures/test_driver.h"

namespace qx::test {

class LutTest : public StepTest {
 protected:
  // Runs before each test body, so a look-up table set there is not left idle by the enable
  // switch.
  void SetUp() override { Operation("LUTEnable").Set("On"); }

  host::Component Operation(const std::string& name, const char* setting = "Base") {
    return Driver().Setting(setting)["ImageProcessing/LUTOperations/" + name];
  }
  host::Component Lut(int number, const std::string& name, const char* setting = "Base") {
    return Operation("LUTs/LUT-" + std::to_string(number) + "/" + name, setting);
  }

  // What becomes of these grey values.
  std::vector<int> Mapped(std::vector<int> values, TImageBufferPixelFormat format = ibpfMono8) {
    // Taken before the vector is reused for the results.
    const int count = static_cast<int>(values.size());
    // One line with value x in column x, so output column x answers for values[x]; a step that
    // moves pixels would break this pairing.
    const TestImage output =
        Process(TestImage::Mono(format, count, 1, [&](int x, int) { return values[x]; }));
    for (int x = 0; x < count; ++x) values[x] = output.At(x, 0);
    return values;
  }
};

}  // namespace qx::test
