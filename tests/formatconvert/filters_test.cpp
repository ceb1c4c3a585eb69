// The converter and the reinterpreter, handed images that no chain would prepare them for.
#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <tuple>

#include "fixtures/test_driver.h"
#include "formatconvert/format_convert_filter.h"
#include "formatconvert/format_reinterpreter_filter.h"
#include "imageproc/steps/step_table.h"

namespace qx::test {
namespace {

using enum TImageProcessingResult;
using testing::HasSubstr;

// Calls the filters directly, without a chain around them. The order of the members matters:
// `request_` is obtained from `driver_`, and `converter_` works in `temporaries_`, so each is
// initialised after what it refers to.
class FormatFilters : public testing::Test {
 protected:
  // Runs the filter on `input_`, which then holds that image and one use of its buffer.
  ImageFilter::Outcome Run(CFltBase& filter, const TestImage& image) {
    input_.SetBuffer(nullptr);
    driver_.InstallBuffer(input_, image.format, image.width, image.height, false, BufferMode::kHeap,
                          true);
    // The bytes go over as one block, which relies on the installed layout having the line pitch
    // and plane order of the TestImage.
    std::memcpy(input_.Data(), image.bytes.data(), image.bytes.size());
    for (const auto& [key, value] : image.attributes) input_.SetAttribute(key, value);
    return filter.Execute(driver_, request_, &input_);
  }

