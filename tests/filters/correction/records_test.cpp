/*
 * Pins down the byte layouts of the calibration, correction and defective pixel records and of the
 * 12-bit packing. Record() builds input of an exact byte length, so a test can end a payload just
 * before or at a limit. The decoders must refuse or shorten what does not fit, and comparing
 * addresses shows that the payloads they return point into the input.
 */
#include <gmock/gmock.h>

#include "filters/correction/records/calibration_record.h"
#include "filters/correction/records/correction_record.h"
#include "filters/correction/records/defective_pixel_record.h"

namespace qx::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using Bytes = std::vector<std::uint8_t>;

// The words, cut or padded with zeros to `size` bytes.
Bytes Record(std::initializer_list<std::uint32_t> words, std::size_t size) {
  Bytes bytes;
  for (const std::uint32_t word : words) {
    // Lowest byte first: 0x44454144 becomes 44 41 45 44.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(word >> shift & 0xFF);
  }
  bytes.resize(size);
  return {bytes.begin(), bytes.end()};  // without spare capacity, so that an overrun shows
}

TEST(CalibrationRecord, IsWrittenInTheCurrentForm) {
  EXPECT_THAT(EncodeCalibrationRecord(Bytes{1, 2, 3}),
              ElementsAre(0x44, 0x41, 0x45, 0x44, 8, 0, 0, 0, 1, 2, 3));
}

TEST(CalibrationRecord, MagicAndHeaderSizeLocateAPayloadInsideTheRecord) {
  constexpr int kNone = -1;
  // `start` is the payload's offset. For 0x44454144 it equals the second word; for 0x12345678 it
  // is eight more, so 4 gives 12, and 13 gives 21, past the 20 bytes. With 0xFFFFFFFC that sum
  // would wrap to 4 in 32 bits, and must still be refused. A start equal to the size is valid: an
  // empty payload whose pointer is not null.
  constexpr struct {
    std::uint32_t magic, headerSize;
    int size, start;
  } kCases[] = {
      {0x44454144, 8, 20, 8},      {0x44454144, 3, 20, 3},
      {0x44454144, 20, 20, 20},    {0x00FF00FF, 4, 20, 4},
      {0x12345678, 4, 20, 12},     {0x44454145, 8, 20, kNone},
      {0x44454144, 21, 20, kNone}, {0x12345678, 13, 20, kNone},
      {0x44454144, 0, 7, kNone},   {0x12345678, 0xFFFFFFFC, 20, kNone},
      {0x44454144, 8, 0, kNone},
  };
  for (const auto& [magic, headerSize, size, start] : kCases) {
    // The trace is a distance in 32-bit words, four to a case, so 20 means the sixth case.
    SCOPED_TRACE(&magic - &kCases[0].magic);
    const Bytes record = Record({magic, headerSize}, size);
    const CalibrationPayload payload = DecodeCalibrationRecord(record);
    EXPECT_EQ(payload.magic, CalibrationMagic{start == kNone ? 0 : magic});
    EXPECT_EQ(payload.bytes.data(), start == kNone ? nullptr : record.data() + start);
    EXPECT_EQ(std::ssize(payload.bytes), start == kNone ? 0 : size - start);
  }
}

TEST(CorrectionRecord, IsReadFromAnyAddressAndWithoutItsSurplus) {
  // 272 bytes of head, 3 * 2 values of two bytes each and three bytes of surplus. The byte
  // inserted in front moves the record to offset 1, so its values begin at 273.
  Bytes bytes = Record({3, 2, ibpfMono32, 1, 2, 0xFFFFFFFF}, 272 + 15);
  bytes.insert(bytes.begin(), 0);
  const auto record = DecodeCorrectionRecord(std::span(bytes).subspan(1));
  ASSERT_TRUE(record);
  EXPECT_EQ(std::pair(record->header.width, record->header.height), std::pair(3, 2));
  EXPECT_EQ(record->header.attributes[0].value, -1);
  EXPECT_EQ(record->values.data(), &bytes[273]);
  EXPECT_EQ(record->values.size(), 12);
}

