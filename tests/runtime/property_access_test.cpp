#include <gmock/gmock.h>

#include <stdexcept>

#include "runtime/property/method_bridge.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"
#include "runtime/property/walkers.h"

namespace qx {
namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

class PropertyAccess : public testing::Test {
 protected:
  void TearDown() override { list_.DeleteListIfValid(); }

  const CComponentRef list_ = AddList(kRootList, {.name = "Statistics"});
};

TEST_F(PropertyAccess, LibraryCodesBecomeTheirExceptions) {
  const CComponentRef number = AddProperty(list_, IntProperty{.name = "N", .max = 5});
  EXPECT_THAT([&] { number.FirstEntry(); },
              ThrowsMessage<ENotAList>(
                  StrEq("Component 'N' is not a list. Unable to perform list operation.")));
  EXPECT_THROW(number.WriteInt(6), EProperty);
  EXPECT_THROW(list_.FindChild("M"), EPropertyList);
  EXPECT_THAT([&] { list_.RaiseException(-2011); },
              ThrowsMessage<Eqx>(
                  StrEq("unknown errorCode occurred during processing of component Statistics")));

  for (int code = -2040; code <= -2000; ++code) {
    EXPECT_THAT([&] { list_.RaiseException(code); },
                testing::Throws<Eqx>(testing::Property(&Eqx::getErrorCode, code)));
  }
}

TEST_F(PropertyAccess, DeadHandleRaisesWithoutAskingForItsNameAgain) {
  const CComponentRef number = AddProperty(list_, IntProperty{.name = "N"});
  list_.DeleteList();
  EXPECT_FALSE(number.IsValid());
  EXPECT_THROW(number.ReadInt(), EInvalidListID);
  EXPECT_THROW(number.RaiseException(kErrNotAList), EInvalidListID);
  EXPECT_THROW(AddList(CComponentRef{}, {.name = "Orphan"}), EInvalidListID);
}

TEST_F(PropertyAccess, LongTextsAndBlocksComeBackWhole) {
  const std::string text(20000, 'x');
  EXPECT_EQ(AddProperty(list_, StringProperty{.name = "T", .value = text}).ReadStringFormatted(),
            text);

  const CComponentRef block =
      AddProperty(list_, StringProperty{.name = "B", .flags = kSetting | kBinary});
  EXPECT_TRUE(block.ReadBinary().empty());
  EXPECT_THAT(block.WriteBinary("a\0b", 3).ReadBinary(), ElementsAre('a', 0, 'b'));
}

TEST_F(PropertyAccess, WalkVisitsTheRootFirstAndOtherListsAfterTheirEntries) {
  AddProperty(AddList(list_, {.index = 2, .name = "Inner"}), IntProperty{.name = "A"});
  AddProperty(list_, IntProperty{.index = 7, .name = "B"});
  std::vector<std::string> names;
  ForEachComponentRecursive(list_, [&](CComponentRef entry) { names.push_back(entry.Name()); });
  EXPECT_THAT(names, ElementsAre("Statistics", "A", "Inner", "B"));

  for (const CComponentRef entry : list_.Entries()) list_.RemoveEntry(entry.Index());
  EXPECT_EQ(list_.EntryCount(), 0);
}

struct Callee {
  LogMsgWriter& Log() { return log; }
  int Subtract(CalledMethod method, int a, const char* b) {
    seen = method;
    if (a < 0) throw std::runtime_error("negative");
    return a - std::stoi(b);
  }
  void Changed(CComponentRef changed) {
    seen = changed;
    ++changes;
  }

  LogMsgWriter log;
  CComponentRef seen;
  int changes = 0;
};

TEST_F(PropertyAccess, BridgeChecksParametersAndStopsExceptions) {
  Callee callee;
  const CComponentRef method =
      AddMethod<&Callee::Subtract>(list_, callee, {.name = "Subtract@iis"});
  const auto call = [&](std::vector<UParam> params) {
    std::intptr_t result = 0;
    EXPECT_EQ(qxPropCallMethod(method.Handle(), params.data(), params.size(), &result), 0);
    return result;
  };
  EXPECT_EQ(call({UParam::Int(7), UParam::String("2")}), 5);
  EXPECT_EQ(callee.seen, method);
  EXPECT_EQ(call({UParam::Int(7)}), kErrBadParameterCount);
  EXPECT_EQ(call({UParam::Int(7), UParam::String(nullptr)}), kErrBadParameter);
  EXPECT_EQ(call({UParam::Int(7), UParam::Int(2)}), kErrBadParameter);
  EXPECT_EQ(call({UParam::Int(-1), UParam::String("2")}), kErrExceptionCaught);

  const UParam noObject = UParam::Int(1);
  EXPECT_EQ(ObjectHandlerCall<&Callee::Subtract>(method.Handle(), 0, &noObject, 1, nullptr),
            kErrNoContextObject);
}

TEST_F(PropertyAccess, HandlerRunsNotAtCreationAndOnceAfterAScope) {
  Callee callee;
  const CComponentRef handler = AddMethod<&Callee::Changed>(list_, callee, {.name = "Changed@ii"});
  const CComponentRef number =
      AddProperty(list_, IntProperty{.name = "N", .value = 3, .onChange = handler});
  {
    const CAttributeScope scope(list_);
    number.WriteInt(4).WriteInt(5);
    EXPECT_EQ(callee.changes, 0);
  }
  EXPECT_EQ(callee.changes, 1);
  EXPECT_EQ(callee.seen, number);
  EXPECT_EQ(number.RestoreDefault().ReadInt(), 3);
}

}  // namespace
}  // namespace qx
