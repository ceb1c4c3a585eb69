// A camera class: the code behind one kind of camera description. One object serves all
// descriptions of its kind, so it keeps nothing about them and any thread may call it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "driver/chain/device_func_obj.h"
#include "grabber/cameras/camera_entries.h"
#include "qx/function_ref.h"
#include "runtime/log/log_writer.h"

namespace qx {

class CCamera;
class CCameraContainer;
struct CGrabberData;

inline constexpr char kGenericName[] = "Generic";
inline constexpr char kXmlFileExtension[] = ".xml";

struct Rectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The "X", "Y", "W" and "H" of an area-of-interest list.
Rectangle ReadFourEntryInts(CComponentRef aoi);
void WriteFourEntryInts(CComponentRef aoi, const Rectangle& area);

// What a capture is prepared from. The lists are contents handles: EntryAt gives their entries.
struct CaptureLists {
  CComponentRef camera;
  CComponentRef connector;
  CComponentRef description;
  const CCamera* cameraClass;
};

class CCamera {
 public:
  struct SplitName {
    std::string className;
    std::string name;
  };

  virtual ~CCamera() = default;

  const std::string& ClassName() const { return className_; }
  LogMsgWriter& Log() const;

  // Adds this class's properties to the template that all classes of a board share.
  virtual void CreateBase(CComponentRef templateList);
  virtual CameraFormat GetFormat(const CaptureLists& lists) const = 0;
  // Fills in what the description decides. 0, or the code that refuses the request.
  virtual int Prepare(CGrabberData& data, const CaptureLists& lists) const = 0;

  // Hooks on one description.
  virtual void SetVisibleProperties(CComponentRef description) const;
  virtual void SetDefaultProps(CComponentRef /*description*/) const {}
  virtual void UpdateProps(CComponentRef /*description*/) const {}
  // After a load; `stored` shows the file as it is.
  virtual void CheckConsistency(CComponentRef /*description*/, CComponentRef /*stored*/) const {}

  // Marks a description as one of this class.
  void SetClassTexts(CComponentRef description) const;
  void InitDescriptionList(CComponentRef description, const std::string& name) const;
  int SaveToFile(CComponentRef description) const;

  static std::string BuildDescriptionName(std::string_view className, std::string_view suffix);
  static std::optional<SplitName> SplitDescriptionName(std::string_view text);
  // A name becomes part of a file's, and must not lead out of the folder. 0, or the refusal.
  static int CheckDescriptionName(std::string_view name);
  // The same for a name that a new description is to have: it must also come back from its file
  // under that name.
  static int CheckNewDescriptionName(std::string_view name);
  // Whether a description or file base name is of a "Generic" description, which is never read.
  static bool NamesAGenericFile(std::string_view name);
  // Narrows the active video area to the user's, which is taken relative to it.
  static void ReadActiveVideoAoi(CComponentRef cameraList, Rectangle& area);

 protected:
  // Runs the body of Prepare. An exception is logged, and becomes kErrInternal with its text for
  // the host.
  int GuardPreparation(const char* function, FunctionRef<int()> body) const;

  CCamera(std::string className, const CCameraContainer& container)
      : className_(std::move(className)), container_(container) {}

  const CCameraContainer& Container() const { return container_; }

  static void CreateBayerParity(CComponentRef templateList);
  static CComponentRef CreateScanMode(CComponentRef templateList);
  // Shows "BayerParity" only for a Bayer camera. Takes any entry of the description.
  static void UpdateBayerParityVisibility(CComponentRef entry);

 private:
  const std::string className_;
  const CCameraContainer& container_;
};

}  // namespace qx
