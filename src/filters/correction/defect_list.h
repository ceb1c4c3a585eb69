// A device's defective pixels in sensor coordinates: sorted by line and column, and none twice. The
// step owns the list and all its filters use it. Any thread may; the list's lock is innermost.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "filters/correction/defective_pixel.h"
#include "qx/function_ref.h"

namespace qx {

// The form in which pixels are published and exchanged with a device.
struct DefectCoordinates {
  std::vector<int> x;
  std::vector<int> y;

  bool operator==(const DefectCoordinates&) const = default;
};

class DefectList {
 public:
  // Binds what is detected or read from a record, but not what is merged.
  static constexpr std::size_t kCapacity = 1024;

  std::size_t Size() const;
  DefectCoordinates Coordinates() const;
  // Changes whenever the list may have.
  std::uint64_t Revision() const { return revision_; }
  // Calls `read` under the lock.
  void Read(FunctionRef<void(std::span<const DefectivePixel>)> read) const;

  // Takes the pixels in their order until the list is full.
  void Add(std::span<const DefectivePixel> pixels);
  // Takes every pixel that has both coordinates.
  void Merge(const DefectCoordinates& coordinates);
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<DefectivePixel> pixels_;
  std::atomic<std::uint64_t> revision_ = 0;  // written under the lock
};

}  // namespace qx
