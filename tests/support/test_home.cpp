/*
 * Supplies the test program's main and a listener that creates a fresh folder before each test,
 * points QX_HOME at it and deletes it afterwards.
 */
#include "support/test_home.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace qx::test {
namespace {

class TemporaryHome : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    folder_ = std::filesystem::temp_directory_path() / "qx-test-XXXXXX";
    // mkdtemp writes the name it chose over the X characters in place, so folder_ holds the real
    // path from here on.
    if (!mkdtemp(folder_.data())) throw std::system_error(errno, std::generic_category(), folder_);
    setenv("QX_HOME", folder_.c_str(), 1);
  }

  void OnTestEnd(const testing::TestInfo&) override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string folder_;
};

}  // namespace

std::filesystem::path Home() { return std::getenv("QX_HOME"); }

}  // namespace qx::test

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new qx::test::TemporaryHome);  // adopted
  return RUN_ALL_TESTS();
}
