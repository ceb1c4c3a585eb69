// A real driver with the whole chain, and a stop watch behind its device. A peer runs at that same
// place instead of the steps, so both find the frame in the same buffer, just written, on the same
// thread, and either may destroy it.
#pragma once

#include <functional>
#include <opencv2/core.hpp>

#include "bench/workload.h"
#include "fixtures/test_driver.h"

namespace qx::bench {

class ChainRig {
 public:
  using Peer = std::function<void(cv::Mat& frame)>;

  // The camera shows the scene in that format.
  ChainRig(TImageBufferPixelFormat format, bool mosaic);

  void Set(const Settings& settings);
  // Raises if a step fails, or if none changes the frame.
  cv::Mat Process();
  void CalibrateFlatField();

  // The milliseconds that one frame spends in the steps, or in `peer` if there is one.
  double TimeFrame(Peer peer = {});

 private:
  class StopWatchStep;

  test::TestDriverOptions Options();
  void Show(const cv::Mat& picture);
  int Capture();

  const TImageBufferPixelFormat format_;
  const bool mosaic_;
  const cv::Mat scene_;
  // The device's thread has these two during a capture.
  Peer peer_;
  double milliseconds_ = 0;
  test::TestDriver driver_{Options()};
};

}  // namespace qx::bench
