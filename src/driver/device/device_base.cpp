/*
 * Reads nearly everything it reports about a board from the board's property list, so changes made
 * there take effect at the next call. The list is created first, since the log message of the
 * constructor already reads from it. Paths for feature and camera files come from the custom data
 * directory, with the runtime's defaults as fallback.
 */
#include "driver/device/device_base.h"

#include <filesystem>
#include <system_error>

#include "driver/device/device_list.h"
#include "driver/user_data/user_data_list.h"
#include "runtime/error_report.h"
#include "runtime/paths.h"
#include "runtime/system_info.h"
#include "runtime/text.h"

namespace qx {
namespace {

using namespace device_entry;

constexpr EntryIndex kOpenTimeOptions[] = {
    kLoadSettings,
    kInterfaceLayout,
    kCustomDataDirectory,
    kDefaultRequestCount,
    kResultQueueCount,
    kAllowUnrecommendedFeatures,
    kAcquisitionStartStopBehaviour,
    kUserControlledImageProcessingEnable,
};

constexpr std::size_t kMaxFeaturesPathLength = 255;

std::string LogWriterName(const DeviceDescription& device) {
  if (!device.logWriterName.empty()) return device.logWriterName;
  const auto id = static_cast<unsigned>(device.deviceID);
  const std::string padded = sprintfToString("%s-%03u", device.family.c_str(), id);
  // For family "Cam" and ID 7, "Cam-007" is used if the log configuration has an entry for it,
  // otherwise "Cam7".
  return LogMsgWriter::hasDebugWriterEntry(padded) ? padded : device.family + std::to_string(id);
}

std::string WithSeparator(const std::string& folder) {
  return folder.ends_with('/') || folder.ends_with('\\') ? folder : folder + '/';
}

}  // namespace

DeviceBase::DeviceBase(CComponentRef hostDeviceList, const DeviceDescription& description)
    : list_(CreateDeviceList(hostDeviceList, description)),
      log_(std::make_unique<LogMsgWriter>(LogWriterName(description))) {
  LogCreation();
}

// Defined here because the header only declares UserDataList, and deleting it needs the complete
// type.
DeviceBase::~DeviceBase() = default;

void DeviceBase::LogCreation() const {
  const std::string& file = log_->getLogFileName();
  const std::string logFileState =
      file.empty() ? "has not been assigned a log file" : "is using log file '" + file + "'";
  log_->writeTrace("%s: Device %s(Product: %s, FirmwareVersion: %s, DeviceID: %d) %s.\n",
                   "qx::DeviceBase::DeviceBase", Serial().c_str(), Product().c_str(),
                   Entry(kFirmwareVersion).ReadStringFormatted().c_str(), DeviceID(),
                   logFileState.c_str());
}

bool DeviceBase::IsUserControlledImageProcessingEnabled() const {
  return Entry(kUserControlledImageProcessingEnable).ReadInt() == 1;
}

void DeviceBase::SetConfigFeaturesReadOnly(bool readOnly) {
  for (const EntryIndex option : kOpenTimeOptions) Entry(option).SetFlags(!readOnly, kWritable);
}

std::string DeviceBase::CustomDataDirectory() const {
  return Entry(kCustomDataDirectory).ReadString();
}

bool DeviceBase::HasFeaturesFile() const {
  // Not opened to find out: the open of a FIFO would wait for a writer.
  std::error_code error;
  // With the error code passed in, a missing or unreadable path gives false instead of an
  // exception.
  return std::filesystem::is_regular_file(GetFeaturesFilePath(), error);
}

std::string DeviceBase::GetFeaturesFilePath() const {
  return GetFeaturesFilePath(CustomDataDirectory());
}

std::string DeviceBase::GetFeaturesFilePath(const std::string& customDataDirectory) {
  std::string folder;
  // The environment variable takes precedence over the custom data directory, which in turn
  // precedes the default data path.
  GetEnvironmentVariableString("QALVEX_DADURIR_FEATURES_FILE_DIR", &folder);
  if (folder.empty()) folder = GetDefaultFeaturesDirectory(customDataDirectory);
  folder = WithSeparator(folder);
  const std::string path = folder + getDefaultFeaturesFileName();
  // The file name has 12 characters, so a folder of 243 with its separator just fits. With 244
  // only the folder is returned, and HasFeaturesFile then says false because that is no regular
  // file.
  return path.size() <= kMaxFeaturesPathLength ? path : folder;
}

std::string DeviceBase::GetDefaultFeaturesDirectory(const std::string& customDataDirectory) {
  return customDataDirectory.empty() ? getDataPath() : customDataDirectory;
}

std::string DeviceBase::GetCameraFilesDirectory() const {
  const std::string custom = CustomDataDirectory();
  return custom.empty() ? getCameraFilesPath() : WithSeparator(custom) + "camerafiles";
}

void DeviceBase::CreateUserDataList(std::span<const std::uint8_t> block) {
  // The old list has to go first: the assignment alone would build the new one while the old still
  // exists.
  DeleteUserDataList();
  userData_ = std::make_unique<UserDataList>(*this, block);
}

void DeviceBase::DeleteUserDataList() { userData_.reset(); }

int DeviceBase::WriteUserData(std::span<const std::uint8_t>) {
  return SetLastError(kErrNotAvailable, "This device cannot write user data");
}

}  // namespace qx
