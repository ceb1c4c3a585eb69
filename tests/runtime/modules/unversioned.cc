#include "qx/export.h"

extern "C" int Twice(int number);

extern "C" QX_EXPORT int FourTimes(int number) { return Twice(Twice(number)); }
