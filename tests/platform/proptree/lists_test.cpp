/*
 * Drives the property tree's C functions through lists: where entries land, which calls are
 * refused, when handles and list ids die, and how derived lists follow their base. A derived entry
 * shows what its base shows until something is set on it, and the tests follow that down chains of
 * two or three derivations by changing one link and reading at another. Deleting a base turns this
 * around: the list below it has to take over what it had merely been showing. Order matters
 * throughout, since a copy, a cut or a restore freezes or drops whatever was in force at that
 * moment.
 */
#include "platform/proptree/tree_fixture.h"

namespace qx::test {
namespace {

using Lists = TreeFixture;
using enum InfoItem;

TEST_F(Lists, AreSparseAndWalkedByPosition) {
  // An empty list is no error: asking for its first entry succeeds and answers kInvalidHandle.
  EXPECT_EQ(Info(list_, kFirstEntry), kInvalidHandle);
  EXPECT_EQ(Info<int>(list_, kHasEntries), 0);
  const auto add = [&](const char* name, EntryIndex index) {
    return AddProperty(list_, name, ValueType::kDouble, kSetting, 1, index);
  };
  // Slot 7 is taken first, so the next two show that an index left open is filled from the bottom
  // and not after the highest entry: "Zero" lands in 0 and "One" in 1.
  const HComponent seven = add("Seven", 7);
  const HComponent zero = add("Zero", kAnyIndex);
  const HComponent one = add("One", kLowestFreeIndex);
  EXPECT_EQ(one, SiblingHandle(seven, 1));
  EXPECT_EQ(Info<int>(one, kType), 0x10002);

  // This leaves slots 1 and 7. The free index is then the hole at 0, the count is 2 and not the
  // highest index plus one, and walking to the next sibling steps from 1 straight to 7.
  Ok(qxPropUnregisterComponent(zero));
  EXPECT_EQ(Info<int>(list_, kFreeIndex), 0);
  EXPECT_EQ(Info<int>(list_, kEntryCount), 2);
  EXPECT_EQ(Info(list_, kFirstEntry), one);
  EXPECT_EQ(Info(seven, kFirstSibling), one);
  EXPECT_EQ(Info(one, kNextSibling), seven);
  EXPECT_EQ(Info(seven, kNextSibling), kInvalidHandle);
  EXPECT_EQ(Info(seven, kParent), list_);
  EXPECT_EQ(Info(top_, kParent), kRootHandle);
  EXPECT_EQ(Info(kRootHandle, kFirstSibling), kInvalidHandle);
  // The contents handle serves to address entries by index: with 7 put in as the index it equals
  // the handle that creating "Seven" returned.
  EXPECT_EQ(SiblingHandle(Info(list_, kContents), 7), seven);
}

TEST_F(Lists, RefuseWhatWouldBreakTheTree) {
  const HComponent taken = AddInt(list_, "Taken");
  HComponent created = kInvalidHandle;
  const auto create = [&](HComponent parent, const char* name, EntryIndex index) {
    return qxPropCreateProperty(parent, name, ValueType::kInt, 1, kSetting, "", index, &created);
  };
  // Slot 0 already holds "Taken", so a new name does not help. The next call has it the other way
  // round: slot 1 is free, but the name is in use in this list.
  EXPECT_EQ(create(list_, "Other", 0), kErrListEntryOccupied);
  EXPECT_EQ(create(list_, "Taken", 1), kErrComponentAlreadyRegistered);
  EXPECT_EQ(create(taken, "Other", 0), kErrNotAList);
  EXPECT_EQ(create(list_, nullptr, 1), kErrInvalidInputParameter);
  EXPECT_EQ(qxPropRegisterComponent(top_, list_, kAnyIndex, &created),
            kErrComponentHasOwnerAlready);
  EXPECT_EQ(qxPropDeleteList(kRootHandle), kErrUnsupportedOperation);

  HComponent derived = kInvalidHandle;
  // The derived list mirrors top_, which holds list_. Placed inside list_ it would contain a
  // mirror of itself, and so on without end, so registering it has to fail.
  Ok(qxPropCreateDerivedList(&derived, top_, "Endless"));
  EXPECT_EQ(qxPropRegisterComponent(list_, derived, kAnyIndex, &created),
            kErrCantRegisterComponent);
  // The refused list still belongs to nobody, so it is deleted by hand.
  Ok(qxPropDeleteList(derived));
}

// Each parameter is looked at as what the operation expects, and a count is checked against the
// property before a slot is read: the one slot below stands for a buffer of any claimed size.
TEST_F(Lists, RefuseParametersThatDoNotFit) {
  const HComponent one = AddInt(list_, "One", 3);
  const HComponent growable = AddProperty(list_, "Growable", ValueType::kInt, kSetting | kGrowable);
  const HComponent text = AddProperty(list_, "Text", ValueType::kString);
  // The 7 differs from the 3 that "One" starts with, so a refused write that stored its value
  // after all would show in the reads at the end.
  UValue slot{7};
  const auto get = [&](HComponent component, InfoItem item, std::vector<UParam> params) {
    UParam result;
    return qxPropGetComponentInfo(component, item, params.data(), params.size(), &result);
  };
  const auto set = [&](HComponent component, InfoItem item, std::vector<UParam> params) {
    return qxPropSetComponentInfo(component, item, params.data(), params.size());
  };
  // Whatever count is claimed, the buffer is this single slot. An operation that read the values
  // before checking the count would run past it.
  const auto write = [&](HComponent property, std::uint32_t count, int index = 0,
                         WriteMode mode = WriteMode::kValues,
                         decltype(&qxPropWriteValues) operation = qxPropWriteValues) {
    return operation(property, {ValueType::kInt, count, &slot}, index, mode, 0);
  };
  const auto read = [&](HComponent property, std::uint32_t count, int index = 0) {
    return qxPropReadValues(property, {ValueType::kInt, count, &slot}, index);
  };
  constexpr std::uint32_t kAll = 0xFFFFFFFF;
  // One more than 2^24, that is 16777217 values, the smallest count tested here that a growable
  // property refuses.
  constexpr std::uint32_t kBeyondGrowth = (1u << 24) + 1;
  // The calls run while this table is being filled, from top to bottom, and their codes are
  // compared afterwards. A case that changed the tree would therefore affect the cases below it.
  const struct {
    const char* what;
    int code;
    int expected;
  } cases[] = {
      {"a child's name given as a number", get(list_, kChild, {UParam::Int(5)}),
       kErrInvalidInputParameter},
      {"a name to look for given as a handle", get(list_, kHasChild, {UParam::Handle(one)}),
       kErrInvalidInputParameter},
      {"a child's name left out", get(list_, kChild, {}), kErrWrongParamCount},
      {"a block's index given as a text", get(text, kBlockSize, {UParam::String("0")}),
       kErrInvalidInputParameter},
      {"a count given as a fraction", set(growable, kValueCount, {UParam::Double(2)}),
       kErrInvalidInputParameter},
      {"a flag mask given as a text", set(one, kFlags, {UParam::Int(1), UParam::String("4")}),
       kErrInvalidInputParameter},
      {"muting given as a pointer", set(list_, kHandlersMuted, {UParam::Pointer(this)}),
       kErrInvalidInputParameter},
      {"a document text given as a number", set(one, kDocString, {UParam::Int(9)}),
       kErrInvalidInputParameter},
      {"a user pointer given as a number", set(one, kUserPointer, {UParam::Int64(9)}),
       kErrInvalidInputParameter},
      {"a level given as a text", set(one, kLevel, {UParam::String("1")}),
       kErrInvalidInputParameter},
      {"16 M values into one fixed value", write(one, 1u << 24), kErrValIDOutOfBounds},
      {"all counts into one fixed value, by the host",
       write(one, kAll, 0, WriteMode::kValues, qxPropHostWriteValues), kErrValIDOutOfBounds},
      {"two values into one fixed value", write(one, 2), kErrValIDOutOfBounds},
      {"a value beyond the last fixed one", write(one, 1, 1), kErrValIDOutOfBounds},
      {"more than a growable property can hold", write(growable, kBeyondGrowth),
       kErrValIDOutOfBounds},
      {"all counts into a growable property", write(growable, kAll), kErrValIDOutOfBounds},
      {"two values into a limit", write(growable, 2, kMaxValue), kErrValIDOutOfBounds},
      {"16 M values to validate against one",
       qxPropValidateValues(one, {ValueType::kInt, 1u << 24, &slot}), kErrValIDOutOfBounds},
      {"an undefined write mode", write(one, 1, 0, WriteMode{7}), kErrInvalidInputParameter},
      {"no write mode", write(one, 1, 0, WriteMode{0}), kErrInvalidInputParameter},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(each.code, each.expected) << each.what;
  }
  // A write that is refused for its count answers as a read of that count does.
  EXPECT_EQ(read(one, 1u << 24), kErrValIDOutOfBounds);
  EXPECT_EQ(read(growable, kAll), kErrValIDOutOfBounds);

  // A refusal must leave no trace: the value, the growable property's count of 1, the flags and
  // the muting are as they were before the table.
  EXPECT_EQ(Read(one), 3);
  EXPECT_EQ(Info<int>(growable, kValueCount), 1);
  EXPECT_EQ(Info<ComponentFlags>(one, kFlags), kSetting);
  EXPECT_EQ(Info<int>(list_, kHandlersMuted), 0);
}

TEST_F(Lists, DeadHandlesStayDead) {
  const HComponent inner = AddList(list_, "Inner");
  const HComponent property = AddInt(inner, "Value");
  Ok(qxPropDeleteList(inner));
  EXPECT_FALSE(Exists(inner));
  EXPECT_FALSE(Exists(kInvalidHandle));
  // "Inner" was an entry of list_, which still lives, so its handle fails as an unknown component.
  // The handle of "Value" below names an entry of the deleted list itself and fails with
  // kErrInvalidListID.
  EXPECT_EQ(qxPropRestoreDefault(inner), kErrComponentIDInvalid);
  EXPECT_EQ(qxPropUnregisterComponent(SiblingHandle(inner, kAnyIndex)), kErrComponentIDInvalid);

  // Builds the same names in the same places again. The old handle of "Value" must not reach the
  // new property, or a write through a stale handle would change a stranger's value.
  AddInt(AddList(list_, "Inner"), "Value");
  EXPECT_EQ(TryWrite(property, {1}), kErrInvalidListID);
  EXPECT_EQ(LastError().first, kErrInvalidListID);
}

TEST_F(Lists, IdsRunOutAndComeBackOldestFirst) {
  std::vector<HComponent> lists;
  // These lists are placed nowhere, so nothing else would delete them. Their handles are kept for
  // that, and in order of creation.
  HComponent list = kInvalidHandle;
  while (qxPropCreateList(&list, "L", 0, kReadWrite) == kNoError) lists.push_back(list);
  EXPECT_EQ(LastError().first, kErrCantAllocateNewList);
  for (const HComponent each : lists) Ok(qxPropDeleteList(each));
  Ok(qxPropCreateList(&list, "L", 0, kReadWrite));
  // The first list deleted gives its id back first. Reuse in that order keeps a stale handle from
  // meaning another list for as long as possible.
  EXPECT_EQ(list, lists.front());
  Ok(qxPropDeleteList(list));
}

TEST_F(Lists, FindTheNearestOfAName) {
  const HComponent first = AddList(list_, "First");
  // This X lies three levels down but in the earlier branch, while the other lies two levels down
  // in the later one. A search that finished one branch before the next would return the wrong
  // one.
  AddInt(AddList(first, "Deeper"), "X");
  const HComponent near = AddInt(AddList(list_, "Second"), "X");
  EXPECT_EQ(In(list_, "X"), near);
  EXPECT_EQ(In(list_, "Absent"), kInvalidHandle);
  HComponent found = 0;
  // With 0 as the last argument the search does not get down to either X, yet the call succeeds: a
  // miss shows in the handle and not in the code.
  Ok(qxPropFindComponent(&found, list_, "X", 0));
  EXPECT_EQ(found, kInvalidHandle);

  // X is absent only among the direct entries of list_. Asking for a child does not look deeper,
  // and unlike the search above it reports a miss as an error.
  const UParam absent = UParam::String("X");
  UParam result;
  EXPECT_EQ(Info(list_, kChild, {UParam::String("First")}), first);
  EXPECT_EQ(Info<int>(list_, kHasChild, {absent}), 0);
  EXPECT_EQ(qxPropGetComponentInfo(list_, kChild, &absent, 1, &result), kErrComponentNotFound);
}

TEST_F(Lists, DerivedOnesFollowEachThingUntilItIsSet) {
  const HComponent base = AddInt(AddList(list_, "Nested"), "Value", 1);
  const HComponent middleList = Derive(list_, "Middle");
  const HComponent middle = In(middleList, "Value");
  const HComponent leaf = In(Derive(middleList, "Leaf"), "Value");
  EXPECT_EQ(Info(middleList, kBase), list_);
  EXPECT_EQ(Info(list_, kBase), kInvalidHandle);

  // Nothing is set on the two derived lists yet, so the value, limit, choices and text set here
  // after deriving must all show at the leaf, through the middle.
  Write(base, 2);
  Write(base, 9, kMaxValue);
  SetChoices(base, {{"Two", 2}, {"Three", 3}});
  SetInfo(base, kDocString, {UParam::String("base")});
  EXPECT_EQ(ReadText(leaf), "Two");
  EXPECT_EQ(TryWrite(leaf, {10}), kErrValTooLarge);
  EXPECT_STREQ(Info<const char*>(leaf, kDocString), "base");
  EXPECT_EQ(Info(leaf, kValueOwner), base);

  Write(middle, 3);
  Write(middle, 20, kMaxValue);
  // Adding one choice gives the middle a dictionary of its own that starts from the inherited one:
  // two entries plus "Four" make three, and the base keeps its two.
  Ok(qxPropAddTranslationEntry(middle, "Four", UValue{4}));
  SetFlags(middle, true, kHidden);
  Write(base, 2);
  // Flags are followed one by one. The middle has set kHidden itself, so clearing it here does not
  // get past the middle, while the cleared kFixedSize does reach the leaf.
  SetFlags(base, false, kHidden | kFixedSize);
  EXPECT_EQ(Read(leaf), 3);
  EXPECT_EQ(Read(leaf, kMaxValue), 20);
  EXPECT_EQ(Info<int>(leaf, kDictionarySize), 3);
  EXPECT_EQ(Info<int>(base, kDictionarySize), 2);
  EXPECT_EQ(Info<ComponentFlags>(leaf, kFlags), kReadWrite | kHidden);
  EXPECT_EQ(Info(leaf, kValueOwner), middle);

  // Restoring drops the middle's value and nothing else: the leaf reads the base's 2 again, but
  // the limit of 20 set on the middle stays.
  Ok(qxPropRestoreDefault(middle));
  EXPECT_EQ(Read(leaf), 2);
  EXPECT_EQ(Read(leaf, kMaxValue), 20);
}

TEST_F(Lists, ResizingADerivedPropertyLeavesItsValuesInherited) {
  const HComponent base = AddProperty(list_, "Table", ValueType::kInt, kSetting, 3);
  const HComponent resized = In(Derive(list_, "Resized"), "Table");
  const HComponent written = In(Derive(list_, "Written"), "Table");
  // A size set on a derived property is its own, but the values in it stay inherited, so the
  // base's later 1, 2, 3 show through and the fourth slot reads 0.
  Resize(resized, 4);
  Ok(TryWrite(base, {1, 2, 3}));
  // Only slot 0 becomes the derived list's own; slots 1 and 2 go on following the base.
  Write(written, 7);
  EXPECT_EQ(ReadAll(resized), (Ints{1, 2, 3, 0}));
  EXPECT_EQ(ReadAll(written), (Ints{7, 2, 3}));

  // Shrinking to 1 discards the base's second value, so growing to 2 brings back a 0 and not the
  // old 2. "Written" never set a size and follows to two slots, with its own 7 kept.
  Resize(base, 1);
  Resize(base, 2);
  EXPECT_EQ(ReadAll(written), (Ints{7, 0}));
  // Restoring also gives up the size of 4 set above, so the property is back to the base's two
  // slots.
  Ok(qxPropRestoreDefault(resized));
  EXPECT_EQ(ReadAll(resized), (Ints{1, 0}));
}

TEST_F(Lists, EntriesComeAndGoWithTheBase) {
  const HComponent middle = Derive(list_, "Middle");
  const HComponent leaf = Derive(middle, "Leaf");
  // The leaf's own entry sits at index 5, away from the low slots. It must neither show up in the
  // base nor go when the base's entries do.
  const HComponent own = AddProperty(leaf, "Own", ValueType::kInt, kSetting, 1, 5);
  const HComponent nested = AddList(list_, "Nested");
  AddInt(nested, "Late", 4);
  EXPECT_EQ(Read(In(leaf, "Late")), 4);
  EXPECT_EQ(In(list_, "Own"), kInvalidHandle);

  Ok(qxPropDeleteList(nested));
  EXPECT_EQ(Info(leaf, kFirstEntry), own);
}

TEST_F(Lists, CopiesAndOrphansKeepWhatTheyShowed) {
  const HComponent base = AddInt(AddList(list_, "Nested"), "Value", 1);
  Write(base, 5, kMaxValue);
  Write(base, 2);
  SetChoices(base, {{"One", 1}, {"Two", 2}, {"Three", 3}});
  Watch(base);
  const HComponent derived = Derive(list_, "Derived");
  const HComponent copy = Copy(derived, "Copy");
  // Written after the copy was made: the derived list still follows and shows 3, while the copy
  // stays at 2.
  Write(base, 3);
  Ok(qxPropDeleteList(list_));
  // Throws away the calls caused by the writes above, so that the loop sees just its own.
  TakeCalls();

  for (const auto& [list, text] : {std::pair{derived, "Three"}, {copy, "Two"}}) {
    const HComponent value = In(list, "Value");
    EXPECT_EQ(Info(list, kBase), kInvalidHandle);
    EXPECT_EQ(ReadText(value), text);
    EXPECT_EQ(HostWrite(value, 6), kErrValTooLarge);
    Ok(qxPropRestoreDefault(value));
    EXPECT_EQ(Read(value), 1);
    // One call: the refused 6 ran no handler and the restore ran it once. It also shows that the
    // base's handler went along to both lists.
    EXPECT_THAT(TakeCalls(), testing::ElementsAre(value));
  }
}

// With a base gone from the middle of a chain, the list below it keeps what it showed, and those
// derived from that list follow it and no longer the top.
TEST_F(Lists, AChainCutInTheMiddleFollowsTheListBelowTheCut) {
  const HComponent top = AddInt(AddList(list_, "Nested"), "Value", 1);
  Write(top, 5, kMaxValue);
  SetChoices(top, {{"One", 1}, {"Two", 2}, {"Three", 3}});
  const HComponent middle = Derive(list_, "Middle");
  const HComponent below = Derive(middle, "Below");
  const HComponent lowest = Derive(below, "Lowest");
  const HComponent belowValue = In(below, "Value");
  const HComponent lowestValue = In(lowest, "Value");
  Write(In(middle, "Value"), 2);
  Ok(qxPropDeleteList(middle));

  // None of these four changes may pass the cut. The refused 6 proves it for the limit, as the top
  // now allows 9 while the lists below still have 5.
  Write(top, 3);
  Write(top, 9, kMaxValue);
  SetChoices(top, {{"Three", 3}});
  SetFlags(top, true, kHidden);
  for (const HComponent value : {belowValue, lowestValue}) {
    EXPECT_EQ(ReadText(value), "Two");
    EXPECT_EQ(HostWrite(value, 6), kErrValTooLarge);
    EXPECT_EQ(Info<ComponentFlags>(value, kFlags) & kHidden, kNoFlags);
  }
  EXPECT_EQ(Info(lowest, kBase), below);
  // The list below the cut has become the owner of the value it used to show, so the lowest list
  // follows it there.
  EXPECT_EQ(Info(lowestValue, kValueOwner), belowValue);

  Write(belowValue, 3);
  Write(belowValue, 4, kMaxValue);
  Ok(qxPropAddTranslationEntry(belowValue, "Four", UValue{4}));
  SetFlags(belowValue, true, kHidden);
  EXPECT_EQ(ReadText(lowestValue), "Three");
  Ok(HostWrite(lowestValue, 4));
  // The limit of 5 from before would have let this through; the refusal shows that the new limit
  // of 4 arrived, and the write before it that 4 itself is allowed.
  EXPECT_EQ(HostWrite(lowestValue, 5), kErrValTooLarge);
  EXPECT_EQ(Info<ComponentFlags>(lowestValue, kFlags) & kHidden, kHidden);
  Ok(qxPropRestoreDefault(lowestValue));
  EXPECT_EQ(ReadText(lowestValue), "Three");
}

// Lists that go with the one they derive from are not cut loose first, but one that stays and
// derives from them keeps all that it showed, along the whole chain.
TEST_F(Lists, AListDerivedFromADeletedChainKeepsWhatItShowed) {
  const HComponent group = AddList(top_, "Group");
  const HComponent value = AddInt(list_, "Value", 1);
  Write(value, 5, kMaxValue);
  SetInfo(value, kDocString, {UParam::String("top")});
  Watch(value);
  HComponent inGroup = list_;
  // Makes a chain inside the group: "First" derives from list_ and "Second" from "First". At the
  // end inGroup is the handle of "Second".
  for (const char* name : {"First", "Second"}) {
    HComponent derived = kInvalidHandle;
    Ok(qxPropCreateDerivedList(&derived, inGroup, name));
    inGroup = Register(group, derived);
  }
  Write(In(inGroup, "Value"), 2);
  const HComponent kept = Derive(inGroup, "Kept");
  const HComponent keptValue = In(kept, "Value");
  // Takes both links of the chain at once. "Kept" must gather what it showed from different
  // depths: the 2 from "Second", and the limit, text, handler and default of 1 from list_, which
  // goes next.
  Ok(qxPropDeleteList(group));
  Ok(qxPropDeleteList(list_));
  TakeCalls();

  EXPECT_EQ(Info(kept, kBase), kInvalidHandle);
  EXPECT_EQ(Read(keptValue), 2);
  EXPECT_STREQ(Info<const char*>(keptValue, kDocString), "top");
  EXPECT_EQ(HostWrite(keptValue, 6), kErrValTooLarge);
  Write(keptValue, 3);
  EXPECT_THAT(TakeCalls(), testing::ElementsAre(keptValue));
  Ok(qxPropRestoreDefault(keptValue));
  EXPECT_EQ(Read(keptValue), 1);
}

TEST_F(Lists, MethodsGetTheirContextAndTheHandleTheyWereCalledBy) {
  // The function captures nothing, so the test object reaches it through the context alone. It
  // needs at least one parameter, because it writes the handle it was called by into the last.
  const MethodFunction function = [](HComponent self, std::size_t count, const UParam* context,
                                     std::size_t contextCount, UParam* params) {
    EXPECT_EQ(contextCount, 1u);
    params[count - 1] = UParam::Handle(self);
    return context->value.As<std::intptr_t>();
  };
  HComponent method = kInvalidHandle;
  Ok(qxPropCreateMethod(list_, "Get@p", function, UParam::Pointer(this), kReadable, 4, &method));
  const HComponent derived = In(Derive(list_, "Derived"), "Get@p");

  UParam params[2];
  std::intptr_t result = 0;
  // Called through the derived entry, the method gets that entry's handle and not the one it was
  // created under, while the context is still the one given at creation.
  Ok(qxPropCallMethod(derived, params, 2, &result));
  EXPECT_EQ(params[1].value.As<HComponent>(), derived);
  EXPECT_EQ(result, reinterpret_cast<std::intptr_t>(this));
  void* context = nullptr;
  // Reading a method as a pointer gives its context, for an inherited method too.
  Ok(qxPropReadPointer(derived, &context));
  EXPECT_EQ(context, this);
  EXPECT_EQ(qxPropCallMethod(list_, nullptr, 0, &result), kErrNotAMethod);
}

}  // namespace
}  // namespace qx::test
