/*
 * Models the format conversions one pixel at a time, as the yardstick for the real converter.
 * Decode() turns an image of some format into three channels per pixel, either red, green, blue or
 * Y, U, V, with grey repeated three times. Convert() brings such samples to a working depth,
 * changes the colour model, imitates the loss from subsampled chroma, then rounds, clamps and
 * moves to the target depth. The order counts, because rounding and clamping happen at the working
 * depth.
 */
#include "formatconvert/reference_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace qx::test {
namespace {

using Format = TImageBufferPixelFormat;
using Pixel = std::array<int, 3>;
using Colour = std::array<double, 3>;
using enum PixelFormatInfo::Model;

const PixelFormatInfo& Info(Format format) { return *FindPixelFormat(format); }

bool Is422(Format format) { return std::string_view(Info(format).name).starts_with("ibpfYUV422"); }
bool Is444(Format format) { return std::string_view(Info(format).name).starts_with("ibpfYUV444"); }

Pixel DecodePixel(Format format, int w, int h, const std::uint8_t* data, int x, int y) {
  // Lines follow each other without padding, so one running index finds a pixel in most formats.
  const int i = y * w + x;
  const bool deep = Info(format).bitDepth > 8;
  const int neutral = deep ? 512 : 128;
  const auto at = [&](int n) -> int { return deep ? data[2 * n] | data[2 * n + 1] << 8 : data[n]; };
  const auto grey = [](int value) { return Pixel{value, value, value}; };

  switch (format) {
    case ibpfMono12Packed_V1:
    case ibpfMono12Packed_V2: {
      // Pairs run on across line ends: at width 3, pixel (0, 1) has index 3 and is the second of
      // the second pair.
      const std::uint8_t* b = data + i / 2 * 3;
      if (i % 2 == 1) return grey(b[2] * 16 + b[1] / 16);
      return grey(format == ibpfMono12Packed_V1 ? b[0] + b[1] % 16 * 256 : b[0] * 16 + b[1] % 16);
    }
    case ibpfBGR888Packed:
    case ibpfYUV444Packed:
    case ibpfYUV444_10Packed:
      return {at(3 * i), at(3 * i + 1), at(3 * i + 2)};
    case ibpfYUV444_UYVPacked:
    case ibpfYUV444_UYV_10Packed:
      return {at(3 * i + 1), at(3 * i), at(3 * i + 2)};
    case ibpfRGBx888Packed:
      return {at(4 * i + 2), at(4 * i + 1), at(4 * i)};
    case ibpfRGB888Planar:
    case ibpfRGBx888Planar:
      return {at(i), at(w * h + i), at(2 * w * h + i)};
    case ibpfBGR101010Packed_V2: {
      const int word = at(2 * i) | (at(2 * i + 1) & 0x3FFF) << 16;
      return {word % 1024, word / 1024 % 1024, word / 1024 / 1024};
    }
    case ibpfYUV422Planar: {
      if (w == 1) return {at(i), neutral, neutral};
      // A plane has w / 2 entries per line, so the last pixel of an odd line shares the entry
      // before: at width 5, x = 4 uses entry 1.
      const int entry = y * (w / 2) + std::min(x / 2, w / 2 - 1);
      return {at(i), at(w * h + entry), at(3 * w * h / 2 + entry)};
    }
    case ibpfYUV411_UYYVYY_Packed: {
      const int pitch = 3 * w / 2;
      const auto luma = [](int column) {
        return column / 4 * 6 + std::array{1, 2, 4, 5}[column % 4];
      };
      // An odd or short line ends inside a group. At width 5 the pitch is 7; the last pixel's luma
      // would be at 7 and its V at 9, so both come from the preceding positions, 5 and 3. With
      // nothing before them the value is 128.
      const auto either = [&](int own, int preceding) {
        return own < pitch ? at(y * pitch + own) : preceding >= 0 ? at(y * pitch + preceding) : 128;
      };
      const int group = x / 4 * 6;
      return {either(luma(x), x > 0 ? luma(x - 1) : -1), at(y * pitch + group),
              either(group + 3, group - 3)};
    }
    default:
      break;
  }
  if (Info(format).model == kMono) return grey(at(i));
  if (Info(format).model == kRGB) return {at(3 * i + 2), at(3 * i + 1), at(3 * i)};

  const int chroma = format == ibpfYUV422Packed || format == ibpfYUV422_10Packed ? 1 : 0;
  // The U of the pair that the pixel belongs to; its V lies two samples on. A last pixel without a
  // partner has no V of its own and borrows that of the pair before, at u - 2.
  const int u = 2 * (i - x % 2) + chroma;
  const bool wholePair = (x | 1) < w;
  return {at(2 * i + 1 - chroma), at(u), wholePair ? at(u + 2) : x > 0 ? at(u - 2) : neutral};
}

int ChangeDepth(int value, int fromDepth, int toDepth) {
  // Widening only shifts, so 255 becomes 1020 in 10 bits and not 1023; narrowing cuts the low bits
  // off.
  return toDepth > fromDepth ? value << (toDepth - fromDepth) : value >> (fromDepth - toDepth);
}

// The depth at which colours and chroma means are computed.
int WorkingDepth(Format from, Format to) {
  const PixelFormatInfo &source = Info(from), &destination = Info(to);
  const int lower = std::min(source.bitDepth, destination.bitDepth);
  if (source.model == kRGB && destination.model == kMono) {
    return from == ibpfBGR101010Packed_V2 ? lower : source.bitDepth;
  }
  // Subsampled YUV is computed from RGB in 8 bits even if both formats are deeper.
  if (source.model == kRGB && destination.model == kYUV && !Is444(to)) return 8;
  return lower;
}

// How fractions are treated: kPrimitive leaves them to the final rounding and tolerates one step
// of deviation, kPerPixel cuts each finished sum, and kPerPair cuts the chroma terms before Y is
// added. kNone means that no colour formula is involved.
enum class Arithmetic { kNone, kPrimitive, kPerPixel, kPerPair };

Arithmetic ArithmeticOf(Format from, Format to) {
  const PixelFormatInfo &source = Info(from), &destination = Info(to);
  const bool deep = WorkingDepth(from, to) > 8;
  if (source.model == kRGB && destination.model == kMono) return Arithmetic::kPrimitive;
  if (source.model == kRGB && destination.model == kYUV) {
    return deep ? Arithmetic::kPerPixel : Arithmetic::kPrimitive;
  }
  if (source.model == kYUV && destination.model == kRGB) {
    if (Is444(from) && (source.bitDepth > 8 || to == ibpfRGBx888Packed))
      return Arithmetic::kPerPixel;
    return deep ? Arithmetic::kPerPair : Arithmetic::kPrimitive;
  }
  return Arithmetic::kNone;
}

// Not yet rounded or clamped.
Colour ChangeModel(const Pixel& p, Format from, Format to, int offset) {
  const Arithmetic arithmetic = ArithmeticOf(from, to);
  const auto cut = [&](double v) {
    return arithmetic == Arithmetic::kPrimitive ? v : std::trunc(v);
  };
  const Colour same = {1.0 * p[0], 1.0 * p[1], 1.0 * p[2]};
  if (Info(from).model == Info(to).model) return same;
  if (Info(from).model == kMono) {
    return Info(to).model == kRGB ? same : Colour{same[0], 1.0 * offset, 1.0 * offset};
  }
  if (Info(from).model == kRGB) {
    // The brackets fix the order of the floating-point additions, which can decide whether a sum
    // just reaches a whole number before cut().
    const double y = (p[1] * 0.587 + p[0] * 0.299) + p[2] * 0.114;
    if (Info(to).model == kMono) return {y, y, y};
    return {cut(y), cut((p[2] - y) * 0.492) + offset, cut((p[0] - y) * 0.877) + offset};
  }
  const double y = p[0], u = p[1] - offset, v = p[2] - offset;
  if (Info(to).model == kMono) return {y, y, y};
  // With y = 100 and v = -1 this gives 100 - 1 = 99 for red, while the formula below cuts 98.86 to
  // 98.
  if (arithmetic == Arithmetic::kPerPair) {
    return {y + cut(v * 1.14), y - cut(v * 0.581 + u * 0.394), y + cut(u * 2.032)};
  }
  return {cut(v * 1.14 + y), cut((y - u * 0.394) - v * 0.581), cut(u * 2.032 + y)};
}

// What a line gives back after it has been stored with subsampled chroma.
std::vector<Colour> Subsample(const std::vector<Colour>& line, Format from, Format to, int offset) {
  const bool to411 = to == ibpfYUV411_UYYVYY_Packed;
  if (!to411 && !Is422(to)) return line;
  const int w = static_cast<int>(line.size());
  // A negative x means that there is no earlier group, hence neutral chroma. From 444 to 411 the
  // group's first pixel is taken as it is; otherwise two neighbours are averaged, the last pixel
  // of a line with itself.
  const auto chromaFrom = [&](int x, int channel) -> double {
    if (x < 0) return offset;
    if (to411 && Is444(from)) return line[x][channel];
    const double mean = (line[x][channel] + line[std::min(x + 1, w - 1)][channel]) / 2;
    return Info(from).model == kRGB ? mean : std::floor(mean);
  };

  std::vector<Colour> stored = line;
  for (int x = 0; x < w; ++x) {
    const int span = to411 ? 4 : 2;
    const int own = x - x % span;
    // V is stored in the second half of a group. If the line ends before that, the preceding
    // group's V applies: for 411 at width 6, pixels 4 and 5 take theirs from pixel 0.
    const int vFrom = own + span / 2 < w ? own : own - span;
    // The planar format has no U entry for an odd last pixel either, so there U follows the same
    // rule as V.
    stored[x][1] = chromaFrom(to == ibpfYUV422Planar ? vFrom : own, 1);
    stored[x][2] = chromaFrom(vFrom, 2);
  }
  // In an odd 411 line the last luma falls outside the pitch, and decoding repeats the one before
  // it.
  if (to411 && w % 2 == 1) stored[w - 1][0] = w > 1 ? line[w - 2][0] : offset;
  return stored;
}

}  // namespace

