// The payload of the defective-pixel record: a head, then x and y of each pixel as 12-bit fields.
#pragma once

#include "filters/correction/defective_pixel.h"
#include "filters/correction/records/record_bytes.h"

namespace qx {

struct DefectivePixelDataHeader {
  std::uint16_t fieldWidth;  // not examined: fields always have 12 bits
  std::uint16_t valueCount;
  std::uint32_t reserved[3];
};

// A stream of fields that fill 32-bit words from the least significant bit on. It always ends with
// the word in progress, even an empty one: a field that ends with the last word is not read.
class CBitAlign {
 public:
  // Takes the low bits of each value.
  static std::vector<std::uint32_t> Pack(std::span<const int> values);
  // At most `count` values.
  static std::vector<int> Unpack(std::span<const std::uint32_t> words, std::size_t count);

 private:
  static constexpr unsigned kWordBits = 32;
  static constexpr unsigned kFieldBits = 12;
  static constexpr std::uint64_t kFieldMask = (1 << kFieldBits) - 1;
};

// The whole pairs that the payload both announces and holds, in its order.
std::vector<DefectivePixel> DecodeDefectivePixelRecord(RecordBytes payload);

}  // namespace qx
