// The names that this driver goes by.
#pragma once

#include <string>

namespace qx {

// The family of the devices, and the base name of their hardware SDK's library.
inline std::string GetFamilyName() { return "qxOKRAN"; }

// The base name of the driver's own library.
inline std::string GetDriverName() { return "qxOKRANfg"; }

}  // namespace qx