TEST(CorrectionRecord, HeadThatThePayloadDoesNotBearOutIsRefused) {
  EXPECT_TRUE(DecodeCorrectionRecord(Record({3, 2, ibpfMono32, 32}, 284)));
  // The first two are one byte short, of the values and of the head. The areas of the last two
  // wrap in 32 bits, to 1 and to 0, and would then seem to fit.
  for (const Bytes& payload : {
           Record({3, 2, ibpfMono32, 0}, 283),
           Record({1, 1, ibpfMono32, 0}, 271),
           Record({3, 2, ibpfMono32, 33}, 284),
           Record({3, 2, ibpfMono16, 0}, 284),
           Record({0, 2, ibpfMono32, 0}, 284),
           Record({3, 0, ibpfMono32, 0}, 284),
           Record({0xFFFFFFFF, 0xFFFFFFFF, ibpfMono32, 0}, 284),
           Record({0x10000, 0x10000, ibpfMono32, 0}, 284),
       }) {
    EXPECT_FALSE(DecodeCorrectionRecord(payload)) << testing::PrintToString(payload);
  }
}

TEST(CorrectionRecord, ValuesAreSaturatedAndWidenedByTheirSign) {
  std::vector<std::uint32_t> gains = {0, 65535, 65536, 0xFFFFFFFF};
  // The result counts the values that had to change, so 65535 itself is not included.
  EXPECT_EQ(SaturateCorrectionValues(gains, StoredAs::kUnsigned), 2);
  EXPECT_THAT(gains, ElementsAre(0, 65535, 65535, 65535));

  std::vector<std::uint32_t> deviations = {-3u, -32768u, -32769u, 32767, 32768};
  EXPECT_EQ(SaturateCorrectionValues(deviations, StoredAs::kSigned), 2);
  EXPECT_THAT(deviations, ElementsAre(-3u, -32768u, -32768u, 32767, 32767));

  // Two whole values and an odd byte. The shorter of source and destination decides how many are
  // written; the others keep their 77.
  const Bytes stored = {0xFD, 0xFF, 5, 0, 9};
  std::vector<std::uint32_t> values(3, 77);
  WidenCorrectionValues(stored, StoredAs::kSigned, values);
  EXPECT_THAT(values, ElementsAre(-3u, 5, 77));
  values.assign(2, 77);
  WidenCorrectionValues(stored, StoredAs::kUnsigned, std::span(values).first(1));
  EXPECT_THAT(values, ElementsAre(0xFFFD, 77));
}

TEST(BitAlign, FieldsRunOnAcrossWordsAndTheStreamEndsWithTheWordInProgress) {
  EXPECT_THAT(CBitAlign::Pack({}), ElementsAre(0));
  // Twelve bits each, filled from the lowest bit up: the 0xF of 0xF002 is dropped, and 0xABC is
  // split into 0xBC and 0xA.
  EXPECT_THAT(CBitAlign::Pack(std::vector{1, 0xF002, 0xABC}), ElementsAre(0xBC002001, 0xA));

  std::vector values = {0x123, 0x456, 0x789, 0xABC, 0xDEF, 0xFED, 0xCBA, 0x987};
  const std::vector<std::uint32_t> words = CBitAlign::Pack(values);
  // Eight values fill exactly three words, and an empty fourth follows. Without it Unpack gives
  // only seven; with it a ninth value, zero, can be read, so the caller has to know the count.
  EXPECT_THAT(words, ElementsAre(0x89456123, 0xDDEFABC7, 0x987CBAFE, 0));
  EXPECT_EQ(CBitAlign::Unpack(words, 8), values);
  EXPECT_THAT(CBitAlign::Unpack(std::span(words).first(3), 8), ElementsAreArray(values.data(), 7));
  values.push_back(0);
  EXPECT_EQ(CBitAlign::Unpack(words, 9), values);
}

TEST(DefectivePixelRecord, GivesTheWholePairsThatItAnnouncesAndHolds) {
  const auto decode = [](std::uint32_t valueCount, std::size_t size) {
    constexpr std::uint32_t kIgnoredFieldWidth = 7;
    // The upper half of the first word counts values, two to a pixel, and the 12-bit fields start
    // at byte 16. 0x09007005 holds 5, 7 and the low byte of 9; the last word completes the 9 and
    // adds 4095.
    return DecodeDefectivePixelRecord(
        Record({valueCount << 16 | kIgnoredFieldWidth, 0, 0, 0, 0x09007005, 0x0000FFF0}, size));
  };
  constexpr DefectivePixel kFirst{5, 7};
  EXPECT_THAT(decode(4, 24), ElementsAre(kFirst, DefectivePixel{9, 4095}));
  EXPECT_THAT(decode(3, 24), ElementsAre(kFirst));
  // 23 bytes leave one whole word after the head, enough for two values; 19 bytes leave none.
  EXPECT_THAT(decode(0xFFFF, 23), ElementsAre(kFirst));
  for (const std::size_t size : {0, 15, 16, 19}) EXPECT_THAT(decode(2, size), IsEmpty());
}

}  // namespace
}  // namespace qx::test
