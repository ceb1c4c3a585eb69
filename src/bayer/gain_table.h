// The look-up table that applies one colour's gain and offset to an interpolated value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace qx {

class GainTable {
 public:
  // Entry i becomes i * gain + offset, truncated and limited to `bits` bits. Costs nothing when
  // the table already stands for these values.
  void Build(int bits, double gain, double offset);

  // A value with stray bits above the depth takes the last entry.
  int operator[](int value) const { return entries_[std::min(value, Maximum())]; }

  std::span<const std::uint16_t> Entries() const { return entries_; }
  int Maximum() const { return static_cast<int>(entries_.size()) - 1; }
  double Gain() const { return gain_; }
  double Offset() const { return offset_; }

 private:
  std::vector<std::uint16_t> entries_;
  double gain_ = 1.0;
  double offset_ = 0.0;
};

// Truncates into 0 .. limit. A calibration on a dark image can yield gains that fit no integer.
constexpr int TruncateInto(double value, int limit) {
  return value > 0.0 ? static_cast<int>(std::min<double>(value, limit)) : 0;
}

}  // namespace qx
