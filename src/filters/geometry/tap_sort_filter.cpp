/*
 * Sorts each line by copying, for every zone of the sensor, the zone's share of each clock to its
 * place in the image. PlanSort first turns the two geometry codes and the format into a Sort, or
 * throws before any pixel is touched. SortInPlace then works through a copy of each line, while
 * SortInto writes to a second image and can also spread two lines that arrive together. Both run
 * in parallel and leave the pixel work to the SortLine instance held in the kernel.
 */
#include "filters/geometry/tap_sort_filter.h"

#include <cstring>

#include "imageproc/base/line_blocks.h"
#include "runtime/text.h"

namespace qx {
namespace {

constexpr char kDoExecute[] = "qx::CFltTapSort::DoExecute";

// Takes the first kUnitBytes of every clock, and lines them up in `zone`.
template <std::size_t kUnitBytes, std::size_t kClockBytes>
void GatherUnits(const std::uint8_t* __restrict run, std::size_t clocks, bool backwards,
                 std::uint8_t* __restrict zone) {
  // Backwards means that the first clock brought the zone's last unit: with 4 clocks, clock 0 goes
  // to unit 3 and clock 3 to unit 0. Units are mirrored, but the bytes within one keep their
  // order.
  if (backwards) {
    for (std::size_t c = 0; c < clocks; ++c) {
      std::memcpy(zone + (clocks - 1 - c) * kUnitBytes, run + c * kClockBytes, kUnitBytes);
    }
  } else {
    for (std::size_t c = 0; c < clocks; ++c) {
      std::memcpy(zone + c * kUnitBytes, run + c * kClockBytes, kUnitBytes);
    }
  }
}

// Fills one line. `run` points at the pixel that the line's first tap sent on the first clock.
template <std::size_t kPixelBytes, std::size_t kTaps>
void SortLine(const std::uint8_t* run, const TapGeometryInfo& x, std::size_t width,
              std::uint8_t* line) {
  // The two taps of a zone stay neighbours in either direction, so they move as one unit.
  const auto gather = x.tapsPerZone == 1 ? GatherUnits<kPixelBytes, kTaps * kPixelBytes>
                                         : GatherUnits<2 * kPixelBytes, kTaps * kPixelBytes>;
  // kTaps counts all pixels of a clock, over both lines where two are read, and sets the stride
  // through `run`. x.Taps() counts those of this line alone, and so sets the number of clocks. The
  // division drops columns that do not fill a clock.
  const std::size_t clocks = width / x.Taps();
  for (int zone = 0; zone < x.zones; ++zone) {
    const bool backwards = x.RunsBackwards(zone);
    // A backwards zone is aligned to its right edge, a forward one to its left. With a width of 11
    // and two zones of one tap, the second backwards, there are 5 clocks: zone 0 fills columns 0
    // to 4, zone 1 starts at 22 / 2 - 5 = 6 and fills 6 to 10. Column 5 is not written.
    const std::size_t left =
        backwards ? (zone + 1) * width / x.zones - clocks * x.tapsPerZone : zone * width / x.zones;
    gather(run + zone * x.tapsPerZone * kPixelBytes, clocks, backwards, line + left * kPixelBytes);
  }
}

constexpr auto Sort2Taps_8u = SortLine<1, 2>;
constexpr auto Sort3Taps_8u = SortLine<1, 3>;
constexpr auto Sort4Taps_8u = SortLine<1, 4>;
constexpr auto Sort8Taps_8u = SortLine<1, 8>;
constexpr auto Sort2Taps_16u = SortLine<2, 2>;
constexpr auto Sort3Taps_16u = SortLine<2, 3>;
constexpr auto Sort4Taps_16u = SortLine<2, 4>;
constexpr auto Sort2Taps_RGB888 = SortLine<3, 2>;

constexpr struct Kernel {
  int pixelBytes;
  int taps;
  decltype(Sort2Taps_8u) sortLine;
} kKernels[] = {{1, 2, Sort2Taps_8u},  {1, 3, Sort3Taps_8u},    {1, 4, Sort4Taps_8u},
                {1, 8, Sort8Taps_8u},  {2, 2, Sort2Taps_16u},   {2, 3, Sort3Taps_16u},
                {2, 4, Sort4Taps_16u}, {3, 2, Sort2Taps_RGB888}};

struct Sort {
  const TapGeometryInfo& x;
  const TapGeometryInfo& y;
  const Kernel& kernel;

