/*
 * Manages a board's camera descriptions, each as a pair of lists: a hidden base with the default
 * values and a published list derived from it. Classes are added first, since they extend the
 * template that the bases are copied from. CreateCameraDescription must come next, as it sets the
 * type property in which Enlist registers each pair; files can be scanned after that. Copying,
 * exporting and importing then move values between published list, base and file. The mutex guards
 * the table of pairs, whose indices are the values of the type property.
 */
#include "grabber/cameras/camera_container.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os/file_descriptor.h"
#include "runtime/paths.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"
#include "runtime/text.h"

namespace qx {

using namespace description_entry;

// template_ is created inside hiddenList_. Members are initialised in the order of their
// declaration, so hiddenList_ has to be declared before template_.
CCameraContainer::CCameraContainer(CDriver& driver, std::string folder)
    : driver_(driver),
      folder_(std::move(folder)),
      hiddenList_(driver.GetInvisibleList().FindChild(kCameraDescriptionsName)),
      publishedList_(driver.Lists().driverData.Child(driver_data_entry::kCameraDescriptions)),
      template_(AddList(hiddenList_, {.name = "CamDef"})) {
  // The methods are put on the template so that each description copied from it has them. A
  // handler finds the description it was called on through the method's parent.
  AddMethod<&CCameraContainer::CopyCameraDescription>(
      template_, *this,
      {.index = kCopy,
       .name = "Copy@is",
       .doc = "Creates a new camera description based on this one with the name passed to this "
              "function. The newly created camera description must be exported to become "
              "permanently available. If not exported closing the device will also delete the "
              "camera description"});
  AddMethod<&CCameraContainer::ExportCameraDescription>(
      template_, *this,
      {.index = kExport,
       .name = "Export@i",
       .doc = "Exports this camera description to a file on the hard disk"});
  AddMethod<&CCameraContainer::ImportCameraDescription>(
      template_, *this,
      {.index = kImport,
       .name = "Import@i",
       .doc =
           "Imports the default values for this camera description from a file on the hard disc"});
}

// The class extends the shared template at once. A class added after descriptions were created
// would not change those, because they are copies.
void CCameraContainer::AddCamera(std::unique_ptr<CCamera> camera) {
  cameras_.emplace_back(std::move(camera))->CreateBase(template_);
}

void CCameraContainer::CreateCameraDescription(CComponentRef type) {
  // This is kept because Enlist adds an entry to it for each later description too.
  type_ = type;
  for (const auto& camera : cameras_) {
    const std::string name = CCamera::BuildDescriptionName(camera->ClassName(), kGenericName);
    const CComponentRef base = hiddenList_.CreateListCopy(template_, name);
    // The camera is called directly, not through the container's own SetVisibleProperties, because
    // the list is marked with its class only by the next call. Enlist depends on that mark.
    camera->SetVisibleProperties(base);
    camera->InitDescriptionList(base, kGenericName);
    const CComponentRef published = publishedList_.CreateDerivedList(base, name);
    camera->SetDefaultProps(published);
    Enlist(base, published);
  }
}

void CCameraContainer::ScanCameraDescriptionFiles() {
  const std::string_view extension = kXmlFileExtension;
  for (const auto& camera : cameras_) {
    // For a class "Foo" the pattern is "Foo_*.xml".
    const std::string pattern = CCamera::BuildDescriptionName(camera->ClassName(), "*") +=
        extension;
    for (const std::string& file : ListFiles(folder_, pattern)) {
      if (!file.ends_with(extension)) continue;  // the listing ignores letter case; this does not
      const std::string baseName = file.substr(0, file.size() - extension.size());
      if (!CCamera::NamesAGenericFile(baseName)) AddCameraDescriptionFromFile(baseName);
    }
  }
}

void CCameraContainer::AddCameraDescriptionFromFile(const std::string& baseName) {
  const CComponentRef base = hiddenList_.CreateListCopy(template_, baseName);
  // The lambda ends the attribute scope before the result is looked at, so the scope is gone when
  // a failed list is deleted.
  const int result = [&] {
    const CAttributeScope loading(base);
    return LoadCameraFromXML(base, baseName);
  }();
  if (result != kNoError) {
    Log().writeWarning("%s: WARNING!!! Camera description file %s is left out: %s.\n",
                       "qx::CCameraContainer::AddCameraDescriptionFromFile",
                       makeXmlSafe(folder_ + baseName + kXmlFileExtension).c_str(),
                       makeXmlSafe(LastPropHandlingErrorText()).c_str());
    // At this point the base is neither published nor enlisted, so nothing refers to the deleted
    // list and no index is used up.
    return base.DeleteList();
  }

  const CComponentRef published = publishedList_.CreateDerivedList(base, baseName);
  {
    const CAttributeScope settingUp(published);
    SetVisibleProperties(published);
    SetVisibleProperties(base);
  }
  Enlist(base, published);
}

// Fills `base` from the file that `baseName` stands for, and returns 0 or the error code. The file
// is read twice: into the base, and into a temporary list that lets CheckConsistency compare the
// result with what the file holds. On an error the base is not put back to its earlier values.
int CCameraContainer::LoadCameraFromXML(CComponentRef base, const std::string& baseName) const {
  constexpr char kFunction[] = "qx::CCameraContainer::LoadCameraFromXML";
  const auto split = CCamera::SplitDescriptionName(baseName);
  if (!split) return SetLastError(kErrBadParameter, "'" + baseName + "' names no camera class");

  const std::string path = folder_ + baseName + kXmlFileExtension;
  // Only a test, which must not wait for the writer of a FIFO: the loads below read no more than a
  // plain file.
  if (const os::FileDescriptor test(path, O_RDONLY | O_NONBLOCK); !test) {
    // The text is taken before anything is logged, since further calls may change errno.
    const std::string reason = std::strerror(errno);
    Log().writeError(
        "%s: Cannot open/access file %s for reading to update camera description %s.\n", kFunction,
        path.c_str(), baseName.c_str());
    return SetLastError(kErrFileAccess,
                        "Cannot read " + path + ": " + reason +
                            "; put the file back, or export the description to write it anew");
  }
  CComponentRef stored;
  int result = kNoError;
  try {
    // The mark comes first because the hooks below look up the class from the list. A class that
    // this board lacks throws here, before the file is loaded.
    FindCamera(split->className).SetClassTexts(base);
    base.LoadFromFile(path, kReadDescriptionFile, StorageScope::kSystem);
    WarnOfLoadOmissions(Log(), kFunction, path);
    stored = kRootList.CreateListFromFile(path, kReadDescriptionFile, StorageScope::kSystem);
    CheckConsistency(base, stored);
    SetDefaultProps(base);
    // The file's name decides, not the name stored inside it, so a renamed file gives a
    // description with the new name.
    base.Child(kName).WriteString(split->name);
  } catch (const Eqx& error) {
    result = SetLastError(error.getErrorCode(), error.getErrorString());
    Log().writeError("%s: Exception %s(%d) while loading %s.\n", kFunction, error.what(), result,
                     baseName.c_str());
  }
  // Placed after the handler so that the temporary list goes away on failure too; it is still
  // invalid if the error came before its creation.
  stored.DeleteListIfValid();
  return result;
}

void CCameraContainer::Enlist(CComponentRef base, CComponentRef published) {
  // The class is looked up before the table is touched, so a failed lookup leaves neither a
  // dictionary entry nor a description behind.
  const Description description{base.Contents(), published.Contents(), &FindCamera(base)};
  const std::lock_guard lock(mutex_);
  // The value is the size before the push, which is the index of the new element: the third
  // description gets 2. Both steps share one lock, and the values hold only as long as nothing is
  // removed from or reordered in descriptions_.
  type_.AddDictEntry(base.Name(), static_cast<int>(descriptions_.size()));
  descriptions_.push_back(description);
}

CCameraContainer::Description CCameraContainer::FindCameraDescriptionList(
    CComponentRef type) const {
  const int value = type.ReadInt();
  const std::lock_guard lock(mutex_);
  if (value < 0 || value >= std::ssize(descriptions_)) {
    throw EComponentNotFound(sprintfToString("There is no camera description %d", value));
  }
  // Returned as a copy, because a reference into the vector could dangle once Enlist adds to it
  // after the lock is released.
  return descriptions_[value];
}

// Either list of a pair leads to its index. Enlist stores contents handles, so the argument is
// converted to one before comparing. A list that was not enlisted gives nullopt.
std::optional<int> CCameraContainer::UpdateDescriptionProperty(CComponentRef list) const {
  const CComponentRef contents = list.Contents();
  const std::lock_guard lock(mutex_);
  const auto found = std::ranges::find_if(descriptions_, [=](const Description& description) {
    return description.base == contents || description.published == contents;
  });
  if (found == descriptions_.end()) return std::nullopt;
  return static_cast<int>(found - descriptions_.begin());
}

const CCamera& CCameraContainer::FindCamera(CComponentRef list) const {
  return FindCamera(list.GetInfoString(InfoItem::kContentText));
}

const CCamera& CCameraContainer::FindCamera(const std::string& className) const {
  for (const auto& camera : cameras_) {
    if (camera->ClassName() == className) return *camera;
  }
  throw EDriver("This board has no camera class '" + className + "'", kErrBadParameter);
}

int CCameraContainer::CopyCameraDescription(CalledMethod method, UParam* nameParam) {
  const bool isText = nameParam && nameParam->tag == ParamTag::kString;
  const char* name = isText ? nameParam->value.As<const char*>() : nullptr;
  if (!name) return SetLastError(kErrInvalidArgument, "The copy needs a name, given as a text");
  if (const int refusal = CCamera::CheckNewDescriptionName(name)) return refusal;
  try {
    // Copying onto an existing name is carried out, yet it returns an error code so that the
    // caller learns of the overwriting.
    if (CreateDescriptionFromTemplate(method.Parent(), name)) return kNoError;
    return SetLastError(kErrBadParameter, "A description of that name existed and was overwritten");
  } catch (const Eqx& error) {
    Log().writeError("%s: ERROR!!! %s(%d), %s, %x.\n",
                     "qx::CCameraContainer::CopyCameraDescription", error.what(),
                     error.getErrorCode(), name, method.Handle());
    return SetLastError(error.getErrorCode(), error.what());
  }
}

// False when a description of that name existed; it then takes the source's values.
bool CCameraContainer::CreateDescriptionFromTemplate(CComponentRef source,
                                                     const std::string& name) {
  const CCamera& camera = FindCamera(source);
  const std::string listName = CCamera::BuildDescriptionName(camera.ClassName(), name);
  const bool exists = hiddenList_.HasChild(listName);
  const CComponentRef base =
      exists ? hiddenList_.FindChild(listName) : hiddenList_.CreateListCopy(template_, listName);
  camera.SetClassTexts(base);
  base.CopyContentsFrom(source);
  // The copied contents bring the source's name with them, so the new name has to be written
  // afterwards.
  base.Child(kName).WriteString(name);
  if (exists) {
    // The published list goes back to its defaults, which are now the base's new values. The pair
    // keeps its index and must not be enlisted again. A copy named "Generic" takes this path, as
    // CreateCameraDescription has made that list already.
    publishedList_.FindChild(listName).RestoreDefault();
  } else {
    SetVisibleProperties(base);
    UpdateProps(base);
    SetDefaultProps(base);
    Enlist(base, publishedList_.CreateDerivedList(base, listName));
  }
  return !exists;
}

int CCameraContainer::RunMethod(const char* function, CComponentRef method,
                                FunctionRef<int()> body) const {
  try {
    return body();
  } catch (const Eqx& error) {
    Log().writeError("%s: ERROR!!! %s(%d), %x.\n", function, error.what(), error.getErrorCode(),
                     method.Handle());
    return SetLastError(error.getErrorCode(), error.what());
  }
}

int CCameraContainer::ExportCameraDescription(CalledMethod method) {
  return RunMethod("qx::CCameraContainer::ExportCameraDescription", method, [&] {
    const CComponentRef published = method.Parent();
    const CComponentRef base = published.GetAttr4();
    // SaveToFile writes the base, so it needs the published values first. It keeps them even when
    // the save is refused, as it is for a "Generic" description.
    base.CopyContentsFrom(published);
    const int result = FindCamera(base).SaveToFile(base);
    SetDefaultProps(published);
    published.RestoreDefault();
    return result;
  });
}

int CCameraContainer::ImportCameraDescription(CalledMethod method) {
  return RunMethod("qx::CCameraContainer::ImportCameraDescription", method, [&]() -> int {
    const CComponentRef published = method.Parent();
    if (published.Child(kName).ReadString() == kGenericName) {
      return SetLastError(kErrExecutionProhibited, "A 'Generic' description has no file");
    }
    const CComponentRef base = published.GetAttr4();
    // The base's list name is also the base name of its file. For a copy that was never exported
    // there is normally no such file, and the load returns kErrFileAccess.
    const int result = LoadCameraFromXML(base, base.Name());
    // This happens after a failed load as well: the published list then drops its own changes and
    // follows whatever the base holds.
    published.RestoreDefault();
    return result;
  });
}

// In this and the next three functions the class lookup is inside the guarded body, so an unknown
// class is handled like a failure of the hook itself.
void CCameraContainer::SetVisibleProperties(CComponentRef list) const {
  LoggingFailure(Log(), "qx::CCameraContainer::SetVisibleProperties", kExceptionWording,
                 [&] { FindCamera(list).SetVisibleProperties(list); });
}

void CCameraContainer::UpdateProps(CComponentRef list) const {
  LoggingFailure(Log(), "qx::CCameraContainer::UpdateProps", kExceptionWording,
                 [&] { FindCamera(list).UpdateProps(list); });
}

void CCameraContainer::SetDefaultProps(CComponentRef list) const {
  LoggingFailure(Log(), "qx::CCameraContainer::SetDefaultProps", kExceptionWording,
                 [&] { FindCamera(list).SetDefaultProps(list); });
}

void CCameraContainer::CheckConsistency(CComponentRef list, CComponentRef stored) const {
  LoggingFailure(Log(), "qx::CCameraContainer::CheckConsistency", kExceptionWording,
                 [&] { FindCamera(list).CheckConsistency(list, stored); });
}

}  // namespace qx
