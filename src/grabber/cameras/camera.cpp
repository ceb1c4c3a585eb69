/*
 * Holds what camera classes have in common: the basic entries of a description, the narrowing of
 * the captured area, and the naming and saving of descriptions. A description's list and its file
 * are both named by class name, separator and own name. BuildDescriptionName joins these parts and
 * SplitDescriptionName takes them apart, while the name checks refuse what would not survive that
 * round trip. The objects keep only their class name and container; all values live in the lists
 * passed in.
 */
#include "grabber/cameras/camera.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "driver/driver_lists.h"
#include "grabber/cameras/camera_container.h"
#include "runtime/error_report.h"
#include "runtime/property/property_builder.h"
#include "runtime/text.h"

namespace qx {
namespace {

using namespace description_entry;

constexpr char kNameSeparator = '_';

constexpr DictEntry kUndefinedOutput[] = {{"Undefined", CameraOutput::kUndefined}};
constexpr DictEntry kInterlacedTypes[] = {
    {"None", InterlacedType::kNone},
    {"Interlaced", InterlacedType::kInterlaced},
    {"InvertedInterlaced", InterlacedType::kInvertedInterlaced}};
constexpr DictEntry kBayerParities[] = {
    {"Green-red", bmpGR}, {"Red-green", bmpRG}, {"Blue-green", bmpBG}, {"Green-blue", bmpGB}};
constexpr DictEntry kScanModes[] = {{"Area", ScanMode::kArea}, {"Line", ScanMode::kLine}};

// Applies the user's window to one axis, relative to the start given. Start 100 and length 640
// with a user window of 600 and 200 become start 700 and length 40, since only 40 remain. A user
// start of 700 leaves length 0. A negative user start moves the start back, at most to 0, without
// adding to the length.
void NarrowAxis(int& start, int& length, int userStart, int userLength) {
  // The lower bound is applied last, so a negative `highest`, as from a negative user length,
  // still gives 0. std::clamp would not allow such bounds. The 64-bit arguments keep the sums from
  // overflowing.
  const auto limited = [](std::int64_t value, std::int64_t highest) {
    return static_cast<int>(std::max<std::int64_t>(std::min(value, highest), 0));
  };
  start = limited(std::int64_t{start} + userStart, std::numeric_limits<int>::max());
  length = limited(std::int64_t{length} - std::max(userStart, 0), userLength);
}

}  // namespace

Rectangle ReadFourEntryInts(CComponentRef aoi) {
  const CComponentRef list = aoi.Contents();
  return {list.KnownEntry(aoi_entry::kX).ReadInt(), list.KnownEntry(aoi_entry::kY).ReadInt(),
          list.KnownEntry(aoi_entry::kW).ReadInt(), list.KnownEntry(aoi_entry::kH).ReadInt()};
}

void WriteFourEntryInts(CComponentRef aoi, const Rectangle& area) {
  aoi.Child(aoi_entry::kX).WriteInt(area.x);
  aoi.Child(aoi_entry::kW).WriteInt(area.width);
  aoi.Child(aoi_entry::kY).WriteInt(area.y);
  aoi.Child(aoi_entry::kH).WriteInt(area.height);
}

LogMsgWriter& CCamera::Log() const { return container_.Log(); }

void CCamera::CreateBase(CComponentRef templateList) {
  if (templateList.HasChild("Name")) return;  // an earlier class of the board has done this
  AddProperty(
      templateList,
      StringProperty{.index = kName, .name = "Name", .flags = kInfo, .value = kGenericName});
  // The dictionary starts with "Undefined" alone and is growable because derived classes add their
  // own outputs to it, as CAnalogCamera::CreateBase does.
  AddProperty(templateList, IntProperty{.index = kVideoOutput,
                                        .name = "VideoOutput",
                                        .flags = kReadWrite | kGrowable,
                                        .dictionary = kUndefinedOutput,
                                        .value = CameraOutput::kUndefined});
  templateList.CreateListCopy(container_.AoiTemplate(), "ActiveVideoAoi", kActiveVideoAoi);
  AddProperty(templateList, IntProperty{.index = kInterlacedType,
                                        .name = "InterlacedType",
                                        .dictionary = kInterlacedTypes,
                                        .value = InterlacedType::kNone});
}

// The entry starts out hidden; UpdateBayerParityVisibility shows it once the format is Bayer.
void CCamera::CreateBayerParity(CComponentRef templateList) {
  AddProperty(templateList, IntProperty{.index = kBayerParity,
                                        .name = "BayerParity",
                                        .flags = kSetting | kHidden,
                                        .dictionary = kBayerParities,
                                        .value = bmpGR});
}

CComponentRef CCamera::CreateScanMode(CComponentRef templateList) {
  return AddProperty(templateList, IntProperty{.index = kScanMode,
                                               .name = "ScanMode",
                                               .flags = kReadWrite,
                                               .dictionary = kScanModes,
                                               .value = ScanMode::kArea});
}

void CCamera::UpdateBayerParityVisibility(CComponentRef entry) {
  const auto format = entry.EntryAt(kFormat).ReadAs<CameraFormat>();
  entry.EntryAt(kBayerParity).SetHidden(format != CameraFormat::kBayer);
}

void CCamera::SetVisibleProperties(CComponentRef description) const {
  LoggingFailure(Log(), "qx::CCamera::SetVisibleProperties", kErrorWording, [&] {
    ShowOnly(description, {kName, kVideoOutput, kCopy, kExport, kImport});
  });
}

int CCamera::GuardPreparation(const char* function, FunctionRef<int()> body) const {
  return ReportingFailure(Log(), function, kExceptionColonWording, kErrInternal, body);
}

void CCamera::ReadActiveVideoAoi(CComponentRef cameraList, Rectangle& area) {
  // In any mode but kUser the area stays as the description gives it.
  if (cameraList.KnownEntry(camera_entry::kAoiMode).ReadAs<AoiMode>() != AoiMode::kUser) return;
  const Rectangle user = ReadFourEntryInts(cameraList.KnownEntry(camera_entry::kAoi));
  NarrowAxis(area.x, area.width, user.x, user.width);
  NarrowAxis(area.y, area.height, user.y, user.height);
}

// CCameraContainer::FindCamera identifies a list's class by a text held in the list, so a list
// must be marked before it is looked up that way.
void CCamera::SetClassTexts(CComponentRef description) const {
  description.SetAttr25(className_).SetAttr31(className_ + "CameraDescription");
}

void CCamera::InitDescriptionList(CComponentRef description, const std::string& name) const {
  SetClassTexts(description.SetDocString(className_ + " camera description"));
  description.Child(kName).WriteString(name);
}

// Writes a description to its file. A description "Bar" of class "Foo" goes to "Foo_Bar.xml"; a
// name that ends in the extension already, in any letter case, gets no second one. The return
// value is 0 or the refusal, but an error while writing is not caught here.
int CCamera::SaveToFile(CComponentRef description) const {
  std::string name = description.Child(kName).ReadString();
  if (name == kGenericName) {
    Log().writeError(
        "%s: It is not allowed to save 'Generic' camera descriptions. Changes in these lists will "
        "only be temporary.\n",
        "qx::CCamera::SaveToFile");
    return SetLastError(kErrExecutionProhibited,
                        "A 'Generic' description cannot be saved; export a copy of it");
  }
  // The name is checked again at this point because it is about to become part of a path.
  if (const int refusal = CheckDescriptionName(name)) return refusal;
  if (!endsWithNoCase(name, kXmlFileExtension)) name += kXmlFileExtension;
  // The folder and the file name are joined directly, so Folder() has to end with its separator.
  description.SaveToFile(container_.Folder() + BuildDescriptionName(className_, name),
                         kWriteDescriptionFile, StorageScope::kSystem);
  return kNoError;
}

// The parts are not checked. Callers also pass a wildcard as suffix to get a search pattern, or an
// empty class name to get just the separator and the suffix.
std::string CCamera::BuildDescriptionName(std::string_view className, std::string_view suffix) {
  return (std::string(className) + kNameSeparator).append(suffix);
}

// Splits at the first separator, so a name may contain more of them: "Foo_a_b" gives "Foo" and
// "a_b". A class name must therefore have none. Text without a separator, or with nothing after
// it, as in "Foo_", gives nullopt.
std::optional<CCamera::SplitName> CCamera::SplitDescriptionName(std::string_view text) {
  const std::size_t separator = text.find(kNameSeparator);
  if (separator == text.npos || separator + 1 == text.size()) return std::nullopt;
  return SplitName{std::string(text.substr(0, separator)), std::string(text.substr(separator + 1))};
}

int CCamera::CheckDescriptionName(std::string_view name) {
  if (!name.empty() && name.find_first_of("/\\") == name.npos) return kNoError;
  return SetLastError(kErrBadParameter, "The name must not be empty or hold a slash or backslash");
}

// The name is tested with a separator in front, as it will stand in the file name. Hence "generic"
// and "my_Generic" are refused, while "myGeneric" passes because no separator precedes the ending.
int CCamera::CheckNewDescriptionName(std::string_view name) {
  if (const int refusal = CheckDescriptionName(name)) return refusal;
  // "Generic" itself names the description that each class has already. A name that ends in the
  // extension is saved without a second one, and the scan would read it back without it, or not
  // at all.
  if (name == kGenericName || (!NamesAGenericFile(BuildDescriptionName("", name)) &&
                               !endsWithNoCase(name, kXmlFileExtension))) {
    return kNoError;
  }
  return SetLastError(kErrBadParameter,
                      "'" + std::string(name) +
                          "' would not come back from its file: a name may hold anything but a "
                          "slash or backslash, but may not end in '.xml' or '_Generic' in any "
                          "letter case, nor be 'Generic' in another one");
}

// The separator belongs to the ending that is compared: "Foo_GENERIC" matches, "FooGeneric" does
// not.
bool CCamera::NamesAGenericFile(std::string_view name) {
  return endsWithNoCase(name, BuildDescriptionName("", kGenericName));
}

}  // namespace qx
