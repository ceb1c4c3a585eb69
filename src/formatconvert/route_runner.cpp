#include "formatconvert/route_runner.h"

#include <algorithm>
#include <array>

#include "formatconvert/format_families.h"
#include "formatconvert/mono12_packed.h"
#include "formatconvert/routines/sample_order.h"
#include "imageproc/base/line_blocks.h"

namespace qx {
namespace {

// All of a strip's images fit the second-level cache. Smaller strips measure no faster.
constexpr int kPixelsPerStrip = 16384;

// Blocks and strips start on even lines. There a Mono12Packed image starts a byte even if its
// width is odd, so no two threads share one.
constexpr int kLinesPerUnit = 2;

constexpr int UnitsFor(int lines) { return lines / kLinesPerUnit + lines % kLinesPerUnit; }

Image StripOf(const Image& image, LineRange lines) {
  if (!formats::kMono12Packed.Contains(image.format)) return image.Lines(lines.first, lines.count);
  return Image::In(image.planes[0] + Mono12PackedOffset(std::int64_t{lines.first} * image.width),
                   image.format, image.width, lines.count);
}

// Memory with room for a whole image, of which each block uses only the start of its own share.
struct SharedScratch {
  std::uint8_t* data = nullptr;
  const PixelFormatInfo* sizedFor = nullptr;

  std::uint8_t* ShareOf(LineRange block, int width) const {
    return data + DataSize(*sizedFor, std::int64_t{block.first} * width);
  }
};

// One image's way along a route.
class Conversion {
 public:
  Conversion(const Route& route, const Image& input, const Image& output, std::uint8_t* chroma)
      : route_(route), input_(input), output_(output), chroma_(chroma) {}

  // The images before the result go into the temporaries in turn.
  void InstallTemporaries(TemporaryImages& temporaries) {
    int newImage = 0;
    for (const RouteStage& stage : route_.Stages()) {
      if (!stage.convert || newImage == resultImage_) continue;
      const PixelFormatInfo*& largest = scratch_[newImage++ % TemporaryImages::kCount].sizedFor;
      const PixelFormatInfo* needed = FindPixelFormat(stage.result);
      if (!largest || largest->storedBits < needed->storedBits) largest = needed;
    }
    for (int index = 0; index < std::min(newImage, TemporaryImages::kCount); ++index) {
      SharedScratch& scratch = scratch_[index];
      scratch.data =
          temporaries.Install(index, scratch.sizedFor->format, input_.width, input_.height);
    }
  }

  void ConvertBlock(LineRange block) const {
    const int stripLines =
        kLinesPerUnit * std::max(kPixelsPerStrip / kLinesPerUnit / input_.width, 1);
    for (int done = 0; done < block.count; done += stripLines) {
      ConvertStrip(block, {block.first + done, std::min(stripLines, block.count - done)});
    }
  }

 private:
  void ConvertStrip(LineRange block, LineRange strip) const {
    Image image = StripOf(input_, strip);
    int newImage = 0;
    for (const RouteStage& stage : route_.Stages()) {
      if (stage.convertInPlace) {
        stage.convertInPlace(image, stage.result);
        image.format = stage.result;
        continue;
      }
      Image next;
      if (newImage == resultImage_) {
        next = StripOf(output_, strip);
        next.format = stage.result;
      } else {
        const SharedScratch& scratch = scratch_[newImage++ % TemporaryImages::kCount];
        next =
            Image::In(scratch.ShareOf(block, image.width), stage.result, image.width, strip.count);
      }
      if (stage.chroma == LentChroma::kNeutralForSource) LendChroma(image, block);
      if (stage.chroma == LentChroma::kScratchForDestination) LendChroma(next, block);
      stage.convert(image, next);
      image = next;
    }
  }

  void LendChroma(Image& mono, LineRange block) const {
    mono.planes[1] = mono.planes[2] = chroma_ + std::int64_t{block.first} * mono.width;
    mono.pitches[1] = mono.pitches[2] = mono.width;
  }

  const Route& route_;
  const Image& input_;
  const Image& output_;
  std::uint8_t* const chroma_;
  const int resultImage_ = route_.NewImageCount() - 1;
  std::array<SharedScratch, TemporaryImages::kCount> scratch_{};
};

}  // namespace

void RouteRunner::Run(const Route& route, const Image& input, const Image& output,
                      TemporaryImages& temporaries) {
  if (input.width < 1 || input.height < 1) return;

  // No route both joins and splits 4:2:2.
  std::uint8_t* chroma = nullptr;
  for (const RouteStage& stage : route.Stages()) {
    if (stage.chroma == LentChroma::kNone) continue;
    chroma = PrepareUVMonoBuffer(static_cast<std::size_t>(input.width) * input.height,
                                 stage.chroma == LentChroma::kNeutralForSource);
  }

  Conversion conversion(route, input, output, chroma);
  conversion.InstallTemporaries(temporaries);
  ForEachLineBlock(input.width * kLinesPerUnit, UnitsFor(input.height), [&](LineRange units) {
    const int first = units.first * kLinesPerUnit;
    conversion.ConvertBlock({first, std::min(units.count * kLinesPerUnit, input.height - first)});
  });
}

std::uint8_t* RouteRunner::PrepareUVMonoBuffer(std::size_t size, bool fill) {
  if (uvMonoBuffer_.size() < size) {
    uvMonoBuffer_.resize(size);
    uvMonoBufferFilled_ = false;
  }
  // All of it: the next image may be larger than this one and still fit.
  if (fill && !uvMonoBufferFilled_) std::ranges::fill(uvMonoBuffer_, kNeutralChroma8);
  uvMonoBufferFilled_ = fill;
  return uvMonoBuffer_.data();
}

}  // namespace qx
