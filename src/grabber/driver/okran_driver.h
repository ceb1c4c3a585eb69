// The driver object of one opened board. Constructing it opens the board; destroying it closes it.
#pragma once

#include <cstdint>

#include "grabber/driver/okran_device.h"
#include "grabber/driver/sdk_driver.h"

namespace qx {

class COkran final : public CqxSDKDriver {
 public:
  // `frameBufferShare` is the capture memory to ask for, in bytes.
  COkran(std::uint32_t frameBufferShare, DeviceOKRAN& device);
  // The threads call this object, so they must end before any of it does.
  ~COkran() override { ReleaseSDK(); }

 private:
  struct BoardKind;

  const BoardKind& FindBoardKind();

  bool IsFeatureSupported(EntryIndex infoEntry) const override;
  std::unique_ptr<CProcHead> CreateProcHead(CComponentRef list, int number) override;
  void CreateInfoFeatures(CComponentRef requestTemplate, RequestInfoItems& items) override;
  std::vector<FuncObjInsertion> GetCustomFuncObjects() override;
  void CreateDeprecatedFeatures(CComponentRef deviceSpecificData) override;
  void InitializeHW() override;

  std::string ReloadFpgaLine() const;
  void AddOnBoardMemoryLines(std::vector<std::string>& table) const;
  int OldOnBoardMemoryChanged(CComponentRef onBoardMemory);
  int OnBoardTimestampLatch(CalledMethod method);

  const DeviceOKRAN& device_;
  const std::uint32_t frameBufferShare_;
  const BoardKind& kind_;
};

}  // namespace qx
