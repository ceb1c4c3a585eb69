/*
 * Empties the stored correction values or replaces them from a record, widened to 32 bits, and
 * counts each change so that derived data can be recognised as out of date.
 */
#include "filters/correction/correction_image.h"

#include "driver/driver.h"

namespace qx {

void CorrectionImage::Reset() {
  // Counted by hand, as nothing here goes through Change().
  ++changes_;
  layout.ReleaseBuffer();
  layout.Allocate(ibpfMono32, 0, 0);
  layout.ClearAttributes();
  imagesAdded = 0;
}

void CorrectionImage::Restore(CDriver& driver, const CorrectionRecord& record, StoredAs type) {
  const PixelCorrectionDataHeader& header = record.header;
  // Comes first, so that a failed installation leaves no old values in force.
  Reset();
  driver.InstallBuffer(layout, ibpfMono32, header.width, header.height, false, BufferMode::kHeap,
                       true);
  for (const auto [key, value] : std::span(header.attributes).first(header.attributeCount)) {
    layout.SetAttribute(key, value);
  }
  WidenCorrectionValues(record.values, type, ChangeValues());
}

void CorrectionImage::RestoreValues(CDriver& driver, RecordBytes values, StoredAs type) {
  layout.ReleaseBuffer();
  imagesAdded = 0;
  // Widening doubles the size: 2000 stored bytes need 4000.
  driver.InstallBuffer(
      layout, CImageLayout2D::CheckedMultiply(static_cast<std::uint32_t>(values.size()), 2));
  WidenCorrectionValues(values, type, ChangeValues());
}

}  // namespace qx
