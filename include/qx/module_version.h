// How a library states its version: one of its source files defines this array.
#pragma once

#include <cstdint>

#include "qx/export.h"

// Major, minor, build, revision.
extern "C" QX_EXPORT const std::uint16_t qxModuleVersion[4];
