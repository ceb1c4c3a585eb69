// Just enough of a driver's tree for the host to open, browse and capture: two requests that
// finish at once, with a 2 x 1 picture whose pixels are the frame's number.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "host/device.h"
#include "host/path.h"
#include "qx/prop_handling.h"

namespace qx::host {

// Builds its tree below the list "Fake" and serves the methods from two queues. A request goes
// from idle to ready when asked for, belongs to neither while the host holds it, and returns to
// idle on unlock. Methods and properties keep pointers into this object, so it must stay where it
// is and outlive the devices it opened.
class FakeDriver {
 public:
  using Function = std::function<int(std::span<UParam>)>;

  FakeDriver() {
    Add("Entry/Serial", "XX0001", kInfo);
    Add("Data/ImagingSubsystem/ImageRequestCtrl/Base/ResultQueue", 0);
    List("Data/ImagingSubsystem/Setting/Base");
    for (int number = 0; number < 2; ++number) AddRequest(number);
    AddMethod("Data/Methods/ImageRequestSingle@ii", [this](auto) { return Request(); });
    // Ignores the timeout: with nothing ready it returns the timeout code at once, so no test ever
    // blocks here.
    AddMethod("Data/Methods/ImageRequestWaitFor@iii", [this](auto) { return TakeFirst(ready); });
    AddMethod("Data/Methods/ImageRequestUnlock@ii", [this](std::span<UParam> params) {
      idle.push_back(params[0].value.As<int>());
      return 0;
    });
    AddMethod("Data/Methods/ImageRequestReset@iii", [this](auto) {
      while (!ready.empty()) idle.push_back(TakeFirst(ready));
      return 0;
    });
  }
  // Removes the whole tree, while the functions its methods point to still exist.
  ~FakeDriver() { qxPropDeleteList(List("").Handle()); }

  Device Open() {
    ++openCount;
    return {List("Entry"), List("Data"), [this] { --openCount; }};
  }

  // Makes the lists that are missing.
  static Component List(const std::string& path) {
    // Walks down from the root and creates each missing list on the way, so calling it again with
    // the same path finds the same list.
    Component list(kRootHandle);
    for (const std::string& name : SplitPath("Fake/" + path)) {
      if (!list.Find(name)) {
        HComponent created = kInvalidHandle;
        qxPropCreateList(&created, name.c_str(), 0, kReadWrite);
        qxPropRegisterComponent(list.Handle(), created, kAnyIndex, &created);
      }
      list = list[name];
    }
    return list;
  }

  template <typename T>
  static HComponent Add(const std::string& path, T value, ComponentFlags flags = kSetting,
                        const char* format = "") {
    const auto [list, name] = Place(path);
    HComponent property = kInvalidHandle;
    qxPropCreateProperty(list, name.c_str(), kValueTypeOf<T>, 1, flags, format, kAnyIndex,
                         &property);
    Write(property, value);
    return property;
  }

  template <typename T>
  static void Write(HComponent property, T value, int index = 0) {
    UValue slot{value};
    EXPECT_EQ(qxPropWriteValues(property, {kValueTypeOf<T>, 1, &slot}, index), kNoError);
  }

  void AddMethod(const std::string& path, Function function) {
    // The lambda captures nothing; the real function arrives through the context pointer that is
    // registered with the method.
    const MethodFunction call = [](HComponent, std::size_t count, const UParam* context,
                                   std::size_t, UParam* params) -> std::intptr_t {
      return (*context->value.As<Function*>())({params, count});
    };
    const auto [list, name] = Place(path);
    HComponent method = kInvalidHandle;
    qxPropCreateMethod(list, name.c_str(), call,
                       UParam::Pointer(&functions_.emplace_back(std::move(function))), kReadable,
                       kAnyIndex, &method);
  }

  std::deque<int> idle{0, 1};
  std::deque<int> ready;
  std::map<int, int> resultOfFrame;
  int frameCount = 0;
  // Raised by Open and lowered by the callback given to the device, so 0 means that every device
  // was closed.
  int openCount = 0;

 private:
  static std::pair<HComponent, std::string> Place(const std::string& path) {
    // The last name is cut off by its length: "Entry/Serial" gives the list "Entry/" and the name
    // "Serial". The path must therefore not end in a slash.
    const std::string name = SplitPath(path).back();
    return {List(path.substr(0, path.size() - name.size())).Handle(), name};
  }

  static int TakeFirst(std::deque<int>& queue) {
    if (queue.empty()) return kErrWaitTimeout;
    const int number = queue.front();
    queue.pop_front();
    return number;
  }

  void AddRequest(int number) {
    const std::string list = "Data/ImagingSubsystem/Requests/Entry " + std::to_string(number);
    results_[number] = Add(list + "/Result", 0, kInfo);
    qxPropAddTranslationEntry(results_[number], "OK", UValue{kResultOk});
    qxPropAddTranslationEntry(results_[number], "Timeout", UValue{kResultTimeout});
    // The property stores the address of this request's pixels, so a later fill is visible without
    // another write.
    Add<void*>(list + "/Image/Data", pixels_[number].data(), kInfo);
    const std::pair<const char*, int> layout[] = {
        {"Size", 2},         {"PixelFormat", ibpfMono8}, {"Width", 2},      {"Height", 1},
        {"ChannelCount", 1}, {"ChannelOffset", 0},       {"PixelPitch", 1}, {"LinePitch", 2}};
    for (const auto& [name, value] : layout) Add(list + "/Image/" + name, value, kInfo);
  }

  int Request() {
    if (idle.empty()) return kErrNoFreeRequest;
    const int number = ready.emplace_back(TakeFirst(idle));
    // The number is cut to a byte, so pixels repeat after 256 frames.
    pixels_[number].fill(static_cast<std::uint8_t>(frameCount));
    // A frame without an entry in the map gets 0. The count rises only here, after the pixels were
    // filled, and not when no request was free.
    Write(results_[number], resultOfFrame[frameCount++]);
    return number;
  }

  // A deque, because adding at its end leaves the earlier elements in place, and the methods hold
  // pointers to them.
  std::deque<Function> functions_;
  std::array<HComponent, 2> results_{};
  std::array<std::array<std::uint8_t, 2>, 2> pixels_{};
};

}  // namespace qx::host
