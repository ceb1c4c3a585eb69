/*
 * Keeps what a property holds itself, finds the rest up its derivation, and reports what an
 * operation did as a Change. RenewInherited resolves one owner pointer each for the values, the
 * count, every limit and the dictionary, and readers such as View follow those pointers instead of
 * walking the bases. So whatever begins or ceases to own one of these must call Renew before the
 * next read. A property without a base also records its first values, from which Default and
 * Restore work.
 */
#include "proptree/property.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace qx::proptree {
namespace {

// Limit indices are negative: -1 gives slot 0 and -4 gives slot 3. Any other index would land
// outside the four slots of limits_.
constexpr std::size_t SlotOf(LimitIndex limit) { return -1 - limit; }

// The number of a value that WriteInPlace may change while this thread reads it.
UValue LoadNumber(const UValue& number) {
  // atomic_ref takes no const object here, hence the cast; the number is only loaded.
  return std::atomic_ref(const_cast<UValue&>(number)).load();
}

}  // namespace

Value ValueView::Stored(std::size_t index) const {
  if (index >= stored.size()) return {};
  const Value& value = stored[index];
  return {LoadNumber(value.number), value.text};
}

Property::Property(std::string name, ValueType valueType, std::string format)
    : Component(PropertyTypeOf(valueType), std::move(name)), format_(std::move(format)) {
  values_.reserve(1);  // So that not even the first write of a single value allocates.
}

void Property::StartWith(std::size_t count) {
  count_ = defaultCount_ = count;
  firstValues_.reserve(1);
  // Count() dereferences countOwner_, so the owners are resolved as soon as count_ is set.
  Renew();
}

void Property::Absorb(const Property& source) {
  // Comes before the values, because the copy below is cut to *count_. With a count of 2 and an
  // owner that stores 5 values, only the first 2 are taken.
  if (!count_) count_ = source.Count();
  if (const Property* owner = source.ValueOwner(); owner && !ownsValues_) {
    ownsValues_ = true;
    values_.assign(owner->values_.begin(),
                   owner->values_.begin() + std::min(*count_, owner->values_.size()));
  }
  for (const LimitIndex limit : {kMaxValue, kMinValue, kStepWidth, kDefaultValue}) {
    const Value* inherited = source.Limit(limit);
    if (inherited && !limits_[SlotOf(limit)]) SetLimit(limit, *inherited);
  }
  if (!dictionary_) dictionary_ = source.Choices();
  firstValues_ = source.Origin().firstValues_;
  // The assignment above need not bring any capacity with it when the source has no first values
  // yet.
  firstValues_.reserve(1);
  defaultCount_ = source.Origin().defaultCount_;
  Renew();
}

// Each pointer becomes this property or whatever the base already resolved, so one step is enough
// for a derivation of any depth, provided the base was renewed first. The result tells whether any
// owner moved.
bool Property::RenewInherited() {
  bool changed = Component::RenewInherited();
  const Property* const from = Base();
  const auto take = [&](const Property*& owner, bool isOwn, const Property* inherited) {
    const Property* const now = isOwn ? this : inherited;
    changed |= now != owner;
    owner = now;
  };
  take(valueOwner_, ownsValues_, from ? from->valueOwner_ : nullptr);
  take(countOwner_, count_.has_value(), from ? from->countOwner_ : nullptr);
  for (std::size_t slot = 0; slot < limits_.size(); ++slot) {
    take(limitOwners_[slot], limits_[slot].has_value(), from ? from->limitOwners_[slot] : nullptr);
  }
  take(choicesOwner_, dictionary_.has_value(), from ? from->choicesOwner_ : nullptr);
  take(origin_, !from, from ? from->origin_ : nullptr);
  return changed;
}

ValueView Property::View() const {
  ValueView view{.count = Count()};
  // The view borrows the owner's vector and dictionary, so it must not outlive a change to either.
  if (const Property* owner = ValueOwner()) view.stored = owner->values_;
  const Dictionary& choices = Choices();
  // Only a writable property whose values are not combined as bits falls back to the first entry.
  // Any other shows its stored number even if the dictionary lacks it.
  if (!choices.IsEmpty() && (Flags() & (kWritable | kCombinesAsBits)) == kWritable) {
    view.choices = &choices;
  }
  return view;
}

std::vector<Value> Property::ShownValues() const {
  const ValueView view = View();
  std::vector<Value> values(view.count);
  for (std::size_t i = 0; i < view.count; ++i) values[i] = view.Shown(i);
  return values;
}

Value Property::Default(std::size_t index) const {
  // A stated default holds for every index. Without one, an index that has no first value gets 0
  // or empty text.
  if (const Value* stated = Limit(kDefaultValue)) return *stated;
  const auto& firstValues = Origin().firstValues_;
  return index < firstValues.size() ? firstValues[index].value_or(Value{}) : Value{};
}

bool Property::IsDefault() const {
  // Values owned anywhere below the end of the derivation count as changed, even if they equal the
  // defaults.
  if (const Property* owner = ValueOwner(); owner && owner->base) return false;
  const ValueView view = View();
  for (std::size_t i = 0; i < view.count; ++i) {
    if (view.Stored(i) != Default(i)) return false;
  }
  return true;
}

std::vector<Value> Property::RestoredValues() const {
  const ValueView inherited = base ? Base()->View() : ValueView{};
  std::vector<Value> values(base ? inherited.count : defaultCount_);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = base ? inherited.Stored(i) : Default(i);
  }
  return values;
}

