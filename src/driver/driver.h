// One opened device, as far as it does not depend on the hardware: its property tree, requests,
// worker, processing chain, memory and settings. A derived class brings the device object and
// drives the set-up. docs/architecture.md has the threads and the order of the locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/chain/device_func_obj.h"
#include "driver/chain/step_description.h"
#include "driver/driver_lists.h"
#include "driver/events/event_type.h"

namespace qx {

class CMemMGR;
class DeviceBase;
class DriverTree;
class EventSubsystem;
class MemoryInit;
class NamedSettings;
class ProcessingChain;
class RequestMethods;
class RequestPool;
class Statistics;
class StoredSettings;
class SystemSettings;
class Worker;

enum class ImageProcessingOptimization { kMaximizeSpeed, kMinimizeMemoryUsage };
enum class ImageProcessingMode { kDefault, kProcessLatestOnly };

// One switch of a setting's "RequestInfo".
struct RequestInfoItem {
  std::string name;
  ComponentFlags flags;
  bool defaultValue;
};
// By the position of the switch, which is also that of its value in a request's "Info".
using RequestInfoItems = std::map<EntryIndex, RequestInfoItem>;

class CDriver {
 public:
  virtual ~CDriver();
  CDriver(const CDriver&) = delete;
  CDriver& operator=(const CDriver&) = delete;

  LogMsgWriter& Log() const;
  DeviceBase& Device() const;
  const DriverLists& Lists() const { return lists_; }
  const NamedSettings& Settings() const;
  CComponentRef GetCallbackList() const { return lists_.callbacks; }
  CComponentRef GetInvisibleList() const { return lists_.hidden; }

  // ---- The chain ----

  CDeviceFuncObj& DeviceObject() const;
  CFuncObj& BufferStep() const;
  CameraFormat GetCameraFormat(CComponentRef setting) const;
  // As the "System" list had them when it last changed.
  ImageProcessingOptimization Optimization() const;
  ImageProcessingMode ProcessingMode() const;

  // Runs `first` and the steps behind it on a captured request, under the chain lock unless `first`
  // only hands it over. Call it with no lock held. It always finishes the request: an exception is
  // logged, and ends it with an error and its buffer released.
  void RunSteps(CFuncObj& first, CProcHead& request);
  // Hands a finished request to the worker. The caller must not touch it afterwards.
  void PostRequestDone(TRequestResult result, CProcHead& request);

  // ---- Buffers. An installation returns whether it took new memory; it raises on failure. ----

  // Describes an image in `layout` and gives it memory. `addUse` must be matched by ReleaseBuffer.
  bool InstallBuffer(CImageLayout2D& layout, TImageBufferPixelFormat format, int width, int height,
                     bool autoDelete, BufferMode mode, bool addUse);
  // For `size` bytes on the heap, which stay. Adds a use.
  bool InstallBuffer(CImageLayout2D& layout, std::uint32_t size);
  // For a step's output; adds a use. May point `layout` at the application's own buffer instead.
  bool InstallBuffer(CProcHead& request, CImageLayout2D*& layout, TImageBufferPixelFormat format,
                     int width, int height, bool autoDelete);
  // The same; the buffer goes with its last use if memory usage is to be minimised.
  bool InstallDestinationBuffer(CProcHead& request, CImageLayout2D*& layout,
                                TImageBufferPixelFormat format, int width, int height);
  bool CanAllocateBuffer(BufferMode mode) const;
  std::uint32_t GetBufferAlignment(BufferMode mode) const;
  void SetPoolBlockSize(int size);

  // ---- Calibration records, by their device_specific_entry ----

  std::vector<std::uint8_t> ReadDeviceSpecificData(EntryIndex index) const;
  void WriteDeviceSpecificData(EntryIndex index, std::span<const std::uint8_t> data);

  // ---- For the device object ----

  CComponentRef CreateIOSubsystem();
  // In all settings, or in `setting` and those derived from it.
  void PulseSettingAttr26(CComponentRef setting = {});

  // From any thread: images that the device lost and no frame number shows, for "LostImagesCount".
  void CountLostImages(std::uint32_t count);

  // ---- Events. The first two belong to the set-up; without the first, the others do nothing. ----

  void CreateEventSubsystem();
  // False when there is no event subsystem.
  bool EventRegister(EventType type);
  bool IsEventEnabled(EventType type) const;
  // "Timestamp" will show the time, and `data` as its second value.
  void RaiseEvent(EventType type, int data, std::uint32_t timeStamp_ms);
  // Shows an event's "QueueDepth" only while it notifies.
  void UpdateEventVisibility() const;

 protected:
  explicit CDriver(DeviceBase& device);

