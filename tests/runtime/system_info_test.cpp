#include "runtime/system_info.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/scoped_variable.h"

namespace qx {
namespace {

TEST(SystemInfo, AnEmptyVariableExists) {
  std::string value = "untouched";
  EXPECT_FALSE(GetEnvironmentVariableString("QX_EMPTY", &value));
  EXPECT_EQ(value, "untouched");
  const test::ScopedVariable variable("QX_EMPTY", "");
  EXPECT_TRUE(GetEnvironmentVariableString("QX_EMPTY", &value));
  EXPECT_EQ(value, "");
}

TEST(SystemInfo, AnUnknownErrorHasNoText) {
  EXPECT_EQ(GetSystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(GetSystemErrorText(-12345), "");
}

}  // namespace
}  // namespace qx
