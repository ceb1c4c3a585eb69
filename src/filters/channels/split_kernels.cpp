/*
 * Copies each part of a split plan to its place in the one-channel output. CopyParts clears the
 * output if the parts leave gaps, bundles its arguments in a Split and picks a routine by format,
 * sample size and stride. Most routines hand ForEachPart a copy function, which it calls for
 * blocks of lines; where every sample of a pixel is wanted, one pass over the pixels fills all
 * parts. The blocks take no lock, so two of them must not write the same byte.
 */
#include "filters/channels/split_kernels.h"

#include <cstdint>
#include <cstring>

#include "filters/channels/channel_copies.h"
#include "formatconvert/mono12_packed.h"
#include "imageproc/base/filter_errors.h"
#include "imageproc/base/line_blocks.h"

namespace qx {
namespace {

// Holds references only, so it must not outlive the CopyParts call that makes it.
struct Split {
  const Image& input;
  const SplitPlan& plan;
  const Image& output;

  template <typename Sample>
  ImageView<const Sample> Source(const SplitPart& part) const {
    const ImageView<const Sample> lines = part.source.In<const Sample>(input);
    return {lines.Row(part.firstSourceLine), lines.pitch * plan.SourceLineStep(), lines.width,
            plan.partHeight};
  }

  template <typename Sample>
  ImageView<Sample> Destination(const SplitPart& part) const {
    // Start and line step count samples. Pointer arithmetic scales the start, but the pitch must
    // be turned into bytes: a step of 640 words gives 1280.
    return {output.Plane<Sample>().data + part.start,
            part.lineStep * static_cast<std::ptrdiff_t>(sizeof(Sample)), part.source.width,
            plan.partHeight};
  }

