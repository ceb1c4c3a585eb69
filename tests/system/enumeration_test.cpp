// Finding, opening and closing boards.

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "qx/driver_exports.h"
#include "qx/prop_handling.h"
#include "support/scoped_variable.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

using Enumeration = SystemTest;

// ElementsAre compares the order too, so the boards must be listed in the order given here, which
// is not that of their serials.
TEST_F(Enumeration, RackIsListedWithItsCapabilities) {
  std::vector<std::pair<std::string, int>> found;
  for (const host::Component device : Plugin().Devices()) {
    found.emplace_back(device.Name(), device["Capabilities"].Get());
  }
  EXPECT_THAT(found, ElementsAre(Pair("OC0001", 30), Pair("PC0001", 28), Pair("OD0001", 12),
                                 Pair("OG0001", 14), Pair("OG0002", 14), Pair("OR0001", 14),
                                 Pair("PR0001", 14)));
}

// Enumerate counts all four entries, while the device list holds two. OD0002, with the type number
// 213, cannot be opened by its serial either.
TEST_F(Enumeration, EveryBoardIsCountedButOnlyKnownModelsAreListed) {
  board::DefineRack({{"OD0001", BoardType::kOkranDigital},
                     {"OD0002", BoardType{213}},
                     {"", BoardType::kOkranDigital},
                     {"ZZ0001", BoardType::kOkranDigital}});
  EXPECT_EQ(Plugin().Enumerate(), 4);
  EXPECT_EQ(Plugin().Devices().size(), 2u);
  EXPECT_EQ(CodeOf([&] { Open("OD0002"); }), 12);
}

