/*
 * Converts 8-bit mosaics to RGBx or YUV row by row: vector code does what it can of the groups,
 * then a plain loop does the columns left over. A pixel's rounding depends on whether it lies in a
 * group, not on which of the two converted it. The SSE2 variants first copy their constants to a
 * shared global and keep its lock until the last row is done. Sharpening, where requested, works
 * in place on each finished YUV row.
 */
#include "bayer/kernels/grouped.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "bayer/kernels/bilinear_vectors.h"

namespace qx::bayer {
namespace {

// Where a kernel's groups lie in the inner rows.
struct Grouping {
  int groupWidth = 0;              // 0: no groups
  std::array<int, 2> firstColumn;  // for the parities 0 and 2, and for 1 and 3
  int rightMargin;                 // columns that no group reaches

  Columns In(const Rows8& rows) const {
    // Has to come before the division, as groupWidth may be 0. The outermost rows have no groups
    // either.
    if (groupWidth == 0 || rows.outermost) return {};
    const int first = firstColumn[rows.parity % 2];
    // Only whole groups count. With kYUVGroupsSSE2, width 640 and parity 0, (640 - 2 - 1) / 16 =
    // 39 groups cover the columns 1 to 624; column 0 and those from 625 on are converted singly.
    const int groups = (rows.width - rightMargin - first) / groupWidth;
    return {first, first + groups * groupWidth};
  }
};

constexpr Grouping kNoGroups{};
constexpr Grouping kYUVGroupsMMX{4, {1, 2}, 1};
constexpr Grouping kYUVGroupsSSE2{16, {1, 2}, 2};
constexpr Grouping kRGBxGroupsMMX{4, {3, 4}, 1};
constexpr Grouping kRGBxGroupsSSE2{16, {5, 4}, 2};

std::mutex sse2Lock;
GroupConstants sse2Constants;  // guarded by sse2Lock

// The constants are the caller's for as long as it keeps the lock.
[[nodiscard]] std::unique_lock<std::mutex> InitSSE2Constants(const GroupConstants& constants) {
  std::unique_lock lock(sse2Lock);
  sse2Constants = constants;
  // The lock is handed over still held. If the caller dropped it, another thread could replace the
  // constants in the middle of an image.
  return lock;
}

Rgb<int> ChromaWeights(double factor, const Rgb<double>& model) {
  constexpr double kLimit = 1 << 20;  // keeps the sums within 32 bits
  const auto weight = [&](double share) {
    // The factor is narrowed to float first, and only then is the product formed in double;
    // leaving out the cast could change a weight.
    const double exact = static_cast<float>(factor) * share * (1 << kWeightShift);
    // The limit comes before the cast, since converting a double outside the range of int is
    // undefined. The cast truncates: with factor 1, -0.147 * 1024 is about -150.5 and becomes
    // -150. Three weights at the limit times 255 make about 802 million, well within an int.
    return static_cast<int>(std::clamp(exact, -kLimit, kLimit));
  };
  return {weight(model.red), weight(model.green), weight(model.blue)};
}

GroupConstants ConstantsFor(const YUVSettings& settings) {
  return {GainFactors(settings.gains),
          {ChromaWeights(settings.uFactor, {-0.147, -0.289, 0.436}),
           ChromaWeights(settings.vFactor, {0.615, -0.515, -0.1})}};
}

// Calls `put` with the column and colour of each pixel that is not `done`, and whether it is part
// of a group.
template <typename Put>
void ForEachColourLeft(const Rows8& rows, Columns groups, Columns done, const Rgb<int>& factors,
                       const Put& put) {
  ForEachColumnLeft(rows.All(), done, [&](int x) {
    // Goes by `groups` and not by `done`, so the result is the same however many columns the
    // vectors took.
    const bool grouped = x >= groups.first && x < groups.end;
    const auto amplify = [&](int quarters, int factor) {
      // Colours arrive in quarters. 403 stands for 100.75; in a group it is cut to 400, so a gain
      // of 2 gives 200, while a single pixel has 201.5 before rounding.
      return ApplyGainFactor(grouped ? quarters & ~3 : quarters, 2, factor, 255);
    };
    const auto [red, green, blue] = rows.InterpolateQuarters(x);
    put(x, {amplify(red, factors.red), amplify(green, factors.green), amplify(blue, factors.blue)},
        grouped);
  });
}

void ToRGBx(const Mosaic<std::uint8_t>& mosaic, const Grouping& grouping,
            const GroupConstants& constants, ImageView<std::uint8_t> out) {
  for (int y = 0; y < mosaic.height; ++y) {
    const MosaicRows rows(mosaic, y);
    const PackedRow<std::uint8_t> pixels{out.Row(y), kRGBxStride};
    const Columns groups = grouping.In(rows);
    // The vector call is an argument, so it has finished before the plain loop starts on the
    // columns it left.
    ForEachColourLeft(rows, groups, GroupedRGBxVectors(rows, groups, constants, pixels.data),
                      constants.gainFactors, [&](int x, const Rgb<int>& colour, bool grouped) {
                        pixels.Put(x, colour);
                        // Matches the zero that the vector code stores for grouped pixels;
                        // elsewhere the byte is left alone.
                        if (grouped) pixels.Pixel(x)[3] = 0;
                      });
  }
}

std::uint8_t Weigh(const Rgb<int>& colour, const Rgb<int>& weights, int offset) {
  const int sum =
      weights.red * colour.red + weights.green * colour.green + weights.blue * colour.blue + offset;
  // Shifting before limiting rounds negative sums down, as WeightedSum::ToBytes does; the two must
  // agree.
  return static_cast<std::uint8_t>(std::clamp(sum >> kWeightShift, 0, 255));
}

void ToYUV(const Mosaic<std::uint8_t>& mosaic, const Grouping& grouping,
           const GroupConstants& constants, bool sharpenLuma, ImageView<std::uint8_t> out) {
  for (int y = 0; y < mosaic.height; ++y) {
    const MosaicRows rows(mosaic, y);
    std::uint8_t* yuv = out.Row(y);
    const Columns groups = grouping.In(rows);
    ForEachColourLeft(rows, groups, GroupedYUVVectors(rows, groups, constants, yuv),
                      constants.gainFactors, [&](int x, const Rgb<int>& colour, bool) {
                        const Rgb<int>& chromaWeights = constants.chromaWeights[x % 2];
                        yuv[2 * x] = Weigh(colour, kLumaWeights, 0);
                        yuv[2 * x + 1] = Weigh(colour, chromaWeights, kChromaOffset);
                      });
    // Must wait until the whole row is converted, as each pixel needs the luma to its right.
    if (sharpenLuma) SharpenLumaRow(yuv, mosaic.width);
  }
}

}  // namespace

void LinearInterpolationRGBx888MMX(const Mosaic<std::uint8_t>& mosaic, const Rgb<double>& gains,
                                   ImageView<std::uint8_t> out) {
  ToRGBx(mosaic, kRGBxGroupsMMX, {GainFactors(gains)}, out);
}

void LinearInterpolationRGBx888SSE2(const Mosaic<std::uint8_t>& mosaic, const Rgb<double>& gains,
                                    ImageView<std::uint8_t> out) {
  // The lock needs a name to last until the function returns; ToRGBx reads the shared constants
  // through a reference for the whole image.
  const auto lock = InitSSE2Constants({GainFactors(gains)});
  ToRGBx(mosaic, kRGBxGroupsSSE2, sse2Constants, out);
}

void ConvertToYUV422MMX(const Mosaic<std::uint8_t>& mosaic, const YUVSettings& settings,
                        ImageView<std::uint8_t> out) {
  ToYUV(mosaic, kYUVGroupsMMX, ConstantsFor(settings), settings.sharpenLuma, out);
}

void ConvertToYUV422SSE2(const Mosaic<std::uint8_t>& mosaic, const YUVSettings& settings,
                         ImageView<std::uint8_t> out) {
  // ConstantsFor is evaluated before the lock is taken, so other threads do not wait for it.
  const auto lock = InitSSE2Constants(ConstantsFor(settings));
  ToYUV(mosaic, kYUVGroupsSSE2, sse2Constants, settings.sharpenLuma, out);
}

void ConvertToYUV422Singly(const Mosaic<std::uint8_t>& mosaic, const YUVSettings& settings,
                           ImageView<std::uint8_t> out) {
  ToYUV(mosaic, kNoGroups, ConstantsFor(settings), settings.sharpenLuma, out);
}

// Goes by a copy of the luma, a piece at a time, so that no pixel depends on the one before it and
// the compiler can vectorise the loops.
void SharpenLumaRow(std::uint8_t* row, int width) {
  constexpr int kPiece = 512;
  std::array<std::int16_t, kPiece + 2> luma;  // with a neighbour at either end
  // The first pixel serves as its own left neighbour. It is read whatever the width, so a row
  // needs at least one pixel.
  luma[0] = row[0];
  for (int first = 0; first < width; first += kPiece) {
    const int count = std::min(kPiece, width - first);
    std::uint8_t* pixels = row + 2 * first;
    for (int i = 0; i < count; ++i) luma[i + 1] = pixels[2 * i];
    // The right neighbour is the first pixel of the next piece, still unsharpened, or the last
    // pixel repeated. For width 1000, the first piece takes column 512 and the second column 999.
    luma[count + 1] = row[2 * std::min(first + count, width - 1)];
    for (int i = 0; i < count; ++i) {
      // Lies between -510 and 1020, so 16 bits are enough. Luma 100 between 80 and 90 gives 230
      // and ends as 115; a flat area keeps its value.
      const auto twice = static_cast<std::int16_t>(4 * luma[i + 1] - luma[i] - luma[i + 2]);
      const std::uint8_t chroma = pixels[2 * i + 1];  // a loop with gaps would not vectorise
      // Limiting to 511 before halving keeps the result at 255 or less.
      pixels[2 * i] = static_cast<std::uint8_t>(std::clamp<std::int16_t>(twice, 0, 511) >> 1);
      pixels[2 * i + 1] = chroma;
    }
    // Keeps the original luma of the piece's last pixel as the next left neighbour, because the
    // row itself already holds the sharpened value.
    luma[0] = luma[count];
  }
}

}  // namespace qx::bayer
