/*
 * Times single image processing jobs of the driver against OpenCV's call for the same job, and in
 * some rows libyuv's. Rows pairs the driver's settings with the peers' functions, and
 * AddFilterCases enters a case for each row. Run lets the driver process one frame to learn the
 * shape of the result, then has the driver, the peers and a plain copy take turns on a ChainRig.
 * The peers share one Images, whose `in` is pointed at the current capture buffer before a call,
 * while its other matrices are kept from call to call.
 */
#include <libyuv.h>

#include <opencv2/imgproc.hpp>

#include "bench/cases.h"
#include "bench/chain_rig.h"

namespace qx::bench {
namespace {

// What a peer works with. All but `in` are made beforehand, and shaped like the driver's result.
struct Images {
  cv::Mat in;
  cv::Mat out;
  cv::Mat gains;  // around kUnitGain
};
using Peer = void (*)(Images&);

// The value in `gains` that means a factor of 1. A pixel of 80 with a gain of 112 becomes 80 * 112
// / 128 = 70.
constexpr int kUnitGain = 128;

// kMosaic marks the camera's frames with a Bayer pattern, and kCalibrated has the flat field
// calibrated before the timing.
enum class Camera { kPlain, kMosaic, kCalibrated };

struct Row {
  const char* name;
  double target;  // the driver's time as a share of OpenCV's
  TImageBufferPixelFormat format;
  Camera camera;
  Settings settings;
  Peer openCv;
  // Null leaves libyuv out of the contest.
  Peer libyuv = nullptr;
};

// OpenCV names a pattern by its second line and column, so its "BG" starts with red.
constexpr int kBilinear = cv::COLOR_BayerBG2BGR;
constexpr int kBilinearToFour = cv::COLOR_BayerBG2BGRA;
constexpr int kEdgeAware = cv::COLOR_BayerBG2BGR_EA;

template <int kCode>
void Convert(Images& images) {
  // OpenCV writes into the existing `out` if its size and type fit, and otherwise allocates a new
  // one, which Run detects at the end.
  cv::cvtColor(images.in, images.out, kCode);
}

// Works in place, so in the flat field row it overwrites the captured frame itself.
void Multiply(cv::Mat& image, const cv::Mat& gains) {
  cv::multiply(image, gains, image, 1.0 / kUnitGain);
}

template <int kCode>
void ConvertAndBalance(Images& images) {
  Convert<kCode>(images);
  Multiply(images.out, images.gains);
}

template <int kInterpolation>
void Resize(Images& images) {
  // With factors of 0, OpenCV derives the scale from the two sizes.
  cv::resize(images.in, images.out, images.out.size(), 0, 0, kInterpolation);
}

void Rotate(Images& images) {
  const cv::Point2d from(images.in.cols / 2.0, images.in.rows / 2.0);
  const cv::Point2d to(images.out.cols / 2.0, images.out.rows / 2.0);
  // The angle has to agree with RotationAngle in the driver's settings for this row.
  cv::Matx23d turn = cv::getRotationMatrix2D_(from, 30, 1);
  // The matrix turns about the centre of the input. These shifts move that centre to the middle of
  // the output: with widths of 100 and 140, x grows by 70 - 50 = 20.
  turn(0, 2) += to.x - from.x;
  turn(1, 2) += to.y - from.y;
  cv::warpAffine(images.in, images.out, turn, images.out.size(), cv::INTER_NEAREST);
}

// Fits libyuv functions that take one source plane, one target plane, their strides and the size
// in pixels.
template <auto kConvert>
void Libyuv(Images& images) {
  auto& [in, out, gains] = images;
  kConvert(in.data, in.step, out.data, out.step, in.cols, in.rows);
}

// libyuv has no call for this, so it goes by way of four channels, a line at a time.
void LibyuvYuvToRgb(Images& images) {
  auto& [in, out, gains] = images;
  for (int y = 0; y < in.rows; ++y) {
    // `gains` serves as the line buffer, since this row has no use for its values. A line of 2448
    // pixels needs 9,792 bytes at four channels, more than the 7,344 of one three-channel row, and
    // runs on into the next row of the matrix. With a height of 1 the strides play no part.
    libyuv::YUY2ToARGB(in.ptr(y), 0, gains.data, 0, in.cols, 1);
    libyuv::ARGBToRGB24(gains.data, 0, out.ptr(y), 0, in.cols, 1);
  }
}

Settings Demosaic(const char* mode, const char* format) {
  return DeliverAs(format) + Settings{{"ImageProcessing/BayerConversionMode", mode}};
}

// The names of the scaling rows repeat this size, so the two change together.
Settings Scale(const char* interpolation) {
  return {{"ImageDestination/ScalerMode", "On"},
          {"ImageDestination/ScalerInterpolationMode", interpolation},
          {"ImageDestination/ImageWidth", "1600"},
          {"ImageDestination/ImageHeight", "1200"}};
}

// The report marks a row as missed only above its target: with 0.5, a driver that takes 2 ms to
// OpenCV's 4 ms still meets it.
std::vector<Row> Rows() {
  using enum Camera;
  const Settings rgb = Demosaic("LinearInterpolation", "RGB888Packed");
  const Settings rgbx = Demosaic("LinearInterpolation", "RGBx888Packed");
  const Settings deep = Demosaic("LinearInterpolation", "RGB121212Packed");
  const Settings gains{{"ImageProcessing/WhiteBalanceSettings-1/RedGain", "1.4"},
                       {"ImageProcessing/WhiteBalanceSettings-1/GreenGain", "1.1"},
                       {"ImageProcessing/WhiteBalanceSettings-1/BlueGain", "1.7"}};
  const Settings mirror{{"ImageProcessing/Mirror/MirrorModeGlobal", "LeftRight"}};
  const Settings rotation{{"ImageProcessing/Rotation/RotationEnable", "On"},
                          {"ImageProcessing/Rotation/RotationAngle", "30"}};
  const Settings keepRgb = DeliverAs("RGB888Packed");
  return {
      {"Bayer linear to RGB888Packed", 0.5, ibpfMono8, kMosaic, rgb, Convert<kBilinear>},
      {"Bayer linear to RGBx888Packed", 0.5, ibpfMono8, kMosaic, rgbx, Convert<kBilinearToFour>},
      {"Bayer linear, 12 bits", 0.5, ibpfMono12, kMosaic, deep, Convert<kBilinear>},
      {"Bayer linear with gains to RGB888Packed", 0.5, ibpfMono8, kMosaic, rgb + gains,
       ConvertAndBalance<kBilinear>},
      {"Bayer linear with gains to RGBx888Packed", 0.5, ibpfMono8, kMosaic, rgbx + gains,
       ConvertAndBalance<kBilinearToFour>},
      {"Bayer linear with gains, 12 bits", 0.5, ibpfMono12, kMosaic, deep + gains,
       ConvertAndBalance<kBilinear>},
      {"Bayer adaptive to RGB888Packed", 1.0, ibpfMono8, kMosaic,
       Demosaic("AdaptiveEdgeSensing", "RGB888Packed"), Convert<kEdgeAware>},
      {"YUV422Packed to RGB888Packed", 0.6, ibpfYUV422Packed, kPlain, keepRgb,
       Convert<cv::COLOR_YUV2BGR_YUY2>, LibyuvYuvToRgb},
      {"RGB888Packed to Mono8", 1.0, ibpfRGB888Packed, kPlain, DeliverAs("Mono8"),
       Convert<cv::COLOR_BGR2GRAY>, Libyuv<libyuv::RGB24ToJ400>},
      {"RGB888Packed to RGBx888Packed", 1.0, ibpfRGB888Packed, kPlain, DeliverAs("RGBx888Packed"),
       Convert<cv::COLOR_BGR2BGRA>, Libyuv<libyuv::RGB24ToARGB>},
      {"Mono12 to Mono8", 1.0, ibpfMono12, kPlain, DeliverAs("Mono8"),
       [](Images& images) { images.in.convertTo(images.out, CV_8U, 1.0 / 16); }},
      {"look-up table, Mono8", 0.8, ibpfMono8, kPlain, GammaSettings(),
       [](Images& images) { Gamma(images.in); }},
      {"mirror left-right, RGB888Packed", 0.5, ibpfRGB888Packed, kPlain, keepRgb + mirror,
       [](Images& images) { cv::flip(images.in, images.out, 1); }},
      {"colour twist, RGB888Packed", 1.25, ibpfRGB888Packed, kPlain, keepRgb + TwistSettings(),
       [](Images& images) { Twist(images.in, images.out); }},
      {"flat field, Mono12", 1.25, ibpfMono12, kCalibrated, DeliverAs("Mono12"),
       [](Images& images) { Multiply(images.in, images.gains); }},
      {"scale RGB888Packed to 1600 x 1200, linear", 1.0, ibpfRGB888Packed, kPlain,
       keepRgb + Scale("Linear"), Resize<cv::INTER_LINEAR>},
      {"scale RGB888Packed to 1600 x 1200, cubic", 1.0, ibpfRGB888Packed, kPlain,
       keepRgb + Scale("Cubic"), Resize<cv::INTER_CUBIC>},
      {"rotate Mono8 by 30 degrees", 0.6, ibpfMono8, kPlain, rotation, Rotate},
  };
}

void Run(benchmark::State& state, const Effort& effort, const Row& row) {
  ChainRig rig(row.format, row.camera == Camera::kMosaic);
  rig.Set(row.settings);
  // Ends with the filter switched on, so that Process below already sees its effect.
  if (row.camera == Camera::kCalibrated) rig.CalibrateFlatField();

  // The driver's result gives the peers an output of the right size and type, which spares them an
  // allocation during the timing.
  Images images{.out = rig.Process()};
  images.gains.create(images.out.size(), images.out.type());
  // The upper bound is exclusive, so the gains run from 112 to 143, which are factors of 0.875 to
  // about 1.12.
  cv::randu(images.gains, cv::Scalar::all(kUnitGain - 16), cv::Scalar::all(kUnitGain + 16));
  const auto timerOf = [&](Peer peer) {
    // `peer` is copied because it is a parameter that ends when timerOf returns. `rig` and
    // `images` outlast the contest and are taken by reference.
    return [&, peer] {
      return rig.TimeFrame([&](cv::Mat& frame) {
        // Copies the matrix header, not the pixels, so the peer works on the capture buffer
        // itself.
        images.in = frame;
        peer(images);
      });
    };
  };

  std::vector<Contender> contenders{
      {kDriver, [&] { return rig.TimeFrame(); }},
      {kOpenCv, timerOf(row.openCv)},
      {kCopy, timerOf([](Images& both) { PlainCopy(both.in, both.out); })}};
  if (row.libyuv) contenders.push_back({kLibyuv, timerOf(row.libyuv)});

  const std::uint8_t* const result = images.out.data;
  RunContest(state, effort, contenders);
  // A changed address means that a peer found `out` unfit and allocated another, so its time would
  // include that and its job would not be the driver's.
  if (images.out.data != result) throw std::runtime_error("The results differ in size or type");
  state.counters[kTarget] = row.target;
}

}  // namespace

void AddFilterCases(const Effort& effort) {
  for (const Row& row : Rows()) {
    // The copies of `row` and `effort` are needed because the benchmarks run after this function
    // has returned and the table is gone.
    AddCase(row.name, [=](benchmark::State& state) { Run(state, effort, row); });
  }
}

}  // namespace qx::bench
