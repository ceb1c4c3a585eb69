/*
 * Carries out a caller's reads and writes: take the lock, check rights, run callbacks, convert,
 * then touch the property and tell the handlers. WriteValues first tries WroteInPlace under the
 * shared lock and starts over with the longer path if that declines. Negative indices address the
 * default and the limits instead of stored values; they skip callbacks and handlers. Values are
 * converted and checked as a whole before the first is stored, so a refused write changes nothing
 * in the property.
 */
#include "proptree/values/values.h"

#include <vector>

#include "proptree/callbacks.h"
#include "proptree/failure.h"
#include "proptree/handlers.h"
#include "proptree/store.h"
#include "proptree/thread_state.h"
#include "proptree/values/value_rules.h"

namespace qx::proptree {
namespace {

[[noreturn]] void Refuse(const Property& property, int code, const std::string& reason) {
  throw Failure{code, "Property '" + property.name + "' " + reason};
}

void RequireType(const Property& property, bool suits) {
  if (!suits) Refuse(property, kErrInvalidValueType, "does not support this value type");
}

// Values `index` to `index + count` must lie below `available`; a limit comes alone.
void RequireRange(const Property& property, int index, std::size_t count, std::size_t available) {
  // With 5 available, 3 values from index 2 pass and 4 do not. Negative indices go down to
  // kDefaultValue, and with them `available` plays no part.
  if (index >= 0 ? index + count > available : index < kDefaultValue || count != 1) {
    Refuse(property, kErrValIDOutOfBounds,
           "has " + std::to_string(property.Count()) + " value(s): " + std::to_string(count) +
               " from index " + std::to_string(index) + " are out of bounds");
  }
  // Every type has a default, but only numbers have a minimum, maximum or step.
  if (index < 0) RequireType(property, index == kDefaultValue || IsNumeric(property.Type()));
}

Property& OpenForReading(LockedStore& store, HComponent handle, int index, Caller caller) {
  Property& property = store->GetProperty(handle);
  // Rights come before the callbacks, so a refused read runs none. Callers must go on with the
  // property returned here, since RunReadCallbacks decides which one that is.
  if (caller == Caller::kHost && !property.Has(kReadable)) {
    Refuse(property, kErrNoReadRights, "may not be read");
  }
  return index >= 0 ? RunReadCallbacks(store, property) : property;
}

Property& OpenForWriting(LockedStore& store, HComponent handle, int index, Caller caller) {
  Property& property = store->GetProperty(handle);
  // The host is refused any negative index, even on a writable property.
  if (caller == Caller::kHost && (index < 0 || !property.Has(kWritable))) {
    Refuse(property, kErrNoWriteRights, index < 0 ? "has fixed limits" : "is read-only");
  }
  return property;
}

Value ReadLimit(const Property& property, LimitIndex limit) {
  if (limit == kDefaultValue) return property.Default(0);
  const Value* value = property.Limit(limit);
  // A limit that was never set still reads as a number, such as the largest int for the maximum of
  // an int property.
  return value ? *value : Value{OpenLimit(limit, property.Type())};
}

// Hands `take` each of the values with its place in the caller's block.
template <typename Take>
void Read(const Property& property, int index, std::size_t count, const Take& take) {
  // Nothing to read is no error, whatever the index.
  if (count == 0) return;
  const ValueView view = property.View();
  RequireRange(property, index, count, view.count);
  if (index < 0) return take(0, ReadLimit(property, static_cast<LimitIndex>(index)));
  for (std::size_t i = 0; i < count; ++i) take(i, view.Shown(index + i));
}

Text ReadText(const Property& property, int index, std::string_view format) {
  Text text;
  // Read throws if there is no such value, so `text` has been set whenever this returns.
  Read(property, index, 1,
       [&](std::size_t, const Value& value) { text = ExportText(property, value, format); });
  return text;
}

// How many values a write from the first may reach.
std::size_t Room(const Property& property) {
  // A growable property may be written past its present end; any other only where values already
  // are.
  return property.Has(kGrowable) ? Property::kMaxCount : property.Count();
}

// Hands `use` the block as values of the property; a single one stays off the heap.
template <typename Use>
void WithImported(const Property& property, ValueBlock block, const Use& use) {
  if (block.count == 1) {
    // The span given to `use` points at this local, or at the vector below, and is good only until
    // `use` returns.
    const Value value = Import(property, block.values[0], block.type);
    return use({&value, 1});
  }
  std::vector<Value> values(block.count);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Import throws at the first slot that does not convert, before `use` has seen any.
    values[i] = Import(property, block.values[i], block.type);
  }
  use(values);
}

// The change must already be made: callers pass the result of Write, WriteInPlace or Resize, so
// handlers run after the new value is in place.
void Announce(LockedStore& store, Property& property, Change change) {
  PendingHandlers handlers;
  handlers.NoteChange(property, change);
  handlers.Run(store);
}

void Write(LockedStore& store, Property& target, std::span<const Value> values, int index,
           Caller caller) {
  // An empty write ends here, without callbacks or handlers and without a range check.
  if (values.empty()) return;
  const auto check = [&](const Property& property) {
    RequireRange(property, index, values.size(), Room(property));
    // Limits are stored without being held against each other or against the dictionary.
    if (index >= 0) CheckValues(property, values, caller);
  };
  // Checked before the callbacks, so that they are not run for values that would be refused
  // anyway.
  check(target);
  if (index < 0) return target.SetLimit(static_cast<LimitIndex>(index), values.front());

  // From here on `property` counts and no longer `target`.
  Property& property = RunValidateCallbacks(store, target, values);
  // Another thread may have narrowed the property while a callback ran.
  if (store.WasLeft()) check(property);
  // Write has finished before Announce is entered, since its result is an argument.
  Announce(store, property, property.Write(values, index, caller));
}

// A new dictionary can change what a property reads as.
void DropStampsOfCounterparts(Property& property) {
  ForEachCounterpart(property, [](Component& counterpart) { counterpart.DropStamps(); });
}

// A write of one number over the only one of a property, which most writes of a capture are: under
// the lock that readers share, so that it waits for none of them. Says false, having done nothing,
// for any write that takes more, and for one that would be refused before its value is looked at.
bool WroteInPlace(HComponent handle, ValueBlock block, int index, Caller caller) {
  // Index 0 and one value rule out limits, blocks and growth. What is left needs neither a resize
  // nor a validate callback.
  if (block.count != 1 || index != 0) return false;
  LockedStore store(handle, Access::kShared);
  Component* component = store->Find(handle);
  // An unknown handle is no error here; the longer path looks it up again and reports it.
  Property* property = component ? AsProperty(*component) : nullptr;
  if (!property || !property->CanWriteInPlace() ||
      (caller == Caller::kHost && !property->Has(kWritable))) {
    return false;
  }
  // Callbacks may sit on any component along the chain of bases, so a single one there sends the
  // write down the longer path.
  for (const Component* holder = property; holder; holder = holder->base) {
    if (!holder->callbacks.empty()) return false;
  }
  // From this point a bad value throws instead of returning false, so the longer path is not tried
  // with it.
  const Value value = Import(*property, block.values[0], block.type);
  CheckValues(*property, {&value, 1}, caller);
  Announce(store, *property, property->WriteInPlace(value.number));
  return true;
}

}  // namespace

