// Keeps calibration records in a device's "DeviceSpecificData" list, which is saved with its
// settings. A record's id is its device_specific_entry. Errors of the property tree are raised.
#pragma once

#include "driver/driver.h"
#include "filters/correction/records/calibration_record.h"

namespace qx {

struct CalibrationDataHolder {
  CDriver& owner;
  std::vector<std::uint8_t> record;  // the one loaded last
};

inline void StoreCalibrationData(const CalibrationDataHolder& holder, EntryIndex recordId,
                                 RecordBytes payload) {
  holder.owner.WriteDeviceSpecificData(recordId, EncodeCalibrationRecord(payload));
}

// The payload is valid until the holder loads again or ends.
inline CalibrationPayload LoadCalibrationData(CalibrationDataHolder& holder, EntryIndex recordId) {
  holder.record = holder.owner.ReadDeviceSpecificData(recordId);
  return DecodeCalibrationRecord(holder.record);
}

}  // namespace qx