  // A block goes through all parts, so that it is read from memory once.
  void ForEachPart(FunctionRef<void(const SplitPart&, LineRange)> copy) const {
    // One line of a mosaic part stands for two image lines, hence the doubled width; the range
    // still counts part lines.
    ForEachLineBlock(input.width * plan.SourceLineStep(), plan.partHeight, [&](LineRange lines) {
      for (const SplitPart& part : plan.Parts()) {
        // A part can be empty, such as the chroma of a 4:1:1 image narrower than one group.
        if (part.source.width > 0) copy(part, lines);
      }
    });
  }
};

// For all formats whose samples are bytes or words at even distances.
template <typename Sample>
void CopyChannels(const Split& split) {
  split.ForEachPart([&](const SplitPart& part, LineRange lines) {
    CallPrimitive("qx::CFltChannelSplit::CopyChannel",
                  ChannelCopiesFor<Sample>(part.source.stride).split.As("pCopyFunc"),
                  lines.Of(split.Source<Sample>(part)), lines.Of(split.Destination<Sample>(part)));
  });
}

// The same in one pass, where every sample of a pixel is a part.
template <typename Sample, std::size_t kSamples>
void SplitPixels(const char* routine, const SplitPrimitive<Sample, kSamples>& copy,
                 const Split& split) {
  ForEachLineBlock(split.input.width, split.input.height, [&](LineRange lines) {
    PlaneViews<Sample, kSamples> planes;
    for (const SplitPart& part : split.plan.Parts()) {
      // Planes are ordered by position in memory, not by part. In a blue-first pixel red is part 0
      // at position 2, so planes[2] gets the destination of part 0.
      planes[part.source.position] = lines.Of(split.Destination<Sample>(part));
    }
    CallPrimitive(routine, copy, lines.Of(split.input.Plane<Sample>()), planes);
  });
}

template <typename Sample>
void Process_xu_C3_Data(const SplitPrimitive<Sample, 3>& copy, const Split& split) {
  SplitPixels("qx::CFltChannelSplit::Process_xu_C3_Data", copy.As("pCopyFunc"), split);
}

void ExtractBGR101010Packed_V2Channel(const std::uint8_t* __restrict pixels, int field,
                                      std::size_t count, std::uint16_t* __restrict samples) {
  constexpr int kBits = 10;
  for (std::size_t x = 0; x < count; ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, pixels + x * sizeof pixel, sizeof pixel);
    // Field 2 is shifted down by 20 bits, and the mask drops the two bits above it.
    samples[x] = pixel >> field * kBits & ((1 << kBits) - 1);
  }
}

void Process_BGR101010Packed_V2_Data(const Split& split) {
  split.ForEachPart([&](const SplitPart& part, LineRange lines) {
    for (const int y : lines) {
      ExtractBGR101010Packed_V2Channel(split.input.Plane().Row(y), part.source.position,
                                       part.source.width,
                                       split.Destination<std::uint16_t>(part).Row(y));
    }
  });
}

// Copies `count` bytes, which lie in runs of kRun that start kStride apart.
template <std::size_t kRun, std::size_t kStride>
void CopyRuns(const std::uint8_t* __restrict source, std::size_t count,
              std::uint8_t* __restrict destination) {
  for (std::size_t run = 0; run < count / kRun; ++run) {
    std::memcpy(destination + run * kRun, source + run * kStride, kRun);
  }
}

void CopyYUV411Channels(const Split& split) {
  split.ForEachPart([&](const SplitPart& part, LineRange lines) {
    // Chroma is one byte per group. Luma is two runs of two: from byte 1 of UYYVYY, a step of
    // three reaches bytes 1, 2, 4 and 5 and passes over V.
    const auto copy = part.source.stride == kYUV411GroupBytes ? CopyRuns<1, kYUV411GroupBytes>
                                                              : CopyRuns<2, kYUV411GroupBytes / 2>;
    for (const int y : lines) {
      copy(split.Source<std::uint8_t>(part).Row(y), part.source.width,
           split.Destination<std::uint8_t>(part).Row(y));
    }
  });
}

template <Mono12PackedReader kRead, Mono12PackedWriter kWrite>
void Process_Bayer_DataChannel_Mono12Packed(const Split& split) {
  const auto copy = [&](const SplitPart& part, LineRange lines) {
    const std::uint8_t* const source = split.input.planes[0];
    std::uint8_t* const destination = split.output.planes[0];
    const int width = part.source.width;
    for (const std::int64_t y : lines) {
      const std::int64_t from =
          (2 * y + part.firstSourceLine) * split.input.width + part.source.position;
      const std::int64_t to = part.start + y * part.lineStep;
      for (std::int64_t x = 0; x < width; ++x) {
        kWrite(destination, to + x, kRead(source, from + 2 * x));
      }
    }
  };
  // All four parts have the same width. If it is even, so are their starts and line steps, and
  // every part line covers whole bytes.
  if (split.plan.parts[0].source.width % 2 == 0) return split.ForEachPart(copy);
  // Lines of odd length share a byte, which two threads must not write.
  for (const SplitPart& part : split.plan.Parts()) copy(part, {0, split.plan.partHeight});
}

std::size_t BytesOf(const Image& image) {
  return DataSize(image.Info(), std::int64_t{image.width} * image.height);
}

void CopyMono12Packed(const Split& split) {
  if (!split.plan.isMosaic) {
    std::memcpy(split.output.planes[0], split.input.planes[0], BytesOf(split.output));
    return;
  }
  split.output.planes[0][BytesOf(split.output) - 1] = 0;  // half of it may belong to no pixel
  if (split.input.format == ibpfMono12Packed_V1) {
    Process_Bayer_DataChannel_Mono12Packed<ReadMono12Packed_V1, SetMono12PackedV1Pixel>(split);
  } else {
    Process_Bayer_DataChannel_Mono12Packed<ReadMono12Packed_V2, SetMono12PackedV2Pixel>(split);
  }
}

}  // namespace

void CopyParts(const Image& input, const SplitPlan& plan, const Image& output) {
  if (!plan.FillsOutput()) std::memset(output.planes[0], 0, BytesOf(output));

  const Split split{input, plan, output};
  const bool deep = input.Info().bitDepth > 8;
  // True for 3 parts with stride 3 or 4 parts with stride 4. A mosaic has 4 parts with stride 2
  // and planar RGB has 3 with stride 1, so both are copied channel by channel.
  const bool wholePixels = plan.partCount > 1 && plan.partCount == plan.parts[0].source.stride;
  // The first three formats need their own routines, because an even distance between bytes or
  // words does not describe their samples. They must be caught before the general branches.
  if (formats::kMono12Packed.Contains(input.format)) {
    CopyMono12Packed(split);
  } else if (input.format == ibpfBGR101010Packed_V2) {
    Process_BGR101010Packed_V2_Data(split);
  } else if (input.format == ibpfYUV411_UYYVYY_Packed) {
    CopyYUV411Channels(split);
  } else if (!wholePixels) {
    deep ? CopyChannels<std::uint16_t>(split) : CopyChannels<std::uint8_t>(split);
  } else if (input.format == ibpfRGBx888Packed) {
    SplitPixels("qx::CFltChannelSplit::DoExecuteChannelSplit", ippiCopy_8u_C4P4R, split);
  } else {
    deep ? Process_xu_C3_Data(ippiCopy_16u_C3P3R, split)
         : Process_xu_C3_Data(ippiCopy_8u_C3P3R, split);
  }
}

}  // namespace qx
