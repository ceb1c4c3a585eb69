// What the device end of every frame grabber has: the camera descriptions, a setting's "Camera" and
// "Connector" lists with the handlers that keep them consistent, and the preparation of a request.
//
// All of it runs on the application's threads. The grabber lock keeps the preparation of a request
// apart from the handlers of "Type", of the connector and of the published descriptions.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "grabber/cameras/camera_container.h"
#include "grabber/funcobj/grabber_data.h"
#include "runtime/property/property_builder.h"

namespace qx {

class CGrabberFuncObj : public CDeviceFuncObj {
 public:
  int Prepare(CProcHead& request) final;
  CameraFormat GetCameraFormat(CComponentRef setting) final;
  // Gives every setting the limits of its camera description.
  void InitExternalListAccess(CComponentRef driverData) override;

  // Lets a request's "CameraOutputUsed" show the same texts as the connector's.
  void CopyCameraOutputDictionary(CComponentRef requestTemplate) const;
  // While it runs, a change of "Type" brings only its own setting up to date, not every setting
  // that selects the camera: a load restores the "Type" of each setting it holds, which would bring
  // every setting up to date once for each of them.
  void LoadSetting(CComponentRef list, const std::string& name, StorageFlags flags,
                   StorageScope scope) override;

 protected:
  // The image that a board will store for a request.
  struct CaptureImage {
    TImageBufferPixelFormat format;
    int width;
    int height;
    std::optional<int> bayerParity;
  };

  // `className` is the board's qualified name, for its messages.
  CGrabberFuncObj(CDriver& owner, std::string className);

  // ---- What a board supplies ----

  // Copies the board's own settings into `data`, which the camera class has already filled in, and
  // chooses the transfer format.
  virtual CaptureImage PrepareCapture(CProcHead& request, CGrabberData& data,
                                      const CaptureLists& lists) = 0;
  // After a change of the published description that a setting selects. The caller then runs the
  // handlers that depend on the camera.
  virtual void UpdateSetting(CComponentRef description, CComponentRef setting);
  virtual void SetVisibleConnectorProperties(CComponentRef connector) = 0;

  // ---- For a board's constructor, in this order ----

  // Each creates its list in the setting template, and returns it.
  CComponentRef CreateBase();
  void UpdatePixelFormatDict(std::initializer_list<TImageBufferPixelFormat> transferFormats);
  template <typename Camera, typename... Arguments>
  void AddCamera(const Arguments&... arguments) {
    cameras_.AddCamera(std::make_unique<Camera>(cameras_, arguments...));
  }
  void CreateCameraDescriptions();
  // With "VideoChannel" up to `lastChannel`, and the first of `outputs` selected.
  CComponentRef CreateConnector(int lastChannel, Dictionary outputs);

  // ---- For a board's other operations ----

  // Runs a part of the board's operation of that name. An exception is logged and becomes its code.
  int Logging(const char* operation, FunctionRef<void()> body) const;
  std::string QualifiedName(const char* operation) const { return className_ + "::" + operation; }

  CaptureLists ListsOf(CComponentRef setting) const;
  // The explicit "PixelFormat" of a setting; none for "Auto". In that case the request's preferred
  // formats are narrowed to those that the board can transfer.
  std::optional<TImageBufferPixelFormat> ExplicitTransferFormat(CProcHead& request,
                                                                const CaptureLists& lists) const;
  // Limits "VideoChannel" to these pins, and shows that of the selected channel.
  static void ShowPin(CComponentRef connector, std::span<const char* const> pins);

 private:
  int PrepareLocked(CProcHead& request);

  int CameraTypeChanged(CComponentRef type);
  void CameraPropChanged(CComponentRef description);
  // The setting that holds `type`, if it is one of the settings.
  CComponentRef SettingOfType(CComponentRef type) const;
  // During a load, whether the handlers that depend on the camera have run in `setting` already:
  // they run in every setting derived from the one they run in, and a setting that takes its
  // "Type" from the one it is derived from shows the same camera. Notes that they have. Under the
  // grabber lock.
  bool WasReachedInLoad(CComponentRef setting);
  int ConnectorFeatureChanged(CComponentRef feature);
  void CameraAOIChanged(CComponentRef mode);
  void ScanModeChanged(CComponentRef mode);
  void InterlacedModeChanged(CComponentRef mode);

  const std::string className_;
  CCameraContainer cameras_;
  CComponentRef cameraList_;
  CComponentRef connectorList_;
  PixelFormatSet transferFormats_;
  CCriticalSection grabberLock_;
  // The thread that is loading settings, if one is.
  std::atomic<std::thread::id> loadingThread_;
  // Under the grabber lock: during a load, the only setting that a change of a description reaches.
  CComponentRef onlySetting_;
  // Under the grabber lock: during a load, the settings that the handlers depending on the camera
  // have run in.
  std::set<HComponent> reachedInLoad_;
};

// Whether the application leaves the format to the driver.
inline bool HasNoFormatWish(const CProcHead& request) {
  const TImageBufferPixelFormat wish = request.negotiation.destinationFormat;
  return wish == ibpfAuto || wish == ibpfRaw;
}

// The format that suits the steps best; none when they agree on none.
inline std::optional<TImageBufferPixelFormat> FirstPreferredFormat(const CProcHead& request) {
  const auto& preferred = request.negotiation.preferredFormats;
  return preferred.empty() ? std::nullopt : std::optional{preferred.front()};
}

}  // namespace qx
