/*
 * Sorts finished runs by the counters they carry and prints them as two tables and a list.
 * ReportContext opens the main table and ReportRuns adds to it at once, while the rows for the
 * busy machine and the list are collected as text, so that they do not interrupt it. Finalize
 * prints what was collected. A failed run goes into the list and sets failed_.
 */
#include "bench/report.h"

#include <cstdlib>
#include <opencv2/core.hpp>

#include "bench/contest.h"

namespace qx::bench {
namespace {

// Raises if the driver, OpenCV, copy or target counter is absent; libyuv's may be and then leaves
// its cell empty.
std::string TableRow(const std::string& name, const benchmark::UserCounters& counters) {
  const double driver = counters.at(kDriver);
  const double openCv = counters.at(kOpenCv);
  const double target = counters.at(kTarget);
  const std::string libyuv =
      counters.contains(kLibyuv) ? cv::format("%.2f", counters.at(kLibyuv).value) : "";
  // The widths match the heading in ReportContext. The ratio is compared before rounding, so 0.504
  // against a target of 0.5 prints as 0.50 and still counts as missed.
  return cv::format("| %-42s | %6.2f | %6.2f | %6s | %5.2f | %5.2f | %4.2f %-6s |\n", name.c_str(),
                    driver, openCv, libyuv.c_str(), counters.at(kCopy).value, driver / openCv,
                    target, driver / openCv > target ? "missed" : "");
}

std::string BusyRow(const std::string& name, const benchmark::UserCounters& counters) {
  const double idle = counters.at(kIdle);
  const double busy = counters.at(kBusy);
  const double target = counters.at(kTarget);
  return cv::format("| %-44s | %5.2f | %5.2f | %5.2f | %4.2f %-6s |\n", name.c_str(), idle, busy,
                    busy / idle, target, busy / idle > target ? "missed" : "");
}

std::string ListItem(const std::string& name, const benchmark::UserCounters& counters) {
  std::string item = "- " + name;
  const char* separator = ": ";
  for (const auto& [unit, counter] : counters) {
    // Two decimals for a fraction below 1000, none otherwise: 3.5 becomes 3.50, 200 stays 200 and
    // 1234.6 becomes 1235.
    const int decimals = counter.value < 1000 && counter.value != int(counter.value) ? 2 : 0;
    // The exchange yields the colon for the first counter and semicolons from then on. The
    // counters come sorted by name.
    item += std::exchange(separator, "; ") + cv::format("%.*f ", decimals, counter.value) + unit;
  }
  return item + "\n";
}

}  // namespace

bool Report::ReportContext(const Context&) {
  // OpenMP reads its wait policy when it is loaded, so a run with another is another process.
  const char* policy = std::getenv("OMP_WAIT_POLICY");
  GetOutputStream() << "\nThreads: " << cv::getNumThreads()
                    << (policy ? std::string(", OMP_WAIT_POLICY=") + policy : "")
                    << ". Milliseconds per frame.\n\n"
                    << cv::format(
                           "| %-42s | driver | OpenCV | libyuv |  copy | ratio | target      |\n",
                           "work")
                    << "|" << std::string(44, '-')
                    << "|-------:|-------:|-------:|------:|------:|-------------|\n";
  // False would tell Google Benchmark not to run the cases.
  return true;
}

void Report::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    const std::string& name = run.run_name.function_name;
    if (run.run_type == Run::RT_Aggregate) continue;
    // Errors are tested first, because a failed case may lack counters that the rows require. The
    // busy test precedes the one for a target, since busy cases have both.
    if (run.error_occurred) {
      failed_ = true;
      list_ += "- " + name + " FAILED: " + run.error_message + "\n";
    } else if (run.counters.contains(kBusy)) {
      busy_ += BusyRow(name, run.counters);
    } else if (run.counters.contains(kTarget)) {
      GetOutputStream() << TableRow(name, run.counters);
    } else {
      list_ += ListItem(name, run.counters);
    }
  }
}

void Report::Finalize() {
  if (!busy_.empty()) {
    GetOutputStream()
        << "\nHalf the cores busy with the benchmark's own threads, in turns with the "
           "idle machine. Milliseconds per frame.\n\n"
        << cv::format("| %-44s |  idle |  busy | ratio | target      |\n", "work") << "|"
        << std::string(46, '-') << "|------:|------:|------:|-------------|\n"
        << busy_;
  }
  GetOutputStream() << "\n" << list_;
}

}  // namespace qx::bench
