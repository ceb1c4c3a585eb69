/*
 * Checks the payload of a correction record and converts its values between 16 bits in storage and
 * 32 bits in memory, where signed values keep their sign.
 */
#include "filters/correction/records/correction_record.h"

#include <algorithm>
#include <limits>

namespace qx {
namespace {

template <typename Stored, typename Wide>
std::size_t Saturate(std::span<std::uint32_t> values) {
  using Limits = std::numeric_limits<Stored>;
  std::size_t cut = 0;
  for (std::uint32_t& value : values) {
    // `Wide` decides how the 32 bits are read. As signed, 0xFFFF0000 is -65536 and becomes -32768;
    // as unsigned, 70000 becomes 65535.
    const std::uint32_t limited = std::clamp<Wide>(value, Limits::min(), Limits::max());
    cut += limited != value;
    value = limited;
  }
  return cut;
}

template <typename Stored>
void Widen(RecordBytes stored, std::span<std::uint32_t> values) {
  // An incomplete last value is ignored, and places in `values` beyond the count keep their
  // content.
  const std::size_t count = std::min(stored.size() / sizeof(Stored), values.size());
  for (std::size_t i = 0; i < count; ++i) values[i] = ReadElement<Stored>(stored, i);
}

}  // namespace

std::optional<CorrectionRecord> DecodeCorrectionRecord(RecordBytes payload) {
  const auto header = ReadHeader<PixelCorrectionDataHeader>(payload);
  if (!header || header->attributeCount > header->attributes.size() ||
      header->pixelFormat != ibpfMono32 || header->width < 1 || header->height < 1) {
    return std::nullopt;
  }
  const RecordBytes values = payload.subspan(sizeof *header);
  // Both sides are at least 1 here, and twice their largest product still fits into 64 bits.
  const std::uint64_t size = std::uint64_t{sizeof(std::uint16_t)} * header->width * header->height;
  if (values.size() < size) return std::nullopt;
  return CorrectionRecord{*header, values.first(size)};
}

std::size_t SaturateCorrectionValues(std::span<std::uint32_t> values, StoredAs type) {
  return type == StoredAs::kSigned ? Saturate<std::int16_t, std::int32_t>(values)
                                   : Saturate<std::uint16_t, std::uint32_t>(values);
}

void WidenCorrectionValues(RecordBytes stored, StoredAs type, std::span<std::uint32_t> values) {
  type == StoredAs::kSigned ? Widen<std::int16_t>(stored, values)
                            : Widen<std::uint16_t>(stored, values);
}

}  // namespace qx
