// The views on an image that the image primitives take.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formatconvert/routines/sample_order.h"
#include "primitives/types.h"
#include "qx/image.h"

namespace qx {

// Also reaches plane 3 of RGBx888Planar, which is no channel.
template <typename Sample>
ImageView<Sample> PlaneOf(const Image& image, int plane) {
  if (plane < 3) return image.Plane<Sample>(plane);
  ImageView<Sample> fourth = image.Plane<Sample>(2);
  fourth.data += image.planes[2] - image.planes[1];
  return fourth;
}

template <typename Sample, std::size_t kCount>
PlaneViews<Sample, kCount> PlanesOf(const Image& image, const std::array<int, kCount>& order) {
  PlaneViews<Sample, kCount> planes;
  for (std::size_t i = 0; i < kCount; ++i) planes[i] = PlaneOf<Sample>(image, order[i]);
  return planes;
}

// Planes 0, 1, 2 unless another order is given.
inline PlaneViews<const std::uint8_t, 3> SourcePlanes(const Image& image,
                                                      const ChannelOrder& order = {0, 1, 2}) {
  return PlanesOf<const std::uint8_t>(image, order);
}
inline PlaneViews<std::uint8_t, 3> DestinationPlanes(const Image& image,
                                                     const ChannelOrder& order = {0, 1, 2}) {
  return PlanesOf<std::uint8_t>(image, order);
}

// A packed image as a mono image that is as wide as it has samples in a line.
template <typename Sample>
ImageView<Sample> SamplesOf(const Image& image) {
  ImageView<Sample> samples = image.Plane<Sample>();
  samples.width *= SamplesPerPixel(image.Info());
  return samples;
}

// A packed image from the sample at `position` of its first pixel on.
template <typename Sample>
ImageView<Sample> ChannelOf(const Image& image, int position) {
  ImageView<Sample> channel = image.Plane<Sample>();
  channel.data += position;
  return channel;
}

}  // namespace qx
