// Where a defective pixel lies.
#pragma once

#include <compare>
#include <tuple>

namespace qx {

struct DefectivePixel {
  int x = 0;
  int y = 0;

  bool operator==(const DefectivePixel&) const = default;
  // By line, then by column.
  auto operator<=>(const DefectivePixel& other) const {
    return std::tie(y, x) <=> std::tie(other.y, other.x);
  }
};

}  // namespace qx