Change Property::Write(std::span<const Value> values, std::size_t first, Caller caller) {
  const ValueView before = View();
  const std::size_t end = first + values.size();
  Change change{.setsValues = true, .setsCount = end > before.count, .differs = end > before.count};
  for (std::size_t i = first; i < end && !change.differs; ++i) {
    // A value equal to either the stored or the shown one makes no difference. If 7 is stored but
    // reads as the first entry 1, writing 7 or 1 leaves `differs` false.
    change.differs = values[i - first] != before.Stored(i) && values[i - first] != before.Shown(i);
  }
  // Those derived from it may have followed a base until now.
  const bool becomesOwner = !ownsValues_ || (change.setsCount && !count_);

  if (!ownsValues_) {
    // Takes over the inherited values, so that a write to index 2 alone keeps 0 and 1 as they read
    // before.
    const auto inherited = before.stored.first(std::min(before.count, before.stored.size()));
    values_.assign(inherited.begin(), inherited.end());
    ownsValues_ = true;
  }
  // This may move values_, over which `before` may span, so `before` is not used from here on.
  // Indices skipped by the write become 0: with one value stored, writing one at index 3 fills 1
  // and 2.
  if (values_.size() < end) values_.resize(end);
  std::ranges::copy(values, values_.begin() + first);
  if (change.setsCount) count_ = end;
  if (becomesOwner) Renew();
  if (!base) NoteFirstValues(values, first, caller);
  return change;
}

bool Property::CanWriteInPlace() const {
  // Text is excluded because only the number is stored atomically. Size and count of 1 mean
  // nothing has to grow, and a first value already noted means NoteFirstValues would have nothing
  // to do.
  return ownsValues_ && Type() != ValueType::kString && values_.size() == 1 && Count() == 1 &&
         (base || (!firstValues_.empty() && firstValues_.front()));
}

Change Property::WriteInPlace(UValue number) {
  const ValueView before = View();
  const Value value{number};
  const Change change{.setsValues = true,
                      .differs = value != before.Stored(0) && value != before.Shown(0)};
  // Before the stamps are dropped, and in one order with them (see Component::Stamp).
  std::atomic_ref(values_.front().number).store(number);
  return change;
}

// What the driver writes first at an index is the default there. A user's choice never is.
void Property::NoteFirstValues(std::span<const Value> values, std::size_t first, Caller caller) {
  const std::size_t end = first + values.size();
  // Only a driver's write that comes before any other can raise the default count: after
  // StartWith(1), a first write of 3 values makes it 3.
  if (firstValues_.empty() && caller == Caller::kDriver) {
    defaultCount_ = std::max(defaultCount_, end);
  }
  if (firstValues_.size() < end) firstValues_.resize(end);
  for (std::size_t i = first; i < end; ++i) {
    // A host that writes first fixes the default at 0 or empty, and a later write by the driver
    // does not replace it.
    if (!firstValues_[i]) firstValues_[i] = caller == Caller::kDriver ? values[i - first] : Value{};
  }
}

Change Property::Resize(std::size_t count) {
  const Change change{
      .setsValues = count < values_.size(), .setsCount = true, .differs = count != Count()};
  const bool inherited = !count_;
  count_ = count;
  if (inherited) Renew();
  DropValuesBeyond(count);
  return change;
}

// Also where the count is inherited, or growing again would bring old values back instead of 0.
void Property::DropValuesBeyond(std::size_t count) {
  if (values_.size() > count) values_.resize(count);
  for (Component* component : derived) {
    // Relies on whatever derives from a property being a property too. A follower with its own
    // count ends the descent, since those below it go by that count or a nearer one.
    Property& follower = *AsProperty(*component);
    if (!follower.count_) follower.DropValuesBeyond(count);
  }
}

Change Property::Restore() {
  // Copied rather than viewed, because the values are replaced before the comparison at the end.
  const std::vector<Value> before = ShownValues();
  if (base) {
    count_.reset();
    values_.clear();
  } else {
    values_ = RestoredValues();
    count_ = values_.size();
  }
  ownsValues_ = !base;
  Renew();
  // Must follow Renew: with a base, Count() is now the inherited one, and followers may store more
  // than that.
  DropValuesBeyond(Count());
  return {.setsValues = true,
          .setsCount = Count() != before.size(),
          .differs = ShownValues() != before};
}

const Value* Property::Limit(LimitIndex limit) const {
  const Property* owner = limitOwners_[SlotOf(limit)];
  return owner ? &*owner->limits_[SlotOf(limit)] : nullptr;
}

void Property::SetLimit(LimitIndex limit, Value value) {
  auto& own = limits_[SlotOf(limit)];
  const bool inherited = !own;
  own = std::move(value);
  // Replacing a limit it already owns needs no renewal, since those derived from it read through
  // the pointer to this property.
  if (inherited) Renew();
}

const Dictionary& Property::Choices() const {
  static const Dictionary kNone;
  return choicesOwner_ ? *choicesOwner_->dictionary_ : kNone;
}

Dictionary& Property::OwnChoices() {
  if (!dictionary_) {
    // Copied while choicesOwner_ still points up the derivation; only Renew makes this copy the
    // one that Choices() returns.
    dictionary_ = Dictionary(Choices());
    Renew();
  }
  return *dictionary_;
}

}  // namespace qx::proptree
