#include "runtime/property/property_builder.h"

#include <string>

namespace qx {
namespace {

template <typename T>
void WriteNumber(CComponentRef property, const std::optional<T>& number, int index) {
  if (number) property.Write(*number, index);
}

// Applies those of the closing fields that this kind of description has.
template <typename Description>
CComponentRef Finish(CComponentRef component, const Description& description) {
  component.SetAttr45(description.level).SetDocString(std::string(description.doc));
  if constexpr (requires { description.representation; }) {
    component.SetAttr52(description.representation);
  }
  if constexpr (requires { description.displayName; }) {
    if (!description.displayName.empty()) component.SetAttr48(std::string(description.displayName));
  }
  if constexpr (requires { description.contentText; }) {
    if (!description.contentText.empty()) component.SetAttr25(std::string(description.contentText));
  }
  if constexpr (requires { description.onChange; }) {
    if (description.onChange != CComponentRef{}) component.AttachHandler(description.onChange);
  }
  return component;
}

}  // namespace

template <typename T>
CComponentRef AddProperty(CComponentRef list, const NumberProperty<T>& description) {
  const CComponentRef property =
      list.CreateProperty(std::string(description.name), kValueTypeOf<T>, description.flags,
                          description.count, std::string(description.format), description.index);
  AddDictionary(property, description.dictionary);
  WriteNumber(property, description.min, kMinValue);
  WriteNumber(property, description.max, kMaxValue);
  WriteNumber(property, description.step, kStepWidth);
  WriteNumber(property, description.defaultValue, kDefaultValue);
  for (int i = 0; i < description.count; ++i) WriteNumber(property, description.value, i);
  return Finish(property, description);
}

template CComponentRef AddProperty(CComponentRef, const IntProperty&);
template CComponentRef AddProperty(CComponentRef, const Int64Property&);
template CComponentRef AddProperty(CComponentRef, const DoubleProperty&);

CComponentRef AddProperty(CComponentRef list, const SwitchProperty& description) {
  return AddProperty(list, IntProperty{.index = description.index,
                                       .name = description.name,
                                       .flags = description.flags,
                                       .dictionary = description.dictionary,
                                       .value = description.value,
                                       .level = description.level,
                                       .representation = Representation::kBoolean,
                                       .doc = description.doc,
                                       .onChange = description.onChange});
}

CComponentRef AddProperty(CComponentRef list, const StringProperty& description) {
  const CComponentRef property =
      list.CreateProperty(std::string(description.name), ValueType::kString, description.flags,
                          description.count, "", description.index);
  if (description.value) property.WriteString(std::string(*description.value));
  return Finish(property, description);
}

CComponentRef AddProperty(CComponentRef list, const PointerProperty& description) {
  return Finish(
      list.CreateProperty(std::string(description.name), ValueType::kPointer, description.flags, 1,
                          std::string(description.format), description.index),
      description);
}

CComponentRef AddList(CComponentRef list, const List& description) {
  return Finish(list.CreateList(std::string(description.name), description.capacity,
                                description.flags, description.index),
                description);
}

void AddDictionary(CComponentRef property, Dictionary dictionary) {
  for (const DictEntry& entry : dictionary) property.AddDictEntry64(entry.text, entry.value);
}

void SetDictionary(CComponentRef property, Dictionary dictionary) {
  AddDictionary(property.ClearDictionary(), dictionary);
}

}  // namespace qx
