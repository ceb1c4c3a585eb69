/*
 * Writes small hand-made pictures to disk as PNG or raw and checks the bytes that arrive there.
 * PNG files are read back through libpng, raw files byte for byte, so the expected values describe
 * the file and not the writer's internals. Failures are provoked by pictures that cannot be
 * written, by targets that refuse the data, and by a child process under a file size limit. The
 * tests share the folder that test::Home() names, and the last one compares its listing before and
 * after a write.
 */
#include "host/picture_file.h"

#include <gmock/gmock.h>
#include <png.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "host/error.h"
#include "support/child_process.h"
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
  // The identity transform leaves samples as PNG stores them, so a 16-bit sample comes out high
  // byte first on any machine.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  Bytes samples;
  for (const png_bytep row : std::span(png_get_rows(png, info), png_get_image_height(png, info))) {
    samples.insert(samples.end(), row, row + png_get_rowbytes(png, info));
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(stream);
  return samples;
}

// An absent file gives nullopt and an empty one an empty string, so a caller can tell the two
// apart.
std::optional<std::string> ContentsOf(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  std::ostringstream contents;
  contents << stream.rdbuf();
  return contents.str();
}

// Describes one interleaved channel at offset 0. The pitch is the distance in bytes from one line
// to the next, and the last line needs no padding: 2x2 Mono8 at pitch 3 takes 5 bytes.
Picture PictureOf(TImageBufferPixelFormat format, int width, int height, int pitch,
                  const Bytes& bytes) {
  return {format, width, height, 1, {{{.linePitch = pitch}}}, bytes};
}

TEST(PictureFile, PngHoldsRedFirstAndScalesDeepSamples) {
  const struct {
    TImageBufferPixelFormat format;
    int width, height, pitch;
    // Deep samples are widened to 16 bits by repeating their top bits below: the 10-bit 0x200
    // becomes 0x200 << 6 | 0x200 >> 4 = 0x8020, and full scale 0x3FF becomes 0xFFFF. The two
    // packed 12-bit rows both hold 0x123 and 0x456 but differ in which byte carries the low
    // nibbles. In the second of them a line starts in the middle of a byte.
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

// The buffer is larger than each picture here; what lies past the picture is not written.
TEST(PictureFile, RawHoldsThePicturesExtentWithinTheBuffer) {
  // Each byte equals its own index, so data taken from a wrong offset shows in the comparison.
  const Bytes buffer = [] {
    Bytes bytes(64);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
  }();
  const auto planes = [](int first, int second, int third, int pitch) {
    return std::array<Picture::Channel, 4>{
        {{first, 1, pitch}, {second, 1, pitch}, {third, 1, pitch}, {}}};
  };
  const struct {
    const char* what;
    Picture picture;
    // How much of the buffer, from its start, the file must hold. Two lines of pitch 5 give 10,
    // padding included. The fourth plane counts although three channels are described: 4 planes of
    // 4 bytes are 16. Eight lines of 16 bytes would be 128, so the buffer's 64 limit them.
    std::size_t bytes;
  } cases[] = {
      {"packed, padded lines", {ibpfMono8, 3, 2, 1, {{{0, 1, 5}}}, buffer}, 10},
      {"planar", {ibpfRGB888Planar, 2, 2, 3, planes(0, 4, 8, 2), buffer}, 12},
      {"fourth plane", {ibpfRGBx888Planar, 2, 2, 3, planes(0, 4, 8, 2), buffer}, 16},
      {"wider than the buffer", {ibpfMono16, 8, 8, 1, {{{0, 2, 16}}}, buffer}, 64},
      {"no layout", {ibpfRaw, 0, 0, 0, {}, buffer}, 64},
  };
  const auto file = test::Home() / "picture.raw";
  for (const auto& [what, picture, bytes] : cases) {
    WriteRaw(picture, file);
    EXPECT_EQ(ContentsOf(file), std::string(buffer.begin(), buffer.begin() + bytes)) << what;
  }
}

TEST(PictureFile, FailuresAreReported) {
  const Bytes bytes(8);
  const auto file = test::Home() / "picture.png";
  EXPECT_THAT([&] { WritePng(PictureOf(ibpfYUV422Packed, 2, 2, 4, bytes), file); },
              testing::ThrowsMessage<Error>(testing::HasSubstr("ImageDestination/PixelFormat")));
  // Three lines of 3 bytes need 9, one more than the buffer has.
  EXPECT_THROW(WritePng(PictureOf(ibpfMono8, 3, 3, 3, bytes), file), Error);
  EXPECT_FALSE(std::filesystem::exists(file));
  // Takes 4 of the 8 bytes, so the failures below come from the target alone.
  const Picture sound = PictureOf(ibpfMono8, 2, 2, 2, bytes);
  // The parent folder does not exist, as the check above has just shown.
  EXPECT_THROW(WritePng(sound, file / "below.png"), Error);
  // This Linux device can be opened, but writing to it fails with ENOSPC.
  EXPECT_THROW(WriteRaw(sound, "/dev/full"), Error);
}

std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename());
  }
  return names;
}

// As on a full disk: the writer, in a process of its own, may make no file longer than 4 KiB, and
// the picture takes more than that in either format.
TEST(PictureFile, AWriteThatFailsMidwayLeavesNoTraceAndTheOldFileAsItWas) {
  constexpr rlim_t kLongestFile = 4096;
  // 12288 bytes, exactly 96 x 128 pixels. Random bytes hardly compress, which keeps the PNG above
  // the limit too.
  Bytes noise(3 * kLongestFile);
  std::minstd_rand random;
  for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random() >> 8);
  const Picture picture = PictureOf(ibpfMono8, 96, 128, 96, noise);

  const struct {
    const char* name;
    void (*write)(const Picture&, const std::filesystem::path&);
    std::optional<std::string> old;
  } cases[] = {{"old.raw", WriteRaw, "an old picture"},
               {"old.png", WritePng, "another"},
               {"new.png", WritePng, std::nullopt}};
  for (const auto& [name, write, old] : cases) {
    const auto file = test::Home() / name;
    // The temporary stream closes at the end of this statement, so the old contents are on disk
    // before the folder is listed and the writer starts.
    if (old) std::ofstream(file, std::ios::binary) << *old;
    const std::set<std::string> before = NamesIn(test::Home());
    // Limits and signal handling belong to a process, so the test's own writes stay unaffected.
    test::ChildProcess writer([&](const test::ChildProcess&) {
      std::signal(SIGXFSZ, SIG_IGN);  // so that a write past the limit fails with EFBIG
      const rlimit limit{kLongestFile, kLongestFile};
      setrlimit(RLIMIT_FSIZE, &limit);
      try {
        write(picture, file);
      } catch (const Error&) {
        return;
      }
      _exit(1);
    });
    EXPECT_TRUE(writer.Join()) << name << " was written, or the writer did not report the failure";
    const std::optional<std::string> left = ContentsOf(file);
    // Comparing inside EXPECT_TRUE keeps binary contents out of the failure message.
    EXPECT_TRUE(left == old) << name << " holds " << left.value_or("").size() << " bytes";
    EXPECT_EQ(NamesIn(test::Home()), before) << name;
  }
}

}  // namespace
}  // namespace qx::host