void ReadValues(HComponent handle, ValueBlock block, int index, Caller caller) {
  LockedStore store(handle, Access::kShared);
  const Property& property = OpenForReading(store, handle, index, caller);
  // Any property can be read as strings, by dictionary or format; numbers come only from a
  // property that ExportNumber can convert.
  if (block.type == ValueType::kString) {
    const TextLoan loan;
    Read(property, index, block.count, [&](std::size_t i, const Value& value) {
      block.values[i] = UValue{loan.Lend(ExportText(property, value))};
    });
  } else {
    Read(property, index, block.count, [&](std::size_t i, const Value& value) {
      // Slots are filled as the loop goes. If a later value does not fit the wanted type, the
      // earlier slots have already been written.
      block.values[i] = ExportNumber(property, value.number, block.type);
    });
  }
}

Text ReadBlock(HComponent handle, int index, Caller caller) {
  LockedStore store(handle, Access::kShared);
  const Property& property = OpenForReading(store, handle, index, caller);
  RequireType(property, property.Type() == ValueType::kString);
  // A property without values reads as empty bytes at index 0, where ReadText would throw. Any
  // other index still takes the range check.
  return index == 0 && property.Count() == 0 ? MakeText({}) : ReadText(property, index, {});
}

Text ReadAsText(HComponent handle, int index, std::string_view format) {
  LockedStore store(handle, Access::kShared);
  // Reads as the driver, so a property the host may not read still gives its text.
  const Property& property = OpenForReading(store, handle, index, Caller::kDriver);
  return ReadText(property, index, format.empty() ? property.Format() : format);
}

