#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/proptree/tree_fixture.h"

namespace qx::test {
namespace {

using Handlers = TreeFixture;
using testing::ElementsAre;
using testing::IsEmpty;

TEST_F(Handlers, RunOutwardsThenInTheListsThatInherit) {
  const HComponent value = AddInt(list_, "Value");
  const HComponent middle = Derive(list_, "Middle");
  const HComponent leaf = Derive(middle, "Leaf");
  Write(In(Derive(list_, "Independent"), "Value"), 1);
  Watch(list_);
  Watch(value);
  EXPECT_THAT(TakeCalls(), IsEmpty());

  Write(value, 0);
  EXPECT_THAT(TakeCalls(),
              ElementsAre(value, list_, In(middle, "Value"), middle, In(leaf, "Value"), leaf));
  Write(In(leaf, "Value"), 0);
  EXPECT_THAT(TakeCalls(), ElementsAre(In(leaf, "Value"), leaf));
}

TEST_F(Handlers, RunForValuesOnlyAndNotOnceDeleted) {
  const HComponent value = AddInt(list_, "Value");
  const HComponent method = Watch(value);
  Write(value, 5, kMaxValue);
  SetFlags(value, true, kHidden);
  SetChoices(value, {{"One", 1}});
  EXPECT_EQ(TryWrite(value, {6}), kErrValTooLarge);
  EXPECT_THAT(TakeCalls(), IsEmpty());

  Resize(value, 1);
  Ok(qxPropRestoreDefault(value));
  Ok(qxPropRestoreDefault(list_));
  EXPECT_THAT(TakeCalls(), ElementsAre(value, value, value));

  Ok(qxPropUnregisterComponent(method));
  EXPECT_EQ(Watch(AddInt(list_, "Other")), method);  // Another method under the same handle.
  Write(value, 1);
  EXPECT_THAT(TakeCalls(), IsEmpty());
}

TEST_F(Handlers, AreNotReenteredButRunOnceMoreAfterARealChange) {
  const HComponent value = AddInt(list_, "Value");
  Ints seen;
  int (*adjust)(int) = [](int v) { return std::min(v, 10); };
  Attach(list_, [&](HComponent) {
    const int before = Read(value);
    Write(value, adjust(before));
    seen.push_back(before);
  });
  Write(value, 5);
  Write(value, 50);
  adjust = [](int v) { return v + 1; };
  Write(value, 100);
  EXPECT_EQ(seen, (Ints{5, 50, 10, 100, 101}));
}

TEST_F(Handlers, AreHeldBackWhileMutedAndAllRunAfterwards) {
  const HComponent nested = AddList(list_, "Nested");
  const HComponent a = AddInt(nested, "A");
  const HComponent b = AddInt(nested, "B");
  const HComponent beside = AddInt(list_, "Beside");
  const HComponent derived = Derive(list_, "Derived");
  Write(In(derived, "B"), 1);
  for (const HComponent component : {a, b, beside, list_}) Watch(component);

  Mute(nested, true);
  Write(a, 1);
  Mute(a, true);
  Mute(a, false);
  EXPECT_THAT(TakeCalls(), IsEmpty());
  Mute(nested, false);
  EXPECT_THAT(TakeCalls(), ElementsAre(a, In(derived, "A"), b, In(derived, "B"), list_, derived));
  Mute(nested, false);
  EXPECT_THAT(TakeCalls(), IsEmpty());
}

TEST_F(Handlers, MayDeleteWhatLaterHandlersWouldGet) {
  const HComponent value = AddInt(list_, "Value");
  const HComponent derived = Derive(list_, "Derived");
  Watch(value);
  Attach(list_, [&](HComponent) { Ok(qxPropDeleteList(derived)); });
  Write(value, 1);
  EXPECT_THAT(TakeCalls(), ElementsAre(value));
}

TEST_F(Handlers, AReadCallbackRefreshesTheValueAndIsNotReentered) {
  const HComponent base = AddInt(list_, "Input");
  const ReadCallback refresh = [](HComponent input, std::size_t, const UParam* context,
                                  std::size_t) {
    Write(input, Read(input) + context->value.As<int>());
    return 0;
  };
  HCallback callback = 0;
  Ok(qxPropCreateCallback(refresh, UParam::Int(10), &callback));
  Ok(qxPropRegisterCallback(base, callback));
  const HComponent derived = In(Derive(list_, "Derived"), "Input");
  EXPECT_EQ(Read(base), 10);
  EXPECT_EQ(ReadText(derived), "20");
  Ok(qxPropDeleteCallback(callback));
  EXPECT_EQ(Read(base), 10);
}

TEST_F(Handlers, AValidationCallbackKeepsValuesOut) {
  const HComponent name = AddProperty(list_, "Name", ValueType::kString);
  const ValidateCallback validate = [](HComponent, const UParam* values, std::size_t count,
                                       const UParam*) -> int {
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(values[0].tag, ParamTag::kString);
    const char first = *values[0].value.As<const char*>();
    if (first == '!') qxPropSetLastError(kErrValidationFailed, "No shouting");
    return first == '!' || first == '?' ? kErrValidationFailed : kNoError;
  };
  HCallback callback = 0;
  Ok(qxPropCreateCallback(validate, {}, &callback));
  Ok(qxPropRegisterCallback(name, callback));
  Watch(name);
  Ok(HostWrite(name, "fine"));
  EXPECT_EQ(HostWrite(name, "!bad"), kErrValidationFailed);
  EXPECT_EQ(LastError().second, "No shouting");
  EXPECT_EQ(TryWrite(name, {"?bad"}), kErrValidationFailed);
  EXPECT_EQ(LastError().second, "Name");
  EXPECT_EQ(ReadText(name), "fine");
  EXPECT_EQ(TakeCalls().size(), 1u);
  Ok(qxPropDeleteCallback(callback));
}

using Threads = TreeFixture;

TEST_F(Threads, NoOperationWaitsForAHandlerOrAPublicLock) {
  const HComponent text = AddProperty(list_, "Text", ValueType::kString);
  const HComponent trigger = AddInt(list_, "Trigger");
  Write(text, "a text too long for the small-string buffer");
  Attach(trigger, [&](HComponent) {
    std::jthread([&] {
      Ok(qxPropLockGlobal());
      Write(text, "other");
      Ok(qxPropUnlockGlobal());
      EXPECT_EQ(qxPropUnlockTree(), kErrUnsupportedOperation);
    });
  });

  Ok(qxPropSetLastError(kErrInternal, "mine"));
  Ok(qxPropLockTree());
  Ok(qxPropLockTree());
  const char* held = Read<const char*>(text);
  Ok(qxPropUnlockTree());
  Write(trigger, 1);
  EXPECT_EQ(ReadText(text), "other");
  EXPECT_STREQ(held, "a text too long for the small-string buffer");
  Ok(qxPropUnlockTree());
  EXPECT_EQ(LastError(), std::pair(int{kErrInternal}, std::string("mine")));
}

TEST_F(Threads, WriteDeriveAndDeleteSideBySide) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  const HComponent counter = AddInt(top_, "Counter");
  const HComponent shared = AddInt(list_, "Shared");
  std::atomic<int> baseCalls = 0;
  Attach(shared, [&](HComponent changed) { baseCalls += changed == shared; });
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, name = "Derived" + std::to_string(t)] {
        for (int round = 0; round < kRounds; ++round) {
          const HComponent derived = Derive(list_, name.c_str());
          Write(shared, round);
          Write(In(derived, "Shared"), -1);
          EXPECT_EQ(ReadText(In(derived, "Shared")), "-1");
          Ok(qxPropDeleteList(derived));
          qxPropLockTree();
          Write(counter, Read(counter) + 1);
          qxPropUnlockTree();
        }
      });
    }
  }
  EXPECT_EQ(baseCalls, kThreads * kRounds);
  EXPECT_EQ(Read(counter), kThreads * kRounds);
}

