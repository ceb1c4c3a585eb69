/*
 * Finds components in the driver's tree by path and describes, reads, writes and calls them. A
 * Component works through its handle and asks the driver anew each time, so answers follow changes
 * made elsewhere. Negative codes end in Check(), which throws them as an Error with the driver's
 * last text and the component's path. Where the driver refuses a value, Write() adds what
 * Describe() says the property takes. For a call given as text, MethodArguments first matches the
 * text against the signature in the method's name, and CallWith() then passes the parameters on.
 */
#include "host/component.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "host/path.h"
#include "qx/prop_handling.h"

namespace qx::host {
namespace {

std::string Join(const std::vector<std::string>& texts, std::string_view separator) {
  std::string joined;
  for (const std::string& text : texts) {
    // Compares addresses, not contents, so a later text equal to the first still gets its
    // separator.
    joined.append(&text == &texts.front() ? "" : separator).append(text);
  }
  return joined;
}

std::vector<std::string> TextsOf(const std::vector<Choice>& choices) {
  std::vector<std::string> texts(choices.size());
  std::ranges::transform(choices, texts.begin(), &Choice::text);
  return texts;
}

std::vector<Choice> ReadChoices(Component property, std::uint32_t count) {
  // `count` has to be the size of the property's dictionary. The two arrays run in parallel: the
  // text at an index belongs to the value at the same index.
  std::vector<UValue> texts(count);
  std::vector<UValue> values(count);
  property.Check(qxPropGetTranslationTable(property.Handle(),
                                           {ValueType::kString, count, texts.data()},
                                           {ValueType::kInt64, count, values.data()}));
  std::vector<Choice> choices;
  for (std::uint32_t i = 0; i < count; ++i) {
    choices.push_back({texts[i].As<const char*>(), values[i].As<std::int64_t>()});
  }
  return choices;
}

// Decimal, or hexadecimal after "0x". Flags may use all 32 bits.
std::optional<int> ParseInt(std::string_view text) {
  const bool isHex = text.starts_with("0x");
  if (isHex) text.remove_prefix(2);
  std::int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, number, isHex ? 16 : 10);
  // The number is parsed in 64 bits so that the range can be tested before narrowing. "0xFFFFFFFF"
  // fits 32 unsigned bits and becomes -1, while the decimal 4294967295 is turned down, as is
  // "0x-1". Empty text and trailing characters, as in "12a", fail the next test.
  const bool fits = isHex ? std::in_range<std::uint32_t>(number) : std::in_range<int>(number);
  if (result.ec != std::errc{} || result.ptr != end || !fits) return std::nullopt;
  return static_cast<int>(number);
}

}  // namespace

int Component::Check(int code) const {
  if (code >= 0) return code;
  // Read before Exists() and Path(), which make driver calls of their own and could replace the
  // last error.
  const std::string text = LastErrorText(code);
  throw Error(code, Exists() ? Path() : "A deleted component", text);
}

UValue Component::Info(InfoItem item) const {
  UParam result;
  Check(qxPropGetComponentInfo(handle_, item, nullptr, 0, &result));
  return result.value;
}

bool Component::Exists() const { return Info(InfoItem::kExists).As<bool>(); }
std::string Component::Name() const { return Info(InfoItem::kName).As<const char*>(); }
ComponentType Component::Type() const { return Info(InfoItem::kType).As<ComponentType>(); }
ComponentFlags Component::Flags() const { return Info(InfoItem::kFlags).As<ComponentFlags>(); }

// Climbs by recursion to the component whose parent is the root or none. The root's own name is
// left out, so paths start with the name of a component directly below it.
std::string Component::Path() const {
  const auto parent = Info(InfoItem::kParent).As<HComponent>();
  if (parent == kRootHandle || parent == kInvalidHandle) return Name();
  return Component(parent).Path() + '/' + Name();
}

int Component::Count() const {
  return Info(Type() == ComponentType::kList ? InfoItem::kEntryCount : InfoItem::kValueCount)
      .As<int>();
}

