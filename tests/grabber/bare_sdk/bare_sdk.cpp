// An SDK library without boards, and with only those exports that the binding cannot do without.

#include "qx/board_sdk.h"

namespace qx {

int qxGetBoardInfo(int, SdkBoardInfo*) { return 0; }
SdkDevice* qxOpenDevice(int, const char* const*, int*, SdkLibraryInit*) { return nullptr; }
void qxCloseDevice(SdkDevice*) {}
int qxSelBoard(SdkDevice*, int) { return kSdkNoSuchBoard; }
int qxInterpretString(SdkDevice*, const char*) { return kSdkBadConfiguration; }

}  // namespace qx
