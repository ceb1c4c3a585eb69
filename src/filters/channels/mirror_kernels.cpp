#include "filters/channels/mirror_kernels.h"

#include <algorithm>
#include <cstdint>

#include "filters/channels/channel_copies.h"
#include "filters/channels/channel_place.h"
#include "imageproc/base/filter_errors.h"
#include "imageproc/base/line_blocks.h"
#include "primitives/mirror.h"

namespace qx {
namespace {

constexpr char kApplyFilter[] = "qx::CFltMirror::ApplyFilter";
constexpr char kProcessYUV422[] = "qx::CFltMirror::ProcessYUV422PackedData";
constexpr char kPackedChannelMirror[] = "qx::CFltMirror::PackedChannelMirror";

constexpr int kMacroPixelSamples = 4;

// Without the flips that have nothing to exchange.
template <typename Sample>
MirrorMode EffectiveMode(MirrorMode mode, ImageView<Sample> image) {
  if (image.width < 1) return kMirrorOff;
  const int possible =
      (image.width > 1 ? kMirrorLeftRight : 0) | (image.height > 1 ? kMirrorTopDown : 0);
  return static_cast<MirrorMode>(mode & possible);
}

MirrorAxis ToIppAxis(MirrorMode mode) {
  if (mode == kMirrorBoth) return MirrorAxis::kBoth;
  return mode == kMirrorLeftRight ? MirrorAxis::kVertical : MirrorAxis::kHorizontal;
}

// Line y of the upper half and its mirror line, as an image of their own; the middle line is alone.
// Every mode maps such a pair onto itself, so pairs can be mirrored in parallel, and all passes
// over one pair find it in the cache.
template <typename Sample>
ImageView<Sample> LinePair(ImageView<Sample> image, int y) {
  const int distance = image.height - 1 - 2 * y;
  if (distance == 0) return image.Lines(y, 1);
  return {image.Row(y), distance * image.pitch, image.width, 2};
}

void ForEachPairBlock(int width, int height, FunctionRef<void(LineRange)> body) {
  ForEachLineBlock(2 * width, height - height / 2, body);
}

template <typename Sample>
void MirrorView(const char* routine, const MirrorPrimitive<Sample>& mirror, ImageView<Sample> image,
                MirrorMode mode) {
  if (const MirrorMode effective = EffectiveMode(mode, image)) {
    CallPrimitive(routine, mirror, image, ToIppAxis(effective));
  }
}

template <typename Sample>
void MirrorInParallel(const char* routine, const MirrorPrimitive<Sample>& mirror,
                      ImageView<Sample> image, MirrorMode mode) {
  if (EffectiveMode(mode, image) == kMirrorOff) return;
  if (mode == kMirrorLeftRight) {  // needs no pairs, and memory is read faster in one direction
    return ForEachLineBlock(image.width, image.height, [&](LineRange lines) {
      MirrorView(routine, mirror, lines.Of(image), mode);
    });
  }
  ForEachPairBlock(image.width, image.height, [&](LineRange upperLines) {
    for (const int y : upperLines) MirrorView(routine, mirror, LinePair(image, y), mode);
  });
}

template <typename Sample>
const MirrorPrimitive<Sample>& PlaneMirror() {
  if constexpr (sizeof(Sample) == 1) {
    return ippiMirror_8u_C1IR;
  } else {
    return ippiMirror_16u_C1IR;
  }
}

// A 4:2:2 line of odd width ends in half a macro-pixel. Left and right it has no partner, but it
// follows its line up or down. Moves its sample at `position`.
template <typename Sample>
void MirrorHalfMacroPixel(const Image& image, int position, MirrorMode mode) {
  if (image.width % 2 == 0) return;
  const ChannelPlace column{.position = image.width / 2 * kMacroPixelSamples + position,
                            .width = 1};
  MirrorView(kProcessYUV422, PlaneMirror<Sample>(), column.In<Sample>(image), mode);
}

void SwapChannels16uC4InPlace(ImageView<std::uint16_t> image, const SwapOrder<4>& order) {
  for (int y = 0; y < image.height; ++y) {
    std::uint16_t* pixel = image.Row(y);
    for (int x = 0; x < image.width; ++x, pixel += order.size()) {
      const std::uint16_t swapped[] = {pixel[order[0]], pixel[order[1]], pixel[order[2]],
                                       pixel[order[3]]};
      std::ranges::copy(swapped, pixel);
    }
  }
}

// Mirrors whole macro-pixels, and then exchanges the two luma samples within each.
template <typename Sample>
void ProcessYUV422PackedData(const MirrorPrimitive<Sample>& mirror, const Image& image,
                             MirrorMode mode) {
  const auto order = IsLumaFirst(image) ? SwapOrder<4>{2, 1, 0, 3} : SwapOrder<4>{0, 3, 2, 1};
  const auto macroPixels = ChannelPlace{.width = image.width / 2}.In<Sample>(image);
  const bool leftRight = EffectiveMode(mode, macroPixels) & kMirrorLeftRight;
  ForEachPairBlock(image.width, image.height, [&](LineRange upperLines) {
    for (const int y : upperLines) {
      const ImageView<Sample> pair = LinePair(macroPixels, y);
      MirrorView(kProcessYUV422, mirror, pair, mode);
      if (!leftRight) continue;
      if constexpr (sizeof(Sample) == 1) {
        CallPrimitive(kProcessYUV422, ippiSwapChannels_8u_C4IR, pair, order);
      } else {
        SwapChannels16uC4InPlace(pair, order);
      }
    }
  });
  for (const int position : {0, 1}) MirrorHalfMacroPixel<Sample>(image, position, mode);
}

// Copies the channel into `plane`, mirrors it there and copies it back.
template <typename Sample>
void PackedChannelMirror(ImageView<Sample> channel, int stride, ImageView<Sample> plane,
                         MirrorMode mode) {
  if (EffectiveMode(mode, channel) == kMirrorOff) return;
  plane = {plane.data, plane.pitch, channel.width, channel.height};
  const auto& [split, merge] = ChannelCopiesFor<Sample>(stride);
  CallPrimitive(kPackedChannelMirror, split.As("pSplitFn"), channel, plane);
  MirrorView(kPackedChannelMirror, PlaneMirror<Sample>().As("pMirrorFn"), plane, mode);
  CallPrimitive(kPackedChannelMirror, merge.As("pMergeFn"), plane, channel);
}

template <typename Sample>
void MirrorChannelsOf(const Image& image, const MirrorModes& modes, const Image& scratch) {
  const ChannelPlace places[] = {PlaceOf(image, 0), PlaceOf(image, 1), PlaceOf(image, 2)};
  ForEachPairBlock(image.width, image.height, [&](LineRange upperLines) {
    // All pairs of a block go through the scratch lines of its first.
    const ImageView<Sample> plane = LinePair(scratch.Plane<Sample>(), upperLines.first);
    for (const int y : upperLines) {
      for (std::size_t c = 0; c < modes.size(); ++c) {
        PackedChannelMirror(LinePair(places[c].In<Sample>(image), y), places[c].stride, plane,
                            modes[c]);
      }
    }
  });
  constexpr int kU = 1;
  if (IsPackedYUV422(image.format)) {
    MirrorHalfMacroPixel<Sample>(image, places[kU].position, modes[kU]);
  }
}

void ReverseYUV411Groups(const std::uint8_t* source, std::uint8_t* destination, int groups) {
  constexpr int kReversed[kYUV411GroupBytes] = {0, 5, 4, 3, 2, 1};  // U Y3 Y2 V Y1 Y0
  for (std::ptrdiff_t group = groups - 1; group >= 0; --group) {
    for (const int position : kReversed) {
      *destination++ = source[group * kYUV411GroupBytes + position];
    }
  }
}

}  // namespace

void MirrorPixels(const Image& image, MirrorMode mode) {
  const PixelFormatInfo& info = image.Info();
  const bool mono = info.ChannelCount() == 1;
  if (formats::kYUV422.Contains(image.format)) {
    ProcessYUV422PackedData(ippiMirror_8u_C4IR, image, mode);
  } else if (formats::kDeepYUV422.Contains(image.format)) {
    ProcessYUV422PackedData(ippiMirror_16u_C4IR, image, mode);
  } else if (image.format == ibpfRGBx888Packed) {
    MirrorInParallel(kApplyFilter, ippiMirror_8u_AC4IR, image.Plane(), mode);
  } else if (info.bitDepth > 8) {
    MirrorInParallel(kApplyFilter, mono ? ippiMirror_16u_C1IR : ippiMirror_16u_C3IR,
                     image.Plane<std::uint16_t>(), mode);
  } else {
    MirrorInParallel(kApplyFilter, mono ? ippiMirror_8u_C1IR : ippiMirror_8u_C3IR, image.Plane(),
                     mode);
  }
}

void MirrorPlanes(const Image& image, const MirrorModes& modes) {
  for (int channel = 0; channel < std::ssize(modes); ++channel) {
    MirrorInParallel("qx::CFltMirror::DoExecute", ippiMirror_8u_C1IR,
                     PlaceOf(image, channel).In<std::uint8_t>(image), modes[channel]);
  }
}

void MirrorChannels(const Image& image, const MirrorModes& modes, const Image& scratch) {
  const bool deep = image.Info().bitDepth > 8;
  (deep ? MirrorChannelsOf<std::uint16_t> : MirrorChannelsOf<std::uint8_t>)(image, modes, scratch);
}

void MirrorHelperParallel(const Image& source, const Image& destination, MirrorMode mode) {
  const std::int64_t lineBytes = DefaultLinePitch(source.Info(), source.width, 0);
  const int groups = mode & kMirrorLeftRight ? source.width / kYUV411GroupPixels : 0;
  const std::int64_t reversedBytes = std::int64_t{groups} * kYUV411GroupBytes;
  ForEachLine(source.width, source.height, [&](int y) {
    const std::uint8_t* from = source.Plane().Row(y);
    std::uint8_t* to = destination.Plane().Row(mode & kMirrorTopDown ? source.height - 1 - y : y);
    ReverseYUV411Groups(from, to, groups);
    std::copy(from + reversedBytes, from + lineBytes, to + reversedBytes);
  });
}

}  // namespace qx