Description Component::Describe() const {
  ComponentDescription raw;
  Check(qxPropDescribeComponent(handle_, &raw));
  Description description{.name = raw.name,
                          .displayName = raw.displayName,
                          .doc = raw.docString,
                          .type = raw.type,
                          .flags = raw.flags,
                          .level = raw.level,
                          .count = static_cast<int>(raw.count)};
  // A limit is read like a value, with the limit in place of the index, and as text whatever the
  // property's type. Limits that the property lacks stay empty, which AcceptedValues() relies on.
  const auto limitText = [&](LimitIndex limit) {
    UValue slot;
    Check(qxPropReadValues(handle_, {ValueType::kString, 1, &slot}, limit));
    return slot.As<const char*>();
  };
  if (raw.hasMin) description.min = limitText(kMinValue);
  if (raw.hasMax) description.max = limitText(kMaxValue);
  if (raw.hasStep) description.step = limitText(kStepWidth);
  if (raw.dictionarySize > 0) description.choices = ReadChoices(*this, raw.dictionarySize);
  return description;
}

std::vector<std::string> Component::ChoiceTexts() const { return TextsOf(Describe().choices); }

// Throws at the first name that is missing, naming it and the list searched, whereas Find()
// returns nothing for the same path.
Component Component::operator[](std::string_view path) const {
  Component component = *this;
  for (const std::string& name : SplitPath(path)) {
    const auto entry = component.FindEntry(name);
    if (!entry) {
      throw Error(kErrComponentNotFound, std::string(path),
                  "There is no '" + name + "' in '" + component.Name() + "'");
    }
    component = *entry;
  }
  return component;
}

std::optional<Component> Component::Find(std::string_view path) const {
  std::optional<Component> component = *this;
  for (const std::string& name : SplitPath(path)) {
    // Once a name is missing, `component` stays empty and the remaining names are passed over.
    if (component) component = component->FindEntry(name);
  }
  return component;
}

std::optional<Component> Component::FindEntry(const std::string& name) const {
  if (Type() != ComponentType::kList) return std::nullopt;
  HComponent found = kInvalidHandle;
  Check(qxPropFindComponent(&found, handle_, name.c_str(), 0));
  if (found != kInvalidHandle) return Component(found);
  // Method names carry their signature after an '@', so a bare name misses the exact lookup above.
  // The '@' in the comparison keeps "LoadSettings" from matching "LoadSettingsFromDefault@...". Of
  // several methods that differ only in signature, the first in the list wins; the full name picks
  // another.
  for (const Component entry : Entries()) {
    if (entry.Type() == ComponentType::kMethod && entry.Name().starts_with(name + '@'))
      return entry;
  }
  return std::nullopt;
}

std::optional<Component> Component::EntryAt(EntryIndex position) const {
  const Component entry(SiblingHandle(Info(InfoItem::kContents).As<HComponent>(), position));
  // The position is tested first, so the driver is not asked about one that is out of range. A
  // position without an existing entry gives nothing rather than an Error.
  return position < kLowestFreeIndex && entry.Exists() ? std::optional(entry) : std::nullopt;
}

// Follows the sibling links from the first entry until kInvalidHandle, which an empty list gives
// at once. The result is a snapshot: entries added later are not in it.
std::vector<Component> Component::Entries() const {
  std::vector<Component> entries;
  for (auto entry = Info(InfoItem::kFirstEntry).As<HComponent>(); entry != kInvalidHandle;
       entry = entries.back().Info(InfoItem::kNextSibling).As<HComponent>()) {
    entries.emplace_back(entry);
  }
  return entries;
}

void Component::Read(ValueBlock block, int index) const {
  Check(qxPropHostReadValues(handle_, block, index));
}

void Component::Write(ValueBlock block, int index) const {
  const int code = qxPropHostWriteValues(handle_, block, index);
  if (code == kErrInvalidValue || code == kErrValTooLarge || code == kErrValTooSmall) {
    // Taken before Describe(), whose driver calls could replace the last error.
    const std::string text = LastErrorText(code);
    const std::string accepted = AcceptedValues(Describe());
    throw Error(code, Path(), accepted.empty() ? text : text + "; it takes " + accepted);
  }
  if (code == kErrValIDOutOfBounds) {
    throw Error(code, Path(), "'" + Name() + "' holds " + std::to_string(Count()) + " value(s)");
  }
  Check(code);
}

std::string Component::GetText() const { return Join(GetAll<std::string>(), ";"); }

void Component::SetText(const std::string& text) const {
  // A string property takes the text whole, so a separator within it does not split it into
  // several values.
  if (Type() == ComponentType::kStringProperty) return Set(text);
  SetAll(SplitValues(text));
}

