/*
 * Checks how a property takes, refuses, converts and shows values, without any storage. Each test
 * adds properties to the fixture's list, writes to them and compares the values and codes. Write
 * and TryWrite act as the driver, HostWrite as the host; limits hold for the driver too, while
 * access rights and dictionaries bind the host alone. Several tests also check that a refused
 * write leaves the old values whole.
 */
#include <cmath>
#include <limits>
#include <set>

#include "platform/proptree/tree_fixture.h"

namespace qx::test {
namespace {

using Values = TreeFixture;

// Asks whether a value would do without writing it. The dictionary counts here, but write rights
// do not.
int Validate(HComponent property, int value) {
  UValue slot{value};
  return qxPropValidateValues(property, {ValueType::kInt, 1, &slot});
}

TEST_F(Values, TheDefaultIsStatedOrWrittenFirst) {
  const HComponent row = AddProperty(list_, "Row", ValueType::kInt, kSetting, 3);
  EXPECT_TRUE(IsDefault(row));
  // The first write sets the default, with 0 for the element left out. The host's 5 and the later
  // 9 do not touch it, so restoring gives {1, 2, 0}.
  Ok(TryWrite(row, {1, 2}));
  Ok(HostWrite(row, 5, 2));
  Write(row, 9);
  EXPECT_FALSE(IsDefault(row));
  Ok(qxPropRestoreDefault(list_));
  EXPECT_EQ(ReadAll(row), (Ints{1, 2, 0}));

  // States a default outright: one value that holds for all three elements. The current {1, 2, 0}
  // stays until it is restored.
  Write(row, 4, kDefaultValue);
  EXPECT_FALSE(IsDefault(row));
  Ok(qxPropRestoreDefault(row));
  EXPECT_EQ(ReadAll(row), (Ints{4, 4, 4}));

  const HComponent derived = In(Derive(list_, "Derived"), "Row");
  EXPECT_TRUE(IsDefault(derived));
  // Writes the number that it already inherits. Owning a value is enough to be no longer at the
  // default, even if it is equal.
  Write(derived, 4);
  EXPECT_FALSE(IsDefault(derived));
}

TEST_F(Values, MinimumAndMaximumBindButNotTheStep) {
  const HComponent gain = AddProperty(list_, "Gain", ValueType::kDouble, kSetting, 2);
  EXPECT_EQ(Read<double>(gain, kMaxValue), std::numeric_limits<double>::max());
  Write(gain, 8.0, kMaxValue);
  Write(gain, -1, kMinValue);
  Write(gain, 0.5, kStepWidth);
  // 7.3 is no multiple of the step 0.5 above -1, yet it is taken; -1.0 shows that the minimum
  // itself is allowed.
  Ok(TryWrite(gain, {7.3, -1.0}));
  EXPECT_EQ(TryWrite(gain, {1.0, 8.1}), kErrValTooLarge);
  EXPECT_THAT(LastError().second, testing::HasSubstr("'8.1' is above the maximum 8"));
  EXPECT_EQ(TryWrite(gain, {-1.1}), kErrValTooSmall);
  EXPECT_EQ(TryWrite(gain, {std::nan("")}), kErrInvalidValue);
  Write(gain, 2.0, kMaxValue);
  // Lowering the maximum to 2 leaves the value alone. It also shows that the refused {1.0, 8.1}
  // did not write its good first element.
  EXPECT_EQ(Read<double>(gain), 7.3);
}

TEST_F(Values, OnlyGrowablePropertiesGrowOnAWrite) {
  const HComponent fixed = AddInt(list_, "Fixed");
  EXPECT_EQ(TryWrite(fixed, {1, 2}), kErrValIDOutOfBounds);
  EXPECT_EQ(TryWrite(fixed, {1}, -5), kErrValIDOutOfBounds);
  // An explicit resize works without the growable flag; new elements start at 0.
  Resize(fixed, 70000);
  EXPECT_EQ(Read(fixed, 69999), 0);

  const HComponent growable = AddProperty(list_, "Growable", ValueType::kInt, kInfo | kGrowable, 0);
  // An empty write needs its type stated, as there is no value to deduce it from; it is allowed
  // even with no elements.
  Ok(TryWrite<int>(growable, {}));
  Ok(qxPropReadValues(growable, {}, 0));
  // Starts at index 1 of an empty property, which grows to three elements; element 0 is filled by
  // the next write.
  Ok(TryWrite(growable, {1, 2}, 1));
  Write(growable, 9);
  EXPECT_EQ(ReadAll(growable), (Ints{9, 1, 2}));
  UValue slot;
  EXPECT_EQ(qxPropReadValues(growable, {ValueType::kInt, 1, &slot}, 3), kErrValIDOutOfBounds);
}

TEST_F(Values, TextsAreLookedUpThenParsed) {
  const HComponent number = AddProperty(list_, "Number", ValueType::kInt, kInfo, 2);
  SetChoices(number, {{"8", 3}, {"On", 1}});
  // A dictionary text wins over the number that it looks like, so "8" gives 3. Hex digits are
  // taken as the 32-bit pattern, so 0xFFFFFFFE is -2, while the decimal 2147483648 is one above
  // the largest int.
  const struct {
    const char* text;
    int code;
    int value;
  } cases[] = {{"On", kNoError, 1},
               {"8", kNoError, 3},
               {" -12 ", kNoError, -12},
               {"0xFFFFFFFE", kNoError, -2},
               {"2147483648", kErrValTooLarge, 77},
               {"1.5", kErrInvalidValue, 77},
               {"12x", kErrInvalidValue, 77},
               {"", kErrInvalidValue, 77}};
  for (const auto& [text, code, value] : cases) {
    SCOPED_TRACE(text);
    Ok(TryWrite(number, {77, 77}));
    EXPECT_EQ(TryWrite(number, {text, text}), code);
    EXPECT_EQ(ReadAll(number), (Ints{value, value}));
  }
  // One bad text refuses the whole write: the good "5" before it is not stored either.
  EXPECT_EQ(TryWrite(number, {"5", "bad"}), kErrInvalidValue);
  EXPECT_EQ(Read(number), 77);
  EXPECT_EQ(TryWrite(number, {std::int64_t{1} << 31}), kErrValTooLarge);
  EXPECT_EQ(TryWrite(AddProperty(list_, "Text", ValueType::kString), {1}), kErrInvalidValueType);
}

TEST_F(Values, FormatsNeedNotSuitTheType) {
  const HComponent integer = AddInt(list_, "Integer", -2);
  const HComponent real = AddProperty(list_, "Real", ValueType::kDouble);
  const HComponent wide = AddProperty(list_, "Wide", ValueType::kInt64);
  Write(real, 2.75);
  Write(wide, std::int64_t{1} << 40);
  // The value is converted to suit the format: -2 prints as "-2.0", 2.75 is cut to "2", and a
  // plain %d still shows all of 2 to the 40th. %n adds nothing to the text.
  const std::tuple<HComponent, const char*, const char*> cases[] = {
      {integer, "0x%08x", "0xfffffffe"}, {integer, "%d %%", "-2 %"},   {integer, "%.1f", "-2.0"},
      {integer, "%s%n", "-2"},           {real, "%8.5f", " 2.75000"},  {real, "%d ms", "2 ms"},
      {real, nullptr, "2.75"},           {wide, "%d", "1099511627776"}};
  for (const auto& [property, format, expected] : cases) {
    char text[32];
    // Too small for each expected text, as even "-2" needs three bytes with its zero. The refused
    // call leaves the needed size here, and the second call relies on it.
    std::size_t size = 2;
    EXPECT_EQ(qxPropReadValueAsString(property, format, text, &size, 0), kErrInputBufferTooSmall);
    Ok(qxPropReadValueAsString(property, format, text, &size, 0));
    EXPECT_STREQ(text, expected);
  }
}

TEST_F(Values, BlocksHoldAnyBytes) {
  const HComponent block = AddProperty(list_, "Block", ValueType::kString, kSetting | kBinary);
  EXPECT_EQ(ReadBlock(block), "");
  const std::string bytes = std::string(3 << 20, '\0') + "\xFF";
  WriteBlock(block, bytes);
  // Compared as a bool, so a failure does not print three megabytes.
  EXPECT_TRUE(ReadBlock(block) == bytes);
  char small[4];
  EXPECT_EQ(qxPropReadBinary(block, small, sizeof small, 0), kErrInputBufferTooSmall);
  Write(block, "text");
  EXPECT_EQ(ReadBlock(block), "text");
}

TEST_F(Values, OutsideItsDictionaryASettingReadsAsTheFirstEntry) {
  const HComponent setting = AddInt(list_, "Setting", 7);
  const HComponent info = AddInt(list_, "Info", 7, kInfo);
  const HComponent bits = AddInt(list_, "Bits", 3, kSetting | kCombinesAsBits);
  for (const HComponent property : {setting, info, bits})
    SetChoices(property, {{"B", 2}, {"A", 1}});
  // The stored 7 has no entry, so the setting reads as the first one, 2; an info property shows
  // the 7 as it is.
  EXPECT_EQ(Read(setting), 2);
  EXPECT_EQ(Read(info), 7);
  EXPECT_EQ(ReadText(bits), "B|A");
  Ok(HostWrite(bits, "A | B"));
  // 5 is 4 + 1, and no entry covers the bit 4.
  EXPECT_EQ(HostWrite(bits, 5), kErrInvalidValue);

  // Adding a text again replaces its value in place. The setting kept its 7 all along and now has
  // a text for it.
  Ok(qxPropAddTranslationEntry(setting, "A", UValue{7}));
  EXPECT_EQ(ReadText(setting), "A");
  UValue texts[2];
  UValue values[2];
  Ok(qxPropGetTranslationTable(setting, {ValueType::kString, 2, texts},
                               {ValueType::kInt, 2, values}));
  EXPECT_STREQ(texts[0].As<const char*>(), "B");
  EXPECT_EQ(values[1].As<int>(), 7);
}

TEST_F(Values, RightsAndTheDictionaryBindOnlyTheHost) {
  const HComponent info = AddInt(list_, "Info", 1, kInfo);
  const HComponent secret = AddInt(list_, "Secret", 1, kWritable | kHidden);
  const HComponent mode = AddInt(list_, "Mode", 1);
  SetChoices(mode, {{"One", 1}});
  UValue slot;
  EXPECT_EQ(HostWrite(info, 2), kErrNoWriteRights);
  EXPECT_EQ(HostWrite(mode, 2, kMaxValue), kErrNoWriteRights);
  EXPECT_EQ(qxPropHostReadValues(secret, {ValueType::kInt, 1, &slot}, 0), kErrNoReadRights);
  EXPECT_EQ(qxPropHostSetValueCount(mode, 2), kErrNoModifySizeRights);
  Ok(qxPropHostSetValueCount(secret, 2));
  Ok(HostWrite(secret, 2, 1));
  EXPECT_EQ(HostWrite(mode, 2), kErrInvalidValue);
  // Mode is refused for its dictionary, whereas Info passes although the host may not write it.
  EXPECT_EQ(Validate(mode, 2), kErrInvalidValue);
  Ok(Validate(info, 2));
  EXPECT_EQ(Read(info), 1);
  // The driver may store a value that the dictionary does not list.
  Write(mode, 2);
}

TEST_F(Values, StampsChangeWithEveryWriteAtOrBelow) {
  const HComponent value = AddInt(list_, "Value");
  const HComponent other = AddInt(list_, "Other");
  const HComponent follower = Derive(list_, "Follower");
  const HComponent independent = Derive(list_, "Independent");
  // Gives this list a Value of its own, so it stops following the base.
  Write(In(independent, "Value"), 1);
  // Seeded with 0 and -1, so neither can pass for a fresh stamp.
  std::set<int> seen{0, -1};
  const auto isNew = [&](HComponent h) {
    return seen.insert(Info<int>(h, InfoItem::kChangeStamp)).second;
  };
  for (const HComponent h : {value, other, list_, follower, independent}) EXPECT_TRUE(isNew(h));
  // Writes the 0 that is already there; the stamps move all the same.
  Write(value, 0);
  for (const HComponent h : {value, list_, follower}) EXPECT_TRUE(isNew(h));
  // Value's new stamp was noted a line ago, so asking did not change it; the other two were not
  // touched by the write.
  for (const HComponent h : {value, other, independent}) EXPECT_FALSE(isNew(h));
}

}  // namespace
}  // namespace qx::test
