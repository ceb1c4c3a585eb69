/*
 * Finds the boards in the machine and makes an entry in the host's device list for each new one of
 * a known model. Enumerate asks the SDK for board after board, checks the serial number and hands
 * the identity to DeviceFound, which picks the model by the serial's first two letters, reads the
 * user data and sets the capabilities. FindDevice later leads from an entry of the list back to
 * its device object.
 */
#include "grabber/driver/okran_enumerator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "runtime/error_report.h"
#include "runtime/family.h"
#include "runtime/text.h"

namespace qx {
namespace {

constexpr int kMaxBoards = 16;
// Goes into captureMemoryHigh before the call; the same field is read afterwards as part of the
// answer.
constexpr std::uint16_t kAskForCaptureMemory = 0x1234;
constexpr char kEnumerate[] = "qx::qxSDKDeviceEnumerator::Enumerate";
constexpr char kDeviceFound[] = "qx::OKRANEnumerator::DeviceFound";

struct BoardModel {
  std::string_view serialPrefix;
  int capabilities;
};

// A serial number whose first two letters are not in this table gets no device entry, so a new
// model needs a row here.
constexpr BoardModel kModels[] = {
    {"OD", kCapNone},
    {"OG", kCapSelectableVideoInputs},
    {"OR", kCapSelectableVideoInputs},
    {"PR", kCapSelectableVideoInputs},
    {"OC", kCapSelectableVideoInputs | kCapEventSupport},
    {"PC", kCapEventSupport},
};

// A blank EEPROM need not end its texts.
template <std::size_t kSize>
std::string TextOf(const char (&field)[kSize]) {
  // The length is limited to the field, so a text that fills it without a final zero is read no
  // further than its last character.
  return {field, strnlen(field, kSize)};
}

// Two letters, then at least four digits.
bool IsValidSerial(std::string_view serial) {
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The length is tested first, so the characters looked at below do exist. "OG001234" passes,
  // "OG12" is too short, and what follows the sixth character is not examined.
  return serial.size() >= 6 && std::ranges::all_of(serial.substr(0, 2), isLetter) &&
         std::ranges::all_of(serial.substr(2, 4), isDigit);
}

// The place holds the bridge above the low eight bits and the slot within them: 0x0203 is bridge
// 2, slot 3.
void TraceBoard(const LogMsgWriter& log, int index, int place, const SdkBoardInfo& info) {
  log.writeTrace(
      "%s: EEPROM data for device %d at bridge %d, slot %d: %d %x %s %s %s %d %d %d %d %s %s %d "
      "%d\n",
      kEnumerate, index, place >> 8, place & 0xFF, info.recordVersion,
      static_cast<unsigned>(info.type), TextOf(info.serial).c_str(),
      TextOf(info.deviceVersion).c_str(), TextOf(info.product).c_str(), info.boardMemoryMb,
      info.captureMemoryHigh, info.captureMemoryLow, info.processorClockMhz,
      TextOf(info.productionDate).c_str(), TextOf(info.testDate).c_str(), info.revision,
      info.options);
}

}  // namespace

OKRANEnumerator::OKRANEnumerator(CComponentRef hostDeviceList)
    : DeviceEnumerator(hostDeviceList, ProcessLog()), sdk_(GetFamilyName(), Log(), "") {}

int OKRANEnumerator::Enumerate() {
  Log().writeTrace("+%s\n", kEnumerate);
  int boards = 0;
  int blankBoards = 0;
  for (; boards < kMaxBoards; ++boards) {
    SdkBoardInfo info{.captureMemoryHigh = kAskForCaptureMemory};
    const int place = sdk_.GetBoardInfo(boards, info);
    // Boards are numbered from 0 without gaps, so the first index that yields no place ends the
    // search.
    if (place <= 0) break;
    TraceBoard(Log(), boards, place, info);

    std::string serial = TextOf(info.serial);
    if (!IsValidSerial(serial)) {
      // The index keeps the substitutes apart, such as "QX000000000-2" for board 2. As "QX" is not
      // a known model, DeviceFound adds no entry for it, but the board still counts in the result.
      serial = "QX000000000-" + std::to_string(boards);
      ++blankBoards;
    }
    // Wrapped for each board, so that a failure with one is logged and the search goes on with the
    // next.
    LoggingFailure(
        Log(), kDeviceFound,
        "%s: Exception occurred while trying to generate new OKRAN device: %s(%d)\n", [&] {
          DeviceFound({serial, TextOf(info.product), TextOf(info.deviceVersion), boards});
        });
    // Overwritten in each round, so the last board found sets the value.
    captureMemory_ = info.CaptureMemory();
  }
  Log().writeTrace("-%s: Processed %d valid device(s), %d board(s) with empty eeprom.\n",
                   kEnumerate, boards, blankBoards);
  return boards;
}

void OKRANEnumerator::DeviceFound(const DeviceOKRAN::Identity& identity) {
  const auto* model = std::ranges::find(kModels, std::string_view(identity.serial).substr(0, 2),
                                        &BoardModel::serialPrefix);
  // A board that is already listed is skipped, so a repeated search keeps the existing entry and
  // its settings.
  if (model == std::end(kModels) || HostDeviceList().HasChild(identity.serial)) return;
  // Tested first, so that no half-made entry is left in the host's list.
  if (!LibWideCallbackList().IsValid()) throw EInvalidListID("Invalid list ID");

  // Owned here until AddDevice takes it over; if a step in between throws, the device is destroyed
  // again. It must exist before the user data is read, because the data's list is created in it.
  auto device = std::make_unique<DeviceOKRAN>(HostDeviceList(), LibWideCallbackList(), identity);
  const int userData = ReadUserData(*device) ? kCapNonVolatileUserData : kCapNone;
  device->Entry(device_entry::kCapabilities)
      .WriteInt(kCapCameraDescriptionSupport | userData | model->capabilities);
  AddDevice(std::move(device));
}

bool OKRANEnumerator::ReadUserData(DeviceOKRAN& device) {
  std::array<std::uint8_t, kSdkUserEepromSize> block{};
  const int size =
      sdk_.GetUserEEPROMData(device.DeviceID(), std::as_writable_bytes(std::span(block)));
  if (size <= 0) {
    Log().writeError("%s: Read EEPROM returned %d.\n", kDeviceFound, size);
    // The read itself gives just a number, so the device is asked to open the board once more and
    // fetch a text.
    if (const std::string reason = device.UserDataReadFailure(); !reason.empty()) {
      Log().writeError("%s: The EEPROM of %s could not be read: %s.\n", kDeviceFound,
                       device.Serial().c_str(), makeXmlSafe(reason).c_str());
    }
    return false;
  }
  // The returned size may exceed the buffer, so it is capped before the span is cut.
  device.CreateUserDataList(std::span(block).first(std::min(size, kSdkUserEepromSize)));
  return true;
}

DeviceOKRAN* OKRANEnumerator::FindDevice(CComponentRef deviceEntry) const {
  if (!deviceEntry.IsValid()) return nullptr;
  const auto found = Devices().find(deviceEntry.Name());
  // The cast relies on DeviceFound, which adds objects of this one class.
  return found == Devices().end() ? nullptr : static_cast<DeviceOKRAN*>(found->second.get());
}

}  // namespace qx
