// The one value per sensor pixel with which a flat-field or dark-current step corrects its images.
// The step owns it and all its filters work on it, one after the other under the chain lock.
#pragma once

#include <cstdint>
#include <span>

#include "driver/image/image_layout.h"
#include "filters/correction/records/correction_record.h"

namespace qx {

class CDriver;

struct CorrectionImage {
  // Leaves an image of 0 x 0 without attributes, with which nothing can be corrected. The run
  // stays.
  void Reset();

  // Whether an image of that calibration run may still add to the sums.
  bool Admits(std::uint64_t imageRun) const {
    return imageRun > run || (imageRun == run && !runEnded);
  }

  // These two put a record in force. They raise when there is no memory for it.
  void Restore(CDriver& driver, const CorrectionRecord& record, StoredAs type);
  // An old record has no description, so the present one stays.
  void RestoreValues(CDriver& driver, RecordBytes values, StoredAs type);

  // These raise without memory. The lines have no padding.
  ImageView<const std::uint32_t> View() const { return layout.Pixels().Plane<std::uint32_t>(); }
  std::span<const std::uint32_t> Values() const { return WholeOf(View()); }
  // Every write of the values goes through these, so that what is derived from them can tell by
  // `Changes()` that it is out of date.
  ImageView<std::uint32_t> Change() {
    ++changes_;
    return layout.Pixels().Plane<std::uint32_t>();
  }
  std::span<std::uint32_t> ChangeValues() { return WholeOf(Change()); }
  std::uint64_t Changes() const { return changes_; }

  CImageLayout2D layout{ibpfMono32};
  // Above 0 a calibration is under way, and the values are the sums of so many images.
  std::uint32_t imagesAdded = 0;
  // The newest calibration run that an image has come from, and whether that run has ended. An
  // older run's images come too late.
  std::uint64_t run = 0;
  bool runEnded = false;

 private:
  template <typename Value>
  std::span<Value> WholeOf(ImageView<Value> view) const {
    return {view.data, layout.DataSize() / sizeof(std::uint32_t)};
  }

  std::uint64_t changes_ = 0;
};

}  // namespace qx