std::string Component::GetFormatted(int index) const {
  std::string text = Get<std::string>(index);  // Also checks the right to read.
  std::size_t size = text.size() + 1;
  int code = kNoError;
  // The plain text's length is only a first guess, as formatting may lengthen it. The loop ends
  // because the driver puts the size it needs into `size` when the buffer is too small.
  do {
    text.resize(size);
    code = qxPropReadValueAsString(handle_, nullptr, text.data(), &size, index);
  } while (code == kErrInputBufferTooSmall);
  Check(code);
  // Going through c_str() cuts the buffer at its terminating zero, so unused room does not end up
  // in the result.
  return text.c_str();
}

std::vector<std::uint8_t> Component::GetBytes() const {
  // Size and bytes are two calls: repeat them if another thread wrote the block in between.
  while (true) {
    const UValue stamp = Info(InfoItem::kChangeStamp);
    std::vector<std::uint8_t> bytes(Info(InfoItem::kBlockSize).As<std::size_t>());
    const int code = qxPropHostReadBinary(handle_, bytes.data(), bytes.size(), 0);
    // Compared before the code is checked: a read that failed because the block changed size in
    // between is repeated, not thrown.
    if (Info(InfoItem::kChangeStamp) != stamp) continue;
    Check(code);
    return bytes;
  }
}

void Component::SetBytes(std::span<const std::uint8_t> bytes) const {
  // The slot holds only a pointer to the caller's bytes. Their number is passed separately, since
  // a block may contain zeros.
  UValue slot{bytes.data()};
  Check(qxPropHostWriteValues(handle_, {ValueType::kString, 1, &slot}, 0, WriteMode::kBlock,
                              bytes.size()));
}

void Component::Resize(int count) const {
  Check(qxPropHostSetValueCount(handle_, static_cast<std::uint32_t>(count)));
}

std::intptr_t Component::CallWith(std::span<UParam> params) const {
  qxPropSetLastError(kNoError, "");  // Not every failing method leaves a text.
  std::intptr_t result = 0;
  // Check() covers only the call itself. What the method returned lands in `result` unchecked, and
  // a caller for whom it is a code passes it to Check() too.
  Check(
      qxPropCallMethod(handle_, params.empty() ? nullptr : params.data(), params.size(), &result));
  return result;
}

std::intptr_t Component::CallWithText(const std::optional<std::string>& arguments) const {
  MethodArguments params(*this, arguments);
  return CallWith(params.Params());
}

MethodArguments::MethodArguments(Component method, const std::optional<std::string>& text) {
  if (method.Type() != ComponentType::kMethod) {
    throw Error(kErrNotAMethod, method.Path(), "It is no method");
  }
  const std::string name = method.Name();
  // The letter after the '@' stands for the result and those behind it for the arguments:
  // "Foo@isi" gives "si". Without an '@', the minimum is size - 2, so the substring starts at the
  // end and the method takes no arguments.
  const std::string letters = name.substr(std::min(name.rfind('@'), name.size() - 2) + 2);
  // Only a last text may hold the separator.
  const std::size_t maxCount = letters.ends_with('s') ? letters.size() : std::string::npos;
  texts_ = text ? SplitValues(*text, maxCount) : std::vector<std::string>{};
  // Methods trust their callers to pass what the signature names.
  if (texts_.size() != letters.size()) {
    throw Error(kErrWrongParamCount, method.Path(),
                "'" + name + "' takes " + std::to_string(letters.size()) + " argument(s)");
  }
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    const auto number = ParseInt(texts_[i]);
    // An 's' takes any text and an 'i' only what ParseInt() accepts. Any other letter, such as a
    // 'p' for a pointer, cannot be given as text and is refused.
    if (letters[i] != 's' && (letters[i] != 'i' || !number)) {
      throw Error(kErrInvalidParameterList, method.Path(),
                  "'" + texts_[i] + "' does not suit argument " + std::to_string(i + 1) + " of '" +
                      name + "'");
    }
    params_.push_back(letters[i] == 's' ? ToParam(texts_[i]) : ToParam(*number));
  }
}

// Choices take precedence over limits. With limits "0" and "10" the result is "0 to 10", and with
// the maximum alone "at most 10". It is empty where the property has neither, and Write() then
// adds nothing to the driver's text.
std::string AcceptedValues(const Description& description) {
  if (!description.choices.empty()) {
    return (description.Has(kCombinesAsBits) ? "any of these, joined by '|': " : "one of: ") +
           Join(TextsOf(description.choices), ", ");
  }
  const std::string& min = description.min;
  const std::string& max = description.max;
  if (min.empty()) return max.empty() ? "" : "at most " + max;
  return max.empty() ? "at least " + min : min + " to " + max;
}

}  // namespace qx::host