// Runs a copy of qxhost that finds only the plug-in and the tree beside it. Gives the exit status
// and what it printed.
std::pair<int, std::string> RunWithoutBoardLibrary(const std::string& arguments) {
  // The link leads to the running test program; the files to copy are expected in the same folder.
  const auto built = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const auto folder = Home() / "bin";
  std::filesystem::create_directory(folder);
  // The board library is left out on purpose. A test may call this more than once, and copy_file
  // would throw on the files of the earlier call if it were not told to skip them.
  for (const char* file : {"qxhost", host::Plugin::kDefaultFile, "qxPropHandling.so"}) {
    std::filesystem::copy_file(built / file, folder / file,
                               std::filesystem::copy_options::skip_existing);
  }
  // The shell splits the arguments, while the quotes keep a path with spaces in one piece. A pipe
  // from popen carries standard output only, so error messages have to be redirected into it.
  FILE* const pipe =
      popen(("'" + (folder / "qxhost").string() + "' " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, "cannot start it"};
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // The output is read to its end before the pipe is closed, so the program is not cut off while
  // it prints. The exit status means something only after a normal exit; an end by a signal gives
  // -1, which no exit status can be.
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST_F(Enumeration, MissingBoardLibraryIsNoEmptyRack) {
  const std::string cause =
      "qxhost: qxOKRANfg.so: Dynamic Library qxOKRAN not found on the system (code -2125)\n";
  EXPECT_THAT(RunWithoutBoardLibrary("--list"), Pair(1, cause));
  EXPECT_THAT(RunWithoutBoardLibrary("--device OD0001 --get Camera"), Pair(1, cause));

  // Without a board nothing has failed.
  board::DefineRack({});
  // The same plug-in call that fails without the library must succeed with a count of 0 when the
  // library is there and finds no board.
  EXPECT_EQ(Plugin().Enumerate(), 0);
  EXPECT_TRUE(Plugin().Devices().empty());
}

// A library cut short would end the process with SIGBUS inside the system's loader; one that is
// no library at all is told by the loader's own words.
TEST_F(Enumeration, DamagedBoardLibraryIsToldWithTheReason) {
  const auto built = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::ifstream whole(built / "qxOKRAN.so", std::ios::binary);
  const std::string library((std::istreambuf_iterator<char>(whole)), {});
  // Makes sure that the first 5000 bytes really are a shortened library and not the whole of it.
  ASSERT_GT(library.size(), 5000u);
  // This is the folder into which RunWithoutBoardLibrary copies the program. That function does
  // not copy a board library, so the damaged one stays as written here.
  const std::filesystem::path damaged = Home() / "bin" / "qxOKRAN.so";
  std::filesystem::create_directory(damaged.parent_path());
  const std::pair<std::string, std::string> cases[] = {
      {library.substr(0, 5000), "the file is cut short: it holds 5000 bytes"},
      {std::string(200, 'x'), "invalid ELF header"},
  };
  for (const auto& [bytes, reason] : cases) {
    SCOPED_TRACE(reason);
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the program starts. Opening it also drops the content of the case before.
    std::ofstream(damaged, std::ios::binary) << bytes;
    const auto [status, output] = RunWithoutBoardLibrary("--list");
    EXPECT_EQ(status, 1);
    EXPECT_THAT(output, testing::StartsWith("qxhost: qxOKRANfg.so: Dynamic Library qxOKRAN cannot "
                                            "be loaded: " +
                                            damaged.string() + ": " + reason));
    EXPECT_THAT(output, testing::EndsWith("; install it anew (code -2125)\n"));
  }
}

TEST_F(Enumeration, FailedOpenLeavesNothingBehind) {
  // The comma makes sure that the plug-in is loaded before the lists are counted; otherwise its
  // own lists would look like leftovers of the first failed open.
  const int lists = (Plugin(), host::Component{kRootHandle}.Count());
  // The SDK's code 9 is told as a device in use, and 1 as a general failure. So is 0: an open that
  // fails without giving a reason must not pass for a success.
  for (const auto& [sdkCode, expected] :
       {std::pair{9, kErrDeviceInUse}, {1, kErrOpenFailed}, {0, kErrOpenFailed}}) {
    board::BoardControl("OD0001").FailNextOpen({.code = sdkCode});
    EXPECT_EQ(CodeOf([&] { Open("OD0001"); }), expected);
    EXPECT_EQ(host::Component{kRootHandle}.Count(), lists);
  }
  Open("OD0001");
  // The second open must be refused without harm to the first, which still delivers a frame below.
  EXPECT_NE(CodeOf([&] { Plugin().Open("OD0001"); }), 0);
  EXPECT_FALSE(At("Device/ResultQueueCount").IsWritable());
  EXPECT_TRUE(Grab().IsOk());
}

// The exports of the plug-in that the host has loaded, for the calls that the host library makes
// only in the right way.
class LoadedExports {
 public:
  // With RTLD_NOLOAD, dlopen gives a handle only if the library is already in the process, and
  // null otherwise. The tests therefore call Plugin() before they make this object. A handle
  // obtained this way counts as one more reference, which the destructor gives back.
  LoadedExports()
      : library_(dlopen(std::filesystem::read_symlink("/proc/self/exe")
                            .replace_filename(host::Plugin::kDefaultFile)
                            .c_str(),
                        RTLD_NOW | RTLD_NOLOAD)) {}
  // A copy would release the same reference a second time.
  LoadedExports(const LoadedExports&) = delete;
  LoadedExports& operator=(const LoadedExports&) = delete;
  ~LoadedExports() {
    if (library_) dlclose(library_);
  }

  // To be checked before Get: glibc takes a null handle as the default search through the whole
  // process, not as an error.
  bool IsLoaded() const { return library_ != nullptr; }
  // As in Get<decltype(DriverInit)>("DriverInit").
  template <typename Function>
  Function* Get(const char* name) const {
    return reinterpret_cast<Function*>(dlsym(library_, name));
  }

 private:
  void* library_;
};

TEST_F(Enumeration, ExportsRefuseWhatTheyCannotServe) {
  Plugin();
  const LoadedExports exports;
  ASSERT_TRUE(exports.IsLoaded());
  const auto init = exports.Get<decltype(DriverInit)>("DriverInit");
  const auto close = exports.Get<decltype(DriverClose)>("DriverClose");

  HComponent driverData = kInvalidHandle;
  EXPECT_EQ(init(Plugin().FindDevice().Handle(), nullptr), kErrInvalidArgument);
  // The handle is valid, but it belongs to the library's features and not to a device.
  EXPECT_EQ(init(Plugin().LibraryFeatures().Handle(), &driverData), kErrBadParameter);
  EXPECT_EQ(init(kInvalidHandle, &driverData), kErrBadParameter);
  // A device's entry is not the driver data that an open gives out, so it cannot be closed.
  EXPECT_LT(close(Plugin().FindDevice().Handle()), 0);
}

TEST_F(Enumeration, ExportsSayWhyTheyRefuse) {
  Plugin();
  const LoadedExports exports;
  ASSERT_TRUE(exports.IsLoaded());
  const auto init = exports.Get<decltype(DriverInit)>("DriverInit");
  const auto set = exports.Get<decltype(DriverSetParam)>("DriverSetParam");
  const auto get = exports.Get<decltype(DriverGetParam)>("DriverGetParam");

  UParam number = UParam::Int(5);
  UParam list = UParam::Handle(Plugin().LibraryFeatures().Handle());
  const struct {
    int code;
    std::function<int()> call;
    const char* cause;
  } cases[] = {
      {kErrInvalidArgument, [&] { return init(Plugin().FindDevice().Handle(), nullptr); },
       "No place was given for the driver's handle"},
      {kErrBadParameter, [&] { return set(0, 2, nullptr, 1); }, "No parameter values"},
      {kErrInvalidArgument, [&] { return set(0, 2, &number, 1); }, "component handle"},
      {kErrNotSupported, [&] { return set(0, 3, &list, 1); }, "no parameter 3 to set"},
      {kErrNotSupported, [&] { return get(0, 0, 0, 0, 0, 0); }, "no parameter to read"},
  };
  // Two cases share kErrInvalidArgument but expect different causes, so the text must come from
  // the latest call and not just from the code.
  for (const auto& [code, call, cause] : cases) {
    EXPECT_EQ(call(), code) << cause;
    EXPECT_THAT(host::LastErrorText(code), testing::HasSubstr(cause));
  }
}

TEST_F(Enumeration, BoardIsInitialisedAsItsEntrySays) {
  // Opens the board anew each time, because the table shows what the properties set beforehand
  // made of the next open.
  const auto linesOfAnOpen = [&] {
    Open("OD0001");
    std::vector<std::string> table = Board().Settings().initTable;
    table.erase(table.begin() + 1);  // the log line holds addresses
    return table;
  };
  EXPECT_THAT(linesOfAnOpen(), ElementsAre("[OKRAN]", "SelBoard 2", "AllocFrameBuffer 67108864",
                                           "ReloadFPGA 1", "InitBoard"));
  Set({{"Device/HardwareInit", "Once"}, {"Device/OnBoardMemory/OnBoardMemoryMode", "User"}});
  EXPECT_THAT(linesOfAnOpen(),
              ElementsAre("[OKRAN]", "SelBoard 2", "AllocFrameBuffer 67108864", "ReloadFPGA 0",
                          "SetInputBuffer 8 143000", "SetOutputBuffer 8 572000", "InitBoard"));
  Set("Device/OnBoardMemory/OnBoardMemoryMode", "Default");
  EXPECT_TRUE(At("Device/OnBoardMemory/OnBoardBufferPools").IsHidden());
}

TEST_F(Enumeration, FeaturesFileAddsTheTimestampLatch) {
  Open("OD0001");
  EXPECT_FALSE(At("DeviceSpecificData").Find("OnBoardTimestamp"));

  HComponent features, family, entry, property;
  qxPropCreateList(&features, "Features", 0, kReadWrite);
  qxPropCreateList(&family, "qxOKRAN", 0, kReadWrite);
  qxPropRegisterComponent(features, family, kAnyIndex, &entry);
  qxPropCreateProperty(family, "RegisterTriMediaTimestampFeatures", ValueType::kInt, 1, kSetting,
                       "", kAnyIndex, &property);
  host::Component{property}.Set(1);
  ASSERT_EQ(qxPropSaveListToFile(features, (Home() / "features.xml").c_str(), kStoreInFile,
                                 StorageScope::kUser),
            0);
  // The file is written by now. With the list gone from the tree, the restarted plug-in cannot
  // take the feature from there.
  qxPropDeleteList(features);

  // Has to be set before the restart, and stays set until the test ends.
  const ScopedVariable folder("QALVEX_DADURIR_FEATURES_FILE_DIR", Home().c_str());
  Restart("OD0001");
  const auto latched = [&] {
    At("DeviceSpecificData/OnBoardTimestampLatch").Run();
    return At("DeviceSpecificData/OnBoardTimestamp").Get<std::int64_t>();
  };
  Board().HoldClock(0x5'0000'0123);
  EXPECT_EQ(latched(), 0x5'0000'0123);
  // Two steps of 1 lead from 0x5'FFFF'FFFE to 0x6'0000'0000. Joining the old high half to the
  // wrapped low half would give 0x5'0000'0000 instead.
  Board().HoldClock(0x5'FFFF'FFFE, 1);  // the low half wraps between the reads
  EXPECT_EQ(latched(), 0x6'0000'0000);
}

}  // namespace
}  // namespace qx::test
