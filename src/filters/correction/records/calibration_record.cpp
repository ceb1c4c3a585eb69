/*
 * Puts a payload behind the header that calibration records share, and finds it again by the
 * header size that the record states.
 */
#include "filters/correction/records/calibration_record.h"

namespace qx {

std::vector<std::uint8_t> EncodeCalibrationRecord(RecordBytes payload) {
  return JoinRecord(
      CalibrationDataHeader{CalibrationMagic::kCurrent, sizeof(CalibrationDataHeader)}, payload);
}

CalibrationPayload DecodeCalibrationRecord(RecordBytes record) {
  const auto header = ReadHeader<CalibrationDataHeader>(record);
  if (!header) return {};

  std::uint64_t start = header->headerSize;
  switch (header->magic) {
    case CalibrationMagic::kCurrent:
    case CalibrationMagic::kOld:
      break;
    case CalibrationMagic::kOldWithFurtherHead:
      // With a stated size of 272 the payload starts at 272 + 8 = 280.
      start += sizeof(CalibrationDataHeader);
      break;
    default:
      return {};
  }
  if (start > record.size()) return {};
  return {header->magic, record.subspan(start)};
}

}  // namespace qx
