// One sub-list of "UserData/Entries", and the rules for who may read and change it.
#pragma once

#include <cstddef>
#include <string>

#include "driver/user_data/user_data_block.h"
#include "runtime/property/component_ref.h"

namespace qx {

// A handle, like the reference it is made from. The stored password is never in the list: its
// "Password" holds what the application typed.
class UserDataEntry {
 public:
  explicit UserDataEntry(CComponentRef list) : list_(list) {}
  // A validated entry is one that the board holds.
  static UserDataEntry Create(CComponentRef entries, EntryIndex position,
                              const UserDataRecord& record, bool validated);

  CComponentRef List() const { return list_; }
  CComponentRef NameProperty() const;

  bool IsProtected() const { return Access() & kAccessPassword; }
  bool IsValidated() const;
  std::string TypedPassword() const;
  // Without a password.
  UserDataRecord Record() const;
  std::size_t ConsumedBytes() const;

  void MarkValidated() const;
  // Sets what the host may see, read and write.
  void ApplyRights(bool unlocked) const;

 private:
  int Access() const;

  CComponentRef list_;
};

}  // namespace qx
