/*
 * Builds user data blocks of both versions byte by byte and checks how they are decoded, and that
 * encoding gives version 2 and can be read back. The helpers supply valid headers and checksums,
 * so a test can put any malformed entry into the payload and still get past the checksum.
 */
#include "driver/user_data/user_data_block.h"

#include <gmock/gmock.h>

#include <random>

#include "driver/user_data/checksums.h"

namespace qx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAre;
using testing::IsEmpty;

// The header has 8 bytes: four fixed ones, then size and sum with two bytes each, low byte first.
// The size's high byte is fixed at 0, so payloads must stay below 256 bytes.
Bytes Version1(const Bytes& payload) {
  const std::uint32_t sum = computeByteChecksum(payload);
  Bytes block{0x42, 0x42, 0x32, 0xC2};
  for (const std::size_t byte : {payload.size(), 0ul, sum + 0ul, sum / 256ul})
    block.push_back(byte);
  std::ranges::copy(payload, std::back_inserter(block));
  return block;
}

// The header has 12 bytes, with four each for size and CRC, low byte first. Here too the payload
// must be shorter than 256 bytes.
Bytes Version2(const Bytes& payload) {
  Bytes block{0x02, 0x00, 0x9A, 0x02, static_cast<std::uint8_t>(payload.size()), 0, 0, 0};
  for (const int shift : {0, 8, 16, 24}) block.push_back(Crc32Table().Calculate(payload) >> shift);
  std::ranges::copy(payload, std::back_inserter(block));
  return block;
}

TEST(UserDataChecksums, MatchKnownValues) {
  EXPECT_EQ(Crc32Table().Calculate(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926);
  EXPECT_EQ(computeByteChecksum({}), 0u);
  EXPECT_EQ(computeByteChecksum(Bytes{'a', 'b', 'c'}), 294u);
  // 601 * 255 = 153255 exceeds 16 bits and has to wrap twice, which leaves 22183.
  EXPECT_EQ(computeByteChecksum(Bytes(601, 255)), 2u * (300 * 255 - 65536) + 255);
}

TEST(UserDataBlock, Version1SlotsAreNamedByTheirNumber) {
  // Each slot is a length and its data. The empty slot 1 gives no record but still uses up its
  // number.
  EXPECT_THAT(DecodeUserData(Version1({3, 'a', 0, 'c', 0, 2, 'x', 'y'})).records,
              ElementsAre(UserDataRecord{"Entry0", {'a', 0, 'c'}, "", 3},
                          UserDataRecord{"Entry2", {'x', 'y'}, "", 3}));
}

TEST(UserDataBlock, Version2SkipsEmptyEntriesAndEndsAtAccessZero) {
  // An entry is name length, name, two bytes of data length, data and access; with access 5 a
  // password follows with its length. Zeros inside the data are kept.
  const Bytes payload{0, 0,   0, 3,                                  // empty
                      3, 'a', 0, 'b', 2, 0, 0, 'c', 5, 2, 'p', 'w',  // texts end at a zero
                      1, 'x', 0, 0,   0,                             // the end
                      1, 'y', 0, 0,   3};
  EXPECT_THAT(DecodeUserData(Version2(payload)).records,
              ElementsAre(UserDataRecord{"a", {0, 'c'}, "pw", 5}));
}

// Only the lengths say whether an entry is empty.
TEST(UserDataBlock, Version2KeepsAnEntryWhoseNameIsOneZeroByte) {
  EXPECT_THAT(DecodeUserData(Version2({1, 0, 0, 0, 3})).records,
              ElementsAre(UserDataRecord{"", {}, "", 3}));
}

TEST(UserDataBlock, IsWrittenInVersion2OverTheWholeMemory) {
  const UserDataRecord record{"a", {'b', 'c'}, "not stored", 3};
  // 116 is 128 less the header: the zeros behind the entry belong to the payload. The password is
  // left out because access 3 has none.
  Bytes expected{0x02, 0x00, 0x9A, 0x02, 116, 0, 0,   0,   0x2B, 0xAC,
                 0x55, 0xA1, 1,    'a',  2,   0, 'b', 'c', 3};
  expected.resize(128);
  EXPECT_EQ(std::get<Bytes>(EncodeUserData({&record, 1}, 128)), expected);
}

TEST(UserDataBlock, ReadsBackHoweverFewBytesAreLeftOver) {
  const std::vector<UserDataRecord> records{{"one", {0, 1, 0}, "", 3}, {"two", {}, "pw", 7}};
  constexpr std::size_t kNeeded = 12 + 10 + 10;
  // An empty entry takes 4 bytes, so the sizes leave both less and more than one behind the
  // records.
  for (std::size_t size = kNeeded; size < kNeeded + 6; ++size) {
    EXPECT_EQ(DecodeUserData(std::get<Bytes>(EncodeUserData(records, size))).records, records);
  }
  const auto overflow = std::get<UserDataOverflow>(EncodeUserData(records, kNeeded - 1));
  EXPECT_EQ(std::tuple(overflow.record, overflow.needed, overflow.available), std::tuple(1, 10, 9));
}

TEST(UserDataBlock, DamageIsAChecksumFailureUnlessEvenTheHeaderIsMissing) {
  const std::pair<Bytes, std::size_t> blocks[] = {{Version1({1, 'a'}), 8},
                                                  {Version2({1, 'a', 0, 0, 3}), 12}};
  for (auto [block, headerSize] : blocks) {
    for (std::size_t size = 0; size < block.size(); ++size) {
      const UserDataContents cut = DecodeUserData(Bytes(block.begin(), block.begin() + size));
      EXPECT_THAT(cut.records, IsEmpty());
      EXPECT_EQ(cut.failure.has_value(), size >= headerSize) << size;
    }
    block.back() ^= 1;
    EXPECT_TRUE(DecodeUserData(block).failure);
  }
  // Erased memory has neither header and counts as empty, not as damaged.
  EXPECT_FALSE(DecodeUserData(Bytes(128, 0xFF)).failure);
}

TEST(UserDataBlock, AnEntryCrossingThePayloadsEndIsDroppedAndEarlierOnesStay) {
  for (Bytes block : {Version1({1, 'a', 2, 'b'}), Version2({1, 'a', 0, 0, 3, 0, 255, 255, 'b'}),
                      Version2({1, 'a', 0, 0, 3, 1, 'b', 0, 0, 7, 2, 'p'})}) {
    // The bytes added behind the payload would complete the broken entry if the decoder went by
    // the block's length and not by the payload's.
    block.resize(128, 3);
    EXPECT_EQ(DecodeUserData(block).records.size(), 1u);
  }
}

TEST(UserDataBlock, NoPayloadYieldsMoreBytesThanItHas) {
  std::mt19937 random(1);
  for (int round = 0; round < 2000; ++round) {
    Bytes payload(random() % 40);
    // Small numbers and many zeros keep the lengths plausible, so that entries often parse.
    for (std::uint8_t& byte : payload) byte = random() % 3 ? random() % 8 : 0;
    for (const Bytes& block : {Version1(payload), Version2(payload)}) {
      std::size_t size = 0;
      for (const UserDataRecord& record : DecodeUserData(block).records) {
        // Names are not counted, since those of version 1 are made up and take no payload.
        size += 1 + record.data.size() + record.password.size();
      }
      ASSERT_LE(size, payload.size());
    }
  }
}

}  // namespace
}  // namespace qx
