/*
 * Builds new component trees from existing ones, either as copies that hold everything the source
 * shows or as derived nodes that hold nothing and look it up in their base. Both begin with a
 * blank of the same kind and recurse through the entries of a list, which keep their positions.
 * Detach later turns a derived tree into one that stands alone, by absorbing what it inherits
 * before the link is cut.
 */
#include "proptree/derivation.h"

#include <utility>

#include "proptree/call_gate.h"
#include "proptree/property.h"

namespace qx::proptree {
namespace {

// A component of the same name and kind that has nothing else.
std::unique_ptr<Component> BlankLike(const Component& model) {
  if (const List* list = AsList(model)) return std::make_unique<List>(model.name, list->table);
  std::unique_ptr<Component> blank;
  if (model.type == ComponentType::kMethod) {
    const auto& method = static_cast<const Method&>(model);
    blank = std::make_unique<Method>(model.name, method.function, method.context);
  } else {
    const auto& property = static_cast<const Property&>(model);
    blank = std::make_unique<Property>(model.name, property.Type(), property.Format());
  }
  // Its function and callbacks are still the code of the owner of the model's list.
  blank->codeGate = CodeGateOf(model);
  return blank;
}

template <typename MakeEntry>
void FillLike(Component& blank, const Component& model, const MakeEntry& makeEntry) {
  if (const List* list = AsList(model)) {
    list->ForEachEntry(
        [&](Component& entry) { Place(static_cast<List&>(blank), makeEntry(entry), entry.index); });
  }
}

// Gives `target` whatever it has not set itself and `source` has or inherits.
void Absorb(Component& target, const Component& source) {
  // With own bits 0011, flags 0001 and source flags 0110, the result is 0001 | 0100 = 0101, and
  // every bit then counts as its own.
  target.SetAllFlags((target.flags & target.ownFlagBits) | (source.Flags() & ~target.ownFlagBits));
  // Insert keeps an attribute that is already there, so the nearest level wins. Handlers and
  // callbacks go in front, so those of the farthest base come first.
  for (const Component* from = &source; from; from = from->base) {
    target.attributes.insert(from->attributes.begin(), from->attributes.end());
    target.handlers.insert(target.handlers.begin(), from->handlers.begin(), from->handlers.end());
    target.callbacks.insert(target.callbacks.begin(), from->callbacks.begin(),
                            from->callbacks.end());
  }
  if (Property* property = AsProperty(target)) {
    property->Absorb(static_cast<const Property&>(source));
  }
  target.Renew();
}

}  // namespace

std::unique_ptr<Component> Copy(const Component& source) {
  auto copy = BlankLike(source);
  Absorb(*copy, source);
  FillLike(*copy, source, Copy);
  return copy;
}

std::unique_ptr<Component> Derive(Component& base) {
  auto derived = BlankLike(base);
  derived->DeriveFrom(base);
  FillLike(*derived, base, Mirror);
  return derived;
}

std::unique_ptr<Component> Mirror(Component& entry) {
  auto mirror = Derive(entry);
  mirror->mirrorsEntry = true;
  return mirror;
}

// Needs a base. An entry that does not merely mirror one keeps its own base.
void Detach(Component& component) {
  Absorb(component, *component.base);
  component.ForgetBase();
  if (const List* list = AsList(component)) {
    list->ForEachEntry([](Component& entry) {
      if (entry.mirrorsEntry) Detach(entry);
    });
  }
}

Component& Place(List& list, std::unique_ptr<Component> entry, EntryIndex index) {
  // Index 5 in a list of two positions makes six, with null at 2 to 4.
  if (list.entries.size() <= index) list.entries.resize(index + 1);
  entry->parent = &list;
  entry->index = index;
  list.entries[index] = std::move(entry);
  list.DropStamps();
  return *list.entries[index];
}

}  // namespace qx::proptree
