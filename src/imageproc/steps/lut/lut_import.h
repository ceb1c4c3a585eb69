// Fills a look-up table from a CSV file: one output per line in the direct mode, an input and an
// output in the interpolated mode. Runs on the thread that calls the method.
#pragma once

#include "runtime/log/log_writer.h"
#include "runtime/property/component_ref.h"

namespace qx {

// `lut` is any entry of the table's list, whose "FileName" names the file. Logs what goes wrong,
// leaves the reason as the last error, and returns its code.
int ImportLutFile(CComponentRef lut, const LogMsgWriter& log);

}  // namespace qx
