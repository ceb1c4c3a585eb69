/*
 * Turns a mono image into a packed RGB one by changing its description alone. DoExecute makes all
 * its checks before ApplyLayout changes anything, so a refused image keeps its format, size and
 * attributes.
 */
#include "formatconvert/format_reinterpreter_filter.h"

#include <algorithm>
#include <optional>

#include "runtime/text.h"

namespace qx {
namespace {

constexpr int kSamplesPerPixel = 3;

}  // namespace

CFltFormatReinterpreter::CFltFormatReinterpreter() : CFltBase("FormatReinterpreter", false) {
  RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16});
}

bool CFltFormatReinterpreter::Reinterprets(TImageBufferPixelFormat format) const {
  // SetMode accepts any pair, even one decoded from a stored number, so the mode is also looked up
  // among the supported ones.
  return IsActive() && mode_.source == format && std::ranges::count(kReinterpreterModes, mode_) > 0;
}

void CFltFormatReinterpreter::ApplyLayout(CImageLayout2D& layout,
                                          TImageBufferPixelFormat newFormat) {
  // Saved and put back around Relabel, because the lines keep their spacing. A Mono8 image 1000
  // wide with a pitch of 1000 becomes 333 RGB pixels wide, still with a pitch of 1000; the last
  // sample of each line is left over.
  const int pitch = layout.LinePitch();
  layout.Relabel(newFormat, layout.Width() / kSamplesPerPixel, layout.Height());
  layout.SetLinePitch(pitch);
  layout.RemoveAttribute(kAttrBayerParity);
  if (const std::optional<int> total = layout.GetAttribute(kAttrWidthTotal)) {
    // The total width counts pixels too, so it shrinks by the same factor. An image without the
    // attribute gets none.
    layout.SetAttribute(kAttrWidthTotal, *total / kSamplesPerPixel);
  }
}

CImageLayout2D& CFltFormatReinterpreter::DoExecute(CDriver&, CProcHead&, CImageLayout2D& input) {
  if (!IsFormatRegistered(input.Format())) throw EInvalidInputFormat(Name());
  if (!Reinterprets(input.Format())) ThrowUnsupportedMode(input);
  // An image of width 0 would be delivered as if it were one; the mono image is kept instead.
  if (IsTooNarrow(input)) {
    ThrowImageProcessingException(sprintfToString(
        "An image of width %d is too narrow for filter '%s' to make one pixel of format '%s'",
        input.Width(), Name().c_str(), CImageLayout2D::GetPixelFormatAsString(mode_.destination)));
  }
  ApplyLayout(input, mode_.destination);
  return input;
}

bool CFltFormatReinterpreter::IsTooNarrow(const CImageLayout2D& image) {
  // Width 2 would divide to 0, while width 3 gives one pixel.
  return image.Width() < kSamplesPerPixel;
}

void CFltFormatReinterpreter::ThrowUnsupportedMode(const CImageLayout2D& input) const {
  ThrowImageProcessingException(
      sprintfToString("Unsupported mode(%s to %s) for filter '%s' while dealing with format '%s'",
                      CImageLayout2D::GetPixelFormatAsString_Stripped(mode_.source),
                      CImageLayout2D::GetPixelFormatAsString_Stripped(mode_.destination),
                      Name().c_str(), input.Info().name));
}

}  // namespace qx
