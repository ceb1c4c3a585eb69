#include "runtime/property/component_ref.h"

#include <algorithm>
#include <string_view>

#include "runtime/property/scopes.h"

namespace qx {
namespace {

using Self = CComponentRef::Self;

// The library keeps a text alive until this thread asks for the next, so copying one needs no tree
// lock. That matters: handlers read texts under locks that the tree lock must not nest in.
std::string TextOf(UValue slot) {
  const char* text = slot.As<const char*>();
  return text ? text : "";
}

const char* NullIfEmpty(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The slots for a run of values on their way to or from the library.
class ValBuffer {
 public:
  ValBuffer(ValueType type, std::size_t count) : type_(type), slots_(count) {}
  template <SlotValue T>
  explicit ValBuffer(std::span<const T> values)
      : type_(kValueTypeOf<T>), slots_(values.begin(), values.end()) {}

  ValueBlock Block() { return {type_, static_cast<std::uint32_t>(slots_.size()), slots_.data()}; }
  UValue& operator[](std::size_t index) { return slots_[index]; }

  template <SlotValue T>
  std::vector<T> As() const {
    std::vector<T> values(slots_.size());
    std::ranges::transform(slots_, values.begin(), &UValue::As<T>);
    return values;
  }

 private:
  ValueType type_;
  std::vector<UValue> slots_;
};

// Another thread may shrink the property between the two calls; the read is then repeated.
template <SlotValue T>
std::vector<T> ReadAll(CComponentRef property) {
  while (true) {
    const int count = property.ValueCount();
    ValBuffer buffer(kValueTypeOf<T>, count);
    const int code = qxPropReadValues(property.Handle(), buffer.Block(), 0);
    if (code == kErrValIDOutOfBounds) continue;
    property.Check(code);
    return buffer.As<T>();
  }
}

}  // namespace

UValue CComponentRef::GetInfo(InfoItem item, std::span<const UParam> params) const {
  UParam result;
  Check(qxPropGetComponentInfo(handle_, item, params.data(), params.size(), &result));
  return result.value;
}

CComponentRef CComponentRef::GetRelative(InfoItem item) const {
  return CComponentRef{GetInfo(item).As<HComponent>()};
}

Self CComponentRef::SetInfo(InfoItem item, UParam value) const {
  return Check(qxPropSetComponentInfo(handle_, item, &value, 1));
}

bool CComponentRef::IsValid() const noexcept {
  UParam result;
  return handle_ != kInvalidHandle &&
         qxPropGetComponentInfo(handle_, InfoItem::kExists, nullptr, 0, &result) == kNoError &&
         result.value.As<bool>();
}

CComponentRef CComponentRef::EntryAt(EntryIndex index) const {
  const CComponentRef entry{SiblingHandle(handle_, index)};
  return entry.IsValid() ? entry : CComponentRef{};
}

HComponent CComponentRef::ContentsHandle(HComponent list) {
  return CComponentRef{list}.GetRelative(InfoItem::kContents).Handle();
}

CComponentRef CComponentRef::Parent() const { return GetRelative(InfoItem::kParent); }
CComponentRef CComponentRef::FirstEntry() const { return GetRelative(InfoItem::kFirstEntry); }
CComponentRef CComponentRef::NextSibling() const { return GetRelative(InfoItem::kNextSibling); }
CComponentRef CComponentRef::GetAttr14() const { return GetRelative(InfoItem::kFirstSibling); }
CComponentRef CComponentRef::GetAttr4() const { return GetRelative(InfoItem::kBase); }
CComponentRef CComponentRef::GetAttr23() const { return GetRelative(InfoItem::kValueOwner); }

bool CComponentRef::HasChild(const std::string& name) const {
  const UParam param = UParam::String(name.c_str());
  return GetInfo(InfoItem::kHasChild, {&param, 1}).As<bool>();
}

CComponentRef CComponentRef::FindChild(const std::string& name) const {
  const UParam param = UParam::String(name.c_str());
  return CComponentRef{GetInfo(InfoItem::kChild, {&param, 1}).As<HComponent>()};
}

CComponentRef CComponentRef::FindComponent(const std::string& name) const {
  HComponent found = kInvalidHandle;
  Check(qxPropFindComponent(&found, handle_, name.c_str()));
  return CComponentRef{found};
}

std::string CComponentRef::GetInfoString(InfoItem item) const { return TextOf(GetInfo(item)); }

ComponentType CComponentRef::Type() const { return GetInfo(InfoItem::kType).As<ComponentType>(); }
ComponentFlags CComponentRef::Flags() const {
  return GetInfo(InfoItem::kFlags).As<ComponentFlags>();
}
int CComponentRef::EntryCount() const { return GetInfo(InfoItem::kEntryCount).As<int>(); }
EntryIndex CComponentRef::FreeIndex() const {
  return GetInfo(InfoItem::kFreeIndex).As<EntryIndex>();
}
int CComponentRef::ValueCount() const { return GetInfo(InfoItem::kValueCount).As<int>(); }
bool CComponentRef::IsDefault() const { return GetInfo(InfoItem::kIsDefault).As<bool>(); }
int CComponentRef::GetAttr15() const { return GetInfo(InfoItem::kChangeStamp).As<int>(); }
bool CComponentRef::GetAttr44() const { return GetInfo(InfoItem::kHasEntries).As<bool>(); }

Self CComponentRef::SetFlags(bool set, ComponentFlags mask) const {
  const UParam params[] = {UParam::Int(set), UParam::Int(static_cast<int>(mask))};
  return Check(qxPropSetComponentInfo(handle_, InfoItem::kFlags, params, std::size(params)));
}

Self CComponentRef::SetValueCount(std::size_t count) const {
  return SetInfo(InfoItem::kValueCount, UParam::Int64(static_cast<std::int64_t>(count)));
}
Self CComponentRef::SetDocString(const std::string& text) const {
  return SetInfo(InfoItem::kDocString, UParam::String(text.c_str()));
}
Self CComponentRef::SetAttr25(const std::string& contentText) const {
  return SetInfo(InfoItem::kContentText, UParam::String(contentText.c_str()));
}
Self CComponentRef::SetAttr31(const std::string& classText) const {
  return SetInfo(InfoItem::kClassText, UParam::String(classText.c_str()));
}
Self CComponentRef::SetAttr48(const std::string& displayName) const {
  return SetInfo(InfoItem::kDisplayName, UParam::String(displayName.c_str()));
}
Self CComponentRef::SetAttr26(bool handlersMuted) const {
  return SetInfo(InfoItem::kHandlersMuted, UParam::Int(handlersMuted));
}
Self CComponentRef::SetAttr40(int maxValueCount) const {
  return SetInfo(InfoItem::kMaxValueCount, UParam::Int(maxValueCount));
}
Self CComponentRef::SetAttr41(int minValueCount) const {
  return SetInfo(InfoItem::kMinValueCount, UParam::Int(minValueCount));
}
Self CComponentRef::SetAttr42(const void* userPointer) const {
  return SetInfo(InfoItem::kUserPointer, UParam::Pointer(userPointer));
}
Self CComponentRef::SetAttr45(FeatureLevel level) const {
  return SetInfo(InfoItem::kLevel, UParam::Int(static_cast<int>(level)));
}
Self CComponentRef::SetAttr52(Representation representation) const {
  return SetInfo(InfoItem::kRepresentation, UParam::Int(static_cast<int>(representation)));
}

CComponentRef CComponentRef::RegisterNewList(HComponent newList, EntryIndex index) const {
  if (handle_ == kInvalidHandle) {
    qxPropDeleteList(newList);
    throw EInvalidListID("Invalid list ID");
  }
  HComponent entry = kInvalidHandle;
  const int code = qxPropRegisterComponent(handle_, newList, index, &entry);
  if (code != kNoError) qxPropDeleteList(newList);
  Check(code);
  return CComponentRef{entry};
}

CComponentRef CComponentRef::CreateList(const std::string& name, int capacity, ComponentFlags flags,
                                        EntryIndex index) const {
  HComponent list = kInvalidHandle;
  Check(qxPropCreateList(&list, name.c_str(), capacity, flags));
  return RegisterNewList(list, index);
}

CComponentRef CComponentRef::CreateDerivedList(CComponentRef base, const std::string& name,
                                               EntryIndex index) const {
  HComponent list = kInvalidHandle;
  base.Check(qxPropCreateDerivedList(&list, base.handle_, NullIfEmpty(name)));
  return RegisterNewList(list, index);
}

CComponentRef CComponentRef::CreateListCopy(CComponentRef source, const std::string& name,
                                            EntryIndex index) const {
  HComponent list = kInvalidHandle;
  source.Check(qxPropCreateListCopy(&list, source.handle_, NullIfEmpty(name)));
  return RegisterNewList(list, index);
}

CComponentRef CComponentRef::CreateProperty(const std::string& name, ValueType type,
                                            ComponentFlags flags, int valueCount,
                                            const std::string& format, EntryIndex index) const {
  HComponent property = kInvalidHandle;
  Check(qxPropCreateProperty(handle_, name.c_str(), type, valueCount, flags, format.c_str(), index,
                             &property));
  return CComponentRef{property};
}

CComponentRef CComponentRef::CreateMethod(const std::string& name, MethodFunction function,
                                          UParam context, ComponentFlags flags,
                                          EntryIndex index) const {
  HComponent method = kInvalidHandle;
  Check(qxPropCreateMethod(handle_, name.c_str(), function, context, flags, index, &method));
  return CComponentRef{method};
}

void CComponentRef::RemoveEntry(EntryIndex index) const {
  Check(qxPropUnregisterComponent(SiblingHandle(ContentsHandle(handle_), index)));
}

void CComponentRef::DeleteList() const { Check(qxPropDeleteList(handle_)); }

bool CComponentRef::DeleteListIfValid() const {
  if (handle_ == kRootHandle || !IsValid()) return false;
  DeleteList();
  return true;
}

Self CComponentRef::AttachHandler(CComponentRef method) const {
  return Check(qxPropAttachChangedHandler(handle_, method.handle_));
}

Self CComponentRef::AddDictEntry64(const std::string& text, std::int64_t value) const {
  return Check(qxPropAddTranslationEntry(handle_, text.c_str(), UValue{value}));
}

Self CComponentRef::ClearDictionary() const { return Check(qxPropClearTranslationTable(handle_)); }

int CComponentRef::DictionarySize() const { return GetInfo(InfoItem::kDictionarySize).As<int>(); }

std::vector<std::pair<std::string, int>> CComponentRef::GetTranslationTable() const {
  const int count = DictionarySize();
  ValBuffer texts(ValueType::kString, count);
  ValBuffer values(ValueType::kInt, count);
  Check(qxPropGetTranslationTable(handle_, texts.Block(), values.Block()));
  std::vector<std::pair<std::string, int>> table;
  for (int i = 0; i < count; ++i) table.emplace_back(TextOf(texts[i]), values[i].As<int>());
  return table;
}

std::string CComponentRef::ReadString(int index) const {
  return TextOf(UValue{Read<const char*>(index)});
}

std::string CComponentRef::ReadStringFormatted(const std::string& format, int index) const {
  constexpr std::size_t kFirstSize = 8192;  // Enough for all but long texts.
  for (std::string text(kFirstSize, '\0');; text.resize(2 * text.size())) {
    std::size_t size = text.size();
    const int code =
        qxPropReadValueAsString(handle_, NullIfEmpty(format), text.data(), &size, index);
    if (code == kErrInputBufferTooSmall) continue;
    Check(code);
    return text.c_str();
  }
}

std::vector<int> CComponentRef::ReadAllInts() const { return ReadAll<int>(*this); }
std::vector<double> CComponentRef::ReadAllDoubles() const { return ReadAll<double>(*this); }

std::size_t CComponentRef::BinaryDataSize() const {
  return GetInfo(InfoItem::kBlockSize).As<std::size_t>();
}

std::vector<std::uint8_t> CComponentRef::ReadBinary() const {
  // Size and bytes are two calls: repeat them if another thread wrote the block in between.
  while (true) {
    const int stamp = GetAttr15();
    std::vector<std::uint8_t> block(BinaryDataSize());
    const int code =
        block.empty() ? kNoError : qxPropReadBinary(handle_, block.data(), block.size(), 0);
    if (GetAttr15() != stamp) continue;
    Check(code);
    return block;
  }
}

void* CComponentRef::MethodContext() const {
  void* object = nullptr;
  Check(qxPropReadPointer(handle_, &object));
  return object;
}

Self CComponentRef::WriteAllInts(std::span<const int> values) const {
  return Check(qxPropWriteValues(handle_, ValBuffer(values).Block(), 0));
}

Self CComponentRef::WriteAllDoubles(std::span<const double> values) const {
  return Check(qxPropWriteValues(handle_, ValBuffer(values).Block(), 0));
}

Self CComponentRef::WriteAllStrings(std::span<const std::string> values) const {
  ValBuffer buffer(ValueType::kString, values.size());
  for (std::size_t i = 0; i < values.size(); ++i) buffer[i] = UValue{values[i].c_str()};
  return Check(qxPropWriteValues(handle_, buffer.Block(), 0));
}

Self CComponentRef::WriteBinary(const void* data, std::size_t size) const {
  UValue slot{data};
  return Check(
      qxPropWriteValues(handle_, {ValueType::kString, 1, &slot}, 0, WriteMode::kBlock, size));
}

Self CComponentRef::RestoreDefault() const { return Check(qxPropRestoreDefault(handle_)); }

bool CComponentRef::Admits(ValueType type, UValue value) const noexcept {
  return qxPropValidateValues(handle_, {type, 1, &value}) == kNoError;
}

void CComponentRef::SaveToFile(const std::string& name, StorageFlags flags,
                               StorageScope scope) const {
  const GlobalLock lock;
  Check(qxPropSaveListToFile(handle_, name.c_str(), flags, scope));
}

void CComponentRef::LoadFromFile(const std::string& name, StorageFlags flags,
                                 StorageScope scope) const {
  const GlobalLock lock;
  Check(qxPropLoadListFromFile(handle_, name.c_str(), flags, scope));
}

CComponentRef CComponentRef::CreateListFromFile(const std::string& name, StorageFlags flags,
                                                StorageScope scope, EntryIndex index) const {
  const GlobalLock lock;
  HComponent list = kInvalidHandle;
  Check(qxPropCreateListFromFile(handle_, index, name.c_str(), flags, scope, &list));
  return CComponentRef{list};
}

void CComponentRef::CopyContentsFrom(CComponentRef source) const {
  const GlobalLock lock;
  Check(qxPropCopyListContents(handle_, source.handle_));
}

std::string GetLastPropHandlingError(int& code) {
  code = kNoError;
  std::size_t size = 0;
  if (qxPropGetLastError(&code, nullptr, &size) != kNoError || size == 0) return {};
  std::string text(size, '\0');
  if (qxPropGetLastError(&code, text.data(), &size) != kNoError) return {};
  return text.c_str();
}

std::string LastPropHandlingErrorText() {
  int code = kNoError;
  return GetLastPropHandlingError(code);
}

std::vector<LeftOutValue> LastLoadOmissions() {
  std::size_t size = 0;
  if (qxPropGetLoadOmissions(nullptr, &size) != kNoError) return {};
  std::string lines(size, '\0');
  if (qxPropGetLoadOmissions(lines.data(), &size) != kNoError) return {};
  lines.resize(size - 1);
  std::vector<LeftOutValue> omissions;
  for (std::string_view rest = lines; !rest.empty();) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    const std::size_t tab = std::min(line.find('\t'), line.size());
    omissions.push_back({std::string(line.substr(0, tab)),
                         std::string(line.substr(std::min(tab + 1, line.size())))});
  }
  return omissions;
}

}  // namespace qx
