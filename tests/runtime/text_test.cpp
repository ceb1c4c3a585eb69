#include "runtime/text.h"

#include <gmock/gmock.h>

namespace qx {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(Text, FormatsAnyLengthEvenFromItsOwnOutput) {
  for (const int length : {0, 254, 255, 256, 5000}) {
    std::string text(length, 'x');
    EXPECT_EQ(sprintf(text, "%s%d", text.c_str(), 7), length + 1);
    EXPECT_EQ(text, std::string(length, 'x') + '7');
  }
}

TEST(Text, ComparesWithoutCase) {
  EXPECT_EQ(compareNoCase("abc", "ABCD"), -1);
  EXPECT_EQ(compareNoCase("abd", "ABCD"), 1);
  EXPECT_EQ(compareNoCase("Abc", "aBC"), 0);
  EXPECT_EQ(compareNoCase("_", "A"), -1) << "letters compare as lower case";
  EXPECT_TRUE(endsWithNoCase("a.QXlog", ".qxLOG"));
  EXPECT_FALSE(endsWithNoCase("log", ".qxlog"));
}

TEST(Text, SplitsWithoutEmptyPieces) {
  EXPECT_THAT(split("/a//b\\/c", "/\\"), ElementsAre("a", "b", "c"));
  EXPECT_THAT(split("abc", "/"), ElementsAre("abc"));
  EXPECT_THAT(split("///", "/"), IsEmpty());
}

TEST(Text, ReplacesAndRemovesCharacters) {
  EXPECT_EQ(makeXmlSafe("<a b=\"&\">"), "<a b=####");
  std::string text = "a-b+c";
  EXPECT_EQ(replaceChars(text, "+-", ' '), 2);
  EXPECT_EQ(RemoveChars(text, " c"), 3);
  EXPECT_EQ(text, "ab");
}

TEST(Text, GroupsBitsFromTheRight) {
  EXPECT_EQ(bitmaskToString(0, " "), "");
  EXPECT_EQ(bitmaskToString(0xFF, " "), "11111111");
  EXPECT_EQ(bitmaskToString(0x105, " "), "1 00000101");
  EXPECT_EQ(bitmaskToString(0x80000026, "::"), "10000000::00000000::00000000::00100110");
}

}  // namespace
}  // namespace qx
