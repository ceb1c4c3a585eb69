// The envelope of every calibration record: a magic, which says where the payload starts, and the
// payload. A record comes from a stored file, so no length in it is trusted.
#pragma once

#include "filters/correction/records/record_bytes.h"

namespace qx {

enum class CalibrationMagic : std::uint32_t {
  kNone = 0,
  kCurrent = 0x44454144,
  kOld = 0x00FF00FF,
  kOldWithFurtherHead = 0x12345678,  // its header size does not count the header itself
};

struct CalibrationDataHeader {
  CalibrationMagic magic;
  std::uint32_t headerSize;
};

struct CalibrationPayload {
  CalibrationMagic magic = CalibrationMagic::kNone;
  RecordBytes bytes;
};

std::vector<std::uint8_t> EncodeCalibrationRecord(RecordBytes payload);

// The payload lies inside `record`. An unknown or damaged record has neither payload nor magic.
CalibrationPayload DecodeCalibrationRecord(RecordBytes record);

}  // namespace qx
