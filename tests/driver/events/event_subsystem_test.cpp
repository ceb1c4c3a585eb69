/*
 * Raises events as a board would and follows them to the host. RaiseEvent counts and signals a
 * raise if the event's Mode is Notify, EventWaitFor consumes a signal and returns the bit of its
 * event, and EventUpdateData publishes count and timestamp in the Results list. The subsystem must
 * be created before types are registered. The last two tests run these steps from several threads
 * at once.
 */
#include "driver/events/event_subsystem.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fixtures/test_driver.h"

namespace qx {
namespace {

using enum EventType;
using testing::ElementsAre;
using testing::HasSubstr;

class Events : public testing::Test {
 protected:
  Events() {
    driver_.CreateEventSubsystem();
    driver_.EventRegister(kFrameStart);
    driver_.EventRegister(kPnPArrival);
  }

  host::Component At(const std::string& path) const { return driver_["EventSubSystem/" + path]; }
  // A positive result is the bit of the event that ended the wait, 4 for kFrameStart and 1 for
  // kPnPArrival; -2134 means that none came in time.
  int WaitFor(int timeout_ms, int mask) const {
    return At("EventWaitFor").Call(timeout_ms, mask, 0, 0);
  }
  // The result, and the handle handed back.
  std::pair<int, HComponent> Update(int type) const {
    UParam params[] = {UParam::Int(type), UParam::Int(0), UParam::Int(0)};
    const int result = At("EventUpdateData").CallWith(params);
    return {result, params[1].value.As<HComponent>()};
  }

