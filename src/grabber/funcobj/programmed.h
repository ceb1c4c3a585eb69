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

  // Whatever the board holds, it is sent the next value.
  void Forget() { last_.reset(); }
  // Until something is programmed, the board is taken to hold `value`.
  void Presume(const T& value) {
    if (!last_) last_ = value;
  }

 private:
  std::optional<T> last_;
};

}  // namespace qx
