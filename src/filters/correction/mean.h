// The mean of any number of values, rounded down; 0 of none.
#pragma once

#include <cstdint>

namespace qx {

class Mean {
 public:
  void Add(std::uint32_t value) {
    sum_ += value;
    ++count_;
  }
  std::uint32_t Value() const { return count_ ? static_cast<std::uint32_t>(sum_ / count_) : 0; }

 private:
  std::uint64_t sum_ = 0;
  std::uint64_t count_ = 0;
};

}  // namespace qx
