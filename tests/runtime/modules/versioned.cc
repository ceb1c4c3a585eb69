#include "qx/module_version.h"

const std::uint16_t qxModuleVersion[4] = {1, 20, 300, 65535};

extern "C" QX_EXPORT int Twice(int number) { return 2 * number; }
