// The ids of the snaps started last, so that the image generator can tell which of them may have
// ended. The worker records each snap as it starts it; the image generator reads, only when what
// the board hands back is out of step. A lock of its own guards it.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "qx/board_sdk.h"

namespace qx {

class StartedSnaps {
 public:
  static constexpr int kCapacity = kSdkMaxQueuedSnaps;  // more than can be pending at once

  // The worker's record of one snap while it hands it to the board, which may end the snap before
  // it returns. The snap may have been started from Queuing() on, which is called once the board
  // has its id, right before it is queued: a wait that came back before then did not end it.
  // Afterwards the snap has been started if Queued() was called.
  class Start {
   public:
    Start(StartedSnaps& snaps, std::uint32_t id)
        : snaps_(snaps), handing_(snaps.handing_), id_(id) {}
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;
    ~Start() {
      if (queuing_) snaps_.End(queued_);
    }

    void Queuing() {
      snaps_.Begin(id_);
      queuing_ = true;
    }
    void Queued() { queued_ = queuing_; }

   private:
    StartedSnaps& snaps_;
    std::unique_lock<std::mutex> handing_;
    std::uint32_t id_;
    bool queuing_ = false;
    bool queued_ = false;
  };

  // Held, no snap is being handed to the board: the board has exactly those queued.
  std::mutex& Handing() { return handing_; }

  // Until the board has each snap that is being started, or `patience` has passed. True when it
  // has them.
  bool AwaitQueued(std::chrono::milliseconds patience) const {
    std::unique_lock lock(mutex_);
    return settled_.wait_for(lock, patience, [this] { return queued_ == added_; });
  }

  // The snaps from `first` on that may have been started, as offsets from it, oldest first.
  // Returns how many.
  int From(std::uint32_t first, std::span<int, kCapacity> offsets) const {
    const std::lock_guard lock(mutex_);
    const int count = CountFrom(first, added_);
    for (int i = 0; i < count; ++i) {
      offsets[i] = static_cast<std::int32_t>(ids_[(added_ - count + i) % kCapacity] - first);
    }
    return count;
  }

  // The last that may have been started, or `otherwise`.
  std::uint32_t Newest(std::uint32_t otherwise) const {
    const std::lock_guard lock(mutex_);
    return added_ == 0 ? otherwise : ids_[(added_ - 1) % kCapacity];
  }

  // The last that the board surely had, if any.
  std::optional<std::uint32_t> NewestQueued() const {
    const std::lock_guard lock(mutex_);
    if (queued_ == 0) return std::nullopt;
    return ids_[(queued_ - 1) % kCapacity];
  }

  // How many of those the board surely had.
  int Queued(std::uint32_t first) const {
    const std::lock_guard lock(mutex_);
    return CountFrom(first, queued_);
  }

  // How many from `first` on may have been started.
  int Count(std::uint32_t first) const {
    const std::lock_guard lock(mutex_);
    return CountFrom(first, added_);
  }

 private:
  void Begin(std::uint32_t id) {
    const std::lock_guard lock(mutex_);
    ids_[added_++ % kCapacity] = id;
  }
  void End(bool queued) {
    {
      const std::lock_guard lock(mutex_);
      if (!queued) --added_;
      queued_ = added_;
    }
    settled_.notify_all();
  }

  // Ids wrap, so an id is from `first` on when its distance from it is not negative.
  int CountFrom(std::uint32_t first, std::uint64_t end) const {
    int count = 0;
    while (count < kCapacity && static_cast<std::uint64_t>(count) < end &&
           static_cast<std::int32_t>(ids_[(end - 1 - count) % kCapacity] - first) >= 0) {
      ++count;
    }
    return count;
  }

  std::mutex handing_;  // held by a Start for its lifetime
  mutable std::mutex mutex_;
  mutable std::condition_variable settled_;
  std::array<std::uint32_t, kCapacity> ids_{};
  std::uint64_t added_ = 0;
  std::uint64_t queued_ = 0;  // the first so many of those added
};

}  // namespace qx
