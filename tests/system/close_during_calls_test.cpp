// A device closed and opened again while other threads go on calling into it through the handles
// they took while it was open.

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "qx/prop_handling.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

// What the callers use of one opening of the device.
struct Handles {
  host::Component driverData, single, wait, unlock, reset, save, load, create;
  host::Component type, mirror, aoiMode, output;
};

Handles HandlesOf(const host::Device& device) {
  const auto method = [&](const char* name) { return device[std::string("Methods/") + name]; };
  return {.driverData = device.DriverData(),
          .single = method("ImageRequestSingle"),
          .wait = method("ImageRequestWaitFor"),
          .unlock = method("ImageRequestUnlock"),
          .reset = method("ImageRequestReset"),
          .save = method("SaveSettings"),
          .load = method("LoadSettings"),
          .create = method("CreateSetting"),
          .type = device["Camera/Type"],
          .mirror = device["ImageProcessing/Mirror/MirrorModeGlobal"],
          .aoiMode = device["Camera/AoiMode"],
          .output = device["IOSubSystem/DigitalOutputs/CC1(J1)/State"]};
}

bool IsDeadHandleCode(std::intptr_t code) {
  return code == kErrInvalidListID || code == kErrComponentIDInvalid;
}

// Reads every value below `list`, which runs the read callbacks on the way.
void Walk(const host::Component& list) {
  for (const host::Component& entry : list.Entries()) {
    if (entry.Type() == ComponentType::kList) {
      Walk(entry);
    } else if (entry.Type() != ComponentType::kMethod && entry.Count() > 0) {
      entry.GetText();
    }
  }
}

// Any failure is fine here; only what a failure must not do is tested.
void Ignoring(const std::function<void()>& action) {
  try {
    action();
  } catch (const host::Error&) {
  }
}

class CloseDuringCalls : public SystemTest {
 protected:
  static constexpr int kCallers = 8;
  static constexpr int kRounds = 20;

  // What a method answers: its result, or the code of a call that failed.
  static std::intptr_t CodeOfCall(const host::Component& method, const auto&... arguments) {
    std::intptr_t result = 0;
    const int code = CodeOf([&] { result = method.Call(arguments...); });
    return code != 0 ? code : result;
  }

  // One kind of call per caller, so that every kind is in flight at each close.
  static void Call(int caller, const Handles& device) {
    const std::string file = (Home() / "close.xml").string();
    const int user = static_cast<int>(StorageScope::kUser);
    switch (caller) {
      case 0:
        if (const std::intptr_t number = device.wait.Call(10, 0); number >= 0) {
          device.unlock.Call(static_cast<int>(number));
        }
        [[fallthrough]];
      case 1:
        device.single.Call(0);
        return;
      case 2:
        device.reset.Call(0, 0);
        return;
      case 3:
        device.save.Call(file.c_str(), kStoreInFile, user);
        device.load.Call(file.c_str(), kStoreInFile, user);
        return;
      case 4:
        device.create.Call("Extra", "Base");
        return Walk(device.driverData);
      case 5:
        device.type.SetText("CameraLink_Generic");
        device.aoiMode.SetText("Full");
        return;
      case 6:
        device.mirror.SetText("TopDown");
        device.output.SetText("On");
        return;
      default:
        return Walk(device.driverData);
    }
  }
};

