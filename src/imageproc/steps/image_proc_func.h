// The common shape of a processing step: it publishes its settings in the setting template, keeps a
// filter per request slot, sets that up in Prepare and runs it in Execute. A step adds little more
// than its properties and its Prepare.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "driver/driver.h"
#include "imageproc/base/filter_base.h"
#include "runtime/property/method_bridge.h"
#include "runtime/property/property_builder.h"

namespace qx {

// The positions in a setting's "ImageProcessing" list.
namespace processing_entry {
enum : EntryIndex {
  kFormatReinterpreter = 1,
  kDefectivePixels,
  kDarkCurrent,
  kFlatField,
  kTapSort,
  kGainOffsetKnee,
  kDeprecatedMirrorMode,
  kMirror,
  kFirstOfBayer,  // the Bayer step has no list: its properties stand here
  kColorTwist = 19,
  kLUTOperations,
  kChannelSplit,
  kWatermark,
  kRotation,
};
}

class CImageProcFunc : public CFuncObj {
 protected:
  using CFuncObj::CFuncObj;

  // Creates the step's list, under the step's name.
  CComponentRef CreateStepList(EntryIndex position, std::string_view doc) const {
    return AddList(GetSettingList(), {.index = position, .name = Name(), .doc = doc});
  }

  // A step's list in the setting that a request is prepared with; EntryAt gives its entries.
  static CComponentRef SettingsOf(const CProcHead& request, EntryIndex position) {
    return request.ProcessingList(position);
  }

  // Steers the steps upstream towards a format that the filter accepts. Before they are prepared.
  static void AskForAcceptedFormats(CProcHead& request, const CFltBase& filter) {
    SetSupportedFormats(request, filter.AcceptedFormats());
  }

  // Switches a filter that is otherwise set up, and counts the buffer that it will install.
  static void Activate(CProcHead& request, CFltBase& filter, bool active) {
    filter.SetActive(active);
    request.negotiation.outstandingOutputBuffers += filter.RequiresOutputBuffer();
  }

  // For QueryOutputFormatExecute: describes the image that this step will deliver.
  void AnnounceOutput(CProcHead& request, TImageBufferPixelFormat format, int width, int height) {
    Owner().InstallBuffer(*request.layout, format, width, height, false, BufferMode::kHeap, false);
  }
};

// A step that runs one filter.
template <typename Filter>
class FilterStep : public CImageProcFunc {
 public:
  int Execute(CProcHead& request) override {
    ExecuteFilter(request, FilterOf(request));
    return ExecuteNext(request);
  }

 protected:
  // Every slot's filter is constructed from `shared`: members of the step that they all use.
  template <typename... Shared>
  FilterStep(CDriver& owner, std::string name, Shared&... shared)
      : CImageProcFunc(owner, std::move(name)),
        createData_([&shared...] { return std::make_unique<CData>(shared...); }) {}

  Filter& FilterOf(const CProcHead& request) { return DataOf<CData>(request).filter; }

 private:
  struct CData : CFuncObjData {
    explicit CData(auto&... shared) : filter(shared...) {}
    Filter filter;
  };

  std::unique_ptr<CFuncObjData> CreateData() override { return createData_(); }

  const std::function<std::unique_ptr<CFuncObjData>()> createData_;
};

// The documentation of the list with one channel's settings.
std::string BuildChannelListHelpText(int channel, bool bayer);

}  // namespace qx
