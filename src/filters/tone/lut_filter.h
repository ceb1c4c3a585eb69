// Maps every sample of an image, in place, through the look-up table of its channel. A mosaic
// counts as grey.
#pragma once

#include <memory>
#include <utility>

#include "filters/tone/lut_set.h"
#include "imageproc/base/filter_base.h"

namespace qx {

class CFltLUT final : public CFltBase {
 public:
  CFltLUT();

  // Needed before the filter is made active.
  void SetTables(std::shared_ptr<LutSet> tables) { tables_ = std::move(tables); }
  bool RequiresOutputBuffer() const override { return false; }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;

  std::shared_ptr<LutSet> tables_;
};

}  // namespace qx
