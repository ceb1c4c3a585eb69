// What a user-data entry lets the host do: the bits of its "Access", as the board stores them.
#pragma once

namespace qx {

enum UserDataAccess : int {
  kAccessRead = 1,
  kAccessWrite = 2,
  kAccessPassword = 4,  // what the entry allows needs its password first
  kAccessReadWrite = kAccessRead | kAccessWrite,
};

}  // namespace qx
