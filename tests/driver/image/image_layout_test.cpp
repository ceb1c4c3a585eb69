/*
 * Pins what CImageLayout2D derives from a pixel format: data size, line pitch, channel offsets and
 * names. Allocate and Relabel give a layout its format and dimensions, and the tables run formats
 * through Allocate or the static functions. The last test turns to ownership and shows when
 * ReleaseBuffer deletes the buffer.
 */
#include "driver/image/image_layout.h"

#include <gmock/gmock.h>

#include "driver/memory/driver_buffers.h"
#include "runtime/exceptions.h"

namespace qx {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(ImageLayout, SizesAnImageAndRefusesOneBeyond32Bits) {
  // A size is pixels times bytes per pixel, rounded up: five pixels of YUV411 at 1.5 bytes give
  // 7.5 and so 8. In the last row 3 x pixels + 1 would wrap to 0 in 32 bits, so rounding up in
  // that width would lose the size.
  const struct {
    TImageBufferPixelFormat format;
    int width;
    int height;
    std::uint32_t size;
  } kSizes[] = {
      {ibpfMono8, 7, 3, 21},
      {ibpfMono12Packed_V2, 3, 1, 5},  // 4.5 bytes, rounded up
      {ibpfMono12Packed_V2, 4, 1, 6},
      {ibpfYUV411_UYYVYY_Packed, 5, 1, 8},
      {ibpfRGBx888Planar, 10, 2, 80},
      {ibpfYUV422Planar, 10, 2, 40},
      {ibpfRGB101010Packed, 2, 2, 24},
      {ibpfMono12Packed_V1, 1'431'655'765, 1, 2'147'483'648u},  // 3 x pixels is 2^32 - 1
  };
  for (const auto& [format, width, height, size] : kSizes) {
    CImageLayout2D layout;
    EXPECT_FALSE(layout.Allocate(format, width, height));  // no buffer, so no memory either
    EXPECT_EQ(layout.DataSize(), size) << format;
  }

  CImageLayout2D layout;
  layout.Allocate(ibpfMono16, 4, 4);
  const auto refused = [&](TImageBufferPixelFormat format, int width, int height) {
    EXPECT_THROW(layout.Allocate(format, width, height), EImageLayout) << format;
    // A refusal must leave the earlier image untouched, here 4 x 4 Mono16 with 32 bytes.
    EXPECT_TRUE(layout.Format() == ibpfMono16 && layout.Width() == 4 && layout.DataSize() == 32);
  };
  refused(ibpfMono8, 65536, 65536);
  // 715,849,728 pixels at 6 bytes make 4,295,098,368 bytes, just over 2^32.
  refused(ibpfRGB101010Packed, 65536, 10923);  // the pixels fit, their bytes do not
  for (const int format : {-1, 0, 19, 31}) refused(TImageBufferPixelFormat(format), 4, 4);
  EXPECT_THAT([&] { layout.Allocate(TImageBufferPixelFormat(19), 1, 1); },
              ThrowsMessage<EImageLayout>(StrEq(
                  "An unhandled format was encountered in 'qx::CImageLayout2D::Allocate': 19")));
}

TEST(ImageLayout, DescribesThePlanesAndChannelsOfItsFormat) {
  CImageLayout2D layout;
  layout.Relabel(ibpfYUV422Planar, 641, 2);
  EXPECT_EQ(layout.LinePitch(0), 641);
  EXPECT_EQ(layout.LinePitch(1), 320);
  EXPECT_EQ(layout.LinePitch(3), -1);
  // The U plane takes half of 1282 pixels, 641 bytes, which is more than two lines of 320. The
  // offset 1923 therefore follows from the pixel count and not from the pitch.
  EXPECT_EQ(layout.GetChannelOffsetOf(2), 3 * 641 * 2 / 2);
  layout.Relabel(ibpfMono12Packed_V2, 5, 1);
  // The pitch rounds down, 7.5 to 7, whereas a data size rounds up.
  EXPECT_EQ(layout.LinePitch(), 7);

  // RGB888Packed yields 0 for channel 2 because its channels share one plane; -1 stands for a
  // channel the format lacks.
  const struct {
    TImageBufferPixelFormat format;
    int channel;
    int offset;  // for 10 x 4 pixels
  } kOffsets[] = {
      {ibpfRGBx888Planar, 3, 120},  // its unused fourth plane
      {ibpfRGBx888Planar, 4, -1},  {ibpfRGB888Planar, 3, -1}, {ibpfYUV422Planar, 1, 40},
      {ibpfYUV422Planar, 2, 60},   {ibpfYUV422Planar, 3, -1}, {ibpfRGB888Packed, 2, 0},
  };
  for (const auto& [format, channel, offset] : kOffsets) {
    EXPECT_EQ(CImageLayout2D::GetChannelOffset(format, 10, 4, channel), offset)
        << format << ' ' << channel;
  }

  // Mono8 ignores the channel number, while RGB888Packed refuses channel 3 below.
  EXPECT_EQ(CImageLayout2D::GetChannelDesc(ibpfMono8, 7), "Mono8");
  EXPECT_EQ(CImageLayout2D::GetChannelDesc(ibpfYUV422_UYVYPacked, 0), "U");
  EXPECT_EQ(CImageLayout2D::GetChannelDesc(ibpfBGR888Packed, 2), "R");
  EXPECT_THAT([] { CImageLayout2D::GetChannelDesc(ibpfRGB888Packed, 3); },
              ThrowsMessage<EImageLayout>(StrEq("Invalid channel(3) encountered in "
                                                "'qx::CImageLayout2D::GetChannelDesc' for format "
                                                "'ibpfRGB888Packed'")));

  EXPECT_STREQ(CImageLayout2D::GetPixelFormatAsString(ibpfAuto), "ibpfAuto");
  EXPECT_STREQ(CImageLayout2D::GetPixelFormatAsString_Stripped(ibpfRaw), "Raw");
  EXPECT_THROW(CImageLayout2D::GetPixelFormatAsString(TImageBufferPixelFormat(19)), EImageLayout);
  for (const auto format :
       {ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16, ibpfMono32}) {
    EXPECT_TRUE(CImageLayout2D::IsPlanarFormat(format)) << format;
  }
  EXPECT_FALSE(CImageLayout2D::IsPlanarFormat(ibpfMono12Packed_V1));
  EXPECT_FALSE(CImageLayout2D::IsPlanarFormat(ibpfMono12Packed_V2));
}

TEST(ImageLayout, DeletesItsBufferOnlyWithTheLastUseOfOneThatMayGo) {
  HeapCache heap;
  CImageLayout2D layout;
  layout.SetBuffer(std::make_unique<CPoolBuffer>(heap));
  CBuffer* const buffer = layout.Buffer();
  buffer->AddUse();
  layout.ReleaseBuffer();
  layout.ReleaseBuffer();  // no use left to give up
  // The count stops at 0, and the buffer stays because automatic deletion is not switched on yet.
  EXPECT_EQ(buffer->UseCount(), 0);
  ASSERT_EQ(layout.Buffer(), buffer);

  buffer->SetAutoDelete(true);
  buffer->AddUse();
  buffer->AddUse();
  layout.ReleaseBuffer();
  EXPECT_EQ(layout.Buffer(), buffer);
  layout.ReleaseBuffer();
  // The buffer went with its last use, so the pointer kept above must not be followed from here
  // on.
  EXPECT_EQ(layout.Buffer(), nullptr);
}

}  // namespace
}  // namespace qx
