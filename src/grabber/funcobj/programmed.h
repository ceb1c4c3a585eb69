// What a board was last programmed with, so that a request sends only what differs. A value that
// the board refused is not taken as programmed: the next request sends its own whatever it is.
//
//   ok &= gain_.Apply(data.gain, [&] { return sdk.SetGain(data.gain); });
#pragma once

#include <optional>

namespace qx {

template <typename T>
class Programmed {
 public:
  // Sends `value` by `program`, which returns whether the board took it, unless it is the last one
  // programmed. False only when the board refused it.
  template <typename Program>
  [[nodiscard]] bool Apply(const T& value, Program&& program) {
    if (last_ == value) return true;
    last_.reset();  // a refusal may leave the board in any state
    if (!program()) return false;
    last_ = value;
    return true;
  }

 private:
  std::optional<T> last_;
};

}  // namespace qx
