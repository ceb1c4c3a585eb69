/*
 * Packs numbers into a stream of 12-bit fields and reads such a stream back, in the end as the
 * coordinate pairs of defective pixels.
 */
#include "filters/correction/records/defective_pixel_record.h"

namespace qx {

std::vector<std::uint32_t> CBitAlign::Pack(std::span<const int> values) {
  // Eight values fill 96 bits, exactly three words, and still get a fourth.
  std::vector<std::uint32_t> words(values.size() * kFieldBits / kWordBits + 1);
  std::size_t bit = 0;
  for (const int value : values) {
    const std::uint64_t field = (value & kFieldMask) << bit % kWordBits;
    words[bit / kWordBits] |= static_cast<std::uint32_t>(field);
    bit += kFieldBits;
    // `bit` has moved on, so this is the word where the next field starts. The third field starts
    // at bit 24 and leaves its upper 4 bits here; a field that fits into its word adds only 0.
    words[bit / kWordBits] |= static_cast<std::uint32_t>(field >> kWordBits);
  }
  return words;
}

std::vector<int> CBitAlign::Unpack(std::span<const std::uint32_t> words, std::size_t count) {
  std::vector<int> values;
  for (std::size_t bit = 0; values.size() < count; bit += kFieldBits) {
    const std::size_t nextFieldsWord = (bit + kFieldBits) / kWordBits;
    if (nextFieldsWord >= words.size()) break;
    // If the field does not cross into another word, both halves are the same word and the mask
    // removes the surplus.
    const std::uint64_t pair = words[bit / kWordBits] | std::uint64_t{words[nextFieldsWord]}
                                                            << kWordBits;
    values.push_back(static_cast<int>(pair >> bit % kWordBits & kFieldMask));
  }
  return values;
}

std::vector<DefectivePixel> DecodeDefectivePixelRecord(RecordBytes payload) {
  const auto header = ReadHeader<DefectivePixelDataHeader>(payload);
  if (!header) return {};

  const RecordBytes stream = payload.subspan(sizeof *header);
  std::vector<std::uint32_t> words(stream.size() / sizeof(std::uint32_t));
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = ReadElement<std::uint32_t>(stream, i);

  const std::vector<int> values = CBitAlign::Unpack(words, header->valueCount);
  std::vector<DefectivePixel> pixels;
  // A last value without a partner is dropped: five values give two pixels.
  for (std::size_t i = 1; i < values.size(); i += 2) pixels.push_back({values[i - 1], values[i]});
  return pixels;
}

}  // namespace qx
