#include "bench/report.h"

#include <opencv2/core.hpp>

#include "bench/contest.h"

namespace qx::bench {
namespace {

std::string TableRow(const std::string& name, const benchmark::UserCounters& counters) {
  const double driver = counters.at(kDriver);
  const double openCv = counters.at(kOpenCv);
  const double target = counters.at(kTarget);
  const std::string libyuv =
      counters.contains(kLibyuv) ? cv::format("%.2f", counters.at(kLibyuv).value) : "";
  return cv::format("| %-42s | %6.2f | %6.2f | %6s | %5.2f | %5.2f | %4.2f %-6s |\n", name.c_str(),
                    driver, openCv, libyuv.c_str(), counters.at(kCopy).value, driver / openCv,
                    target, driver / openCv > target ? "missed" : "");
}

std::string ListItem(const std::string& name, const benchmark::UserCounters& counters) {
  std::string item = "- " + name;
  const char* separator = ": ";
  for (const auto& [unit, counter] : counters) {
    const int decimals = counter.value < 1000 && counter.value != int(counter.value) ? 2 : 0;
    item += std::exchange(separator, "; ") + cv::format("%.*f ", decimals, counter.value) + unit;
  }
  return item + "\n";
}

}  // namespace

bool Report::ReportContext(const Context&) {
  GetOutputStream() << "\nThreads: " << cv::getNumThreads() << ". Milliseconds per frame.\n\n"
                    << cv::format(
                           "| %-42s | driver | OpenCV | libyuv |  copy | ratio | target      |\n",
                           "work")
                    << "|" << std::string(44, '-')
                    << "|-------:|-------:|-------:|------:|------:|-------------|\n";
  return true;
}

void Report::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    const std::string& name = run.run_name.function_name;
    if (run.run_type == Run::RT_Aggregate) continue;
    if (run.error_occurred) {
      failed_ = true;
      list_ += "- " + name + " FAILED: " + run.error_message + "\n";
    } else if (run.counters.contains(kTarget)) {
      GetOutputStream() << TableRow(name, run.counters);
    } else {
      list_ += ListItem(name, run.counters);
    }
  }
}

void Report::Finalize() { GetOutputStream() << "\n" << list_; }

}  // namespace qx::bench
