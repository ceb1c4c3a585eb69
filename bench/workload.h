// The frames and parameters that the driver and its peers share.
#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <utility>
#include <vector>

namespace qx::bench {

inline const cv::Size kFrameSize{2448, 2048};

// Paths below a setting, and their values.
using Settings = std::vector<std::pair<std::string, std::string>>;

inline Settings operator+(Settings first, const Settings& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Ramps, edges and noise in every channel, the same at each call.
cv::Mat Scene(cv::Size size, int channels, int bitDepth);

// Reads every byte of `in` and writes every byte of `out` by memcpy, on the driver's threads.
void PlainCopy(const cv::Mat& in, cv::Mat& out);

// Each operation as the driver is told it, and as OpenCV does it.
Settings DeliverAs(const std::string& format);
Settings TwistSettings();
void Twist(const cv::Mat& in, cv::Mat& out);
Settings GammaSettings();
void Gamma(cv::Mat& image);

}  // namespace qx::bench
