// One link of the processing chain, which leads from the device object to the buffer step.
//
// Prepare runs on the application's threads, several at once, and travels from the tail towards the
// device. Execute runs later, under the chain lock, and travels the other way. What the two share
// lies in the data of the request's slot. The links are constant once the chain is built.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "driver/chain/image_filter.h"
#include "driver/image/pixel_format_set.h"
#include "driver/request/proc_head.h"
#include "runtime/log/log_writer.h"
#include "runtime/property/method_bridge.h"

namespace qx {

class CFuncObj {
 public:
  // The base of what a step keeps per request slot.
  struct CFuncObjData {
    virtual ~CFuncObjData() = default;
  };

  virtual ~CFuncObj() = default;
  CFuncObj(const CFuncObj&) = delete;
  CFuncObj& operator=(const CFuncObj&) = delete;

  // These return 0 or an error code, and decide themselves when to call their neighbour.
  virtual int Prepare(CProcHead& request) { return PreparePrevious(request); }
  // The request is the successor's once that was called: it may already be finished and reused.
  virtual int Execute(CProcHead& request) = 0;
  // Execute for a trial request, which captures nothing.
  virtual int ProcessRequest(CProcHead& request) { return Execute(request); }
  // Describes the request's layout as Execute would leave it, without touching pixels.
  virtual int QueryOutputFormatExecute(CProcHead& request) { return QueryNext(request); }

  // Before the device is closed; may be called again.
  virtual void Close() {}
  // After settings were loaded; under the chain lock.
  virtual void Update() {}
  virtual bool CanAcceptRequest() { return true; }
  // Once the driver's lists all exist.
  virtual void InitExternalListAccess(CComponentRef /*driverData*/) {}
  // Whether Execute only passes the request to another thread, and so needs no chain lock.
  virtual bool HandsOverToOwnThread() const { return false; }

  // Creates or deletes slots. Only while no request of a deleted slot is in use.
  void SetRequestCount(std::size_t count);

  const std::string& Name() const { return name_; }
  // Counts from 0 behind the device object; keys a request's step results.
  int StepNumber() const { return stepNumber_; }
  CFuncObj* Next() const { return next_; }
  CDriver& Owner() const { return owner_; }
  LogMsgWriter& Log() const;

  // The buffer format for a value of "ImageDestination/PixelFormat".
  static TImageBufferPixelFormat ToBufferFormat(int destinationFormat);

 protected:
  CFuncObj(CDriver& owner, std::string name) : owner_(owner), name_(std::move(name)) {}

  // Null for a step that keeps nothing.
  virtual std::unique_ptr<CFuncObjData> CreateData() { return nullptr; }
  // Made on first use. The layout request has a slot too; other negative ones give null.
  CFuncObjData* GetData(int slot);
  template <typename Data>
  Data& DataOf(const CProcHead& request) {
    return static_cast<Data&>(*GetData(request.Number()));
  }

  int PreparePrevious(CProcHead& request) { return previous_ ? previous_->Prepare(request) : 0; }
  int ExecuteNext(CProcHead& request) { return next_ ? next_->Execute(request) : 0; }
  int QueryNext(CProcHead& request) { return next_ ? next_->QueryOutputFormatExecute(request) : 0; }

  // Runs a filter on the request's image and records the result as this step's.
  void ExecuteFilter(CProcHead& request, ImageFilter& filter);

  // The "ImageProcessing" list of the setting template, in which a step creates its own.
  CComponentRef GetSettingList() const;
  // A change handler that calls a member of this object. It is called for every setting's copy of
  // the property, so it works on the list that holds the changed component.
  template <auto kMember>
  CComponentRef CreateHandler(std::string_view name) {
    return AddMethod<kMember>(GetCallbackList(), static_cast<ObjectOf<kMember>&>(*this),
                              {.name = name});
  }

  // Drops from the request's preferred formats those that are not accepted.
  static void SetSupportedFormats(CProcHead& request, PixelFormatSet accepted);
  static bool IsYUV422PackedSupported(const CProcHead& request);

 private:
  friend class ProcessingChain;  // links and numbers the steps

  CComponentRef GetCallbackList() const;

  CDriver& owner_;
  const std::string name_;
  CFuncObj* previous_ = nullptr;
  CFuncObj* next_ = nullptr;
  int stepNumber_ = -1;

  std::mutex slotsMutex_;  // guards the two below, but not what they point to; innermost
  std::vector<std::unique_ptr<CFuncObjData>> slots_;
  std::unique_ptr<CFuncObjData> layoutRequestData_;
};

}  // namespace qx
