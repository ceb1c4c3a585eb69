#include "proptree/stored/loading.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "proptree/callbacks.h"
#include "proptree/failure.h"
#include "proptree/handlers.h"
#include "proptree/store.h"
#include "proptree/thread_state.h"
#include "proptree/values/value_rules.h"

namespace qx::proptree {
namespace {

Value Resolve(const Property& property, const StoredValue& stored, ValueType storedType) {
  if (stored.choice && !property.Choices().IsEmpty()) {
    if (const auto* entry = property.Choices().Find(*stored.choice)) return {entry->value};
    throw Failure{kErrInvalidValue, "the stored choice '" + *stored.choice + "' is not on offer"};
  }
  if (storedType == property.Type()) return stored.value;
  const bool isText = storedType == ValueType::kString;
  return Import(property, isText ? UValue{stored.value.Bytes().c_str()} : stored.value.number,
                storedType);
}

bool IsNaN(const Property& property, const Value& value) {
  return property.Type() == ValueType::kDouble && std::isnan(value.number.As<double>());
}

// A host may write no NaN, but one that was stored is let back in as the driver's would be: where
// no limit stands against it.
Caller CheckedAs(const Property& property, const Value& value) {
  return IsNaN(property, value) ? Caller::kDriver : Caller::kHost;
}

// Why the limits refuse a NaN; none for any other value.
std::optional<Failure> RefusalOfNaN(const Property& property, const Value& value) {
  if (!IsNaN(property, value)) return std::nullopt;
  try {
    CheckValues(property, {&value, 1}, Caller::kDriver);
    return std::nullopt;
  } catch (Failure& failure) {
    return std::move(failure);
  }
}

// The stored values in the property's terms. Only a growable property takes their number. A NaN
// that the limits refuse is skipped alone: its index keeps what it shows, and unless that is the
// same NaN, `refusedNaN` learns why.
std::vector<Value> Resolve(const Property& property, const Snapshot& stored,
                           std::optional<Failure>* refusedNaN = nullptr) {
  const std::size_t count = stored.values.size();
  std::vector<Value> values(property.Has(kGrowable) ? count : std::min(count, property.Count()));
  const ValueView view = property.View();
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = Resolve(property, stored.values[i], ValueTypeOf(stored.type));
    if (auto refusal = RefusalOfNaN(property, values[i])) {
      Value shown = i < view.count ? view.Shown(i) : Value{};
      if (refusedNaN && !*refusedNaN && shown != values[i]) *refusedNaN = std::move(refusal);
      values[i] = std::move(shown);
    }
  }
  return values;
}

bool ReadsAs(const Property& property, const std::vector<Value>& values) {
  std::vector<Value> shown = property.ShownValues();
  if (!property.Has(kGrowable) && shown.size() > values.size()) shown.resize(values.size());
  return shown == values;
}

// Throws unless each value fits the limits and the dictionary, or is what its index reads as.
void CheckLoadable(const Property& property, const std::vector<Value>& values) {
  const ValueView view = property.View();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i >= view.count || view.Shown(i) != values[i]) {
      CheckValues(property, {&values[i], 1}, CheckedAs(property, values[i]));
    }
  }
}

// Values depend on each other through handlers that narrow limits and dictionaries, and no single
// order suits every pair of states. So a load first stores all that fits as things stand, then
// lets the handlers catch up, and then goes through the list once more for the rest.
class Loader {
 public:
  Loader(LockedStore& store, Purpose purpose) : store_(store), purpose_(purpose) {}

  void Run(ComponentId list, const Snapshot& snapshot) {
    PendingHandlers handlers;
    ForEachMatch(list, snapshot, [&](Property& property, const Snapshot& stored) {
      ++matches_;
      ApplyIfItFits(property, stored, handlers);
    });
    handlers.DropRepeats();
    handlers.Run(store_);
    ForEachMatch(list, snapshot,
                 [&](Property& property, const Snapshot& stored) { Settle(property, stored); });
  }

  std::size_t Matches() const { return matches_; }
  std::vector<LeftOutValue>& LeftOut() { return leftOut_; }

  void ThrowIfALimitWasBroken() const {
    if (brokenLimit_) throw *brokenLimit_;
  }

 private:
  // Goes by position and keeps no reference across a visit, whose handlers may change any list.
  template <typename Visit>
  void ForEachMatch(ComponentId listId, const Snapshot& snapshot, const Visit& visit) {
    for (std::size_t position = 0;;) {
      const auto* list = static_cast<const List*>(store_->Find(listId));
      Component* entry = list ? list->FirstFrom(position) : nullptr;
      if (!entry) return;
      position = entry->index + 1;

      const auto stored = std::ranges::find(snapshot.entries, entry->name, &Snapshot::name);
      if (stored == snapshot.entries.end()) continue;
      if (stored->type == ComponentType::kList) {
        if (!AsList(*entry)) continue;
        path_.push_back(&stored->name);
        ForEachMatch(entry->Id(), *stored, visit);
        path_.pop_back();
      } else if (Property* property = AsProperty(*entry)) {
        if (purpose_ == Purpose::kRestore || property->Has(kWritable)) visit(*property, *stored);
      }
    }
  }

