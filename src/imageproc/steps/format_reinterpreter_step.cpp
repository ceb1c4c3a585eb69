/*
 * Changes how the pixels are described and leaves the data as it is. Prepare picks the mode from
 * the settings and, once the earlier steps have settled their format, replaces the delivered
 * format if the mode applies to it. QueryOutputFormatExecute later makes the same change to the
 * layout itself, so the two must agree on when a mode applies.
 */
#include "imageproc/steps/format_reinterpreter_step.h"

#include <string>

namespace qx {
namespace {

enum Entry : EntryIndex { kEnable, kMode };

std::string NameOf(ReinterpreterMode mode) {
  return CImageLayout2D::GetPixelFormatAsString_Stripped(mode.source) + std::string("_To_") +
         CImageLayout2D::GetPixelFormatAsString_Stripped(mode.destination);
}

}  // namespace

CFormatReinterpreterFunc::CFormatReinterpreterFunc(CDriver& owner)
    : FilterStep(owner, "FormatReinterpreter") {
  const CComponentRef handler = CreateHandler<&CFormatReinterpreterFunc::PropertyChanged>(
      "FormatReinterpreterPropertyChangedHandler@ii");
  const CComponentRef list = CreateStepList(
      processing_entry::kFormatReinterpreter,
      "This filter will allow pixel data to be treated as a different format. This will NOT "
      "modifiy the actual pixel data, but will only adjust the buffers describing structure. E.g. "
      "when treating Mono8 data as RGB888Packed, the channel count will change from 1 to 3 and the "
      "line pitch will be modified by 3 while the width will be devided by 3.");
  AddProperty(list, SwitchProperty{.index = kEnable,
                                   .name = "FormatReinterpreterEnable",
                                   .doc = "When this feature is enabled the buffer format will be "
                                          "treated as a format described by "
                                          "'FormatReinterpreterMode'",
                                   .onChange = handler});
  const CComponentRef modeProperty = AddProperty(
      list, IntProperty{.index = kMode,
                        .name = "FormatReinterpreterMode",
                        .format = "0x%08x",
                        .value = kReinterpreterModes[0].Code(),
                        .doc = "Defines the way the pixel data shall be reinterpreted. If the "
                               "input format does not match the one selected here this filter "
                               "does nothing"});
  // The dictionary values are the codes that Prepare hands to ReinterpreterMode::FromCode, so Code
  // and FromCode have to stay each other's inverse.
  for (const ReinterpreterMode mode : kReinterpreterModes) {
    modeProperty.AddDictEntry(NameOf(mode), mode.Code());
  }
}

int CFormatReinterpreterFunc::Prepare(CProcHead& request) {
  CFltFormatReinterpreter& filter = FilterOf(request);
  const CComponentRef settings = SettingsOf(request, processing_entry::kFormatReinterpreter);
  const bool enabled = settings.KnownEntry(kEnable).ReadBool();
  if (enabled) {
    AskForAcceptedFormats(request, filter);
    filter.SetMode(ReinterpreterMode::FromCode(settings.KnownEntry(kMode).ReadInt()));
  }
  // The filter can be activated before the earlier steps are prepared, as its mode comes from the
  // settings alone and not from the delivered format.
  Activate(request, filter, enabled);
  if (const int result = PreparePrevious(request)) return result;

  TImageBufferPixelFormat& delivered = request.negotiation.deliveredFormat;
  // An image of another format than the mode's source passes unchanged. `enabled` is not tested
  // again here, so this relies on Reinterprets to be false for an inactive filter.
  if (filter.Reinterprets(delivered)) delivered = filter.Mode().destination;
  return kNoError;
}

int CFormatReinterpreterFunc::QueryOutputFormatExecute(CProcHead& request) {
  const CFltFormatReinterpreter& filter = FilterOf(request);
  if (CImageLayout2D& layout = *request.layout; filter.Reinterprets(layout)) {
    // The layout is changed first, because the announcement reads the new format and size from it.
    // A Mono8 image 1920 pixels wide becomes RGB888Packed with a width of 640 and the same height.
    CFltFormatReinterpreter::ApplyLayout(layout, filter.Mode().destination);
    // The application's buffer receives the lines without their padding.
    AnnounceOutput(request, layout.Format(), layout.Width(), layout.Height());
  }
  return QueryNext(request);
}

// Shows the mode only while the switch is on. EntryAt, called on the changed property, reaches its
// neighbours in the same list.
void CFormatReinterpreterFunc::PropertyChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CFormatReinterpreterFunc::PropertyChanged",
                 [&] { changed.EntryAt(kMode).SetHidden(!changed.EntryAt(kEnable).ReadBool()); });
}

}  // namespace qx