  test::TestDriver driver_;
};

TEST(WithoutEventSubsystem, EventsDoNothing) {
  test::TestDriver driver;
  EXPECT_FALSE(driver.EventRegister(kFrameStart));
  driver.RaiseEvent(kFrameStart, 0, 0);
  EXPECT_FALSE(driver.IsEventEnabled(kFrameStart));
  EXPECT_FALSE(driver.Lists().driverData.HasChild("EventSubSystem"));
}

TEST_F(Events, IgnoredEventIsNeitherCountedNorSignalled) {
  driver_.RaiseEvent(kFrameStart, 0, 5);
  EXPECT_EQ(WaitFor(1, 4), -2134);
  EXPECT_EQ(Update(4), std::pair(-2112, kInvalidHandle));
  EXPECT_EQ(Update(8), std::pair(-2112, kInvalidHandle));
  EXPECT_EQ(At("Results/FrameStart/Count").Get(), -1);
  EXPECT_THAT(At("Results/FrameStart/Timestamp").GetAll(), ElementsAre(-1, -1));
  // Update publishes 0 once the mode is Notify, so the raise made before was not kept for later.
  At("Settings/FrameStart/Mode").Set("Notify");
  Update(4);
  EXPECT_EQ(At("Results/FrameStart/Count").Get(), 0);
}

TEST_F(Events, RaisesAreCountedAndEndOneWaitOfAMatchingMask) {
  At("Settings/FrameStart/Mode").Set("Notify");
  At("Settings/PnPArrival/Mode").Set("Notify");
  driver_.RaiseEvent(kFrameStart, 0, 5);
  driver_.RaiseEvent(kFrameStart, 2, 70);
  driver_.RaiseEvent(kPnPArrival, 0, 0);
  // No registered type matches 2 or 8, so the wait returns 0 in spite of its timeout of -1 and
  // consumes nothing.
  EXPECT_EQ(WaitFor(-1, 2 | 8), 0);
  EXPECT_EQ(WaitFor(-1, 1 | 4), 1);
  EXPECT_EQ(WaitFor(0, 1), -2134);
  // Two raises of kFrameStart leave one signal: this wait takes it and the next one runs out,
  // while the count below still reads 2.
  EXPECT_EQ(WaitFor(-1, 1 | 4), 4);
  EXPECT_EQ(WaitFor(0, 1 | 4), -2134);

  EXPECT_EQ(Update(4), std::pair(0, At("Results/FrameStart").Handle()));
  EXPECT_EQ(At("Results/FrameStart/Count").Get(), 2);
  // The third argument of RaiseEvent comes first: the later raise, with 2 and 70, shows as 70, 2.
  EXPECT_THAT(At("Results/FrameStart/Timestamp").GetAll(), ElementsAre(70, 2));
  EXPECT_EQ(At("EventWaitFor").Call(0), -2113);
  EXPECT_EQ(At("EventUpdateData").Call(4), -2113);
}

TEST_F(Events, QueueDepthShowsOnlyWhileItsEventNotifies) {
  EXPECT_EQ(At("Settings/FrameStart/Type").GetText(), "FrameStart");
  for (const bool notify : {true, false}) {
    At("Settings/FrameStart/Mode").Set(notify);
    EXPECT_EQ(driver_.IsEventEnabled(kFrameStart), notify);
    EXPECT_EQ(At("Settings/FrameStart/QueueDepth").IsHidden(), !notify);
    EXPECT_TRUE(At("Settings/PnPArrival/QueueDepth").IsHidden());
  }
}

TEST_F(Events, FaultyRegistrationsAreOnlyReported) {
  At("Settings/FrameStart/Mode").Set("Notify");
  EXPECT_TRUE(driver_.EventRegister(kFrameStart));
  EXPECT_TRUE(driver_.IsEventEnabled(kFrameStart));
  EXPECT_THAT(driver_.LogText(), HasSubstr("qx::CDriver::EventRegister("));
  driver_.EventRegister(EventType{3});
  EXPECT_THAT(driver_.LogText(), HasSubstr("Unhandled event type 3."));
}

TEST_F(Events, CountAndStampAlwaysBelongTogether) {
  constexpr int kRaises = 20'000;
  At("Settings/FrameStart/Mode").Set("Notify");
  const std::jthread board([&] {
    for (int i = 1; i <= kRaises; ++i) driver_.RaiseEvent(kFrameStart, i, i);
  });
  // Signals of several raises may merge, so the loop follows the published count and not the
  // number of waits. It still reaches the end, because a raise that comes after an update leaves a
  // signal for the next wait.
  for (int count = 0; count < kRaises;) {
    ASSERT_EQ(WaitFor(-1, 4), 4);
    Update(4);
    count = At("Results/FrameStart/Count").Get();
    ASSERT_THAT(At("Results/FrameStart/Timestamp").GetAll(), ElementsAre(count, count));
  }
}

// Several threads publish while the board raises: none may write an older raise over a newer one,
// and a reader under the tree lock sees each count with its own stamp.
TEST_F(Events, PublishersNeverTakeTheCountBack) {
  constexpr int kPublishers = 4;
  constexpr int kUpdates = 20'000;
  At("Settings/FrameStart/Mode").Set("Notify");
  const host::Component count = At("Results/FrameStart/Count");
  const host::Component stamp = At("Results/FrameStart/Timestamp");
  std::atomic<bool> publishing = true;
  std::atomic<int> wentBack = 0;
  std::atomic<int> torn = 0;
  std::jthread board([&] {
    for (int i = 1; publishing; ++i) driver_.RaiseEvent(kFrameStart, i, i);
  });
  {
    // Leaving this block destroys the vector and so joins the publishers. The board raises until
    // then and is stopped afterwards by the flag, without which its own join would not return.
    std::vector<std::jthread> publishers;
    for (int p = 0; p < kPublishers; ++p) {
      publishers.emplace_back([&] {
        for (int i = 0; i < kUpdates; ++i) {
          const int before = count.Get();
          Update(4);
          if (count.Get() < before) ++wentBack;
          // Count and stamp are two reads; without the lock another publisher could write between
          // them and the pair would look torn.
          qxPropLockTree();
          const int published = count.Get();
          if (stamp.GetAll() != std::vector<int>{published, published}) ++torn;
          qxPropUnlockTree();
        }
      });
    }
  }
  publishing = false;
  EXPECT_EQ(wentBack, 0);
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace qx