ReferencePicture Decode(const TestImage& image) {
  ReferencePicture picture{image.width, image.height};
  picture.pixels.reserve(image.width * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      picture.pixels.push_back(
          DecodePixel(image.format, image.width, image.height, image.bytes.data(), x, y));
    }
  }
  return picture;
}

ExpectedPicture Convert(const ReferencePicture& picture, Format from, Format to) {
  const int depth = WorkingDepth(from, to);
  const int offset = 1 << (depth - 1);
  ExpectedPicture expected{picture};
  if (ArithmeticOf(from, to) == Arithmetic::kPrimitive) {
    // One unit at the working depth, seen at the target depth: 4 from 8 to 10 bits. From 10 to 8
    // bits the shift gives 0, so at least 1 is kept.
    expected.roundingStep = std::max(1, ChangeDepth(1, depth, Info(to).bitDepth));
  }

  std::vector<Colour> line(picture.width);
  for (int y = 0; y < picture.height; ++y) {
    Pixel* pixels = &expected.picture.pixels[y * picture.width];
    for (int x = 0; x < picture.width; ++x) {
      for (int& sample : pixels[x]) sample = ChangeDepth(sample, Info(from).bitDepth, depth);
      line[x] = ChangeModel(pixels[x], from, to, offset);
    }
    // Needs the whole line at once, since chroma is taken from neighbouring pixels.
    line = Subsample(line, from, to, offset);
    for (int x = 0; x < picture.width; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        // Clamped before the change of depth, so the largest 8-bit result becomes 1020 in a 10-bit
        // format.
        const int sample = std::clamp<int>(std::lround(line[x][channel]), 0, 2 * offset - 1);
        pixels[x][channel] = ChangeDepth(sample, depth, Info(to).bitDepth);
      }
    }
  }
  return expected;
}

}  // namespace qx::test
