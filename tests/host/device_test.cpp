/*
 * Runs the host's Device against a fake driver with two requests whose frames finish at once. The
 * driver's idle and ready queues show where each request is, so the tests can check that none gets
 * lost.
 */
#include "host/device.h"

#include <gmock/gmock.h>

#include "host/fake_driver.h"
#include "host/plugin.h"

namespace qx::host {
namespace {

using testing::ElementsAre;

auto ThrowsCode(int code) { return testing::Throws<Error>(testing::Property(&Error::Code, code)); }

TEST(Device, CaptureKeepsAllRequestsInFlightAndAsksForNoFrameTooMany) {
  FakeDriver driver;
  Device device = driver.Open();
  std::vector<int> inFlight;
  const auto handle = [&](const Frame& frame, int number) {
    EXPECT_THAT(frame.Image().bytes, ElementsAre(number, number));
    inFlight.push_back(static_cast<int>(driver.ready.size()));
  };
  EXPECT_EQ(device.Capture(4, handle), 4);
  // With two requests, one more frame waits while each of the first three is handled. After the
  // fourth frame has been requested nothing more is queued, so the last one finds 0.
  EXPECT_THAT(inFlight, ElementsAre(1, 1, 1, 0));
  EXPECT_EQ(driver.idle.size(), 2u);
}

TEST(Device, CaptureLeavesNothingInFlightWhenCutShort) {
  FakeDriver driver;
  Device device = driver.Open();
  std::atomic<bool> stop = false;
  // Frames count from 0, so stopping in number 2 means three were handled. The request still in
  // flight must return to idle, also when the handler throws.
  EXPECT_EQ(device.Capture(
                9, [&](Frame&, int number) { stop = number == 2; }, &stop),
            3);
  EXPECT_EQ(driver.idle.size(), 2u);
  EXPECT_THROW(device.Capture(9, [](Frame&, int) { throw std::range_error(""); }),
               std::range_error);
  EXPECT_EQ(driver.idle.size(), 2u);
}

TEST(Device, AFrameHoldsItsRequestUntilItGoes) {
  FakeDriver driver;
  driver.resultOfFrame[1] = kResultTimeout;
  Device device = driver.Open();
  {
    const Frame first = device.Grab();
    Frame second = device.Grab();
    EXPECT_EQ(second.ResultText(), "Timeout");
    EXPECT_FALSE(second.HasImage());
    EXPECT_THAT([&] { device.Grab(); }, ThrowsCode(kErrNoFreeRequest));
    second.Unlock();
    // The explicit unlock returns request 1 at once. At the end of the block only request 0
    // follows; the second frame must not return its request twice.
    EXPECT_THAT(driver.idle, ElementsAre(1));
  }
  EXPECT_THAT(driver.idle, ElementsAre(1, 0));
  EXPECT_FALSE(device.Wait({}));
}

// In that mode a real driver queues nothing, so that a capture would wait for ever.
TEST(Device, CaptureRefusesTheModeThatOnlyComputesTheLayout) {
  FakeDriver driver;
  const HComponent mode = FakeDriver::Add("Data/ImagingSubsystem/ImageRequestCtrl/Base/Mode", 4);
  qxPropAddTranslationEntry(mode, "Manual", UValue{0});
  qxPropAddTranslationEntry(mode, "UpdateBufferLayout", UValue{4});
  Device device = driver.Open();
  EXPECT_THAT([&] { device.Capture(1, [](Frame&, int) {}); },
              testing::ThrowsMessage<Error>(testing::HasSubstr("Info/CurrentRequestLayout")));
  EXPECT_EQ(driver.idle.size(), 2u);
  // The same device captures again, so the mode is looked up at each capture and not just on
  // opening.
  FakeDriver::Write(mode, 0);
  EXPECT_EQ(device.Capture(1, [](Frame&, int) {}), 1);
}

TEST(Plugin, SaysWhatIsMissing) {
  EXPECT_THAT([] { Plugin{"absent.so"}; }, ThrowsCode(kErrLibraryNotFound));
  // The library exists but lacks a plugin's entry points, which gives a different code.
  EXPECT_THAT([] { Plugin{"qxPropHandling.so"}; }, ThrowsCode(kErrSymbolNotFound));
}

}  // namespace
}  // namespace qx::host
