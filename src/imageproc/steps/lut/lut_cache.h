// Keeps the tables of every setting, so that preparing a request only compares a change stamp. A
// table is read and worked out again when its own list or the operation has changed.
//
// Any thread may ask; the cache's lock is held while the tree is read, and by no change handler.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "imageproc/steps/lut/lut_entries.h"

namespace qx {

class LutCache {
 public:
  // For the contents handle of a setting's "LUTOperations" list.
  std::shared_ptr<LutSet> TablesOf(CComponentRef settings);

 private:
  struct Entry {
    int stamp;
    LutOperation operation;
    std::array<int, kLutCount> lutStamps;
    std::shared_ptr<LutSet> set;
  };

  static Entry Build(CComponentRef settings, const Entry* previous);

  std::mutex mutex_;
  std::map<HComponent, Entry> entries_;
};

}  // namespace qx
