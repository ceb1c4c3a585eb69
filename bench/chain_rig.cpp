/*
 * Runs a driver one frame at a time and reports how long its processing steps take, or a peer's
 * call in their place. A step inserted behind the device checks peer_: if that is empty, it times
 * the rest of the chain, otherwise it times the peer on a view of the same buffer and finishes the
 * request with the buffer step. TimeFrame sets peer_ before the capture and reads milliseconds_
 * after it, and Capture waits for the camera to go idle in between.
 */
#include "bench/chain_rig.h"

#include <stdexcept>

#include "bench/contest.h"
#include "driver/chain/buffer_func.h"
#include "imageproc/steps/step_table.h"

namespace qx::bench {
namespace {

int ChannelsOf(TImageBufferPixelFormat format) {
  return test::TestImage(format, 0, 0).SamplesPerPixel();
}

cv::Mat ViewOf(TImageBufferPixelFormat format, cv::Size size, void* data, int pitch) {
  // Depths above 8 bits use 16-bit samples, so 12 bits give CV_16U. The view shares `data` and
  // must not outlive it.
  const int depth = FindPixelFormat(format)->bitDepth > 8 ? CV_16U : CV_8U;
  return cv::Mat(size, CV_MAKETYPE(depth, ChannelsOf(format)), data, pitch);
}

cv::Mat ViewOf(test::TestImage& image) {
  return ViewOf(image.format, {image.width, image.height}, image.bytes.data(), image.linePitch);
}

}  // namespace

class ChainRig::StopWatchStep final : public CFuncObj {
 public:
  StopWatchStep(CDriver& owner, ChainRig& rig) : CFuncObj(owner, "StopWatch"), rig_(rig) {}

  int Execute(CProcHead& request) override {
    if (rig_.peer_) return ExecutePeer(request);
    int result = kNoError;
    rig_.milliseconds_ = MillisecondsOf([&] { result = ExecuteNext(request); });
    return result;
  }

 private:
  int ExecutePeer(CProcHead& request) {
    const CImageLayout2D& image = *request.layout;
    cv::Mat frame = ViewOf(image.Format(), kFrameSize, image.Data(), image.LinePitch());
    rig_.milliseconds_ = MillisecondsOf([&] { rig_.peer_(frame); });
    return Owner().BufferStep().Execute(request);
  }

  ChainRig& rig_;
};

ChainRig::ChainRig(TImageBufferPixelFormat format, bool mosaic)
    : format_(format),
      mosaic_(mosaic),
      scene_(Scene(kFrameSize, ChannelsOf(format), FindPixelFormat(format)->bitDepth)) {
  // The ring pool would add the copy that takes a frame out of it to the steps that work in place.
  const host::Component memory = driver_["ImagingSubsystem/ImageMemoryManager"];
  memory["Mode"].Set("UsePool");
  // 16 MiB hold a frame of 2448 x 2048 with three bytes per pixel, which takes 15,040,512 bytes.
  // The capture memory in Options is eight times as large.
  memory["Pool/PoolBlockSize_bytes"].Set(16 << 20);
  Show(scene_);
}

// Called while driver_, the last member, is initialised, so peer_ and milliseconds_ exist before
// the step can touch them.
test::TestDriverOptions ChainRig::Options() {
  const auto stopWatch = [this](CDriver& owner) {
    std::vector<FuncObjInsertion> steps;
    steps.push_back({std::make_unique<StopWatchStep>(owner, *this), ChainPosition::kDevice,
                     ChainPosition::kTapSort});
    return steps;
  };
  return {.steps = StandardSteps(), .customSteps = stopWatch, .captureMemorySize = 128 << 20};
}

void ChainRig::Set(const Settings& settings) {
  for (const auto& [path, value] : settings) driver_.Setting()[path].SetText(value);
}

void ChainRig::Show(const cv::Mat& picture) {
  test::TestImage image(format_, picture.cols, picture.rows);
  picture.copyTo(ViewOf(image));
  if (mosaic_) image.attributes[kAttrBayerParity] = bmpRG;
  driver_.Camera().SetImage(std::move(image));
}

int ChainRig::Capture() {
  const int request = driver_.Capture();
  driver_.Camera().AwaitIdle();
  if (request < 0 || driver_.ResultOf(request) != "OK") {
    throw std::runtime_error("The capture failed. " + driver_.LogText());
  }
  return request;
}

cv::Mat ChainRig::Process() {
  // A peer left over from TimeFrame would run instead of the steps.
  peer_ = {};
  const int request = Capture();
  for (const auto step : driver_.Request(request)["Info/ImageProcessingResults"].Entries()) {
    if (step.GetText() == "Failed") throw std::runtime_error(step.Name() + " failed");
  }
  test::TestImage image = driver_.ImageOf(request);
  driver_.Unlock(request);
  if (std::equal(image.bytes.begin(), image.bytes.end(), scene_.datastart, scene_.dataend)) {
    throw std::runtime_error("No step changed the frame");
  }
  // The view points into the local `image`, so the caller needs pixels of its own.
  return ViewOf(image).clone();
}

void ChainRig::CalibrateFlatField() {
  const host::Component filter = driver_.Setting()["ImageProcessing/FlatFieldFilter"];
  // Half the range plus an eighth of the scene: 12-bit samples from 0 to 4095 become 2048 to 2560.
  Show(scene_ / 8 + (1 << FindPixelFormat(format_)->bitDepth) / 2);
  filter["Mode"].Set("Calibrate");
  // The count is read once, at the start. Without a peer, TimeFrame sends the frame through the
  // steps.
  for (int left = filter["CalibrationImageCount"].Get(); left > 0; --left) TimeFrame();
  filter["Mode"].Set("On");
  Show(scene_);
}

double ChainRig::TimeFrame(Peer peer) {
  peer_ = std::move(peer);
  driver_.Unlock(Capture());
  return milliseconds_;
}

}  // namespace qx::bench
