/*
 * Sends property lists through storage and back, then compares values, value owners, error codes
 * and the record of what a load left out. A typical test builds a list on the fixture, saves it,
 * changes the live tree or its limits, loads and looks at what came back. The save has to come
 * before those changes, because the difference between the stored and the live state is what the
 * load is tested on. Most trips use files below the test's home; others use a named text, the
 * registry or hand-written XML. One test stands apart and checks the warnings that the library
 * keeps per thread.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include "os/files.h"
#include "os/registry.h"
#include "platform/proptree/tree_fixture.h"
#include "support/test_home.h"

namespace qx::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// The lines that one of the library's text queries gives, asked for the size first.
std::string LinesOf(int (*query)(char* buffer, std::size_t* size)) {
  // The first call passes no buffer and learns the size, which counts the closing zero; pop_back
  // drops that zero again. A query that takes its text away must therefore not do so on the size
  // call, or the second call would find nothing.
  std::size_t size = 0;
  Ok(query(nullptr, &size));
  std::string lines(size, '\0');
  Ok(query(lines.data(), &size));
  lines.pop_back();
  return lines;
}

// Save checks its own result, while Load and LoadXml return the code, since many tests expect a
// load to fail. Save and Load share the default name, so a plain pair of calls meets at the same
// file.
class StoredLists : public TreeFixture {
 protected:
  // Gives the path without an extension. The library adds ".xml" when the last part has none, so
  // "saved" ends up in saved.xml, while "saved.txt" is kept as it stands.
  static std::string PathOf(const std::string& name) { return Home() / "lists" / name; }

  static void Save(HComponent list, const std::string& name = "saved") {
    Ok(qxPropSaveListToFile(list, PathOf(name).c_str(), kStoreDefault, StorageScope::kUser));
  }
  static int Load(HComponent list, const std::string& name = "saved", StorageFlags flags = {}) {
    return qxPropLoadListFromFile(list, PathOf(name).c_str(), flags, StorageScope::kUser);
  }
  // Goes through the named text "Text" instead of a file. Each call stores under the same name, so
  // the load sees the XML just given and not that of an earlier call.
  static int LoadXml(HComponent list, const std::string& xml) {
    Ok(qxPropStoreSettingData("Text", xml.data(), xml.size()));
    return qxPropLoadListFromFile(list, "Text", kStoreAsText, StorageScope::kUser);
  }
};

TEST_F(StoredLists, KeepEveryValueExactly) {
  // Markup characters and a lone byte that is not valid UTF-8, because names are written into the
  // XML as well as values.
  const char* awkwardName = "a<b>&\"c\xE4";
  // Holds what a careless XML trip would alter: outer blanks, a ready-made entity, line ends, a
  // control character, and bytes that are not valid UTF-8 next to some that are.
  const std::string text =
      " <PropList &amp;\"\t\r\n\x01 \xC3\xA4 \xFF\xC0\x80 \xEE\x80\x81\xED\xA0\x80 ";
  // The length is passed because the first byte is zero, which would otherwise end the string at
  // once.
  const std::string bytes("\0\x80\xFFz", 4);
  // 0.1 + 0.2 differs from 0.3 in its last bits, so it returns equal only if enough digits are
  // stored; the second is the smallest subnormal, negated.
  const double reals[] = {0.1 + 0.2, -4.9e-324, std::numeric_limits<double>::infinity()};
  const HComponent nested = AddList(list_, awkwardName);
  AddProperty(nested, "Text", ValueType::kString, kSetting | kHidden);
  AddProperty(list_, "Block", ValueType::kString, kSetting | kBinary);
  AddProperty(list_, "Reals", ValueType::kDouble, kSetting, 3);
  AddProperty(list_, "Wide", ValueType::kInt64);
  AddProperty(list_, "Growable", ValueType::kInt, kSetting | kGrowable, 5);
  // Copied before the values are written, so the target has the same shape but none of the values,
  // and whatever it shows later came from the file.
  const HComponent target = Copy(list_, "Target");

  Write(In(list_, "Text"), text.c_str());
  WriteBlock(In(list_, "Block"), bytes);
  Ok(TryWrite(In(list_, "Reals"), {reals[0], reals[1], reals[2]}));
  Write(In(list_, "Wide"), std::numeric_limits<std::int64_t>::min());
  // Shrinks from 5 to 2 elements. The target still has 5, so the load must bring back the count as
  // well: {0, -7}.
  Resize(In(list_, "Growable"), 2);
  Write(In(list_, "Growable"), -7, 1);
  Save(list_);
  Ok(Load(target));
  HComponent created = kInvalidHandle;
  // Builds a whole new list from the file, with no existing one to guide the types. The path is
  // complete, and the file is found although the scope differs from that of the save.
  Ok(qxPropCreateListFromFile(top_, kAnyIndex, PathOf("saved.xml").c_str(), kReadDescriptionFile,
                              StorageScope::kSystem, &created));
  // The stored name "List" is already taken by list_ below the same parent, so the new list gets a
  // number.
  EXPECT_EQ(NameOf(created), "List2");

  for (const HComponent list : {target, created}) {
    EXPECT_EQ(ReadText(In(In(list, awkwardName), "Text")), text);
    EXPECT_EQ(ReadBlock(In(list, "Block")), bytes);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Read<double>(In(list, "Reals"), i), reals[i]);
    EXPECT_EQ(Read<std::int64_t>(In(list, "Wide")), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ReadAll(In(list, "Growable")), (Ints{0, -7}));
  }
}

// A host may not write a NaN, but one that the driver wrote comes back like any other number.
TEST_F(StoredLists, ANaNComesBackWhereNoLimitRefusesIt) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const HComponent free = AddProperty(list_, "Free", ValueType::kDouble, kSetting, 4);
  const HComponent bounded = AddProperty(list_, "Bounded", ValueType::kDouble, kSetting, 3);
  Ok(TryWrite(free, {kNaN, kInf, -0.0, -kInf}));
  Ok(TryWrite(bounded, {kNaN, 2.0, 3.0}));
  Save(list_);
  Ok(TryWrite(free, {1.0, 1.0, 1.0, 1.0}));
  Ok(TryWrite(bounded, {1.0, 1.0, 1.0}));
  // Set after the save, so the file holds a NaN that the property would now refuse.
  Write(bounded, 10.0, kMaxValue);

  // Returns no error although one element is refused, unlike a number beyond its limit, which a
  // load reports by its code.
  Ok(Load(list_));
  EXPECT_TRUE(std::isnan(Read<double>(free, 0)));
  EXPECT_EQ(Read<double>(free, 1), kInf);
  // -0.0 compares equal to 0.0, so the sign needs a check of its own.
  EXPECT_TRUE(std::signbit(Read<double>(free, 2)));
  EXPECT_EQ(Read<double>(free, 2), 0.0);
  EXPECT_EQ(Read<double>(free, 3), -kInf);
  // The maximum refuses the NaN alone.
  EXPECT_EQ(Read<double>(bounded, 0), 1.0);
  EXPECT_EQ(Read<double>(bounded, 1), 2.0);
  EXPECT_EQ(Read<double>(bounded, 2), 3.0);
}

TEST_F(StoredLists, HoldOnlySettingsAndChoicesByTheirText) {
  // The flag on the saved list itself does not stop the save; it takes effect on a list below, as
  // "Skipped" shows.
  SetFlags(list_, true, kNotStored);
  AddInt(list_, "ReadOnly", 1, kInfo);
  AddInt(AddList(list_, "Skipped", kReadWrite | kNotStored), "Inside");
  const HComponent taps = AddInt(list_, "Taps", 1);
  // The value 1 now has the text "2", so a mix-up of text and number shows up in the checks below.
  SetChoices(taps, {{"1", 0}, {"2", 1}});
  Save(list_, "saved.txt");
  const std::string xml = os::ReadFile(PathOf("saved.txt")).value();
  EXPECT_THAT(xml, Not(testing::AnyOf(HasSubstr("ReadOnly"), HasSubstr("Skipped"))));

  HComponent created = kInvalidHandle;
  Ok(qxPropCreateListFromFile(top_, kAnyIndex, PathOf("saved.txt").c_str(), {}, {}, &created));
  EXPECT_EQ(ReadText(In(created, "Taps")), "2");
  // The text "2" moves from 1 to 5. The file holds the text, so the load follows it to the new
  // number.
  SetChoices(taps, {{"1", 0}, {"2", 5}});
  Ok(Load(list_, "saved.txt"));
  EXPECT_EQ(Read(taps), 5);

  // A choice that is gone is not taken for the number that it looks like.
  SetChoices(taps, {{"1", 0}, {"4", 2}});
  Ok(Load(list_, "saved.txt"));
  // The text "2" is no longer offered, so the old 5 stays, and a setting outside its dictionary
  // reads as the first entry, 0. Had "2" been taken for a number, this would read 2.
  EXPECT_EQ(Read(taps), 0);
}

TEST_F(StoredLists, InheritedValuesStayInherited) {
  const HComponent base = AddInt(list_, "Value");
  const HComponent table = AddProperty(list_, "Table", ValueType::kInt, kSetting | kGrowable);
  const HComponent leafList = Derive(Derive(list_, "Middle"), "Leaf");
  Write(base, 5);
  // Gives the leaf a count of its own but no value of its own; the base's Table keeps its single
  // element.
  Resize(In(leafList, "Table"), 2);
  // Saves the common parent, so the base, the middle and the leaf are in one file.
  Save(top_);
  Write(base, 6);
  Write(In(leafList, "Value"), 7);
  Ok(TryWrite(In(leafList, "Table"), {1, 2, 3}));

  Ok(Load(top_));
  EXPECT_EQ(Read(In(leafList, "Value")), 5);
  // The load had to remove the leaf's own 7, not overwrite it with a 5 that the leaf would then
  // own.
  EXPECT_EQ(Info(In(leafList, "Value"), InfoItem::kValueOwner), base);
  // A write to the base shows through in element 0 of the leaf, while the leaf's count of 2 stays,
  // hence {9, 0}.
  Write(table, 9);
  EXPECT_EQ(ReadAll(In(leafList, "Table")), (Ints{9, 0}));
}

// Depth and taps limit each other, as a camera's do; the geometry and the cable follow the taps.
TEST_F(StoredLists, EachStateLoadsOverTheOtherWhereHandlersNarrowTheChoices) {
  AddInt(list_, "Depth", 8);
  AddInt(list_, "Taps", 1);
  AddInt(list_, "Geometry", 1);
  AddInt(list_, "Cables", 1, kInfo);
  AddInt(list_, "Serial", 1, kInfo);
  // Finds the neighbour through the parent of the component that changed, so a handler attached in
  // the base list works on the derived list when the change happens there.
  const auto beside = [](HComponent h, const char* name) {
    return In(Info(h, InfoItem::kParent), name);
  };
  // A depth of 16 holds Taps at 1; a depth of 8 allows 2.
  Attach(In(list_, "Depth"), [&](HComponent depth) {
    Write(beside(depth, "Taps"), Read(depth) > 8 ? 1 : 2, kMaxValue);
  });
  // The reverse side: two taps hold Depth at 8. Cables and the Geometry dictionary are replaced to
  // suit, so a stored Geometry has a meaning only once Taps is right.
  Attach(In(list_, "Taps"), [&](HComponent taps) {
    Write(beside(taps, "Depth"), Read(taps) > 1 ? 8 : 16, kMaxValue);
    Write(beside(taps, "Cables"), Read(taps));
    Read(taps) > 1 ? SetChoices(beside(taps, "Geometry"), {{"1X2", 2}, {"2X", 3}})
                   : SetChoices(beside(taps, "Geometry"), {{"1X", 1}});
  });
  const HComponent derived = Derive(list_, "Derived");
  const auto state = [&](HComponent list) {
    Ints values;
    for (const char* name : {"Geometry", "Depth", "Taps", "Cables"}) {
      values.push_back(Read(In(list, name)));
    }
    return values;
  };
  // In the order that state reads them: Geometry, Depth, Taps, Cables.
  const Ints deep{1, 16, 1, 1};
  const Ints wide{3, 8, 2, 2};

  Write(In(list_, "Depth"), 16);
  // Saved while the derived list owns none of these settings; the next file has the same numbers
  // as values of their own.
  Save(derived, "deep, inherited");
  Save(list_, "deep, own");
  // Depth has to come down first: while it is 16, the maximum of Taps is 1 and the next write
  // would be refused.
  Write(In(derived, "Depth"), 8);
  Write(In(derived, "Taps"), 2);
  Write(In(derived, "Geometry"), 3);
  Save(derived, "wide");
  // Serial is no setting and so is not stored; the 42 must outlast each load.
  Write(In(derived, "Serial"), 42);
  // Takes each change of state both ways. From deep to wide Depth must go before Taps, from wide
  // to deep Taps before Depth, as 16 is refused while Taps is 2. One pass in list order would
  // therefore fail for one of them.
  for (const std::string name : {"deep, inherited", "wide", "deep, own", "wide"}) {
    Ok(Load(derived, name));
    EXPECT_EQ(state(derived), name == "wide" ? wide : deep) << name;
    EXPECT_EQ(Read(In(derived, "Serial")), 42);
  }

  const HComponent copy = Copy(list_, "Copy");
  // Copying meets the same mutual limits as loading, since the copy starts out deep. Serial stays
  // 1, as contents that are no settings are not copied.
  Ok(qxPropCopyListContents(copy, derived));
  EXPECT_EQ(state(copy), wide);
  EXPECT_EQ(Read(In(copy, "Serial")), 1);
  Ok(qxPropRestoreDefault(derived));
  EXPECT_EQ(state(derived), deep);
  // Restoring the default hands the value back to the base; the copy below makes the derived list
  // the owner again, though the number is the same.
  EXPECT_EQ(Info(In(derived, "Depth"), InfoItem::kValueOwner), In(list_, "Depth"));
  Ok(qxPropCopyListContents(derived, list_));
  EXPECT_EQ(Info(In(derived, "Depth"), InfoItem::kValueOwner), In(derived, "Depth"));
}

TEST_F(StoredLists, AValueThatBreaksALimitIsSkippedAndReported) {
  const HComponent first = AddInt(list_, "First", 50);
  const HComponent second = AddInt(list_, "Second", 2);
  Save(list_);
  Write(first, 10, kMaxValue);
  Ok(Load(list_));  // It still reads as stored.

  // Moves both values away from the stored ones, so that the load has something to change: 50 now
  // breaks the maximum of 10, while 2 is fine.
  Write(first, 1);
  Write(second, 0);
  // Attached after the writes, so the calls counted come from the load alone.
  Watch(list_);
  EXPECT_EQ(Load(list_), kErrValTooLarge);
  EXPECT_EQ(Read(first), 1);
  // The refused First did not end the load; Second, which comes after it, was still brought back.
  EXPECT_EQ(Read(second), 2);
  EXPECT_EQ(TakeCalls().size(), 1u);
  Ok(Load(list_, "saved", kIgnoreLimitErrors));
}

// Each stored value that a load cannot bring back is told by its path and the reason, until the
// thread's next load; one that still reads as stored is not.
TEST_F(StoredLists, ALoadTellsWhatItLeftOut) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const auto omissions = [] { return LinesOf(qxPropGetLoadOmissions); };
  const HComponent inner = AddList(list_, "Inner");
  const HComponent taps = AddInt(inner, "Taps", 1);
  SetChoices(taps, {{"1", 0}, {"2", 1}});
  const HComponent wide = AddInt(list_, "Wide", 50);
  const HComponent kept = AddInt(list_, "Kept", 50);
  const HComponent real = AddProperty(list_, "Real", ValueType::kDouble, kSetting, 2);
  Ok(TryWrite(real, {kNaN, 2.0}));
  const HComponent shown = AddProperty(list_, "Shown", ValueType::kDouble);
  Write(shown, kNaN);
  Save(list_);
  Write(shown, 1.0, kMaxValue);  // refuses the NaN, which it shows all the same
  SetChoices(taps, {{"1", 0}, {"4", 2}});
  // Wide leaves its stored 50 before the maximum drops to 10, so it cannot return. Kept stays at
  // 50 and still reads as stored, so it is not reported.
  Write(wide, 0);
  Write(wide, 10, kMaxValue);
  Write(kept, 10, kMaxValue);
  Ok(TryWrite(real, {0.5, 2.0}));
  // The maximum is below the live 2.0, but that element still equals the stored one; the NaN alone
  // is left out.
  Write(real, 1.0, kMaxValue);

  // The flag quiets the returned code, not the record of omissions.
  EXPECT_EQ(Load(list_, "saved", kIgnoreLimitErrors), kNoError);
  EXPECT_EQ(Read(taps), 0);
  EXPECT_EQ(Read(wide), 0);
  EXPECT_EQ(Read<double>(real, 0), 0.5);
  EXPECT_EQ(Read<double>(real, 1), 2.0);
  // One line per property in list order: the path below the loaded list, a tab, then the reason.
  EXPECT_EQ(omissions(),
            "Inner/Taps\tthe stored choice '2' is not on offer\n"
            "Wide\tProperty 'Wide': the value '50' is above the maximum 10\n"
            "Real\tProperty 'Real': the value 'nan' is no number\n");
  EXPECT_EQ(Load(list_), kErrValTooLarge);
  EXPECT_THAT(omissions(), HasSubstr("Wide\t"));

  EXPECT_EQ(Load(list_, "missing"), kErrCantAccessData);
  // Even a load that finds no file clears the record of the one before.
  EXPECT_EQ(omissions(), "");
  Save(list_);
  Ok(Load(list_));
  EXPECT_EQ(omissions(), "");
}

// Kept for the thread that noted them until taken, each text once and on one line; a hundred at
// most, and a line that counts the rest.
TEST(Warnings, AreKeptForTheirThreadUntilTaken) {
  const auto take = [] { return LinesOf(qxPropTakeWarnings); };
  // The line break becomes a blank when the text is kept, so each warning stays on one line; the
  // same text again adds nothing.
  Ok(qxPropAddWarning("first\nline"));
  Ok(qxPropAddWarning("second"));
  Ok(qxPropAddWarning("first\nline"));
  std::jthread([&] { EXPECT_EQ(take(), ""); }).join();
  char small[4];
  std::size_t size = sizeof small;
  // A buffer that is too small takes nothing away: the full text is still there for the next call.
  EXPECT_EQ(qxPropTakeWarnings(small, &size), kErrInputBufferTooSmall);
  EXPECT_EQ(take(), "first line\nsecond\n");
  EXPECT_EQ(take(), "");

  for (int i = 0; i < 103; ++i) Ok(qxPropAddWarning(std::to_string(i).c_str()));
  const std::string lines = take();
  // 103 texts go in, 0 to 99 are kept, and one line counts the other three: 100 + 1 = 101.
  EXPECT_EQ(std::ranges::count(lines, '\n'), 101);
  EXPECT_THAT(lines, testing::EndsWith("\n99\n3 more warnings were left out\n"));
  EXPECT_EQ(qxPropAddWarning(nullptr), kErrInvalidInputParameter);
}

TEST_F(StoredLists, ADamagedOrMissingOneChangesNothing) {
  const HComponent value = AddInt(list_, "Value", 1);
  const HComponent readOnly = AddInt(list_, "ReadOnly", 1, kInfo);
  // Opens with a good property and leaves the list open. A load that applied values while still
  // parsing would set Value to 2 before it met the damage.
  const std::string start =
      R"(<PropList name="L"><Property name="Value" type="int"><Value>2</Value></Property>)";
  std::string deep;
  // Well formed, but nested a thousand deep, which is refused like the damaged texts.
  for (int i = 0; i < 1000; ++i) deep = R"(<PropList name="N">)" + deep + "</PropList>";
  // Among them are a number one past 32 bits, an odd hex digit, an unknown type, a value outside a
  // property and a list that is never closed.
  const std::string damages[] = {
      R"(<Property name="X" type="int"><Value>two</Value></Property>)",
      R"(<Property name="X" type="int"><Value>4294967296</Value></Property>)",
      R"(<Property name="X" type="block"><Value>0G</Value></Property>)",
      R"(<Property name="X" type="colour"/>)",
      R"(<Property name="Value" type="int"/>)",
      "<Value>1</Value>",
      "<PropList>",
      deep};
  for (const std::string& damage : damages) {
    EXPECT_EQ(LoadXml(list_, start + damage + "</PropList>"), kErrInvalidFileContent) << damage;
  }
  for (const char* xml : {"", "<Other/>"}) EXPECT_EQ(LoadXml(list_, xml), kErrInvalidFileContent);
  EXPECT_EQ(Load(list_, "absent"), kErrCantAccessData);
  EXPECT_EQ(Read(value), 1);

  // Here the extra parts do no harm: an unknown element, a list that the tree does not have and a
  // value for a read-only property are passed over, and Value still loads.
  Ok(LoadXml(list_, start + R"(
      <HierarchyTable><HierarchyEntry name="Base"></HierarchyEntry></HierarchyTable>
      <PropList name="Unknown"/>
      <Property name="ReadOnly" type="int"><Value>2</Value></Property></PropList>)"));
  EXPECT_EQ(Read(value), 2);
  EXPECT_EQ(Read(readOnly), 1);
}

// Neither a FIFO, which would block the open, nor a device or a file of absurd size is read.
TEST_F(StoredLists, OnlyAPlainFileOfASettingsSizeIsRead) {
  const HComponent value = AddInt(list_, "Value", 1);
  // mkfifo and the calls after it do not create parent folders, and nothing has been saved yet
  // that would have.
  std::filesystem::create_directories(PathOf(""));
  ASSERT_EQ(mkfifo(PathOf("pipe.xml").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", PathOf("zero.xml"));
  std::filesystem::create_directory(PathOf("folder.xml"));
  ASSERT_FALSE(os::ReplaceFile(PathOf("saved.xml"), ""));
  // 16 GiB in length without taking that room on disk.
  std::filesystem::resize_file(PathOf("saved.xml"), std::uintmax_t{16} << 30);  // sparse
  for (const char* name : {"pipe", "zero", "folder", "saved"}) {
    EXPECT_EQ(qxPropLoadSetting(PathOf(name).c_str(), kStoreInFile, StorageScope::kUser),
              kErrCantAccessData)
        << name;
    EXPECT_EQ(Load(list_, name), kErrCantAccessData) << name;
  }
  EXPECT_EQ(Read(value), 1);
}

TEST_F(StoredLists, FlagsAndScopeChooseThePlace) {
  const struct {
    StorageFlags flags;
    StorageScope scope;
  } places[] = {{kStoreInRegistry, StorageScope::kUser},
                {kStoreInRegistry | kStoreAsText, StorageScope::kSystem},
                {kStoreAsText, StorageScope::kUser},
                {kStoreInFile, StorageScope::kUser}};
  // The dot is in the folder's name, not in the last part, so ".xml" must still be added.
  const std::string name = Home() / "with.dot" / "Setting";
  const HComponent value = AddInt(list_, "Value");
  for (int i = 0; const auto& [flags, scope] : places) {
    // Fails before each save, although the places earlier in the table already hold the name: no
    // place answers for another.
    EXPECT_EQ(qxPropLoadSetting(name.c_str(), flags, scope), kErrCantAccessData);
    // Stores 1 to 4, one number per place, so the second loop can tell which place a load read.
    Write(value, ++i);
    Ok(qxPropSaveListToFile(list_, name.c_str(), flags, scope));
  }
  EXPECT_TRUE(std::filesystem::exists(name + ".xml"));
  EXPECT_TRUE(
      os::RegistryKey::Open(os::RegistryRoot::kLocalMachine, "SOFTWARE\\Dorskel\\Settings"));
  std::size_t size = 0;
  // Reads the third place, text in the user's scope, which is why the text ends with the value 3.
  Ok(qxPropQuerySettingData(name.c_str(), nullptr, &size));
  std::string text(size, '?');
  Ok(qxPropQuerySettingData(name.c_str(), text.data(), &size));
  // The size counts the closing zero; c_str() ends the comparison before it.
  EXPECT_THAT(text.c_str(), testing::EndsWith("<Value>3</Value></Property>\n</PropList>\n"));

  for (int i = 0; const auto& [flags, scope] : places) {
    Ok(qxPropLoadSetting(name.c_str(), flags, scope));
    Ok(qxPropLoadListFromFile(list_, name.c_str(), flags, scope));
    EXPECT_EQ(Read(value), ++i);
    // After this call the same place has nothing left to load, as the next line expects.
    Ok(qxPropSaveSetting(name.c_str(), flags, scope));
    EXPECT_EQ(qxPropLoadSetting(name.c_str(), flags, scope), kErrCantAccessData);
  }
}

}  // namespace
}  // namespace qx::test
