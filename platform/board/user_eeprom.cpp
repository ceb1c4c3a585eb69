/*
 * Keeps the EEPROM as one file named after the board's serial. A write reads the full contents,
 * changes its part and replaces the file, so Read needs no lock: it finds either the old contents
 * or the new.
 */
#include "board/user_eeprom.h"

#include "board/board_error.h"
#include "os/files.h"
#include "qx/board_sdk.h"

namespace qx::board {

std::filesystem::path UserEeprom::File() const {
  // Escaping keeps the serial a single file name: "A/1" becomes "A%2F1.bin".
  return os::HomeFolder() / "eeprom" / (os::EscapeFileName(serial_) + ".bin");
}

std::string UserEeprom::Read() const {
  std::error_code error;
  std::string bytes = os::ReadPlainFile(File(), &error, os::kLargestStoredFile).value_or("");
  if (error && error != std::errc::no_such_file_or_directory) {
    throw BoardError(kSdkEepromFailed, "cannot read " + File().string() + ": " + error.message());
  }
  // A missing or short file is filled up with 0xFF, and a longer one is cut to size.
  bytes.resize(kSdkUserEepromSize, '\xFF');
  return bytes;
}

void UserEeprom::Write(std::size_t offset, std::string_view bytes) {
  if (offset + bytes.size() > kSdkUserEepromSize) {
    throw BoardError(kSdkBadArgument, "the data does not fit into the user EEPROM");
  }
  // The lock spans reading and replacing, or two threads writing different parts could lose one
  // change.
  const std::scoped_lock lock(writeMutex_);
  const std::string contents = Read().replace(offset, bytes.size(), bytes);
  if (bytes.empty()) return;  // but it fails where the EEPROM cannot be read
  if (const std::error_code error = os::CreateParentFolders(File())) {
    throw BoardError(kSdkEepromFailed, "cannot write " + File().string() + ": the folder " +
                                           File().parent_path().string() +
                                           " can't be made: " + error.message());
  }
  if (const std::error_code error = os::ReplaceFile(File(), contents)) {
    throw BoardError(kSdkEepromFailed, "cannot write " + File().string() + ": " + error.message());
  }
}

}  // namespace qx::board