  // ---- The set-up, in the order of its calls. Each raises when it fails. ----

  // Asks GetDeviceListNames.
  void CreateRecommendedListsForUIs();
  // What the application's own buffers must be aligned to.
  void SetCaptureBufferAlignment(int alignment);
  CMemMGR& MemoryManager() const;
  // `steps` lie between the device object and the buffer step, in the order of execution.
  void CreateImageProcessingList(std::unique_ptr<CDeviceFuncObj> deviceObject,
                                 std::span<const StepDescription> steps);
  // Fills the request template, and adds "RequestInfo" to the setting template.
  void CreateDefRequest();
  // "DeviceSpecificData" goes to `index` of `parent`, or of "ImagingSubsystem" without one.
  void InitImagingSubsystem(EntryIndex index, CComponentRef parent);
  // An empty `basedOn` derives it from the template, and makes it Lists().baseSetting.
  CComponentRef CreateSetting(const std::string& name, const std::string& basedOn);
  // Makes as many requests as "RequestCount" says.
  void UpdateRequestArray();
  // The "System" list as it was saved under that name. Returns 0 or an error code.
  int LoadSystem(const std::string& name);
  void StartWorkerThread();
  // The first stored setting of the device's "AutoLoadSettingOrder", unless it says "NoLoad".
  void AutoLoadSettings();
  // "Info/State".
  void SetStatePresent();
  // Takes the chain lock: call it with no other lock held.
  void UpdateAllFuncObjects();
  // Applies the "System" list, now and after each later change. The last step of the set-up.
  void ActivateSystemSettings();

  // ---- The tear-down, in this order, from the derived destructor. Both may be called again, and
  // at any point of a set-up that failed. ----

  void StopWorkerThread();
  void CloseAllFuncObjects();

  // ---- What a derived driver may add ----

  // Whether the device delivers that value of a request's "Info".
  virtual bool IsFeatureSupported(EntryIndex /*infoEntry*/) const { return false; }
  virtual std::unique_ptr<CProcHead> CreateProcHead(CComponentRef list, int number);
  virtual void CreateInfoFeatures(CComponentRef /*requestTemplate*/, RequestInfoItems&) {}
  virtual std::vector<FuncObjInsertion> GetCustomFuncObjects() { return {}; }
  virtual void GetDeviceListNames(std::vector<std::string>& /*names*/) const {}
  // Under the tree lock: for each finished request, and with `reset` and no request when the
  // statistics are reset.
  virtual void UpdateCustomStatistics(TRequestResult, const CProcHead*, bool /*reset*/) {}
  // For that hook: writes the number of frames that went missing into "LostImagesCount".
  void PublishLostImagesCount();

 private:
  friend int DeleteDriverInstance(HComponent driverData);

  void CompleteInstallation(CImageLayout2D& layout, bool autoDelete, bool addUse) const;
  // The first step of a close: ends the waits for results, lets the calls that other threads are
  // inside of finish, and keeps out new ones.
  void EndCalls();

  DeviceBase& device_;
  DriverLists lists_;
  // Each part uses only those above it, and goes before them.
  const std::unique_ptr<CMemMGR> memory_;
  const std::unique_ptr<DriverTree> tree_;
  const std::unique_ptr<MemoryInit> memoryInit_;
  const std::unique_ptr<NamedSettings> settings_;
  const std::unique_ptr<Statistics> statistics_;
  std::unique_ptr<EventSubsystem> events_;  // null on a device without events
  const std::unique_ptr<ProcessingChain> chain_;
  const std::unique_ptr<RequestPool> requests_;
  const std::unique_ptr<Worker> worker_;
  const std::unique_ptr<SystemSettings> system_;
  const std::unique_ptr<StoredSettings> storedSettings_;
  const std::unique_ptr<RequestMethods> requestMethods_;
};

// Deletes the driver object that this "DriverData" list belongs to. Raises for any other handle.
int DeleteDriverInstance(HComponent driverData);

// Holds one use of a layout's heap buffer: a temporary image for the length of a call.
class [[nodiscard]] BufferInstallationScope {
 public:
  BufferInstallationScope(CDriver& driver, CImageLayout2D& layout, TImageBufferPixelFormat format,
                          int width, int height, bool autoDelete)
      : layout_(layout) {
    driver.InstallBuffer(layout, format, width, height, autoDelete, BufferMode::kHeap, true);
  }
  ~BufferInstallationScope() { layout_.ReleaseBuffer(); }
  BufferInstallationScope(const BufferInstallationScope&) = delete;
  BufferInstallationScope& operator=(const BufferInstallationScope&) = delete;

 private:
  CImageLayout2D& layout_;
};

}  // namespace qx
