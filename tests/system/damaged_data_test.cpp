// Cut and altered stored data, and extreme values, may be refused or give a failed capture, but
// never a crash or a hang. The sanitizer builds are the sharper judges here.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

#include "support/scoped_variable.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr int kVariants = 12;

std::string Read(const fs::path& path) {
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The same seed gives the same damage: a cut, altered bytes, or extreme numbers for some numbers.
std::string Damaged(std::string bytes, unsigned seed) {
  constexpr char kDigits[] = "0123456789";
  constexpr const char* kExtremes[] = {"0",           "-1",    "1",   "2147483647",
                                       "-2147483648", "1e308", "nan", "99999999999999999999"};
  std::mt19937 random(seed);
  const auto anywhere = [&] { return random() % bytes.size(); };
  if (seed % 4 == 0) return bytes.substr(0, anywhere());
  for (unsigned count = 1 + seed % 8; count > 0; --count) {
    if (seed % 4 == 1) {
      const std::size_t position = anywhere();
      bytes[position] = static_cast<char>(random());
    } else if (const auto at = bytes.find_first_of(kDigits, anywhere()); at != bytes.npos) {
      bytes.replace(at, bytes.find_first_not_of(kDigits, at) - at,
                    kExtremes[random() % std::size(kExtremes)]);
    }
  }
  return bytes;
}

class DamagedData : public SystemTest {
 protected:
  // Calls `use` with each damaged variant of the file in place, and then puts the file back.
  static void ForEachDamage(const fs::path& path, const auto& use) {
    const std::string sound = Read(path);
    ASSERT_FALSE(sound.empty()) << path;
    for (int seed = 0; seed < kVariants; ++seed) {
      SCOPED_TRACE(path.string() + ", seed " + std::to_string(seed));
      Write(path, Damaged(sound, seed));
      use();
    }
    Write(path, sound);
  }

  // The data may ask for a trigger that never comes, so a reset ends what takes long.
  void TryCapture() {
    CodeOf([&] {
      Device().Request();
      Device().Wait(std::chrono::milliseconds(100));
    });
    Device().Reset();
  }
};

// Opens the FIFO's other end for whoever waits to open one end, takes all that is written and
// writes nothing.
void PlayTheOtherEnd(const fs::path& fifo) {
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
  fcntl(reader, F_SETFL, 0);
  char bytes[4096];
  while (read(reader, bytes, sizeof(bytes)) > 0) {
  }
  close(reader);
}

// Runs `call` on a thread of its own, and gives what it returns. Should the call still wait after
// kPatience, as an open of one end of the FIFO `fifo` waits for the other, the test fails, and then
// plays the other end for as long as the call takes.
template <typename Result>
Result AtTheMercyOf(const fs::path& fifo, const std::function<Result()>& call) {
  std::future<Result> result = std::async(std::launch::async, call);
  if (result.wait_for(kPatience) == std::future_status::timeout) {
    ADD_FAILURE() << "waits for the other end of " << fifo;
    do {
      PlayTheOtherEnd(fifo);
    } while (result.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout);
  }
  return result.get();
}

class DamagedBoardData : public DamagedData, public testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(EachKind, DamagedBoardData,
                         testing::Values("OC0001", "OD0001", "OG0001", "OR0001"),
                         [](const auto& info) { return info.param; });

TEST_P(DamagedBoardData, Settings) {
  const std::string path = Home() / "setting.xml";
  const auto load = [&] {
    return At("Methods/LoadSettings").Call(path, kStoreInFile, StorageScope::kUser);
  };
  Open(GetParam());
  At("Methods/CreateSetting").Run("A", "Base");
  At("Methods/SaveSettings").Run(path, kStoreInFile, StorageScope::kUser);
  ForEachDamage(path, [&] {
    load();
    TryCapture();
  });
  Restart(GetParam());
  EXPECT_EQ(load(), kNoError);
  EXPECT_EQ(Grab().ResultText(), "OK");
}

// What lies in the place of a setting file and is no plain file is refused at once, as a file that
// cannot be read is: a FIFO would block the open, a device would never end.
TEST_F(DamagedData, SettingsThatAreNoPlainFile) {
  Open("OD0001");
  ASSERT_EQ(mkfifo((Home() / "pipe.xml").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Home() / "zero.xml");
  for (const char* name : {"pipe", "zero"}) {
    EXPECT_EQ(At("Methods/LoadSettings")
                  .Call((Home() / name).string(), kStoreInFile, StorageScope::kUser),
              kErrCantAccessData)
        << name;
  }
}

// A save onto a FIFO would wait for a reader, and one onto a device would store nothing; both are
// refused, and the FIFO stays. A link to a plain file is saved through.
TEST_F(DamagedData, SavesOntoWhatIsNoPlainFile) {
  const fs::path cameraFiles = Home() / "documents/Dorskel/Qalvex acquire/CameraFiles";
  const auto saveSettings = [&](const fs::path& file) {
    return At("Methods/SaveSettings").Call(file.string(), kStoreInFile, StorageScope::kUser);
  };
  const struct {
    const char* kind;
    fs::path file;
    std::function<std::intptr_t()> save;
  } kSaves[] = {
      {"settings", Home() / "setting.xml", [&] { return saveSettings(Home() / "setting.xml"); }},
      {"settings with their hierarchy", Home() / "derived.xml",
       [&] {
         if (!At("ImagingSubsystem/Setting").Find("A")) {
           At("Methods/CreateSetting").Run("A", "Base");
         }
         return saveSettings(Home() / "derived.xml");
       }},
      {"document", Home() / "document.xml",
       [&] { return At("Methods/SaveDocFile").Call((Home() / "document.xml").string()); }},
      {"camera description", cameraFiles / "Digital_Mine.xml",
       [&] { return At("CameraDescriptions/Digital_Mine/Export").Call(); }},
  };
  const struct {
    const char* kind;
    std::function<void(const fs::path&)> make;
    fs::file_type typeAfterwards;
    bool isRefused;
  } kTargets[] = {
      {"FIFO", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
       fs::file_type::fifo, true},
      {"link to a device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       fs::file_type::symlink, true},
      {"link to a plain file",
       [](const fs::path& file) {
         Write(file.string() + ".target", "old");
         fs::create_symlink(file.string() + ".target", file);
       },
       fs::file_type::symlink, false},
  };
  Open("OD0001");
  At("CameraDescriptions/Digital_Generic/Copy").Run("Mine");
  fs::create_directories(cameraFiles);
  for (const auto& [targetKind, make, typeAfterwards, isRefused] : kTargets) {
    for (const auto& [saveKind, file, save] : kSaves) {
      SCOPED_TRACE(std::string(saveKind) + " onto a " + targetKind);
      fs::remove(file);
      make(file);
      const auto [code, reason] = AtTheMercyOf<std::pair<int, std::string>>(file, [&] {
        const int code = static_cast<int>(save());
        return std::pair(code, host::LastErrorText(code));
      });
      EXPECT_EQ(fs::symlink_status(file).type(), typeAfterwards);
      if (isRefused) {
        EXPECT_EQ(code, kErrCantAccessData);
        EXPECT_THAT(reason, testing::HasSubstr("'" + file.string() + "': not a plain file"));
      } else {
        EXPECT_EQ(code, kNoError);
        EXPECT_THAT(Read(file.string() + ".target"), testing::StartsWith("<?xml"));
      }
    }
  }
}

// An open reads the feature list, the stored settings and the user EEPROM. A FIFO in the place of
// one of them must not stop it, as the open of a FIFO waits for a writer.
TEST_F(DamagedData, FifosWhereAnOpenReads) {
  Open("OD0001");
  At("Methods/SaveSettings").Run("OD0001", kStoreInRegistry, StorageScope::kUser);
  const auto setting =
      std::find_if(fs::recursive_directory_iterator(Home() / "registry"), {},
                   [](const auto& entry) { return entry.path().filename() == "od0001.value"; });
  ASSERT_NE(setting, fs::recursive_directory_iterator());
  const ScopedVariable folder("QALVEX_DADURIR_FEATURES_FILE_DIR", Home().c_str());
  for (const fs::path& fifo :
       {Home() / "features.xml", setting->path(), Home() / "eeprom/OD0001.bin"}) {
    SCOPED_TRACE(fifo);
    fs::create_directories(fifo.parent_path());
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    AtTheMercyOf<void>(fifo, [&] { Restart("OD0001"); });
    EXPECT_EQ(Grab().ResultText(), "OK");
    fs::remove(fifo);
  }
}

// A pattern larger than any stored file is refused before a byte of it is read.
TEST_F(DamagedData, PatternFileOfAbsurdSize) {
  const fs::path huge = Home() / "pattern";
  Write(huge, "");
  fs::resize_file(huge, std::uintmax_t{4} << 30);  // sparse
  Open("OD0001");
  Set({{"System/MemoryInit/MemoryInitEnable", "On"},
       {"System/MemoryInit/MemoryInitMode", "Pattern"},
       {"System/MemoryInit/MemoryInitPatternFileName", huge.c_str()}});
  EXPECT_EQ(At("System/MemoryInit/MemoryInitPatternLoad").Call(), kErrFileAccess);
  EXPECT_THAT(
      host::LastErrorText(kErrFileAccess),
      testing::HasSubstr("(file name: '" + huge.string() + "', larger than 1073741824 bytes)"));
  EXPECT_THAT(At("System/MemoryInit/MemoryInitPattern").GetBytes(), testing::IsEmpty());
}

TEST_P(DamagedBoardData, CameraFiles) {
  Open(GetParam());
  for (const host::Component camera : At("CameraDescriptions").Entries()) {
    if (camera.Name().ends_with("_Generic")) camera["Copy"].Run("Mine");
  }
  std::vector<std::string> names;
  for (const host::Component camera : At("CameraDescriptions").Entries()) {
    if (!camera.Name().ends_with("_Mine")) continue;
    camera["Export"].Run();
    names.push_back(camera.Name());
  }
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    ForEachDamage(Home() / "documents/Dorskel/Qalvex acquire/CameraFiles" / (name + ".xml"), [&] {
      Open(GetParam());
      CodeOf([&] { Set("Camera/Type", name); });
      TryCapture();
    });
  }
}

TEST_P(DamagedBoardData, ExtremeValuesOfEveryProperty) {
  Open(GetParam());
  std::vector<host::Component> pending = {At("ImagingSubsystem/Setting/Base"),
                                          At("CameraDescriptions"), At("IOSubSystem")};
  int accepted = 0;
  while (!pending.empty()) {
    const host::Component entry = pending.back();
    pending.pop_back();
    if (entry.Type() == ComponentType::kList) {
      std::ranges::copy(entry.Entries(), std::back_inserter(pending));
      continue;
    }
    // Methods and empty properties have no value to read, and are passed over.
    CodeOf([&] {
      const auto old = entry.Get<std::string>();
      const host::Description limits = entry.Describe();
      for (const std::string& value : {limits.min, limits.max, "0"s, "-1"s, "2147483647"s}) {
        if (value.empty() || CodeOf([&] { entry.Set(value); }) != 0) continue;
        ++accepted;
        TryCapture();
      }
      entry.Set(old);
    });
  }
  EXPECT_GT(accepted, 100);
}

TEST_F(DamagedData, LutFiles) {
  const fs::path path = Home() / "lut.csv";
  Open("OD0001");
  Set("ImageProcessing/LUTOperations/LUTEnable", "On");
  const host::Component lut = At("ImageProcessing/LUTOperations/LUTs").Entries().front();
  std::string direct;
  for (int value = 255; value >= 0; --value) direct += std::to_string(value) + "\n";
  for (const auto& [mode, text] : {std::pair<const char*, std::string>{"Direct", direct},
                                   {"Interpolated", "0;10\n100;20\n200;250\n255;255\n"}}) {
    Set("ImageProcessing/LUTOperations/LUTMode", mode);
    lut["FileName"].Set(path.string());
    Write(path, text);
    EXPECT_EQ(lut["Import"].Call(), kNoError);
    ForEachDamage(path, [&] {
      lut["Import"].Call();
      EXPECT_EQ(Grab().ResultText(), "OK");
    });
  }
}

TEST_F(DamagedData, DebugFlags) {
  const fs::path path = Home() / "documents/Dorskel/Qalvex acquire/Logs/qxDebugFlags.qxd";
  Write(path, R"(<DebugWriterList><DebugWriter name="qxOKRAN" flags="1110" outputmask="100"
                 fileFormat="text" clearFile="1"/></DebugWriterList>)");
  ForEachDamage(path, [&] {
    Restart("OD0001");
    EXPECT_EQ(Grab().ResultText(), "OK");
  });
}

TEST_F(DamagedData, Eeprom) {
  Open("OD0001");
  At("Device/UserData/CreateUserDataEntry").Run();
  Set({{"Device/UserData/Entries/Entry0/Name", "1"}, {"Device/UserData/Entries/Entry0/Data", "2"}});
  At("Device/UserData/WriteUserDataToHardware").Run();
  const fs::path path = fs::directory_iterator(Home() / "eeprom")->path();
  // Without the erased rest, the damage falls on the block.
  const std::string bytes = Read(path);
  Write(path, bytes.substr(0, bytes.find_last_not_of('\xFF') + 1));
  ForEachDamage(path, [&] {
    Restart("OD0001");
    EXPECT_LE(At("Device/UserData/Entries").Count(), 1);
    EXPECT_EQ(Grab().ResultText(), "OK");
  });
}

TEST_F(DamagedData, CalibrationRecords) {
  constexpr std::size_t kHeaderSize = 280;
  const std::string path = Home() / "setting.xml";
  for (const std::string filter : {"FlatFieldFilter", "DarkCurrentFilter"}) {
    Restart("OD0001");
    const std::string mode = "ImageProcessing/" + filter + "/Mode";
    Set(mode, "Calibrate");
    for (int frame = 0; frame < 5; ++frame) Grab();
    const host::Component record = At("DeviceSpecificData/" + filter + "Parameter");
    const std::vector<std::uint8_t> sound = record.GetBytes();
    ASSERT_GT(sound.size(), kHeaderSize);
    Set(mode, "On");
    const auto use = [&](std::span<const std::uint8_t> bytes) {
      record.SetBytes(bytes);
      At("Methods/SaveSettings").Run(path, kStoreInFile, StorageScope::kUser);
      At("Methods/LoadSettings").Run(path, kStoreInFile, StorageScope::kUser);
      TryCapture();
    };
    for (const std::size_t size : {std::size_t{1}, kHeaderSize, sound.size() - 1}) {
      use(std::span(sound).first(size));
    }
    // The header's numbers are those of its words that are not zero.
    for (std::size_t at = 0; at < kHeaderSize; at += sizeof(int)) {
      if (sound[at] == 0) continue;
      for (const int extreme : {-1, std::numeric_limits<int>::max()}) {
        std::vector<std::uint8_t> bytes = sound;
        std::memcpy(&bytes[at], &extreme, sizeof(extreme));
        use(bytes);
      }
    }
  }
}

}  // namespace
}  // namespace qx::test
