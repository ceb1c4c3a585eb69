// qxbench [--once] [Google Benchmark's options]
//
// OpenCV gets as many threads as the driver has, which OMP_NUM_THREADS decides.

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <opencv2/core.hpp>
#include <string_view>

#include "bench/cases.h"
#include "bench/report.h"

int main(int argc, char** argv) {
  using namespace qx::bench;

  benchmark::Initialize(&argc, argv);
  const bool once = argc == 2 && argv[1] == std::string_view("--once");
  if (!once && benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  // The user's stored settings must neither count nor change.
  std::string home = std::filesystem::temp_directory_path() / "qxbench-XXXXXX";
  if (!mkdtemp(home.data())) {
    std::perror(home.c_str());
    return 1;
  }
  setenv("QX_HOME", home.c_str(), true);
  setenv("QX_BOARD_MEMORY_MB", "128", true);
  cv::setNumThreads(omp_get_max_threads());

  const Effort effort = once ? Effort{} : kFullEffort;
  AddFilterCases(effort);
  AddPluginCases(effort);
  AddSharedTreeCases(effort);
  Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  benchmark::Shutdown();
  std::filesystem::remove_all(home);
  return report.HasFailures() ? 1 : 0;
}
