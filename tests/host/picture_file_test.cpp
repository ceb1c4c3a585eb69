#include "host/picture_file.h"

#include <gmock/gmock.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "host/error.h"
#include "support/test_home.h"

namespace qx::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The samples of all rows as the file holds them.
Bytes Decode(const std::filesystem::path& file) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, stream);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  Bytes samples;
  for (const png_bytep row : std::span(png_get_rows(png, info), png_get_image_height(png, info))) {
    samples.insert(samples.end(), row, row + png_get_rowbytes(png, info));
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(stream);
  return samples;
}

Picture PictureOf(TImageBufferPixelFormat format, int width, int height, int pitch,
                  const Bytes& bytes) {
  return {format, width, height, 1, {{{.linePitch = pitch}}}, bytes};
}

TEST(PictureFile, PngHoldsRedFirstAndScalesDeepSamples) {
  const struct {
    TImageBufferPixelFormat format;
    int width, height, pitch;
    Bytes delivered, expected;
  } cases[] = {
      {ibpfMono8, 2, 2, 3, {1, 2, 99, 3, 4}, {1, 2, 3, 4}},
      {ibpfMono10, 2, 1, 4, {0xFF, 0x03, 0x00, 0x02}, {0xFF, 0xFF, 0x80, 0x20}},
      {ibpfMono16, 1, 1, 2, {0x34, 0x12}, {0x12, 0x34}},
      {ibpfMono32, 1, 1, 4, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34}},
      {ibpfMono12Packed_V1, 2, 1, 3, {0x23, 0x61, 0x45}, {0x12, 0x31, 0x45, 0x64}},
      {ibpfMono12Packed_V2, 1, 2, 1, {0x12, 0x63, 0x45}, {0x12, 0x31, 0x45, 0x64}},
      {ibpfRGB888Packed, 1, 1, 3, {1, 2, 3}, {3, 2, 1}},
      {ibpfRGBx888Packed, 2, 1, 8, {1, 2, 3, 99, 4, 5, 6, 99}, {3, 2, 1, 6, 5, 4}},
      {ibpfBGR888Packed, 1, 1, 3, {1, 2, 3}, {1, 2, 3}},
      {ibpfRGB121212Packed,
       1,
       1,
       6,
       {0, 0, 0x23, 0x01, 0xFF, 0x0F},
       {0xFF, 0xFF, 0x12, 0x31, 0, 0}},
      {ibpfBGR101010Packed_V2, 1, 1, 4, {0xFF, 0x03, 0x00, 0x20}, {0xFF, 0xFF, 0, 0, 0x80, 0x20}},
  };
  const auto file = test::Home() / "picture.png";
  for (const auto& [format, width, height, pitch, delivered, expected] : cases) {
    const Picture picture = PictureOf(format, width, height, pitch, delivered);
    WritePng(picture, file);
    EXPECT_EQ(Decode(file), expected) << picture.FormatName();
  }
}

TEST(PictureFile, FailuresAreReported) {
  const Bytes bytes(8);
  const auto file = test::Home() / "picture.png";
  EXPECT_THAT([&] { WritePng(PictureOf(ibpfYUV422Packed, 2, 2, 4, bytes), file); },
              testing::ThrowsMessage<Error>(testing::HasSubstr("ImageDestination/PixelFormat")));
  EXPECT_THROW(WritePng(PictureOf(ibpfMono8, 3, 3, 3, bytes), file), Error);
  EXPECT_FALSE(std::filesystem::exists(file));
  const Picture sound = PictureOf(ibpfMono8, 2, 2, 2, bytes);
  EXPECT_THROW(WritePng(sound, file / "below.png"), Error);
  EXPECT_THROW(WriteRaw(sound, "/dev/full"), Error);
}

}  // namespace
}  // namespace qx::host
