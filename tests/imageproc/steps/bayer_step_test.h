// The fixture of the tests for the step "ColorProcessing".
#pragma once

#include <array>

#include "fixtures/step_test.h"

namespace qx::test {

class BayerStepTest : public StepTest {
 protected:
  using Pixel = std::array<int, 3>;  // in memory order: blue, green, red

  static constexpr char kDestination[] = "ImageDestination/PixelFormat";
  static constexpr Pixel kField{25, 100, 50};

  // A picture, `pixelAt(x, y)`, as a Bayer camera sees it.
  static TestImage MosaicOf(TImageBufferPixelFormat format, int width, int height, int parity,
                            auto pixelAt) {
    constexpr int kChannels[4][4] = {{1, 2, 0, 1}, {2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 2, 1}};
    TestImage mosaic = TestImage::Mono(format, width, height, [&](int x, int y) {
      return pixelAt(x, y)[kChannels[parity][2 * (y % 2) + x % 2]];
    });
    mosaic.attributes[kAttrBayerParity] = parity;
    return mosaic;
  }

  static TestImage Flat(Pixel pixel = kField, TImageBufferPixelFormat format = ibpfMono8,
                        int width = 16, int height = 8, int parity = bmpRG) {
    return MosaicOf(format, width, height, parity, [=](int, int) { return pixel; });
  }

  static Pixel PixelAt(const TestImage& image, int x, int y) {
    return {image.At(x, y, 0), image.At(x, y, 1), image.At(x, y, 2)};
  }

  // The colour of all pixels; -1 where they differ.
  static Pixel ColourOf(const TestImage& image) {
    Pixel colour = PixelAt(image, 0, 0);
    for (int i = 0; i < image.width * image.height; ++i) {
      const Pixel pixel = PixelAt(image, i % image.width, i / image.width);
      for (int c = 0; c < 3; ++c) colour[c] = pixel[c] == colour[c] ? colour[c] : -1;
    }
    return colour;
  }
};

}  // namespace qx::test
