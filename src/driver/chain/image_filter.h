// What the chain asks of a filter.
#pragma once

#include "driver/request/request_types.h"

namespace qx {

class CDriver;
class CImageLayout2D;
class CProcHead;

class ImageFilter {
 public:
  struct Outcome {
    CImageLayout2D* image;  // where the request's image is now
    TImageProcessingResult result;
  };

  virtual ~ImageFilter() = default;

  // A filter that fails says so in the result and hands its input on.
  virtual Outcome Execute(CDriver& driver, CProcHead& request, CImageLayout2D* input) = 0;
};

}  // namespace qx
