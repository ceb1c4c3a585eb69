/*
 * Decides from the negotiated tap geometry whether the pixels have to be rearranged, and sets up
 * the filter that does it. The geometry lives in the request's negotiation: Prepare reads it after
 * the previous steps are prepared, and overwrites it when the filter takes over the sorting.
 */
#include "imageproc/steps/geometry/tap_sort_step.h"

namespace qx {
namespace {

enum Entry : EntryIndex { kEnable };

}  // namespace

CTapSortFunc::CTapSortFunc(CDriver& owner) : FilterStep(owner, "TapSort") {
  const CComponentRef list = CreateStepList(
      processing_entry::kTapSort,
      "Features of this filter will allow to re-arrange data from multi-tap image sources");
  AddProperty(
      list,
      SwitchProperty{
          .index = kEnable, .name = "TapSortEnable", .value = true, .doc = "Enables the filter"});
}

int CTapSortFunc::Prepare(CProcHead& request) {
  CFltTapSort& filter = FilterOf(request);
  const bool enabled =
      SettingsOf(request, processing_entry::kTapSort).KnownEntry(kEnable).ReadBool();
  if (const int result = PreparePrevious(request)) return result;

  // References, not copies: the assignments below change the negotiation itself.
  auto& xGeometry = request.negotiation.tapsXGeometry;
  auto& yGeometry = request.negotiation.tapsYGeometry;
  if (enabled) {
    AskForAcceptedFormats(request, filter);
    filter.SetGeometry(xGeometry, yGeometry,
                       Owner().Optimization() == ImageProcessingOptimization::kMinimizeMemoryUsage);
  }
  Activate(request, filter, enabled && NeedsSorting(xGeometry, yGeometry));
  if (filter.IsActive()) {
    // The image leaves this step in plain order, so later readers must find a single tap.
    // Otherwise they would take it for unsorted. An idle filter leaves the geometry as it was.
    xGeometry = kTaps1X;
    yGeometry = kTaps1Y;
  }
  return kNoError;
}

int CTapSortFunc::QueryOutputFormatExecute(CProcHead& request) {
  if (FilterOf(request).RequiresOutputBuffer()) {  // the copy has no line padding
    const CImageLayout2D& layout = *request.layout;
    AnnounceOutput(request, layout.Format(), layout.Width(), layout.Height());
  }
  return QueryNext(request);
}

bool CTapSortFunc::NeedsSorting(int xGeometry, int yGeometry) const {
  const TapGeometryInfo* x = FindTapsXGeometry(xGeometry);
  // Several zones across a line need sorting whatever the vertical geometry is. With one zone,
  // only reading two lines at once can call for it.
  if (x && x->zones > 1) return true;
  if (!ReadsTwoLinesAtOnce(yGeometry)) return false;
  if (!x || AllowsTwoLinesAtOnce(*x)) return true;  // the filter reports an unknown code
  Log().writeError("%s: Invalid tap geometry: %d_%d.\n", "qx::CTapSortFunc::Prepare", xGeometry,
                   yGeometry);
  return false;
}

}  // namespace qx
