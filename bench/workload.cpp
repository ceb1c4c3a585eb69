/*
 * Generates a synthetic picture and pairs driver settings with the OpenCV operation that matches
 * them. Both halves of the twist and of the gamma pair are derived from one constant here, so that
 * a change to it reaches both. PlainCopy only moves bytes, split by lines through ForEachLine.
 */
#include "bench/workload.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "imageproc/base/line_blocks.h"

namespace qx::bench {
namespace {

constexpr double kGamma = 2.2;
const cv::Matx34f kTwist{1.4f, -0.3f, -0.1f, 2, -0.2f, 1.5f, -0.2f, 1, -0.1f, -0.3f, 1.4f, 2};

}  // namespace

cv::Mat Scene(cv::Size size, int channels, int bitDepth) {
  std::minstd_rand random;
  cv::Mat_<std::uint16_t> samples(size.height, size.width * channels);
  for (int y = 0; y < samples.rows; ++y) {
    for (int i = 0; i < samples.cols; ++i) {
      const int x = i / channels;
      const int ramp = (x * (11 + 7 * (i % channels)) + y * 13) % 0x8000;
      const int chequer = (x / 37 + y / 29) % 2 * 0x5000;
      // The terms reach at most 0x7FFF + 0x5000 + 0x2FFF = 0xFFFE, so that the sum fits 16 bits
      // before the shift brings it down to `bitDepth`.
      samples(y, i) = (ramp + chequer + random() % 0x3000) >> (16 - bitDepth);
    }
  }
  cv::Mat scene;
  samples.convertTo(scene, bitDepth > 8 ? CV_16U : CV_8U);
  return scene.reshape(channels);
}

void PlainCopy(const cv::Mat& in, cv::Mat& out) {
  // Each line of `in` is paired with an equal part of `out`, and the shorter of the two is gone
  // through again until the longer is done: 2448 bytes in and 7344 out copy the line three times.
  // `out` must be allocated and continuous, and neither may be empty, as a share of zero would
  // never advance the loop.
  const std::size_t inShare = in.cols * in.elemSize();
  const std::size_t outShare = out.total() * out.elemSize() / in.rows;
  const std::size_t longer = std::max(inShare, outShare);
  const std::size_t shorter = std::min(inShare, outShare);
  ForEachLine(in.cols, in.rows, [&](int y) {
    for (std::size_t done = 0; done < longer; done += shorter) {
      std::memcpy(out.data + y * outShare + done % outShare, in.ptr(y) + done % inShare,
                  std::min(shorter, longer - done));
    }
  });
}

Settings DeliverAs(const std::string& format) { return {{"ImageDestination/PixelFormat", format}}; }

Settings TwistSettings() {
  const std::string prefix = "ImageProcessing/ColorTwist/ColorTwist";
  Settings settings{{prefix + "Enable", "On"}};
  for (int row = 0; row < kTwist.rows; ++row) {
    settings.emplace_back(
        prefix + "Row" + std::to_string(row),
        cv::format("%g;%g;%g;%g", kTwist(row, 0), kTwist(row, 1), kTwist(row, 2), kTwist(row, 3)));
  }
  return settings;
}

void Twist(const cv::Mat& in, cv::Mat& out) { cv::transform(in, out, kTwist); }

Settings GammaSettings() {
  const std::string prefix = "ImageProcessing/LUTOperations/LUT";
  Settings settings{{prefix + "Enable", "On"}, {prefix + "Mode", "Gamma"}};
  for (const char* table : {"s/LUT-0", "s/LUT-1", "s/LUT-2"}) {
    settings.emplace_back(prefix + table + "/Gamma", std::to_string(kGamma));
  }
  return settings;
}

void Gamma(cv::Mat& image) {
  // Built once, at the first call, for 8-bit samples. 64 becomes 255 * (64 / 255)^(1 / 2.2),
  // rounded to 136.
  static const cv::Mat table = [] {
    cv::Mat_<std::uint8_t> values(1, 256);
    for (int i = 0; i < values.cols; ++i) {
      values(i) = cv::saturate_cast<std::uint8_t>(255 * std::pow(i / 255.0, 1 / kGamma));
    }
    return values;
  }();
  cv::LUT(image, table, image);
}

}  // namespace qx::bench