// Whoever finds the tree lock taken waits, briefly or asleep, and sees what the holder wrote.
TEST_F(Threads, TheTreeLockKeepsOutAllOthersWhoTakeIt) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  int count = 0;  // guarded by the tree lock alone
  std::latch started(kThreads + 1);
  {
    Ok(qxPropLockTree());
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        started.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round) {
          Ok(qxPropLockTree());
          ++count;
          Ok(qxPropUnlockTree());
        }
      });
    }
    started.arrive_and_wait();
    // Long past any wait before sleeping, so that the first turns find sleepers to wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++count;
    Ok(qxPropUnlockTree());
  }
  EXPECT_EQ(count, kThreads * kRounds + 1);
}

// Readers share the lock, and a single number is written while they read: each read must still
// give a value as some write left it, whole, and each write run its handler once.
TEST_F(Threads, ReadsGiveWholeValuesWhileOthersWrite) {
  constexpr int kRounds = 2000;
  constexpr std::uint64_t kPattern = 0x0101010101010101;  // Each byte of a value is the same.
  const HComponent wide = AddProperty(list_, "Wide", ValueType::kInt64);
  const HComponent triple = AddProperty(list_, "Triple", ValueType::kInt, kSetting, 3);
  const HComponent name = AddProperty(list_, "Name", ValueType::kString);
  Write(wide, static_cast<std::int64_t>(kPattern));
  Write(name, std::string(40, 'a').c_str());
  const HComponent derived = Derive(list_, "Derived");
  std::atomic<int> handlerRuns = 0;
  Attach(wide, [&](HComponent changed) { handlerRuns += changed == wide; });
  std::atomic<bool> writing = true;
  {
    std::vector<std::jthread> writers;
    for (int w = 0; w < 2; ++w) {
      writers.emplace_back([&] {
        for (int round = 0; round < kRounds; ++round) {
          const int k = 1 + round % 100;
          Write(wide, static_cast<std::int64_t>(kPattern * k));
          Ok(TryWrite(triple, {k, k, k}));
          Write(name, std::string(40, static_cast<char>('a' + k % 26)).c_str());
        }
      });
    }
    std::vector<std::jthread> readers;
    for (int r = 0; r < 4; ++r) {
      readers.emplace_back([&, list = r % 2 == 0 ? list_ : derived] {
        while (writing) {
          const auto number = static_cast<std::uint64_t>(Read<std::int64_t>(In(list, "Wide")));
          EXPECT_TRUE(number != 0 && number % kPattern == 0) << std::hex << number;
          UValue slots[3];
          Ok(qxPropReadValues(In(list, "Triple"), {ValueType::kInt, 3, slots}, 0));
          EXPECT_TRUE(slots[0] == slots[1] && slots[1] == slots[2]);
          const std::string text = ReadText(In(list, "Name"));
          EXPECT_EQ(text, std::string(40, text.front()));
        }
      });
    }
    writers.clear();
    writing = false;
  }
  EXPECT_EQ(handlerRuns, 2 * kRounds);
}

