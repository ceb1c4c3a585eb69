/*
 * Keeps the pixels sorted and unique in a vector, with each function here holding the mutex for
 * its whole run. The functions that write raise the revision first, even if the pixels then turn
 * out to be known already.
 */
#include "filters/correction/defect_list.h"

#include <algorithm>

namespace qx {

std::size_t DefectList::Size() const {
  const std::lock_guard lock(mutex_);
  return pixels_.size();
}

DefectCoordinates DefectList::Coordinates() const {
  const std::lock_guard lock(mutex_);
  DefectCoordinates coordinates;
  for (const auto [x, y] : pixels_) {
    coordinates.x.push_back(x);
    coordinates.y.push_back(y);
  }
  return coordinates;
}

// `read` must not call a function of this list that locks, as the mutex is not recursive.
void DefectList::Read(FunctionRef<void(std::span<const DefectivePixel>)> read) const {
  const std::lock_guard lock(mutex_);
  read(pixels_);
}

void DefectList::Add(std::span<const DefectivePixel> pixels) {
  const std::lock_guard lock(mutex_);
  ++revision_;
  for (const DefectivePixel pixel : pixels) {
    if (pixels_.size() >= kCapacity) break;
    // Finds the sorted place, where an equal pixel would already stand.
    const auto place = std::ranges::lower_bound(pixels_, pixel);
    if (place == pixels_.end() || *place != pixel) pixels_.insert(place, pixel);
  }
}

void DefectList::Merge(const DefectCoordinates& coordinates) {
  const std::lock_guard lock(mutex_);
  ++revision_;
  // Coordinates without a partner in the shorter vector are ignored.
  for (std::size_t i = 0; i < std::min(coordinates.x.size(), coordinates.y.size()); ++i) {
    pixels_.push_back({coordinates.x[i], coordinates.y[i]});
  }
  // `std::unique` drops only adjacent duplicates, so sorting must come first.
  std::ranges::sort(pixels_);
  pixels_.erase(std::unique(pixels_.begin(), pixels_.end()), pixels_.end());
}

void DefectList::Clear() {
  const std::lock_guard lock(mutex_);
  ++revision_;
  pixels_.clear();
}

}  // namespace qx
