// Builds the frame of a device's property tree, which the other parts of the driver then fill, and
// deletes all of it in the end. The thread that opens the device calls it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "driver/driver_lists.h"
#include "runtime/log/log_writer.h"

namespace qx {

class CDriver;
class DeviceBase;

class DriverTree {
 public:
  // Notes in `lists` what it creates. "GetInstance@p" leads back to `driver`.
  DriverTree(CDriver& driver, const DeviceBase& device, DriverLists& lists);

  const LogMsgWriter& Log() const { return log_; }

  // The visible lists: "System", "ImagingSubsystem" with its containers, "DeviceSpecificData".
  void InitImagingSubsystem(EntryIndex deviceSpecificIndex, CComponentRef deviceSpecificParent);
  CComponentRef CreateIOSubsystem() const;
  // The paths that every device recommends.
  static std::vector<std::string> RecommendedLists();
  void CreateRecommendedListsForUIs(std::span<const std::string> paths) const;
  // Closes the lists of the root, and returns once no other thread is inside one of their methods,
  // handlers or callbacks. From then on those run only on this thread.
  void CloseLists() const;

 private:
  // A list in the root of the tree, which is deleted with this object.
  class RootList {
   public:
    RootList(const std::string& name, ComponentFlags flags, const LogMsgWriter& log);
    ~RootList();
    RootList(const RootList&) = delete;
    RootList& operator=(const RootList&) = delete;

    CComponentRef Get() const { return list_; }

   private:
    const CComponentRef list_;
    const LogMsgWriter& log_;
  };

  void CreateTemplates();
  void CreateAoiTemplate();
  void CreateImagingLists();
  int DriverAOIPropChanged(CComponentRef aoi);

  DriverLists& lists_;
  const LogMsgWriter& log_;
  // The visible lists go first: they are derived from the hidden ones.
  const RootList hidden_;
  const RootList top_;
  CComponentRef deviceSpecificTemplate_;
};

}  // namespace qx
