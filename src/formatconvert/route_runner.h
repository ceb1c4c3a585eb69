// Takes an image along a route: in parallel over line blocks, and within a block a few lines at a
// time through all stages, so that what one stage writes is still in the cache for the next.
// A runner is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formatconvert/route.h"

namespace qx {

// Supplies the memory for the images between the stages of a route.
class TemporaryImages {
 public:
  static constexpr int kCount = 2;

  // Makes temporary `index` large enough for such an image and returns its memory, which stays
  // valid until the route has run.
  virtual std::uint8_t* Install(int index, TImageBufferPixelFormat format, int width,
                                int height) = 0;

 protected:
  ~TemporaryImages() = default;
};

class RouteRunner {
 public:
  // May destroy `input`. A route that works in place does not look at `output`.
  void Run(const Route& route, const Image& input, const Image& output,
           TemporaryImages& temporaries);

 private:
  // The chroma plane lent to a mono image, of at least `size` bytes: neutral if `fill` is set,
  // else for the caller to overwrite.
  std::uint8_t* PrepareUVMonoBuffer(std::size_t size, bool fill);

  std::vector<std::uint8_t> uvMonoBuffer_;
  bool uvMonoBufferFilled_ = false;
};

}  // namespace qx
