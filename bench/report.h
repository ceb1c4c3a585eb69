// Prints the results as Markdown: a table of the cases that have a peer, then a list of the others.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace qx::bench {

class Report final : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

  // A missed target is no failure: that depends on the machine.
  bool HasFailures() const { return failed_; }

 private:
  std::string busy_;  // the table of the cases timed on a busy machine
  std::string list_;
  bool failed_ = false;
};

}  // namespace qx::bench
