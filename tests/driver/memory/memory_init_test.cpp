/*
 * Checks how the driver fills memory it installs, as set in System/MemoryInit. Filled installs a
 * buffer over bytes preset to 0xEE and returns them, so a 0xEE in the result marks a byte that was
 * left alone. The fixture switches filling on beforehand. The tests cover the fill modes, the
 * settings shown for them, loading a pattern from a file, and replacing the pattern during fills.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <thread>

#include "fixtures/host_view.h"
#include "fixtures/test_driver.h"
#include "support/test_home.h"

namespace qx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

class MemoryInitTest : public testing::Test {
 protected:
  MemoryInitTest() { list["MemoryInitEnable"].Set("On"); }

  // What an installation makes of that many bytes 0xEE.
  Bytes Filled(std::uint32_t size) {
    Bytes memory(size, 0xEE);
    CImageLayout2D layout;
    layout.SetBuffer(std::make_unique<CUserSuppliedBuffer>(memory.data(), size));
    driver.InstallBuffer(layout, size);
    return memory;
  }

  TestDriver driver;
  const host::Component list = driver["System/MemoryInit"];
};

TEST_F(MemoryInitTest, FillsAsItsModeSays) {
  // The value 0xAB fills bytewise, 0x1234 as 16-bit words with the low byte first, and an odd byte
  // at the end is left alone. A ramp restarts at 0 after reaching its value, in words if that is
  // 256. An empty pattern writes nothing, and the value plays no part in that mode.
  const struct {
    const char* mode;
    int value;
    Bytes pattern;
    Bytes expected;
  } kCases[] = {
      {"FixedValue", 0xAB, {}, {0xAB, 0xAB, 0xAB}},
      {"FixedValue", 0x1234, {}, {0x34, 0x12, 0x34, 0x12, 0xEE}},
      {"Ramp", 3, {}, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
      {"Ramp", 256, {}, {0, 0, 1, 0, 2, 0, 0xEE}},
      {"Pattern", 0x1234, {}, {0xEE, 0xEE}},
      {"Pattern", 0x1234, {7, 0, 9}, {7, 0, 9, 7, 0, 9, 7, 0, 9, 7, 0}},
      {"Pattern", 0, {7, 0, 9}, {7, 0}},
  };
  for (const auto& [mode, value, pattern, expected] : kCases) {
    list["MemoryInitMode"].Set(mode);
    list["MemoryInitValue"].Set(value);
    list["MemoryInitPattern"].SetBytes(pattern);
    EXPECT_EQ(Filled(expected.size()), expected) << mode << ' ' << value;
  }

  list["MemoryInitMode"].Set("Ramp");
  list["MemoryInitValue"].Set(1000);
  const Bytes ramp = Filled(2006);
  // The values 0 to 1000 take 2002 bytes, so the last six of 2006 hold 1000, that is 0x03E8, then
  // 0 and 1 of the next round.
  EXPECT_EQ(Bytes(ramp.end() - 6, ramp.end()), (Bytes{0xE8, 0x03, 0, 0, 1, 0}));
  list["MemoryInitEnable"].Set("Off");
  EXPECT_EQ(Filled(2), (Bytes{0xEE, 0xEE}));
}

TEST_F(MemoryInitTest, ShowsOnlyWhatTheModeUses) {
  EXPECT_THAT(ShownNames(list),
              ElementsAre("MemoryInitEnable", "MemoryInitMode", "MemoryInitValue"));
  list["MemoryInitMode"].Set("Pattern");
  EXPECT_THAT(ShownNames(list),
              ElementsAre("MemoryInitEnable", "MemoryInitMode", "MemoryInitPattern",
                          "MemoryInitPatternFileName", "MemoryInitPatternLoad@i"));
  list["MemoryInitEnable"].Set("Off");
  EXPECT_THAT(ShownNames(list), ElementsAre("MemoryInitEnable"));
}

TEST_F(MemoryInitTest, LoadsItsPatternOnlyFromAPlainFileWithContents) {
  const auto load = [&](const std::string& name) {
    list["MemoryInitPatternFileName"].Set(name);
    return list["MemoryInitPatternLoad"].Call();
  };
  list["MemoryInitMode"].Set("Pattern");
  // The length is given because the zero in the middle would end a plain string.
  std::ofstream(Home() / "pattern").write("\1\0\3", 3);
  std::ofstream(Home() / "empty").flush();
  EXPECT_EQ(load(Home() / "pattern"), 0);

  // The five causes share one error code, so the text has to tell them apart.
  const std::pair<std::string, const char*> kFailures[] = {
      {"", "(file name: ''(empty)): no file is named; set MemoryInitPatternFileName"},
      {Home() / "absent", "absent'): No such file or directory; set MemoryInitPatternFileName"},
      {Home() / "empty", "empty', fread failed): the file is empty"},
      {Home(), "', fread failed): Is a directory"},
      {"/dev/zero", "', fread failed): it is not a plain file"},
  };
  for (const auto& [name, text] : kFailures) {
    EXPECT_EQ(load(name), -2143) << name;
    EXPECT_THAT(host::LastErrorText(-2143), HasSubstr(text));
  }
  // The failed loads left the pattern of the successful one in place.
  EXPECT_EQ(Filled(4), (Bytes{1, 0, 3, 1}));
}

TEST_F(MemoryInitTest, FillsFromOnePatternWhileAnotherThreadReplacesIt) {
  list["MemoryInitMode"].Set("Pattern");
  const host::Component pattern = list["MemoryInitPattern"];
  pattern.SetBytes(Bytes{0});
  const std::jthread writer([&](std::stop_token stop) {
    // Each pattern repeats a single byte, and its length differs from the one before, so a fill
    // that mixed two patterns would show two values.
    for (std::uint8_t i = 0; !stop.stop_requested(); ++i) pattern.SetBytes(Bytes(1 + 50 * i, i));
  });
  for (int i = 0; i < 300; ++i) {
    const Bytes memory = Filled(20'000);
    ASSERT_EQ(memory, Bytes(memory.size(), memory[0]));
  }
}

}  // namespace
}  // namespace qx::test
