// The demosaicing engine: the values of the current conversion, the operations that pick a kernel
// by them, and the white-balance measurement.
//
// One engine serves all request slots of a device. It has no lock, as the chain executes one
// request at a time.
#pragma once

#include <cstdint>

#include "bayer/bayer_pattern.h"
#include "bayer/gain_table.h"
#include "bayer/image_descriptor.h"

namespace qx {

// What the YUV 4:2:2 kernels multiply the colour differences with.
struct ChromaFactors {
  double u = 1.0;  // saturation times U/V weighting
  double v = 1.0;  // saturation
};

struct PixelArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PixelArea&) const = default;
};

struct BayerMosaicConversionImpl {
  static constexpr std::uint32_t kMMX = 1u << 23;
  static constexpr std::uint32_t kSSE2 = 1u << 26;

  BayerMosaicConversionImpl();

  // Brings the tables in line with the gains and offsets, for samples of `bits` bits.
  void BuildLUTs(int bits);

  Rgb<GainTable> tables;
  Rgb<double> gains{1.0, 1.0, 1.0};
  Rgb<double> offsets{0.0, 0.0, 0.0};  // in sample units; they act through the tables only
  ChromaFactors chromaFactors;
  int parity = bmpGR;
  std::uint32_t processorFeatures;
  int threadCount;
};

class BayerMosaicConversion {
 public:
  BayerMosaicConversionImpl& State() { return state_; }
  const BayerMosaicConversionImpl& State() const { return state_; }

  // Whether the feature word offers MMX or SSE2. Any thread may ask.
  bool HasGroupedKernels() const;

  // Each operation converts the area that both images cover, which must be at least 2 x 2. Packed
  // RGB is written blue first.
  void ConvertLinearToRGB888Packed(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertLinearToRGBx888Packed(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertLinearToRGBDeepPacked(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertAdaptiveEdgeSensing(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertToYUV422Packed(const TIMAGE& source, const TIMAGE& destination, bool sharpen) const;
  void ConvertColorBayerToMono8(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertColorBayerToMono16(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertRawToPlanes8(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertRawToPlanes16(const TIMAGE& source, const TIMAGE& destination) const;

  // These make one row of every two. The planar ones lay out the red, green
  // and blue planes of the halved image.
  void ConvertLinearPackedToRGBPacked(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertLinearPackedToRGBDeepPacked(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertLinearPackedToRGBPlanar(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertPackedInterpolationToRGBPacked(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertPackedInterpolationToRGBDeepPacked(const TIMAGE& source,
                                                 const TIMAGE& destination) const;
  void ConvertPackedInterpolationToRGBPlanar(const TIMAGE& source, const TIMAGE& destination) const;

  // The truncated mean of each colour over an area of a four-channel 8-bit or a deep RGB image; 0
  // for any other image and for an empty area.
  static Rgb<int> SumChannels(const TIMAGE& image, const PixelArea& area);

  // The gains that lift each colour's mean to that of the brightest.
  static Rgb<double> CalculateWhiteBalanceGains(const TIMAGE& image, const PixelArea& area);

 private:
  bool HasUnityGains() const;
  bool HasFeature(std::uint32_t feature) const;

  BayerMosaicConversionImpl state_;
};

}  // namespace qx
