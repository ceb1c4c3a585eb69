// The payload of the flat-field and dark-current records: a description of the correction image,
// then its values narrowed to 16 bits, line after line. Under the old magics there are only values.
#pragma once

#include <array>

#include "filters/correction/records/record_bytes.h"
#include "qx/pixel_format.h"

namespace qx {

struct PixelCorrectionDataHeader {
  struct Attribute {
    std::int32_t key;
    std::int32_t value;
  };
  static constexpr std::size_t kMaxAttributes = 32;

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pixelFormat = ibpfMono32;
  std::uint32_t attributeCount = 0;
  std::array<Attribute, kMaxAttributes> attributes{};
};
static_assert(sizeof(PixelCorrectionDataHeader) == 272);

struct CorrectionRecord {
  PixelCorrectionDataHeader header;
  RecordBytes values;  // exactly width x height of them
};

// Gains are unsigned. Deviations are signed, also in the 32 bits of the correction image.
enum class StoredAs { kUnsigned, kSigned };

inline std::vector<std::uint8_t> EncodeCorrectionRecord(const PixelCorrectionDataHeader& header,
                                                        std::span<const std::uint16_t> values) {
  return JoinRecord(header, values);
}

// Nothing unless the payload describes a Mono32 image that has pixels, and holds them all.
std::optional<CorrectionRecord> DecodeCorrectionRecord(RecordBytes payload);

// Limits the values to what 16 bits hold, and returns how many that changed.
std::size_t SaturateCorrectionValues(std::span<std::uint32_t> values, StoredAs type);

// Widens as many values as `stored` holds and `values` has room for.
void WidenCorrectionValues(RecordBytes stored, StoredAs type, std::span<std::uint32_t> values);

}  // namespace qx
