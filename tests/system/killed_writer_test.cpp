// A process that is killed while it saves leaves the old or the new state, never a mixture, and the
// next save clears away what the killed one left.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

using std::to_string;

class KilledWriter : public SystemTest {
 protected:
  static constexpr char kSerial[] = "OD0001";
  static constexpr int kRounds = 8;

  // In each round a child saves generations 1, 2, ... into a home of its own until it is killed,
  // each round at a later point of a save. All children come first: a fork must precede threads.
  // After the check, `saveAgain` must leave no temporary file in `folder` of the home.
  void KillAndCheck(const auto& save, const auto& check, const std::string& folder,
                    const auto& saveAgain) {
    const std::filesystem::path home = Home();
    const auto enter = [&](int round) {
      std::filesystem::create_directories(home / to_string(round));
      setenv("QX_HOME", (home / to_string(round)).c_str(), 1);
    };
    for (int round = 0; round < kRounds; ++round) {
      enter(round);
      ChildProcess writer([&](const ChildProcess& parent) {
        Open(kSerial);
        for (int generation = 1;; ++generation) {
          save(generation);
          if (generation <= 2) parent.Meet();
        }
      });
      ASSERT_TRUE(writer.Meet());
      const auto start = std::chrono::steady_clock::now();
      ASSERT_TRUE(writer.Meet());
      std::this_thread::sleep_for((std::chrono::steady_clock::now() - start) * (round + 1) /
                                  kRounds);
    }
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      enter(round);
      Restart(kSerial);
      check();
      saveAgain();
      EXPECT_THAT(TemporariesIn(home / to_string(round) / folder), testing::IsEmpty());
      Close();
    }
    setenv("QX_HOME", home.c_str(), 1);
  }

  static std::vector<std::string> TemporariesIn(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(".tmp-")) found.push_back(entry.path());
    }
    return found;
  }

  // Generation n is a chain of n derived settings, which all inherit the number n from "Base".
  void KillWhileSavingSettings(StorageFlags flags) {
    const auto setting = [](int n) { return n == 0 ? "Base" : "Derived" + to_string(n); };
    const auto name = [&] {
      return flags == kStoreInFile ? std::getenv("QX_HOME") + std::string("/chain") : "chain";
    };
    const std::string number = "Camera/ImageRequestTimeout_ms";
    KillAndCheck(
        [&](int generation) {
          At("Methods/CreateSetting").Run(setting(generation), setting(generation - 1));
          At(number).Set(generation);
          At("Methods/SaveSettings").Run(name(), flags, StorageScope::kUser);
        },
        [&] {
          ASSERT_EQ(At("Methods/LoadSettings").Call(name(), flags, StorageScope::kUser), kNoError);
          const int generation = At(number).Get();
          const host::Component settings = At("ImagingSubsystem/Setting");
          ASSERT_EQ(settings.Count(), generation + 1);
          EXPECT_EQ(settings[setting(generation)][number].Get(), generation);
        },
        flags == kStoreInFile ? "" : "registry",
        [&] { At("Methods/SaveSettings").Run(name(), flags, StorageScope::kUser); });
  }
};

TEST_F(KilledWriter, SettingsInAFileMatchTheirHierarchy) { KillWhileSavingSettings(kStoreInFile); }

TEST_F(KilledWriter, SettingsInTheRegistryMatchTheirHierarchy) {
  KillWhileSavingSettings(kStoreInRegistry);
}

TEST_F(KilledWriter, SettingsInTheVolatileRegistryMatchTheirHierarchy) {
  KillWhileSavingSettings(kStoreInRegistry | kStoreVolatile);
}

TEST_F(KilledWriter, CameraDescriptionIsWhole) {
  const auto camera = [&] { return At("CameraDescriptions/Digital_Mine"); };
  KillAndCheck(
      [&](int generation) {
        if (generation == 1) At("CameraDescriptions/Digital_Generic/Copy").Run("Mine");
        camera()["ActiveVideoAoi/W"].Set(64 + generation % 2 * 64);
        camera()["ActiveVideoAoi/H"].Set(64 + generation % 2 * 64);
        camera()["Export"].Run();
      },
      [&] {
        EXPECT_THAT(camera()["ActiveVideoAoi/W"].Get(), testing::AnyOf(64, 128));
        EXPECT_EQ(camera()["ActiveVideoAoi/H"].Get(), camera()["ActiveVideoAoi/W"].Get());
      },
      "documents", [&] { camera()["Export"].Run(); });
}

TEST_F(KilledWriter, UserDataIsWhole) {
  KillAndCheck(
      [&](int generation) {
        if (generation == 1) At("Device/UserData/CreateUserDataEntry").Run();
        Set("Device/UserData/Entries/Entry0/Name", to_string(generation));
        Set("Device/UserData/Entries/Entry0/Data", to_string(generation));
        At("Device/UserData/WriteUserDataToHardware").Run();
      },
      [&] {
        EXPECT_NE(Get("Device/UserData/Entries/Entry0/Name"), "");
        EXPECT_EQ(Get("Device/UserData/Entries/Entry0/Data"),
                  Get("Device/UserData/Entries/Entry0/Name"));
      },
      "eeprom", [&] { At("Device/UserData/WriteUserDataToHardware").Run(); });
}

}  // namespace
}  // namespace qx::test
