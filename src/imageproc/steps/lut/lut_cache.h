// Keeps the tables of every setting, so that preparing a request only compares marks. The step's
// change handlers mark what a change puts out of date: one table, or what all four share. Marks
// are kept by setting, for every cache to compare with those it built from. The direct values have
// no handler, so in the direct mode the setting's change stamp is compared instead.
//
// Any thread may ask or mark. The cache's lock is held while the tree is read; a change handler
// takes only the lock of the marks, which is innermost.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "imageproc/steps/lut/lut_entries.h"

namespace qx {

class LutCache {
 public:
  // One bit per table, and one for the operation that all four share.
  static constexpr unsigned TableMark(int lut) { return 1u << lut; }
  static constexpr unsigned kAllTables = (1u << kLutCount) - 1;
  static constexpr unsigned kOperationMark = 1u << kLutCount;

  // For the contents handle of a setting's "LUTOperations" list.
  static void Mark(CComponentRef settings, unsigned marks);
  std::shared_ptr<LutSet> TablesOf(CComponentRef settings);

  // When each mark of a setting was last set, as the number of that change; 0 for never.
  using Marks = std::array<std::uint64_t, kLutCount + 1>;

 private:
  struct Entry {
    Marks marks;
    int stamp;
    LutOperation operation;
    std::shared_ptr<LutSet> set;
  };

  static bool IsCurrent(const Entry& entry, CComponentRef settings);
  static Entry Build(CComponentRef settings, const Entry* previous);

  std::mutex mutex_;
  std::map<HComponent, Entry> entries_;
};

}  // namespace qx
