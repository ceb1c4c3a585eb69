/*
 * Drives the common base of the image filters through a minimal filter that inverts bytes. The
 * fixture runs it as a scripted step of a test driver: an image is set at the camera, a request is
 * captured, and the step's result and the delivered image are compared. Where the filter is
 * inactive or fails, the delivered image must equal the input. The last test needs no driver and
 * checks how registered formats are ranked.
 */
#include "imageproc/base/filter_base.h"

#include <gmock/gmock.h>

#include "fixtures/scripted_step.h"

namespace qx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Inverts into a buffer of its own, and fails halfway through an image whose first byte is 0xFF.
class InvertFilter final : public CFltBase {
 public:
  InvertFilter(std::initializer_list<TImageBufferPixelFormat> formats) : CFltBase("Invert", true) {
    RegisterInputFormats(formats);
  }
  bool RequiresOutputBuffer() const override { return IsActive(); }
  using CFltBase::ValidateInputFormat;

  // Still points at the output layout after a run, so a test can see whether its buffer was
  // released.
  CImageLayout2D* lastOutput = nullptr;

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override {
    FilterOutput output =
        InstallOutput(driver, request, input.Format(), input.Width(), input.Height());
    lastOutput = &*output;
    // Raised after the output is installed, so the failure happens while a buffer is held.
    if (input.Data()[0] == 0xFF) RaiseInternalErrorCode("Invert", -6);
    for (std::uint32_t i = 0; i < input.DataSize(); ++i) output->Data()[i] = ~input.Data()[i];
    return output.Replace(input);
  }
};

class FilterBase : public testing::Test {
 protected:
  // The filter's result. `output` receives what the application gets.
  std::string Run(const TestImage& input) {
    driver.Camera().SetImage(input);
    const int request = driver.Capture();
    // The image is fetched while the request is still locked, the step's result after the unlock.
    output = driver.ImageOf(request);
    driver.Unlock(request);
    return driver.StepResultOf(request, "Step0");
  }

  // The script reaches the filter through `this` when a request is processed, by which time the
  // member declared below exists.
  TestDriver driver{WithScripts(
      {[this](ScriptedStep& step, CProcHead& request) { step.ExecuteFilter(request, filter); }})};
  InvertFilter filter{ibpfMono8};
  TestImage output;
};

TEST_F(FilterBase, RunsOnlyWhileItIsActive) {
  const TestImage black(ibpfMono8, 2, 1);
  EXPECT_EQ(Run(black), "Applied");
  EXPECT_THAT(output.bytes, ElementsAre(0xFF, 0xFF));
  filter.SetActive(false);
  EXPECT_EQ(Run(black), "NotActive");
  EXPECT_TRUE(output == black);
}

TEST_F(FilterBase, PassesOnUnchangedWhatItCannotProcess) {
  // The first two inputs are refused for their format and their zero width. The third starts with
  // 0xFF and makes DoExecute raise -6, which the log shows wrapped in the filter's own -4002.
  const std::pair<TestImage, const char*> kCases[] = {
      {TestImage::Noise(ibpfMono16, 2, 2),
       "Pixel format ibpfMono16 is not supported by filter Invert."},
      {{ibpfMono8, 0, 3}, "Invalid input buffer(width: 0, height: 3) fed into filter Invert."},
      {TestImage::Mono(ibpfMono8, 2, 2, [](int, int) { return 0xFF; }),
       "filter Invert('Invert' raised an internal exception (errorCode: -6, additional "
       "information: none)/-4002)"},
  };
  for (const auto& [input, message] : kCases) {
    EXPECT_EQ(Run(input), "Failed");
    EXPECT_TRUE(output == input) << message;
    EXPECT_THAT(driver.LogText(), HasSubstr(message));
  }
  // The last case threw with its output installed; unwinding must have given the buffer back.
  EXPECT_EQ(filter.lastOutput->Buffer(), nullptr);

  // A missing input is reported as a failed result, not as an exception.
  const auto outcome = filter.Execute(driver, driver.Camera().Request(0), nullptr);
  EXPECT_EQ(outcome.result, TImageProcessingResult::kFailed);
}

TEST_F(FilterBase, WithoutFormatsAcceptsAllButValidatesNone) {
  driver.Capture();
  InvertFilter open({});
  CImageLayout2D image;
  driver.InstallBuffer(image, ibpfMono16, 2, 2, true, BufferMode::kHeap, true);
  // Unset memory might begin with 0xFF, which would make the filter fail.
  std::fill_n(image.Data(), image.DataSize(), 0);
  const auto [inverted, result] = open.Execute(driver, driver.Camera().Request(0), &image);
  EXPECT_EQ(result, TImageProcessingResult::kApplied);

  EXPECT_THROW(open.ValidateInputFormat(*inverted), EInvalidInputFormat);
  EXPECT_EQ(inverted->Buffer(), nullptr);
}

TEST(FilterFormats, AreOrderedByTheirLikenessToTheOneWanted) {
  constexpr auto m8 = ibpfMono8, m10 = ibpfMono10, m12 = ibpfMono12, planar = ibpfRGB888Planar,
                 rgb = ibpfRGB888Packed, yuv = ibpfYUV422Packed, rgb10 = ibpfRGB101010Packed,
                 rgb12 = ibpfRGB121212Packed;
  // Registered in mixed order, so the rankings below cannot come from the order of registration.
  InvertFilter filter{rgb10, rgb12, rgb, yuv, planar, m10, m12, m8};
  // An exact match leads, then comes the same family by nearness of depth: for m12 that is m10
  // before m8. The wanted format need not be registered: for ibpfYUV422Planar the planar one leads
  // and the mono ones end the list.
  const std::pair<TImageBufferPixelFormat, CFltBase::FormatList> kCases[] = {
      {ibpfRaw, {m8, m10, m12, planar, rgb, yuv, rgb10, rgb12}},
      {m12, {m12, m10, m8, planar, rgb12, rgb10, rgb, yuv}},
      {ibpfYUV422Planar, {planar, rgb, yuv, rgb10, rgb12, m8, m10, m12}},
      {yuv, {yuv, rgb, rgb10, rgb12, planar, m8, m10, m12}},
      {rgb12, {rgb12, rgb10, rgb, yuv, planar, m12, m10, m8}},
  };
  for (const auto& [wanted, expected] : kCases) {
    EXPECT_EQ(filter.GetPreferredFormats(wanted), expected) << wanted;
  }
  // Takes the head of the ranking for ibpfRaw, which is m8.
  filter.AllocateOwnLayout(ibpfRaw);
  EXPECT_EQ(filter.OutputFormat(), m8);
}

}  // namespace
}  // namespace qx::test
