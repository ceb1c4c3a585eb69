// The camera classes of one board and all descriptions of the opened device; the only reader and
// writer of description files.
//
// A description is two lists: a hidden base, which is what its file holds, and a published one
// derived from it, which the application edits. The classes are constant once the board is built.
// Descriptions are only ever added, by any thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "grabber/cameras/camera.h"
#include "qx/function_ref.h"
#include "runtime/property/method_bridge.h"

namespace qx {

inline constexpr char kCameraDescriptionsName[] = "CameraDescriptions";

class CCameraContainer {
 public:
  struct Description {
    CComponentRef base;  // as contents handles
    CComponentRef published;
    const CCamera* camera;
  };

  // Creates the template "CamDef" with its methods. `folder` ends with a slash.
  CCameraContainer(CDriver& driver, std::string folder);

  LogMsgWriter& Log() const { return driver_.Log(); }
  CComponentRef GetCallbackList() const { return driver_.GetCallbackList(); }
  CComponentRef AoiTemplate() const { return driver_.Lists().aoiTemplate; }
  CComponentRef Template() const { return template_; }
  CComponentRef PublishedList() const { return publishedList_; }
  const std::string& Folder() const { return folder_; }

  // ---- While the board is built, in this order ----

  void AddCamera(std::unique_ptr<CCamera> camera);
  // Creates each class's "Generic" description. All descriptions are named in `type`'s dictionary.
  void CreateCameraDescription(CComponentRef type);
  void ScanCameraDescriptionFiles();

  // ---- Afterwards ----

  // The description that a setting's "Type" selects. Raises if there is none.
  Description FindCameraDescriptionList(CComponentRef type) const;
  // The value of "Type" that selects this base or published list; none while it is being made.
  std::optional<int> UpdateDescriptionProperty(CComponentRef list) const;
  // The class of a base or published list. Raises if the board has no such class.
  const CCamera& FindCamera(CComponentRef list) const;

 private:
  int CopyCameraDescription(CalledMethod method, UParam* name);
  int ExportCameraDescription(CalledMethod method);
  int ImportCameraDescription(CalledMethod method);
  int RunMethod(const char* function, CComponentRef method, FunctionRef<int()> body) const;

  bool CreateDescriptionFromTemplate(CComponentRef source, const std::string& name);
  void AddCameraDescriptionFromFile(const std::string& baseName);
  int LoadCameraFromXML(CComponentRef base, const std::string& baseName) const;
  void Enlist(CComponentRef base, CComponentRef published);
  const CCamera& FindCamera(const std::string& className) const;

  // The hooks of a list's class. Their failures are only logged.
  void SetVisibleProperties(CComponentRef list) const;
  void UpdateProps(CComponentRef list) const;
  void SetDefaultProps(CComponentRef list) const;
  void CheckConsistency(CComponentRef list, CComponentRef stored) const;

  CDriver& driver_;
  const std::string folder_;
  const CComponentRef hiddenList_;
  const CComponentRef publishedList_;
  const CComponentRef template_;
  CComponentRef type_;
  std::vector<std::unique_ptr<CCamera>> cameras_;

  mutable std::mutex mutex_;               // guards the list below; no handler runs under it
  std::vector<Description> descriptions_;  // by their value in "Type"
};

}  // namespace qx
