// A pointer that holds the lock of what it points to.
#pragma once

#include <mutex>

namespace qx::board {

template <typename Value>
class Locked {
 public:
  Locked(std::mutex& mutex, Value& value) : lock_(mutex), value_(value) {}

  Value& operator*() const { return value_; }
  Value* operator->() const { return &value_; }

 private:
  std::scoped_lock<std::mutex> lock_;
  Value& value_;
};

}  // namespace qx::board
