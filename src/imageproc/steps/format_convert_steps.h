// The two steps that convert the pixel format: the first of the chain unpacks what the others
// cannot take, and the last produces what the application asks for.
#pragma once

#include <string>

#include "formatconvert/format_convert_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CImageFormatConvertFunc : public FilterStep<CFltFormatConvert> {
 public:
  // Also takes the request's processing times; those of the later step reach the statistics.
  int Execute(CProcHead& request) override;
  int QueryOutputFormatExecute(CProcHead& request) override;
  void Close() override;

 protected:
  CImageFormatConvertFunc(CDriver& owner, std::string name)
      : FilterStep(owner, std::move(name), temporaries_) {}

  // Sets the filter up to convert what is delivered to it, unless `destination` is that already, or
  // Auto or Raw. Returns whether it converts.
  bool ConvertTo(CProcHead& request, TImageBufferPixelFormat destination);

 private:
  CFltFormatConvert::TemporaryLayouts temporaries_;  // used under the chain lock
};

// The step "FormatConvertInternal".
class CImageFormatConvertFuncInternal final : public CImageFormatConvertFunc {
 public:
  explicit CImageFormatConvertFuncInternal(CDriver& owner)
      : CImageFormatConvertFunc(owner, "FormatConvertInternal") {}

  int Prepare(CProcHead& request) override;
};

// The step "FormatConvert", with the property "ImageDestination/PixelFormat".
class CImageFormatConvertFuncWithProperties final : public CImageFormatConvertFunc {
 public:
  explicit CImageFormatConvertFuncWithProperties(CDriver& owner);

  int Prepare(CProcHead& request) override;
};

}  // namespace qx