  void ApplyIfItFits(Property& property, const Snapshot& stored, PendingHandlers& handlers) {
    const std::uint64_t serial = property.serial;
    try {
      if (stored.isInherited) {
        const bool isRestored = property.base && !property.OwnsValues();
        if (!isRestored) CheckLoadable(property, property.RestoredValues());
        if (purpose_ == Purpose::kSave && isRestored && !property.OwnsCount() &&
            !IsResizedGrowable(property, stored)) {
          // It inherits all already. What derives from it was stored too, and has its own turn, so
          // only its handlers and those of its lists are called for: following it into each derived
          // setting costs as much as the derivation is deep, for every property.
          handlers.NoteUnchanged(property);
        } else {
          Restore(property, stored, handlers);
        }
      } else {
        Write(property, Resolve(property, stored), handlers);
      }
      applied_.insert(serial);
    } catch (const Failure&) {
      // It gets a second chance once the handlers have run.
    }
  }

  void Settle(Property& property, const Snapshot& stored) {
    const bool wasApplied = applied_.contains(property.serial);
    PendingHandlers handlers;
    try {
      std::optional<Failure> refusedNaN;
      if (stored.isInherited) {
        if (!wasApplied) Restore(property, stored, handlers);
      } else if (const auto values = Resolve(property, stored, &refusedNaN);
                 !wasApplied || !ReadsAs(property, values)) {
        Write(property, values, handlers);
      }
      if (refusedNaN) LeaveOut(stored, refusedNaN->text);
    } catch (const Failure& failure) {
      const bool breaksLimit = failure.code == kErrValTooLarge || failure.code == kErrValTooSmall;
      if (breaksLimit && !brokenLimit_) brokenLimit_ = failure;
      LeaveOut(stored, failure.text);
    }
    handlers.DropRepeats();
    handlers.Run(store_);
  }

  static bool IsResizedGrowable(const Property& property, const Snapshot& stored) {
    return stored.isResized && property.Has(kGrowable);
  }

  void LeaveOut(const Snapshot& stored, const std::string& reason) {
    std::string path;
    for (const std::string* list : path_) path.append(*list) += '/';
    leftOut_.push_back({std::move(path.append(stored.name)), reason});
  }

  static void Restore(Property& property, const Snapshot& stored, PendingHandlers& handlers) {
    handlers.NoteChange(property, property.Restore());
    if (IsResizedGrowable(property, stored)) {
      handlers.NoteChange(property, property.Resize(stored.values.size()));
    }
  }

  void Write(Property& target, const std::vector<Value>& values, PendingHandlers& handlers) {
    CheckLoadable(target, values);
    Property& property = RunValidateCallbacks(store_, target, values);
    // A count that is the same stays inherited.
    if (property.Has(kGrowable) && property.Count() != values.size()) {
      handlers.NoteChange(property, property.Resize(values.size()));
    }
    handlers.NoteChange(property, property.Write(values, 0, Caller::kHost));
  }

  LockedStore& store_;
  const Purpose purpose_;
  std::set<std::uint64_t> applied_;
  std::size_t matches_ = 0;
  std::optional<Failure> brokenLimit_;
  std::vector<const std::string*> path_;  // the lists of the snapshot down to the one visited
  std::vector<LeftOutValue> leftOut_;
};

}  // namespace

void Load(HComponent list, const Snapshot& snapshot, StorageFlags flags) {
  const LoadingOnThisThread loading;
  LockedStore store(list);
  Loader loader(store, Purpose::kSave);
  loader.Run(store->GetList(list).Id(), snapshot);
  LastLoadLeftOut() = std::move(loader.LeftOut());
  if (!(flags & kIgnoreLimitErrors)) loader.ThrowIfALimitWasBroken();
}

std::size_t CopyContents(HComponent destination, HComponent source) {
  LockedStore store;  // the two may be of different groups
  Loader loader(store, Purpose::kCopy);
  loader.Run(store->GetList(destination).Id(),
             TakeSnapshot(store->GetList(source), Purpose::kCopy));
  loader.ThrowIfALimitWasBroken();
  return loader.Matches();
}

void RestoreDefault(HComponent handle) {
  LockedStore store(handle);
  Component& component = store->Get(handle);
  if (const List* list = AsList(component)) {
    Loader(store, Purpose::kRestore).Run(list->Id(), TakeSnapshot(*list, Purpose::kRestore));
  } else if (Property* property = AsProperty(component)) {
    PendingHandlers handlers;
    handlers.NoteChange(*property, property->Restore());
    handlers.Run(store);
  }
}

}  // namespace qx::proptree
