#include "host/picture_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "host/error.h"
#include "qx/function_ref.h"

namespace qx::host {
namespace {

template <typename Word>
std::uint32_t WordAt(const std::uint8_t* line, std::size_t index) {
  Word word;
  std::memcpy(&word, line + index * sizeof word, sizeof word);
  return word;
}

// One sample of pixel `x`; the channels are red, green and blue.
using SampleReader = std::uint32_t (*)(const std::uint8_t* line, std::size_t x, int channel);

template <typename Word>
std::uint32_t Grey(const std::uint8_t* line, std::size_t x, int) {
  return WordAt<Word>(line, x);
}

template <typename Word, int kWordsPerPixel>
std::uint32_t BlueFirst(const std::uint8_t* line, std::size_t x, int channel) {
  return WordAt<Word>(line, kWordsPerPixel * x + 2 - channel);
}

std::uint32_t RedFirst(const std::uint8_t* line, std::size_t x, int channel) {
  return line[3 * x + channel];
}

std::uint32_t TenBitFields(const std::uint8_t* line, std::size_t x, int channel) {
  return WordAt<std::uint32_t>(line, x) >> 10 * channel & 0x3FF;
}

// Two pixels share three bytes. The two layouts differ only in the first pixel.
template <bool kHighBitsFirst>
std::uint32_t Packed12(const std::uint8_t* line, std::size_t x, int) {
  const std::uint8_t* pair = line + x / 2 * 3;
  if (x % 2 != 0) return pair[2] << 4 | pair[1] >> 4;
  return kHighBitsFirst ? pair[0] << 4 | (pair[1] & 0xF) : (pair[1] & 0xF) << 8 | pair[0];
}

struct PngSource {
  TImageBufferPixelFormat format;
  SampleReader read;
};

constexpr PngSource kPngSources[] = {
    {ibpfMono8, Grey<std::uint8_t>},
    {ibpfMono10, Grey<std::uint16_t>},
    {ibpfMono12, Grey<std::uint16_t>},
    {ibpfMono14, Grey<std::uint16_t>},
    {ibpfMono16, Grey<std::uint16_t>},
    {ibpfMono32, Grey<std::uint32_t>},
    {ibpfMono12Packed_V1, Packed12<false>},
    {ibpfMono12Packed_V2, Packed12<true>},
    {ibpfRGB888Packed, BlueFirst<std::uint8_t, 3>},
    {ibpfRGBx888Packed, BlueFirst<std::uint8_t, 4>},
    {ibpfRGB101010Packed, BlueFirst<std::uint16_t, 3>},
    {ibpfRGB121212Packed, BlueFirst<std::uint16_t, 3>},
    {ibpfRGB141414Packed, BlueFirst<std::uint16_t, 3>},
    {ibpfRGB161616Packed, BlueFirst<std::uint16_t, 3>},
    {ibpfBGR888Packed, RedFirst},
    {ibpfBGR101010Packed_V2, TenBitFields},
};

std::uint32_t ScaledTo16Bits(std::uint32_t sample, int depth) {
  if (depth >= 16) return sample >> (depth - 16);
  sample = std::min(sample, (1u << depth) - 1);
  return sample << (16 - depth) | sample >> (2 * depth - 16);
}

// The samples as a PNG file orders them: red first, and the high byte first.
std::vector<std::uint8_t> PngSamples(const Picture& picture, const PixelFormatInfo& info,
                                     SampleReader read, const std::filesystem::path& file) {
  const std::size_t width = std::max(picture.width, 0);
  const std::size_t height = std::max(picture.height, 0);
  const std::size_t pitch = std::max(picture.channels[0].linePitch, 0);
  const auto bytesFor = [&](std::size_t pixels) { return (pixels * info.storedBits + 7) / 8; };
  // An odd number of 12-bit pixels ends inside a byte, where the next line may begin.
  const bool hasLines =
      pitch >= bytesFor(width) && pitch * (height - 1) + bytesFor(width) <= picture.bytes.size();
  if (width * height == 0 || (!hasLines && bytesFor(width * height) > picture.bytes.size())) {
    throw Error(kErrImageLayout, file, "The frame holds no complete picture");
  }

  std::vector<std::uint8_t> samples;
  samples.reserve(width * height * info.ChannelCount() * (info.bitDepth > 8 ? 2 : 1));
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* line = picture.bytes.data() + (hasLines ? y * pitch : 0);
    const std::size_t first = hasLines ? 0 : y * width;
    for (std::size_t x = first; x < first + width; ++x) {
      for (int channel = 0; channel < info.ChannelCount(); ++channel) {
        std::uint32_t sample = read(line, x, channel);
        if (info.bitDepth > 8) {
          sample = ScaledTo16Bits(sample, info.bitDepth);
          samples.push_back(static_cast<std::uint8_t>(sample >> 8));
        }
        samples.push_back(static_cast<std::uint8_t>(sample));
      }
    }
  }
  return samples;
}

// The library reports errors by longjmp, so nothing here may have a destructor.
bool EncodePng(std::FILE* stream, const Picture& picture, const PixelFormatInfo& info,
               std::span<const std::uint8_t> samples) {
  constexpr int kFastCompression = 2;
  const auto fail = [](png_structp png, png_const_charp) { png_longjmp(png, 1); };
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, nullptr);
  png_infop header = png_create_info_struct(png);
  if (!header) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &header);
    return false;
  }
  png_init_io(png, stream);
  png_set_compression_level(png, kFastCompression);
  png_set_IHDR(png, header, picture.width, picture.height, info.bitDepth > 8 ? 16 : 8,
               info.ChannelCount() == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, header);
  for (std::size_t at = 0; at < samples.size(); at += samples.size() / picture.height) {
    png_write_row(png, &samples[at]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &header);
  return true;
}

void WriteFile(const std::filesystem::path& file, FunctionRef<bool(std::FILE*)> write) {
  const auto close = [](std::FILE* stream) { std::fclose(stream); };
  const std::unique_ptr<std::FILE, decltype(close)> stream(std::fopen(file.c_str(), "wb"));
  if (!stream || !write(stream.get()) || std::fflush(stream.get()) != 0) {
    const std::string reason = std::generic_category().message(errno);
    throw Error(kErrFileAccess, file, "Cannot write the file: " + reason);
  }
}

}  // namespace

void WriteRaw(const Picture& picture, const std::filesystem::path& file) {
  const auto bytes = picture.bytes;
  WriteFile(file, [&](std::FILE* stream) {
    return bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, stream) == 1;
  });
}

void WritePng(const Picture& picture, const std::filesystem::path& file) {
  const auto source = std::ranges::find(kPngSources, picture.format, &PngSource::format);
  if (source == std::end(kPngSources)) {
    throw Error(kErrInvalidInputFormat, file,
                std::string("A PNG file cannot hold ") + picture.FormatName() +
                    "; set ImageDestination/PixelFormat to a mono or packed RGB format");
  }
  const PixelFormatInfo& info = *FindPixelFormat(picture.format);
  const auto samples = PngSamples(picture, info, source->read, file);
  WriteFile(file, [&](std::FILE* stream) { return EncodePng(stream, picture, info, samples); });
}

}  // namespace qx::host
