/*
 * Publishes a switch and an angle and hands them to the rotate filter of the request's slot.
 * Prepare sets that filter up before the steps upstream are prepared, and QueryOutputFormatExecute
 * relies on the state it left to announce the rotated size. A change of the switch runs a handler
 * that shows or hides the angle.
 */
#include "imageproc/steps/geometry/rotate_step.h"

namespace qx {
namespace {

enum Entry : EntryIndex { kEnable, kAngle };

}  // namespace

CImageRotateFunc::CImageRotateFunc(CDriver& owner) : FilterStep(owner, "Rotation") {
  // Created first, as the switch below takes it for its onChange. The angle has no handler,
  // because nothing else depends on its value.
  const CComponentRef handler =
      CreateHandler<&CImageRotateFunc::PropertyChanged>("RotationPropHandler@ii");
  const CComponentRef list = CreateStepList(
      processing_entry::kRotation,
      "Features of this filter will allow to rotate the image before passing it back to the "
      "application");
  AddProperty(list, SwitchProperty{.index = kEnable,
                                   .name = "RotationEnable",
                                   .doc = "Enables the filter",
                                   .onChange = handler});
  AddProperty(list, DoubleProperty{.index = kAngle,
                                   .name = "RotationAngle",
                                   .format = "%.3f",
                                   .min = 0.0,
                                   .max = 360.0,
                                   .value = 90.0,
                                   .doc = "Defines the desired rotation value in degrees "
                                          "(counterclockwise)"});
}

int CImageRotateFunc::Prepare(CProcHead& request) {
  CFltRotate& filter = FilterOf(request);
  const CComponentRef settings = SettingsOf(request, processing_entry::kRotation);
  const bool enabled = settings.KnownEntry(kEnable).ReadBool();
  if (enabled) {
    // This has to precede PreparePrevious, since it steers the formats that the steps upstream
    // settle on. While the switch is off, the filter keeps its last angle.
    AskForAcceptedFormats(request, filter);
    filter.SetAngle(settings.KnownEntry(kAngle).ReadDouble());
  }
  Activate(request, filter, enabled);
  return PreparePrevious(request);
}

int CImageRotateFunc::QueryOutputFormatExecute(CProcHead& request) {
  const CFltRotate& filter = FilterOf(request);
  // The pixel format stays and only the dimensions change. If the filter is idle or has not
  // registered the format, the layout goes on as it came.
  if (filter.IsActive() && filter.IsFormatRegistered(request.layout->Format())) {
    const auto [width, height] = filter.GetOutputDimension(*request.layout);
    AnnounceOutput(request, request.layout->Format(), width, height);
  }
  return QueryNext(request);
}

void CImageRotateFunc::PropertyChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageRotateFunc::PropertyChanged",
                 [&] { changed.EntryAt(kAngle).SetHidden(!changed.EntryAt(kEnable).ReadBool()); });
}

}  // namespace qx