void WriteValues(HComponent handle, ValueBlock block, int index, Caller caller) {
  // The shared lock is given up when this call returns, so the state may have changed by the next
  // line. That is why everything below looks the property up and checks it afresh.
  if (WroteInPlace(handle, block, index, caller)) return;
  LockedStore store(handle);
  Property& property = OpenForWriting(store, handle, index, caller);
  // Before a slot is read: the count is only the caller's word for how many it filled.
  if (block.count > 0) RequireRange(property, index, block.count, Room(property));
  // The conversion needs the property's type and dictionary and therefore runs under the lock.
  // Write repeats the range check, because WriteBlock comes to it without one.
  WithImported(property, block, [&](std::span<const Value> values) {
    Write(store, property, values, index, caller);
  });
}

void WriteBlock(HComponent handle, std::string_view bytes, int index, Caller caller) {
  const Value value{.text = MakeText(std::string(bytes))};  // Megabytes: copied before the lock.
  LockedStore store(handle);
  Property& property = OpenForWriting(store, handle, index, caller);
  // Only string properties take bytes. They go in whole, null characters included, which Import
  // could not do.
  RequireType(property, property.Type() == ValueType::kString);
  Write(store, property, {&value, 1}, index, caller);
}

void ValidateValues(HComponent handle, ValueBlock block) {
  const LockedStore store(handle, Access::kShared);
  const Property& property = store->GetProperty(handle);
  // Tests a block as if the host wrote it from index 0, but asks for no write right, runs no
  // callbacks and stores nothing.
  if (block.count > 0) RequireRange(property, 0, block.count, Room(property));
  WithImported(property, block, [&](std::span<const Value> values) {
    CheckValues(property, values, Caller::kHost);
  });
}

void ResizeProperty(HComponent handle, std::int64_t count, Caller caller) {
  LockedStore store(handle);
  // Index 0 stands for the stored values, so the host needs the write right and is not turned away
  // as for a limit.
  Property& property = OpenForWriting(store, handle, 0, caller);
  // The fixed size binds the host only; the driver may still resize.
  if (caller == Caller::kHost && property.Has(kFixedSize)) {
    Refuse(property, kErrNoModifySizeRights, "has a fixed size");
  }
  Announce(store, property, property.Resize(CheckedCount(count)));
}

void AddDictionaryEntry(HComponent handle, std::string_view text, UValue value) {
  const LockedStore store(handle);
  Property& property = store->GetProperty(handle);
  RequireType(property, IsNumeric(property.Type()));
  // Lookup by value compares whole slots, so an int entry needs its high half filled or it would
  // not be found.
  property.OwnChoices().Add(text, Normalized(value, property.Type()));
  DropStampsOfCounterparts(property);
}

void ClearDictionary(HComponent handle) {
  const LockedStore store(handle);
  Property& property = store->GetProperty(handle);
  property.OwnChoices() = {};
  DropStampsOfCounterparts(property);
}

void ReadDictionary(HComponent handle, ValueBlock texts, ValueBlock values) {
  const LockedStore store(handle, Access::kShared);
  const Property& property = store->GetProperty(handle);
  const auto& entries = property.Choices().Entries();
  RequireType(property, texts.type == ValueType::kString);
  // Fewer slots than entries are fine and get the first ones in order; more are refused, and so
  // are two blocks of different length.
  if (texts.count != values.count || texts.count > entries.size()) {
    Refuse(property, kErrSizeMismatch,
           "has " + std::to_string(entries.size()) + " dictionary entries");
  }
  const TextLoan loan;
  for (std::size_t i = 0; i < texts.count; ++i) {
    texts.values[i] = UValue{loan.Lend(entries[i].text)};
    values.values[i] = ExportNumber(property, entries[i].value, values.type);
  }
}

std::size_t CheckedCount(std::int64_t count) {
  // Zero and kMaxCount itself are both allowed.
  if (count < 0 || static_cast<std::size_t>(count) > Property::kMaxCount) {
    throw Failure{kErrInvalidInputParameter,
                  "A property cannot have " + std::to_string(count) + " values"};
  }
  return static_cast<std::size_t>(count);
}

}  // namespace qx::proptree
