// A property: its values, limits and dictionary, each its own or inherited. Guarded by the store's
// lock, which readers share; only WriteInPlace changes anything while they hold it. Nothing here
// runs a handler.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "proptree/component.h"
#include "proptree/values/dictionary.h"

namespace qx::proptree {

// Who asks. Access flags and the dictionary bind only the host.
enum class Caller { kDriver, kHost };

// What an operation did to a property.
struct Change {
  bool setsValues = false;
  bool setsCount = false;
  bool differs = false;  // It does not show what it showed before.
};

// A property's values as they are at this moment, with the inheritance resolved.
struct ValueView {
  // What is stored, whether the dictionary has it or not.
  Value Stored(std::size_t index) const;

  // What a read gives.
  Value Shown(std::size_t index) const {
    Value value = Stored(index);
    if (choices && !choices->Find(value.number)) return {choices->Entries().front().value};
    return value;
  }

  std::size_t count = 0;
  std::span<const Value> stored;        // May end before `count`; the rest is 0 or empty.
  const Dictionary* choices = nullptr;  // Set where a value outside it reads as its first entry.
};

class Property : public Component {
 public:
  static constexpr std::size_t kMaxCount = std::size_t{1} << 24;

  // A property that has nothing of its own yet: it needs a base, Absorb or StartWith.
  Property(std::string name, ValueType valueType, std::string format);

  void StartWith(std::size_t count);

  // Makes its own whatever it lacks and `source` has or inherits.
  void Absorb(const Property& source);

  ValueType Type() const { return ValueTypeOf(type); }
  const std::string& Format() const { return format_; }
  const Property* Base() const { return static_cast<const Property*>(base); }

  bool OwnsValues() const { return ownsValues_; }
  bool OwnsCount() const { return count_.has_value(); }
  // The nearest property up the derivation with values of its own, or null.
  const Property* ValueOwner() const { return valueOwner_; }

  std::size_t Count() const { return *countOwner_->count_; }
  ValueView View() const;
  std::vector<Value> ShownValues() const;
  Value Default(std::size_t index) const;
  bool IsDefault() const;
  // What Restore would leave it with.
  std::vector<Value> RestoredValues() const;

  // These store without asking limits or dictionary; a write beyond the last value adds values.
  Change Write(std::span<const Value> values, std::size_t first, Caller caller);
  // Whether WriteInPlace may take the place of a write of one value: the property holds a single
  // number of its own, and its default is known already.
  bool CanWriteInPlace() const;
  // Changes that number and nothing else, at once, so that it may run while others read.
  Change WriteInPlace(UValue number);
  Change Resize(std::size_t count);
  Change Restore();

  const Value* Limit(LimitIndex limit) const;
  void SetLimit(LimitIndex limit, Value value);

  const Dictionary& Choices() const;
  // Starts as a copy of the inherited one.
  Dictionary& OwnChoices();

 protected:
  bool RenewInherited() override;

 private:
  const Property& Origin() const { return *origin_; }
  void NoteFirstValues(std::span<const Value> values, std::size_t first, Caller caller);
  void DropValuesBeyond(std::size_t count);

  const std::string format_;
  std::optional<std::size_t> count_;
  bool ownsValues_ = false;
  std::vector<Value> values_;
  std::array<std::optional<Value>, 4> limits_;
  std::optional<Dictionary> dictionary_;

  // The defaults, which only a property without a base keeps.
  std::vector<std::optional<Value>> firstValues_;
  std::size_t defaultCount_ = 0;

  // Where each of the above is found: here or up the derivation. Null for none.
  const Property* valueOwner_ = nullptr;
  const Property* countOwner_ = nullptr;
  std::array<const Property*, 4> limitOwners_{};
  const Property* choicesOwner_ = nullptr;
  const Property* origin_ = this;  // the end of the derivation, which keeps the defaults
};

inline Property* AsProperty(Component& component) {
  return IsProperty(component.type) ? static_cast<Property*>(&component) : nullptr;
}

}  // namespace qx::proptree
