/*
 * Checks that an image ends up in memory supplied by the application. A buffer is attached to a
 * request while that is being configured, and from then on each capture with the request delivers
 * into it until the memory mode is set back. Scripted processing steps, each adding one to every
 * byte, show how many steps ran and which of them wrote straight into the buffer. The camera's
 * onExecute hook sets the number of output buffers still expected, which decides the step that
 * gets it.
 */
#include <gmock/gmock.h>

#include "fixtures/host_view.h"
#include "fixtures/scripted_step.h"

namespace qx::test {
namespace {

using testing::HasSubstr;

const TestImage kPicture = TestImage::Noise(ibpfMono8, 20, 10);
// The exact size of kPicture: 20 * 10 pixels of one byte.
constexpr int kSize = 200;

// Writes the input plus one into an output with `factor` times the lines, and notes where that was.
ScriptedStep::Script AddOne(std::vector<const void*>& outputs, double factor = 1) {
  return [&outputs, factor](ScriptedStep& step, CProcHead& request) {
    CImageLayout2D& input = *request.layout;
    CImageLayout2D* output = &step.OwnLayout(request);
    step.Owner().InstallDestinationBuffer(request, output, input.Format(), input.Width(),
                                          static_cast<int>(input.Height() * factor));
    for (std::uint32_t i = 0; i < output->DataSize(); ++i) {
      // The modulo repeats the input when the output is taller, and a shorter output gets the
      // first lines. Doubling and then halving therefore restores the picture, plus two.
      output->Data()[i] = input.Data()[i % input.DataSize()] + 1;
    }
    outputs.push_back(output->Data());
    // Released after the copy, as the loop still reads from it; the next step then finds its input
    // through request.layout.
    input.ReleaseBuffer();
    request.layout = output;
  };
}

std::vector<std::uint8_t> PicturePlus(int addend) {
  std::vector<std::uint8_t> bytes = kPicture.bytes;
  // Wraps from 255 to 0, just as the bytes written by AddOne do.
  for (std::uint8_t& byte : bytes) byte += addend;
  return bytes;
}

TEST(UserBuffer, IsCheckedWhenTheConfigurationEnds) {
  TestDriver driver;
  std::vector<std::uint8_t> memory(kSize);
  const host::Component data = driver.Request(0)["Image/Data"];
  // The address can be set during a configuration, not before it.
  EXPECT_EQ(CodeOf([&] { data.Set(memory.data()); }), -2004);

  EXPECT_EQ(driver.AttachUserBuffer(0, nullptr, kSize), -2138);
  // Refused because of its alignment, before anything is written; the full size would run past the
  // vector from here.
  EXPECT_EQ(driver.AttachUserBuffer(0, memory.data() + 2, kSize), -2139);
  EXPECT_EQ(driver.AttachUserBuffer(0, memory.data(), 0), -2123);
  EXPECT_EQ(driver.AttachUserBuffer(0, memory.data(), -1), -2123);
  // A refused buffer leaves the configuration open, so the application can correct the values and
  // try again.
  EXPECT_EQ(driver.Request(0)["State"].GetText(), "BeingConfigured");
  EXPECT_EQ(driver.AttachUserBuffer(0, memory.data(), kSize), 0);
  EXPECT_FALSE(data.IsWritable());

  // Any free request: the one that has been so the longest.
  EXPECT_EQ(driver.Call("ImageRequestConfigure", -1), 0);
  // The 0 above is a success code, not the number chosen. Request 0 went behind the others when
  // its configuration ended, so 1 is next.
  EXPECT_EQ(driver.Request(1)["State"].GetText(), "BeingConfigured");
}

TEST(UserBuffer, ReceivesTheImageFromEitherPoolUntilItIsDetached) {
  for (const char* mode : {"Automatic", "UsePool"}) {
    TestDriver driver({.requestCount = 1});
    driver["ImagingSubsystem/ImageMemoryManager/Mode"].Set(mode);
    driver.Camera().SetImage(kPicture);
    // As if the steps that were counted had been bypassed.
    driver.Camera().SetBehaviour({.onExecute = [](CProcHead& request) {
      request.negotiation.outstandingOutputBuffers = 2;
    }});
    std::vector<std::uint8_t> memory(kSize);
    ASSERT_EQ(driver.AttachUserBuffer(0, memory.data(), kSize), 0);
    ASSERT_EQ(driver.Capture(), 0);
    EXPECT_EQ(driver.Request(0)["Image/Data"].Get<void*>(), memory.data());
    EXPECT_EQ(memory, kPicture.bytes) << mode;
    driver.Unlock(0);

    driver.Call("ImageRequestConfigure", 0);
    // Detaches the buffer; the image must then come from the driver's own memory.
    driver.Request(0)["Image/MemoryMode"].Set("Auto");
    driver.Unlock(0);
    memory = {};
    ASSERT_EQ(driver.Capture(), 0);
    EXPECT_TRUE(driver.ImageOf(0) == kPicture) << mode;
  }
}

TEST(UserBuffer, ThatIsTooSmallFailsTheRequestAndLeaksNoBlock) {
  // Room for five pictures. Half of the 30 captures fail, so losing a block at each failure would
  // exhaust the memory long before the end.
  TestDriver driver({.requestCount = 2, .captureMemorySize = 5 * kSize});
  driver.Camera().SetImage(kPicture);
  std::vector<std::uint8_t> memory(kSize - 1);
  ASSERT_EQ(driver.AttachUserBuffer(1, memory.data(), kSize - 1), 0);
  for (int i = 0; i < 30; ++i) {
    const int request = driver.Capture();
    // Unlocking puts a request behind the other one, so the two alternate and the odd rounds use
    // the buffer that is one byte short.
    ASSERT_EQ(request, i % 2);
    ASSERT_EQ(driver.Request(request)["Result"].Get(), request ? int(0x80000002) : 0);
    ASSERT_EQ(driver.Request(request)["Image/Width"].Get(), request ? 0 : kPicture.width);
    driver.Unlock(request);
  }
  EXPECT_THAT(driver.LogText(), HasSubstr("Wanted: 200, have: 199"));
}

TEST(UserBuffer, GoesToTheFirstStepAfterThoseCountedAndNeverToASecond) {
  std::vector<const void*> outputs;
  TestDriver driver(
      WithScripts({AddOne(outputs), AddOne(outputs), AddOne(outputs)}, {.requestCount = 1}));
  driver.Camera().SetImage(kPicture);
  std::vector<std::uint8_t> memory(kSize);
  ASSERT_EQ(driver.AttachUserBuffer(0, memory.data(), kSize), 0);

  // The counts go down so that the rounds expecting no message about repeated use come before
  // those that cause it.
  for (const int counted : {3, 2, 1, 0}) {
    driver.Camera().SetBehaviour({.onExecute = [=](CProcHead& request) {
      request.negotiation.outstandingOutputBuffers = counted;
    }});
    outputs.clear();
    std::ranges::fill(memory, 0);
    driver.Unlock(driver.Capture());
    // The final image arrives even if the last step wrote elsewhere: with a count of 1, the second
    // step writes into the buffer, the third into other memory, and the result is copied.
    EXPECT_EQ(memory, PicturePlus(3)) << counted;
    for (int step = 0; step < 3; ++step) EXPECT_EQ(outputs[step] == memory.data(), step == counted);
    // A second step asks for the buffer if at least two steps remain after the counted ones, that
    // is with 1 or 0.
    EXPECT_EQ(driver.LogText().find("more than once") != std::string::npos, counted < 2);
  }
}

TEST(UserBuffer, NeedsRoomOnlyForTheFinalImage) {
  std::vector<const void*> outputs;
  // The first step needs 20 * 20 = 400 bytes, twice the size of the buffer, and the second returns
  // to 200.
  TestDriver driver(WithScripts({AddOne(outputs, 2), AddOne(outputs, 0.5)}, {.requestCount = 1}));
  driver.Camera().SetImage(kPicture);
  std::vector<std::uint8_t> memory(kSize);
  ASSERT_EQ(driver.AttachUserBuffer(0, memory.data(), kSize), 0);
  ASSERT_EQ(driver.Capture(), 0);
  EXPECT_EQ(driver.ResultOf(0), "OK");
  EXPECT_EQ(memory, PicturePlus(2));
}

}  // namespace
}  // namespace qx::test