// A capture shows and hides entries while other threads read them. The flags that only show change
// beside the readers: no change is lost when two threads change one component, each reaches the
// derived lists, and none passes a list that set that flag itself.
TEST_F(Threads, FlagsThatOnlyShowChangeBesideReadersAndReachTheDerivedLists) {
  constexpr int kRounds = 2000;
  const HComponent value = AddInt(list_, "Value");
  const HComponent other = AddInt(list_, "Other");
  const HComponent middle = Derive(list_, "Middle");
  const HComponent leaf = Derive(middle, "Leaf");
  const HComponent middleValue = In(middle, "Value");
  const HComponent leafValue = In(leaf, "Value");
  SetFlags(middleValue, false, kHostHint);
  const auto kept = Info<ComponentFlags>(value, InfoItem::kFlags);
  const auto flagsOf = [](HComponent component) {
    return Info<ComponentFlags>(component, InfoItem::kFlags);
  };
  std::atomic<bool> writing = true;
  {
    std::vector<std::jthread> writers;
    for (const ComponentFlags flag : {kHidden, kHostHint}) {
      writers.emplace_back([&, flag] {
        for (int round = 0; round < kRounds; ++round) SetFlags(value, round % 2 != 0, flag);
      });
    }
    // A right takes the lock alone, beside them in the same lists.
    writers.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) SetFlags(other, round % 2 != 0, kWritable);
    });
    std::vector<std::jthread> readers;
    for (int r = 0; r < 3; ++r) {
      readers.emplace_back([&] {
        while (writing) {
          for (const HComponent component : {value, middleValue, leafValue}) {
            EXPECT_EQ(flagsOf(component) & ~(kHidden | kHostHint), kept);
          }
          EXPECT_EQ(flagsOf(leafValue) & kHostHint, kNoFlags);
          EXPECT_EQ(Read(In(leaf, "Other")), 0);
        }
      });
    }
    writers.clear();
    writing = false;
  }
  EXPECT_EQ(flagsOf(value), kept | kHidden | kHostHint);
  EXPECT_EQ(flagsOf(middleValue), kept | kHidden);
  EXPECT_EQ(flagsOf(leafValue), kept | kHidden);
  EXPECT_EQ(flagsOf(In(leaf, "Other")), flagsOf(other));
}

