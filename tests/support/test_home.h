// Every test runs with an empty QX_HOME of its own, which is removed afterwards.
#pragma once

#include <filesystem>

namespace qx::test {

// The running test's QX_HOME. Also the place for its scratch files.
std::filesystem::path Home();

}  // namespace qx::test