  std::size_t BytesOf(int pixels) const { return std::size_t{1} * pixels * kernel.pixelBytes; }
};

Sort PlanSort(int xGeometry, int yGeometry, const PixelFormatInfo& format) {
  const TapGeometryInfo* x = FindTapsXGeometry(xGeometry);
  const bool twoLines = x && AllowsTwoLinesAtOnce(*x) && ReadsTwoLinesAtOnce(yGeometry);
  if (!x || (x->zones == 1 && !twoLines)) {
    throw EInvalidInputFormat(
        sprintfToString("%s(%d): No sorting needed, therefore this filter should not be enabled",
                        kDoExecute, __LINE__));
  }
  // If the x geometry does not allow two lines at once, the y code is dropped and lines are sorted
  // singly.
  const TapGeometryInfo& y = kTapsYGeometries[twoLines ? yGeometry : kTaps1Y];
  const int taps = x->Taps() * y.Taps();
  // Tested before the table is searched, so that Mono16 with eight taps gets this message and not
  // the general one below.
  if (taps == 8 && format.format != ibpfMono8) {
    throw EInvalidInputFormat(
        sprintfToString("%s(%d): 8 tap sorting modes are only valid for mono8 input formats",
                        kDoExecute, __LINE__));
  }
  for (const Kernel& kernel : kKernels) {
    if (kernel.pixelBytes == format.bytesPerPixel && kernel.taps == taps) return {*x, y, kernel};
  }
  throw EInvalidInputFormat(
      sprintfToString("%s(%d): Unsupported number of taps(%d) specified for pixel format %s.",
                      kDoExecute, __LINE__, taps, format.name));
}

void SortInPlace(const Sort& sort, ImageView<std::uint8_t> image,
                 std::vector<std::uint8_t>& lineBuffers) {
  const std::size_t lineBytes = sort.BytesOf(image.width);
  const BlockSplit split = CalculateParallelBlocks(GetProcessorCount(), image.width, image.height);
  // Sized before the blocks start, since they hold pointers into it. Each block has a line of its
  // own and shares none with its neighbours.
  lineBuffers.resize(split.blockCount * lineBytes);
  ParallelFor(split.blockCount, [&](int block) {
    std::uint8_t* const run = &lineBuffers[block * lineBytes];
    for (const int y : split.Block(block)) {
      // GatherUnits needs source and target not to overlap, hence the copy. Columns that no tap
      // reaches are simply left as they are in the image.
      std::memcpy(run, image.Row(y), lineBytes);
      sort.kernel.sortLine(run, sort.x, image.width, image.Row(y));
    }
  });
}

void SortInto(const Sort& sort, ImageView<const std::uint8_t> source,
              ImageView<std::uint8_t> destination) {
  const auto copyLine = [&](int y) {
    std::memcpy(destination.Row(y), source.Row(y), sort.BytesOf(source.width));
  };
  const int linesAtOnce = sort.y.Taps();
  const int groups = source.height / linesAtOnce;
  const bool fromBothEnds = sort.y.direction == TapGeometryInfo::kFromEnds;
  const bool leavesColumns = source.width % sort.x.Taps() != 0;

  ForEachLine(source.width * linesAtOnce, groups, [&](int group) {
    for (int tap = 0; tap < linesAtOnce; ++tap) {
      int y = group * linesAtOnce + tap;
      if (fromBothEnds) y = tap == 0 ? group : source.height - 1 - group;
      // Must come before the sorting, which then overwrites all but the columns left over.
      if (leavesColumns) copyLine(y);
      // A group's source lines are read as one run, in which each clock holds the x taps of the
      // first line and then those of the second. This counts on the second line following the
      // first directly in memory.
      sort.kernel.sortLine(source.Row(group * linesAtOnce) + sort.BytesOf(tap * sort.x.Taps()),
                           sort.x, source.width, destination.Row(y));
    }
  });
  if (source.height % linesAtOnce != 0) copyLine(fromBothEnds ? groups : source.height - 1);
}

}  // namespace

CFltTapSort::CFltTapSort() : CFltBase("TapSort", false) {
  RegisterInputFormats(
      {ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16, ibpfRGB888Packed});
}

CImageLayout2D& CFltTapSort::DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) {
  const Sort sort = PlanSort(xGeometry_, yGeometry_, input.Info());
  // SetGeometry sets inPlace_ only for a y geometry that reads single lines, so the plan never
  // pairs lines here.
  if (inPlace_) {
    SortInPlace(sort, input.Pixels().Plane(), lineBuffers_);
    return input;
  }
  FilterOutput output =
      InstallOutput(driver, request, input.Format(), input.Width(), input.Height());
  output->CopyAttributes(input);
  SortInto(sort, input.Pixels().Plane(), output->Pixels().Plane());
  return output.Replace(input);
}

}  // namespace qx