  TestDriver driver_;
  CProcHead& request_ = driver_.Camera().Request(driver_.Capture());
  CImageLayout2D input_;
  CFltFormatConvert::TemporaryLayouts temporaries_;
  CFltFormatConvert converter_{temporaries_};
};

TEST_F(FormatFilters, TheImageDecidesOnAnOutputBufferNotTheExpectedFormat) {
  const auto mono12 = TestImage::Mono(ibpfMono12, 2, 1, [](int, int) { return 0xABC; });
  converter_.SetConversion(ibpfRGB121212Packed, ibpfMono16);
  // The answer follows the declared pair, RGB to mono. The image that arrives is Mono12, which is
  // converted in place, and 0xABC becomes 0xABC0 by a shift of four bits.
  EXPECT_TRUE(converter_.RequiresOutputBuffer());
  ASSERT_EQ(Run(converter_, mono12).image, &input_);
  EXPECT_EQ(input_.Format(), ibpfMono16);
  EXPECT_EQ(input_.Pixels().Plane<std::uint16_t>().Row(0)[1], 0xABC0);

  converter_.SetConversion(ibpfRGB121212Packed, ibpfRGB161616Packed);
  EXPECT_FALSE(converter_.RequiresOutputBuffer());
  // The reverse case: no output buffer was announced, but two bytes per pixel grow to six, so the
  // result must be in another layout. Index 5 is the last channel of the second pixel.
  const CImageLayout2D* output = Run(converter_, mono12).image;
  ASSERT_NE(output, &input_);
  EXPECT_EQ(output->Pixels().Plane<std::uint16_t>().Row(0)[5], 0xABC0);
}

TEST_F(FormatFilters, TheOutputTakesTheAttributesButColourHasNoParity) {
  TestImage mosaic(ibpfMono12, 4, 2);
  mosaic.attributes = {{kAttrBayerParity, bmpBG}, {kAttrOffsetY, 8}};
  // The mono results are still mosaics and keep their parity; the YUV one is not and must lose it,
  // while the offset stays in all three.
  for (const auto destination : {ibpfMono8, ibpfMono16, ibpfYUV422Packed}) {
    converter_.SetConversion(mosaic.format, destination);
    const CImageLayout2D& output = *Run(converter_, mosaic).image;
    EXPECT_EQ(output.GetAttribute(kAttrOffsetY), 8);
    EXPECT_EQ(output.HasAttribute(kAttrBayerParity), destination != ibpfYUV422Packed);
  }
}

TEST_F(FormatFilters, InputAndTemporariesAreGivenBackButKeepTheirMemory) {
  converter_.SetConversion(ibpfRGBx888Packed, ibpfYUV411_UYYVYY_Packed);
  // A use count of 0 with a buffer still attached means that the memory is free for reuse but has
  // not been released.
  const auto expectUses = [&](int ofInput) {
    EXPECT_EQ(input_.Buffer()->UseCount(), ofInput);
    for (const CImageLayout2D& temporary : temporaries_) {
      ASSERT_NE(temporary.Buffer(), nullptr);
      EXPECT_EQ(temporary.Buffer()->UseCount(), 0);
    }
  };
  EXPECT_EQ(Run(converter_, TestImage(ibpfRGBx888Packed, 1, 2)).result, kFailed);  // too narrow
  // After a failure the input keeps its use, because it is still the image to be delivered.
  expectUses(1);
  const auto [output, result] = Run(converter_, TestImage(ibpfRGBx888Packed, 4, 2));
  EXPECT_EQ(result, kApplied);
  // On success the use passes to the output, and the input's buffer is given back.
  expectUses(0);
  EXPECT_EQ(output->Buffer()->UseCount(), 1);
}

// Conversions run in stages, and the message names the format at the stage that refused.
// Mono12Packed_V2 has already been unpacked by then, so the text says 'ibpfMono12', while `input_`
// still has the original format.
TEST_F(FormatFilters, ARefusalNamesTheFamilyAndTheFormatThatEnteredIt) {
  const struct {
    TImageBufferPixelFormat from, to;
    std::string routine, text;
  } cases[] = {
      {ibpfMono8, ibpfYUV444Planar, "DoExecute", "'ibpfMono8' to 'ibpfYUV444Planar'"},
      {ibpfMono12Packed_V2, ibpfMono32, "Handle2ByteMonoConversions",
       "'ibpfMono12' to 'ibpfMono32'"},
      {ibpfYUV422_UYVYPacked, ibpfMono32, "HandleYUV422PackedConversions",
       "'ibpfYUV422Packed' to 'ibpfMono32'"},
  };
  for (const auto& [from, to, routine, text] : cases) {
    converter_.SetConversion(from, to);
    EXPECT_EQ(Run(converter_, TestImage(from, 4, 2)).result, kFailed);
    EXPECT_EQ(input_.Format(), from);
    // The expected text stops before the line number, so moving code in the converter does not
    // break the test.
    EXPECT_THAT(
        driver_.LogText(),
        HasSubstr("qx::CFltFormatConvert::DoExecute: ERROR!!! internal error: "
                  "-4002('qx::CFltFormatConvert::" +
                  routine +
                  "' raised an internal exception (additional information: Cannot convert " + text +
                  " in line "));
  }
}

TEST_F(FormatFilters, AReinterpretedImageKeepsItsPitchAndDataSize) {
  CFltFormatReinterpreter reinterpreter;
  reinterpreter.SetActive(true);
  const auto expectDescribedAs = [&](TImageBufferPixelFormat format) {
    EXPECT_EQ(input_.Format(), format);
    // 640 bytes make 213 pixels of three bytes, with one byte over. The pitch stays 640 and the
    // data size 1920, so a later step must advance by the pitch and not by 3 * 213 = 639.
    EXPECT_EQ(input_.Width(), 213);
    EXPECT_EQ(input_.DataSize(), 640u * 3);
    for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(input_.LinePitch(channel), 640);
  };
  Run(reinterpreter, TestImage(ibpfMono8, 640, 3));
  expectDescribedAs(ibpfRGB888Packed);
  converter_.SetConversion(ibpfRGB888Packed, ibpfBGR888Packed);
  // Executed directly, since Run() would install a new buffer and lose the unusual pitch under
  // test.
  converter_.Execute(driver_, request_, &input_);
  expectDescribedAs(ibpfBGR888Packed);
}

// Fewer than three pixels make no colour pixel, so such an image is delivered as it came.
TEST_F(FormatFilters, TheReinterpreterRefusesALineTooShortForOneColourPixel) {
  CFltFormatReinterpreter reinterpreter;
  reinterpreter.SetActive(true);
  // 2 / 3 gives a width of 0, which is refused; three pixels are the smallest line that works and
  // give a width of 1.
  EXPECT_EQ(Run(reinterpreter, TestImage(ibpfMono8, 2, 3)).result, kFailed);
  EXPECT_EQ(input_.Format(), ibpfMono8);
  EXPECT_EQ(input_.Width(), 2);
  EXPECT_EQ(Run(reinterpreter, TestImage(ibpfMono8, 3, 3)).result, kApplied);
  EXPECT_EQ(input_.Width(), 1);

  const TestDriver chain({.steps = StandardSteps()});
  chain.Setting()["ImageProcessing/FormatReinterpreter/FormatReinterpreterEnable"].SetText("On");
  const TestImage narrow = TestImage::Noise(ibpfMono8, 2, 3);
  chain.Camera().SetImage(narrow);
  const int request = chain.Capture();
  // A failed step does not fail the request: the image arrives unchanged and the result is still
  // OK.
  EXPECT_EQ(chain.ResultOf(request), "OK");
  EXPECT_EQ(chain.StepResultOf(request, "FormatReinterpreter"), "Failed");
  EXPECT_TRUE(chain.ImageOf(request) == narrow);

  chain.Control()["Mode"].SetText("UpdateBufferLayout");
  ASSERT_EQ(chain.Single(), kNoError);
  // The announced layout must match what is really delivered, so it has to allow for the refusal
  // too and keep Mono8 at width 2.
  const TestImage announced = chain.ImageOf(kLayoutRequestNumber);
  EXPECT_EQ(std::tuple(announced.format, announced.width), std::tuple(ibpfMono8, 2));
}

TEST_F(FormatFilters, TheReinterpreterRefusesAModeThatIsNotTheImages) {
  CFltFormatReinterpreter reinterpreter;
  reinterpreter.SetActive(true);
  for (const int code : {0x10016, 0x20009}) {  // for another source; no mode at all
    reinterpreter.SetMode(ReinterpreterMode::FromCode(code));
    EXPECT_EQ(Run(reinterpreter, TestImage(ibpfMono16, 6, 2)).result, kFailed);
    EXPECT_EQ(input_.Width(), 6);
  }
  // The message gives both the mode that was set and the format that arrived.
  EXPECT_THAT(driver_.LogText(),
              HasSubstr("Unsupported mode(Mono8 to BGR888Packed) for filter 'FormatReinterpreter' "
                        "while dealing with format 'ibpfMono16'"));
}

}  // namespace
}  // namespace qx::test
