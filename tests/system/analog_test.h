// The fixture for tests of the analog boards and their camera descriptions.
#pragma once

#include "system/system_test.h"

namespace qx::board {

inline void PrintTo(const Window& window, std::ostream* out) {
  *out << window.first << ".." << window.last;
}

}  // namespace qx::board

namespace qx::test {

class AnalogTest : public SystemTest {
 protected:
  static constexpr char kStandard[] = "CameraDescriptions/Standard_Generic";
  static constexpr char kNonStandard[] = "CameraDescriptions/NonStandard_Generic";

  // Selects the description, and changes it.
  void Describe(const std::string& description, Values values = {}) {
    Set("Camera/Type", At(description).Name());
    for (const auto& [entry, value] : values) At(description)[entry].SetText(value);
  }

  // What a good frame has left in the board, and the calls recorded up to its end.
  board::BoardSettings SettingsOfAFrame() {
    EXPECT_TRUE(Grab().IsOk());
    return Board().Settings();
  }
  std::vector<std::string> CallsOfAFrame() {
    EXPECT_TRUE(Grab().IsOk());
    return Board().TakeCalls();
  }

  static board::Window Span(int start, int length) { return {start, start + length - 1}; }
};

}  // namespace qx::test