// The code of a list of the root that is closed while one of its methods runs elsewhere.
struct ClosedCode {
  HComponent value = kInvalidHandle;
  std::promise<void> inside;
  std::shared_future<void> release;
  std::atomic<int> handlerRuns = 0;
  std::atomic<int> callbackRuns = 0;
};

ClosedCode& CodeIn(const UParam* context) { return *context->value.As<ClosedCode*>(); }

// A callback that counts the reads of the code's value.
HCallback CountReads(ClosedCode& code) {
  const ReadCallback beforeRead = [](HComponent, std::size_t, const UParam* context, std::size_t) {
    ++CodeIn(context).callbackRuns;
    return 0;
  };
  HCallback callback = 0;
  Ok(qxPropCreateCallback(beforeRead, UParam::Pointer(&code), &callback));
  Ok(qxPropRegisterCallback(code.value, callback));
  return callback;
}

// What a method answers: its result, or the code of a call that failed.
std::intptr_t AnswerOf(HComponent method) {
  std::intptr_t result = 0;
  const int failure = qxPropCallMethod(method, nullptr, 0, &result);
  return failure != kNoError ? failure : result;
}

TEST_F(Threads, AClosedListLetsCallsInFlightFinishAndKeepsNewOnesOut) {
  const HComponent device = AddList(kRootHandle, "Device");
  std::promise<void> release;
  ClosedCode code{.value = AddInt(device, "Value"), .release = release.get_future().share()};
  const UParam context = UParam::Pointer(&code);
  const auto addMethod = [&](const char* name, MethodFunction function) {
    HComponent method = kInvalidHandle;
    Ok(qxPropCreateMethod(device, name, function, context, kReadable, kAnyIndex, &method));
    return method;
  };
  // Tells that it is inside, and writes the value once it is let go.
  const HComponent blocking = addMethod(
      "Block@i", [](HComponent, std::size_t, const UParam* context, std::size_t, UParam*) {
        CodeIn(context).inside.set_value();
        CodeIn(context).release.wait();
        Write(CodeIn(context).value, 5);
        return std::intptr_t{1};
      });
  const HComponent probe =
      addMethod("Probe@i", [](HComponent, std::size_t, const UParam*, std::size_t, UParam*) {
        return std::intptr_t{7};
      });
  Ok(qxPropAttachChangedHandler(
      code.value, addMethod("OnChange@ii", [](HComponent, std::size_t, const UParam* context,
                                              std::size_t, UParam*) {
        ++CodeIn(context).handlerRuns;
        return std::intptr_t{0};
      })));
  const HCallback callback = CountReads(code);

  auto inFlight = std::async(std::launch::async, AnswerOf, blocking);
  code.inside.get_future().wait();
  auto closing = std::async(std::launch::async, [&] {
    const HComponent lists[] = {device};
    return std::pair(qxPropCloseLists(lists, 1), AnswerOf(probe));  // its own calls still run
  });
  std::intptr_t refused = 0;
  while ((refused = AnswerOf(probe)) == 7) std::this_thread::yield();  // until the close has begun
  EXPECT_EQ(refused, kErrComponentIDInvalid);
  EXPECT_EQ(closing.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // Other lists of the root go on while the close waits: as many as there are inner locks, so that
  // one of them shares the closing list's.
  for (int round = 0; round < 33; ++round) {
    const HComponent other = AddList(kRootHandle, "Other");
    HComponent otherProbe = kInvalidHandle;
    Ok(qxPropCreateMethod(
        other, "Probe@i",
        [](HComponent, std::size_t, const UParam*, std::size_t, UParam*) {
          return std::intptr_t{8};
        },
        context, kReadable, kAnyIndex, &otherProbe));
    EXPECT_EQ(AnswerOf(otherProbe), 8);
    Ok(qxPropDeleteList(other));
  }

  // Values stay, but handlers and callbacks do not run for a newcomer.
  const int handlerRuns = code.handlerRuns;
  const int callbackRuns = code.callbackRuns;
  Write(code.value, 3);
  EXPECT_EQ(Read(code.value), 3);
  EXPECT_EQ(code.handlerRuns, handlerRuns);
  EXPECT_EQ(code.callbackRuns, callbackRuns);

  // The call in flight finishes, with the handler of its write, before the close returns.
  release.set_value();
  EXPECT_EQ(inFlight.get(), 1);
  EXPECT_EQ(code.handlerRuns, handlerRuns + 1);
  EXPECT_EQ(closing.get(), std::pair(int{kNoError}, std::intptr_t{7}));
  EXPECT_EQ(AnswerOf(probe), kErrComponentIDInvalid);

  const HComponent notOfTheRoot[] = {list_};
  EXPECT_EQ(qxPropCloseLists(notOfTheRoot, 1), kErrUnsupportedOperation);
  const HComponent root[] = {kRootHandle};
  EXPECT_EQ(qxPropCloseLists(root, 1), kErrUnsupportedOperation);
  Ok(qxPropDeleteCallback(callback));
  Ok(qxPropDeleteList(device));
  EXPECT_EQ(AnswerOf(probe), kErrInvalidListID);
}

// A copy of a list of the root, and a list derived from one, placed in another list of the root:
// their methods and callbacks are the code of the list they came from, and close with it.
TEST_F(Threads, MethodsAndCallbacksTakenElsewhereCloseWithTheListTheyCameFrom) {
  const HComponent device = AddList(kRootHandle, "Device");
  const HComponent source = AddList(device, "Source");
  std::promise<void> release;
  ClosedCode code{.value = AddInt(source, "Value"), .release = release.get_future().share()};
  const UParam context = UParam::Pointer(&code);
  const auto addMethod = [&](HComponent list, const char* name, MethodFunction function) {
    HComponent method = kInvalidHandle;
    Ok(qxPropCreateMethod(list, name, function, context, kReadable, kAnyIndex, &method));
  };
  addMethod(source, "Block@i",
            [](HComponent, std::size_t, const UParam* context, std::size_t, UParam*) {
              CodeIn(context).inside.set_value();
              CodeIn(context).release.wait();
              return std::intptr_t{1};
            });
  addMethod(source, "Probe@i", [](HComponent, std::size_t, const UParam*, std::size_t, UParam*) {
    return std::intptr_t{7};
  });
  const HCallback callback = CountReads(code);
  const HComponent copy = Copy(source, "Copy");
  const HComponent derived = Derive(source, "Derived");
  HComponent loose = kInvalidHandle;  // Placed nowhere.
  Ok(qxPropCreateListCopy(&loose, source, "Loose"));
  const HComponent probes[] = {In(copy, "Probe@i"), In(derived, "Probe@i"), In(loose, "Probe@i")};
  for (const HComponent probe : probes) EXPECT_EQ(AnswerOf(probe), 7);
  Read(In(copy, "Value"));
  EXPECT_EQ(code.callbackRuns, 1);

  // A copy of a list that is deleted unclosed keeps its methods, as ever.
  const HComponent unclosed = AddList(kRootHandle, "Unclosed");
  addMethod(unclosed, "Probe@i", [](HComponent, std::size_t, const UParam*, std::size_t, UParam*) {
    return std::intptr_t{8};
  });
  const HComponent unclosedCopy = Copy(unclosed, "UnclosedCopy");
  Ok(qxPropDeleteList(unclosed));
  EXPECT_EQ(AnswerOf(In(unclosedCopy, "Probe@i")), 8);

  // The close waits for a call of a copy, and keeps new ones out of all three.
  auto inFlight = std::async(std::launch::async, AnswerOf, In(copy, "Block@i"));
  code.inside.get_future().wait();
  auto closing = std::async(std::launch::async, [&] {
    const HComponent lists[] = {device};
    const int closed = qxPropCloseLists(lists, 1);
    const std::intptr_t ownCall = AnswerOf(probes[0]);  // the closing thread's still run
    Ok(qxPropDeleteList(device));
    return std::tuple(closed, ownCall, AnswerOf(probes[0]));  // until the list is gone
  });
  std::intptr_t refused = 0;
  while ((refused = AnswerOf(probes[0])) == 7 &&
         closing.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) {
    std::this_thread::yield();
  }
  EXPECT_EQ(refused, kErrComponentIDInvalid);
  EXPECT_EQ(closing.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  for (const HComponent probe : probes) EXPECT_EQ(AnswerOf(probe), kErrComponentIDInvalid);
  EXPECT_EQ(Read(In(derived, "Value")), 0);
  EXPECT_EQ(code.callbackRuns, 1);

  release.set_value();
  EXPECT_EQ(inFlight.get(), 1);
  EXPECT_EQ(closing.get(),
            std::tuple(int{kNoError}, std::intptr_t{7}, std::intptr_t{kErrComponentIDInvalid}));
  for (const HComponent probe : probes) EXPECT_EQ(AnswerOf(probe), kErrComponentIDInvalid);
  // What the copies show stays theirs.
  Write(In(copy, "Value"), 4);
  EXPECT_EQ(Read(In(copy, "Value")), 4);
  EXPECT_EQ(Read(In(loose, "Value")), 0);
  EXPECT_EQ(code.callbackRuns, 1);
  Ok(qxPropDeleteCallback(callback));
  Ok(qxPropDeleteList(loose));
}

// Lists below the root that nothing links go on side by side; deriving from one into another links
// them while both are written.
TEST_F(Threads, TreesApartAndTheDerivedListsThatLinkThem) {
  constexpr int kRounds = 300;
  const HComponent other = AddList(kRootHandle, "Other");
  const HComponent otherValue = AddInt(other, "Value");
  const HComponent shared = AddInt(list_, "Shared");
  std::atomic<int> baseCalls = 0;
  Attach(shared, [&](HComponent changed) { baseCalls += changed == shared; });
  std::atomic<int> linkersLeft = 2;
  int writes = 0;
  {
    std::vector<std::jthread> threads;
    // These two write until the others are done.
    threads.emplace_back([&] {
      for (; linkersLeft > 0; ++writes) {
        Write(shared, writes % kRounds);
        EXPECT_NE(Info<int>(shared, InfoItem::kChangeStamp),
                  Info<int>(top_, InfoItem::kChangeStamp));
      }
    });
    threads.emplace_back([&] {
      for (int round = 0; linkersLeft > 0; ++round) {
        Write(otherValue, round);
        EXPECT_EQ(Read(otherValue), round);
        EXPECT_NE(Info<int>(otherValue, InfoItem::kChangeStamp),
                  Info<int>(kRootHandle, InfoItem::kChangeStamp));
      }
    });
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        HComponent derived = kInvalidHandle;
        Ok(qxPropCreateDerivedList(&derived, list_, "Derived"));
        const HComponent entry = Register(other, derived);
        const HComponent inherited = In(entry, "Shared");
        for (int read = 0; read < 10; ++read) {
          EXPECT_THAT(Read(inherited), testing::AllOf(testing::Ge(0), testing::Lt(kRounds)));
        }
        Write(inherited, -1);
        EXPECT_EQ(Read(inherited), -1);
        Ok(qxPropUnregisterComponent(entry));
      }
      --linkersLeft;
    });
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        const HComponent apart = AddList(kRootHandle, "Apart");
        Write(AddInt(AddList(apart, "Below"), "Value"), round);
        EXPECT_EQ(Read(In(apart, "Value")), round);
        Ok(qxPropUnregisterComponent(apart));
      }
      --linkersLeft;
    });
  }
  EXPECT_EQ(baseCalls, writes);
  Ok(qxPropDeleteList(other));
}

// A handler on the root runs for a write below any of its lists, while another thread adds to the
// list that holds the handler's method.
TEST_F(Threads, TheRootsHandlersRunForWritesInEveryList) {
  constexpr int kRounds = 200;
  const HComponent other = AddList(kRootHandle, "Other");
  const HComponent theirs = AddInt(other, "Theirs");
  std::atomic<int> calls = 0;
  int writes = 0;
  // Counted without ordering the threads, which would hide a missing lock.
  Attach(kRootHandle, [&](HComponent changed) {
    calls.fetch_add(changed == kRootHandle, std::memory_order_relaxed);
  });
  {
    std::vector<std::jthread> threads;
    std::atomic<bool> adding = true;
    threads.emplace_back([&] {
      for (; adding.load(std::memory_order_relaxed); ++writes) Write(theirs, writes);
    });
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        AddInt(top_, ("Added" + std::to_string(round)).c_str(), round);
      }
      adding.store(false, std::memory_order_relaxed);
    });
  }
  EXPECT_EQ(calls, writes + kRounds);
  Ok(qxPropDeleteList(other));
}

}  // namespace
}  // namespace qx::test
