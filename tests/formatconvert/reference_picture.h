// A slow, plain model of the pixel formats and of what converting between them means. It shares no
// code with the converter.
#pragma once

#include <array>
#include <vector>

#include "fixtures/test_image.h"

namespace qx::test {

// R, G, B; or Y, U, V with the chroma repeated for every pixel; or grey three times.
struct ReferencePicture {
  int width = 0;
  int height = 0;
  std::vector<std::array<int, 3>> pixels;
};

// The image must have no padding.
ReferencePicture Decode(const TestImage& image);

struct ExpectedPicture {
  ReferencePicture picture;
  // Where an image primitive computes colours, a sample may be off by exactly this much: one unit
  // of the depth at which it was computed. Otherwise 0.
  int roundingStep = 0;
};

// What decoding the converted image must give.
ExpectedPicture Convert(const ReferencePicture& picture, TImageBufferPixelFormat from,
                        TImageBufferPixelFormat to);

}  // namespace qx::test
