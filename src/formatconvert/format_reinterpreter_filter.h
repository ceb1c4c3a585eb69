// The filter that relabels a mono image, whose lines really hold three-channel pixels, as packed
// RGB of a third of the width. It touches no pixel.
#pragma once

#include "imageproc/base/filter_base.h"

namespace qx {

struct ReinterpreterMode {
  TImageBufferPixelFormat source;
  TImageBufferPixelFormat destination;

  // As settings hold it: the source in the upper 16 bits, the destination in the lower.
  constexpr int Code() const { return source << 16 | destination; }
  static constexpr ReinterpreterMode FromCode(int code) {
    return {TImageBufferPixelFormat{code >> 16}, TImageBufferPixelFormat{code & 0xFFFF}};
  }
  bool operator==(const ReinterpreterMode&) const = default;
};

// The first is the default.
inline constexpr ReinterpreterMode kReinterpreterModes[] = {
    {ibpfMono8, ibpfRGB888Packed},     {ibpfMono8, ibpfBGR888Packed},
    {ibpfMono10, ibpfRGB101010Packed}, {ibpfMono12, ibpfRGB121212Packed},
    {ibpfMono14, ibpfRGB141414Packed}, {ibpfMono16, ibpfRGB161616Packed}};

class CFltFormatReinterpreter final : public CFltBase {
 public:
  CFltFormatReinterpreter();

  ReinterpreterMode Mode() const { return mode_; }
  void SetMode(ReinterpreterMode mode) { mode_ = mode; }
  // Whether the filter is active and its mode is one for images of this format.
  bool Reinterprets(TImageBufferPixelFormat format) const;
  // And whether a line of the image holds at least one pixel of the new format.
  bool Reinterprets(const CImageLayout2D& image) const {
    return Reinterprets(image.Format()) && !IsTooNarrow(image);
  }

  bool RequiresOutputBuffer() const override { return false; }

  // The lines stay where they are, so pitch and data size are those of the mono image.
  static void ApplyLayout(CImageLayout2D& layout, TImageBufferPixelFormat newFormat);

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;
  [[noreturn]] void ThrowUnsupportedMode(const CImageLayout2D& input) const;
  static bool IsTooNarrow(const CImageLayout2D& image);

  ReinterpreterMode mode_ = kReinterpreterModes[0];
};

}  // namespace qx