TEST_F(CloseDuringCalls, NothingIsFreedUnderACallAndLaterCallsFindTheDeviceGone) {
  std::mutex mutex;
  std::condition_variable changed;
  Handles current;
  std::vector<int> callsInRound(kCallers, 0);

  const auto caller = [&](const std::stop_token& stop, int index) {
    while (!stop.stop_requested()) {
      Handles device;
      {
        const std::lock_guard lock(mutex);
        device = current;
      }
      Ignoring([&] { Call(index, device); });
      const std::lock_guard lock(mutex);
      ++callsInRound[index];
      changed.notify_all();
    }
  };

  Handles closed;
  {
    std::optional<host::Device> device;
    std::vector<std::jthread> callers;
    for (int round = 0; round < kRounds; ++round) {
      device.emplace(Plugin().Open("OC0001"));
      {
        const std::lock_guard lock(mutex);
        current = HandlesOf(*device);
        std::ranges::fill(callsInRound, 0);
      }
      if (callers.empty()) {
        for (int index = 0; index < kCallers; ++index) callers.emplace_back(caller, index);
      }
      {
        // Each kind of call has come round twice on this opening, so the next is in flight.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] {
          return std::ranges::all_of(callsInRound, [](int calls) { return calls >= 2; });
        }));
      }
      closed = current;
      device.reset();
    }
  }

  // After the close every kind of call answers that the device is gone.
  EXPECT_PRED1(IsDeadHandleCode, CodeOfCall(closed.single, 0));
  EXPECT_PRED1(IsDeadHandleCode, CodeOfCall(closed.wait, 0, 0));
  EXPECT_PRED1(IsDeadHandleCode, CodeOfCall(closed.load, "close.xml", kStoreInFile, 1));
  EXPECT_PRED1(IsDeadHandleCode, CodeOf([&] { closed.mirror.SetText("Off"); }));
  EXPECT_PRED1(IsDeadHandleCode, CodeOf([&] { closed.type.GetText(); }));

  // And the device still works after all this.
  Open("OC0001");
  EXPECT_EQ(Summary(Grab()).substr(0, 2), "OK");
}

// An application may copy the device's lists, or derive from them, into lists of its own: the
// device's methods come along, and go with the device.
TEST_F(CloseDuringCalls, MethodsTakenOutOfTheDeviceGoWithIt) {
  std::optional<host::Device> device(Plugin().Open("OC0001"));
  const host::Component methods = (*device)["Methods"];
  const host::Component base = (*device)["ImagingSubsystem/Setting/Base"];
  HComponent own = kInvalidHandle;
  ASSERT_EQ(qxPropCreateList(&own, "Application", 0, kReadWrite), kNoError);
  ASSERT_EQ(qxPropRegisterComponent(kRootHandle, own, kAnyIndex, &own), kNoError);
  const auto place = [&](decltype(&qxPropCreateListCopy) make, const host::Component& source,
                         const char* name, bool registered = true) {
    HComponent list = kInvalidHandle;
    EXPECT_EQ(make(&list, source.Handle(), name), kNoError);
    if (registered) {
      EXPECT_EQ(qxPropRegisterComponent(own, list, kAnyIndex, &list), kNoError);
    }
    return host::Component(list);
  };
  const host::Component copies[] = {place(qxPropCreateListCopy, methods, "Copied"),
                                    place(qxPropCreateListCopy, methods, "Loose", false),
                                    place(qxPropCreateDerivedList, methods, "Derived")};
  const host::Component setting = place(qxPropCreateListCopy, base, "Setting");
  const host::Component lutImport = setting["ImageProcessing/LUTOperations/LUTs/LUT-0/Import"];
  for (const host::Component& copy : copies) {
    EXPECT_EQ(copy["GetInstance"].Call(), methods["GetInstance"].Call());
  }
  EXPECT_EQ(lutImport.Call(), kErrExecutionFailed);  // a new setting's table is not one to import

  device.reset();
  for (const host::Component& copy : copies) {
    EXPECT_EQ(CodeOfCall(copy["ImageRequestSingle"], 0), kErrComponentIDInvalid) << copy.Name();
    EXPECT_EQ(CodeOfCall(copy["GetInstance"]), kErrComponentIDInvalid) << copy.Name();
  }
  EXPECT_EQ(CodeOfCall(lutImport), kErrComponentIDInvalid);
  // What the copies show stays theirs.
  const host::Component gamma = setting["ImageProcessing/LUTOperations/LUTs/LUT-0/Gamma"];
  EXPECT_EQ(gamma.GetText(), "1");
  gamma.SetText("2.5");
  EXPECT_EQ(gamma.GetText(), "2.5");
  EXPECT_EQ(qxPropDeleteList(copies[1].Handle()), kNoError);
  EXPECT_EQ(qxPropDeleteList(own), kNoError);
}

}  // namespace
}  // namespace qx::test
