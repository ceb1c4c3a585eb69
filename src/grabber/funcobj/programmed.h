// What a board was last programmed with, so that a request sends only what differs.
//
//   if (gain_.ChangesTo(data.gain)) sdk.SetGain(data.gain);
#pragma once

#include <optional>

namespace qx {

template <typename T>
class Programmed {
 public:
  // True the first time, and whenever the value is not the last one.
  [[nodiscard]] bool ChangesTo(const T& value) {
    if (last_ == value) return false;
    last_ = value;
    return true;
  }

 private:
  std::optional<T> last_;
};

}  // namespace qx
