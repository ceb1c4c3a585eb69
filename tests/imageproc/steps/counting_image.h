// Small images whose samples can be told apart, for tests that spell out where each one goes.
#pragma once

#include <cstring>
#include <vector>

#include "fixtures/test_image.h"

namespace qx::test {

inline std::size_t BytesPerSample(const TestImage& image) {
  return image.Info().bitDepth > 8 ? 2 : 1;
}

// The bytes, or words, count 1, 2, 3 ... in the order of memory.
inline TestImage CountingImage(TImageBufferPixelFormat format, int width, int height) {
  TestImage image(format, width, height);
  const std::size_t size = BytesPerSample(image);
  for (std::size_t i = 0; i < image.bytes.size() / size; ++i) {
    const std::size_t value = i + 1;
    std::memcpy(&image.bytes[i * size], &value, size);
  }
  return image;
}

inline std::vector<int> SamplesIn(const TestImage& image) {
  const std::size_t size = BytesPerSample(image);
  std::vector<int> samples(image.bytes.size() / size);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::memcpy(&samples[i], &image.bytes[i * size], size);
  }
  return samples;
}

}  // namespace qx::test
