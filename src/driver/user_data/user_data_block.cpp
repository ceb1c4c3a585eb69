#include "driver/user_data/user_data_block.h"

#include <algorithm>
#include <limits>

#include "driver/user_data/checksums.h"

namespace qx {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t kVersion1Magic = 0xC2324242;
constexpr std::uint32_t kVersion2Magic = 0x029A0002;
constexpr Crc32Table kCrc32;

// Once it has been asked for more than is left, it gives only zeros and empty fields.
class Reader {
 public:
  explicit Reader(Bytes bytes) : rest_(bytes) {}

  bool Overran() const { return overran_; }

  Bytes Take(std::size_t count) {
    overran_ |= count > rest_.size();
    if (overran_) return {};
    const Bytes taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return taken;
  }

  template <typename T>
  T Number() {
    std::uint32_t value = 0;
    const Bytes bytes = Take(sizeof(T));
    for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint32_t{bytes[i]} << 8 * i;
    return static_cast<T>(value);
  }

  template <typename Length>
  std::vector<std::uint8_t> Field() {
    const Bytes bytes = Take(Number<Length>());
    return {bytes.begin(), bytes.end()};
  }

  std::string Text() { return TextOf(Take(Number<std::uint8_t>())); }

  // A text ends at its first zero byte inside the length that the block gives it.
  static std::string TextOf(Bytes bytes) { return {bytes.begin(), std::ranges::find(bytes, 0)}; }

 private:
  Bytes rest_;
  bool overran_ = false;
};

std::vector<UserDataRecord> ReadVersion1Slots(Bytes payload) {
  std::vector<UserDataRecord> records;
  Reader reader(payload);
  for (int slot = 0;; ++slot) {
    std::vector<std::uint8_t> data = reader.Field<std::uint8_t>();
    if (reader.Overran()) return records;
    if (!data.empty()) records.push_back({"Entry" + std::to_string(slot), std::move(data)});
  }
}

std::vector<UserDataRecord> ReadVersion2Entries(Bytes payload) {
  std::vector<UserDataRecord> records;
  for (Reader reader(payload);;) {
    const Bytes name = reader.Take(reader.Number<std::uint8_t>());
    UserDataRecord record{.name = Reader::TextOf(name),
                          .data = reader.Field<std::uint16_t>(),
                          .access = reader.Number<std::uint8_t>()};
    if (record.access & kAccessPassword) record.password = reader.Text();
    if (reader.Overran() || record.access == 0) return records;
    // The lengths decide, so a name of zero bytes still makes an entry.
    if (!name.empty() || !record.data.empty()) records.push_back(std::move(record));
  }
}

// Behind the magic both headers are a length and a checksum, each one `Word` wide.
template <typename Word>
UserDataContents ReadTable(Reader reader, int version, std::uint32_t (*checksum)(Bytes),
                           std::vector<UserDataRecord> (*readRecords)(Bytes)) {
  const auto length = reader.Number<Word>();
  const auto stored = reader.Number<Word>();
  if (reader.Overran()) return {};
  const Bytes payload = reader.Take(length);
  if (reader.Overran()) return {.failure = ChecksumFailure{version, stored}};
  const auto computed = static_cast<Word>(checksum(payload));
  if (computed != stored) return {.failure = ChecksumFailure{version, stored, computed}};
  return {.records = readRecords(payload)};
}

std::uint32_t Crc32(Bytes bytes) { return kCrc32.Calculate(bytes); }

template <typename T>
void AppendNumber(std::vector<std::uint8_t>& bytes, std::size_t value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes.push_back(value >> 8 * i & 0xFF);
}

template <typename Length>
void AppendField(std::vector<std::uint8_t>& bytes, const auto& field) {
  const auto length = std::min<std::size_t>(field.size(), std::numeric_limits<Length>::max());
  AppendNumber<Length>(bytes, length);
  bytes.insert(bytes.end(), field.begin(), field.begin() + length);
}

void AppendEntry(std::vector<std::uint8_t>& bytes, const UserDataRecord& record) {
  AppendField<std::uint8_t>(bytes, record.name);
  AppendField<std::uint16_t>(bytes, record.data);
  AppendNumber<std::uint8_t>(bytes, record.access);
  if (record.access & kAccessPassword) AppendField<std::uint8_t>(bytes, record.password);
}

}  // namespace

UserDataContents DecodeUserData(Bytes block) {
  Reader reader(block);
  switch (reader.Number<std::uint32_t>()) {
    case kVersion1Magic:
      return ReadTable<std::uint16_t>(reader, 1, computeByteChecksum, ReadVersion1Slots);
    case kVersion2Magic:
      return ReadTable<std::uint32_t>(reader, 2, Crc32, ReadVersion2Entries);
    default:
      return {};
  }
}

std::variant<std::vector<std::uint8_t>, UserDataOverflow> EncodeUserData(
    std::span<const UserDataRecord> records, std::size_t size) {
  const std::size_t payloadSize = size - kUserDataHeaderSize;
  std::vector<std::uint8_t> payload;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::size_t start = payload.size();
    AppendEntry(payload, records[i]);
    if (payload.size() > payloadSize) {
      return UserDataOverflow{i, payload.size() - start, payloadSize - start};
    }
  }
  payload.resize(payloadSize);

  std::vector<std::uint8_t> block;
  AppendNumber<std::uint32_t>(block, kVersion2Magic);
  AppendNumber<std::uint32_t>(block, payloadSize);
  AppendNumber<std::uint32_t>(block, Crc32(payload));
  block.insert(block.end(), payload.begin(), payload.end());
  return block;
}

}  // namespace qx
