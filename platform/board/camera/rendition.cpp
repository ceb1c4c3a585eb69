/*
 * Converts a picture into stored bytes once and then serves any window of it by copying. The
 * constructor digitises line after line into RGB values and packs these, group by group, into one
 * block that can be repeated seamlessly in both directions. CopyWindow wraps the wanted position
 * into that block and copies runs of bytes. Both sides rely on the recipe's first column, which
 * decides where pixel pairs begin.
 */
#include "board/camera/rendition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "qx/board_codes.h"

namespace qx::board {
namespace {

enum Channel { kRed, kGreen, kBlue };

// Narrower pictures are repeated, or a line would be copied in crumbs.
constexpr int kMinimumWidth = 256;

// By parity, line and column.
constexpr Channel kMosaics[4][2][2] = {
    {{kGreen, kRed}, {kBlue, kGreen}},
    {{kRed, kGreen}, {kGreen, kBlue}},
    {{kBlue, kGreen}, {kGreen, kRed}},
    {{kGreen, kBlue}, {kRed, kGreen}},
};

// The remainder of a negative number is negative or 0, hence the second step: -3 with a period of
// 256 becomes 253.
int Wrap(std::int64_t position, int period) {
  return static_cast<int>((position % period + period) % period);
}

int Luma(const Rgb& rgb) {
  // The weights add up to 1000 and 500 rounds, so equal channels come out unchanged: 200, 200, 200
  // gives 200.
  return (299 * rgb[kRed] + 587 * rgb[kGreen] + 114 * rgb[kBlue] + 500) / 1000;
}

// U from blue or V from red, for two neighbouring 8-bit pixels.
std::uint8_t Chroma(Channel channel, const Rgb& left, const Rgb& right) {
  const double weight = channel == kBlue ? 0.492 : 0.877;
  // A grey pair has no difference and gives 128. Two pixels of pure red (luma 76) give a
  // difference of 179 for V, which makes 285 and is cut to 255.
  const double difference = (left[channel] - Luma(left) + right[channel] - Luma(right)) / 2.0;
  return static_cast<std::uint8_t>(std::clamp(std::lround(128 + weight * difference), 0L, 255L));
}

// One line as the board digitises it: through the mosaic, at the camera's depth, amplified, and
// then cut to the bits that are stored.
void DigitiseLine(const Picture& picture, const Recipe& recipe, int y, std::vector<Rgb>& line) {
  // At most one of the two shifts is not 0. An 8-bit sample of 200 at a 10-bit camera becomes 800;
  // twice the unity gain makes 1600, which is cut to 1023 and stored in 8 bits as 255.
  const int up = std::max(recipe.depth - picture.depth, 0);
  const int down = std::max(picture.depth - recipe.depth, 0);
  // Only kGrey16 keeps the full depth. The other encodings store the upper 8 bits, so they need a
  // camera depth of at least 8.
  const int dropped = recipe.encoding == Encoding::kGrey16 ? 0 : recipe.depth - 8;
  const unsigned maximum = (1u << recipe.depth) - 1;
  int x = recipe.firstColumn;
  for (Rgb& rgb : line) {
    const std::uint16_t* pixel = picture.Pixel(x % picture.width, y % picture.height);
    if (picture.channels == 1) {
      rgb.fill(pixel[0]);
    } else if (recipe.mosaic != bmpUndefined) {
      // The mosaic goes by the running column, not the picture's. In a picture 5 wide, column 5
      // shows pixel 0 again but at an odd place in the mosaic.
      rgb.fill(pixel[kMosaics[recipe.mosaic][y % 2][x % 2]]);
    } else {
      rgb = {pixel[kRed], pixel[kGreen], pixel[kBlue]};
    }
    for (Channel channel : {kRed, kGreen, kBlue}) {
      const auto value = static_cast<unsigned>(rgb[channel]) << up >> down;
      rgb[channel] = std::min(value * recipe.gains[channel] / kSdkUnityGain, maximum) >> dropped;
    }
    ++x;
  }
}

std::uint8_t* EncodeGroup(Encoding encoding, const Rgb* pixels, std::uint8_t* out) {
  // Each value is cut to its low byte, so kGrey16 stores 0x0ABC as BC 0A.
  const auto put = [&out](auto... values) {
    ((*out++ = static_cast<std::uint8_t>(values)), ...);
    return out;
  };
  const Rgb& first = pixels[0];
  switch (encoding) {
    case Encoding::kGrey8:
      return put(Luma(first));
    case Encoding::kGrey16:
      return put(Luma(first), Luma(first) >> 8);
    case Encoding::kBgr:
      return put(first[kBlue], first[kGreen], first[kRed]);
    case Encoding::kBgrx:
      return put(first[kBlue], first[kGreen], first[kRed], 0);
    case Encoding::kUyvy:
      return put(Chroma(kBlue, first, pixels[1]), Luma(first), Chroma(kRed, first, pixels[1]),
                 Luma(pixels[1]));
    case Encoding::kPlaneU:
      return put(Chroma(kBlue, first, pixels[1]));
    case Encoding::kPlaneV:
      return put(Chroma(kRed, first, pixels[1]));
  }
  return out;
}

}  // namespace

Rendition::Rendition(const Picture& picture, const Recipe& recipe) : recipe_(recipe) {
  // Mosaics and pixel pairs repeat only after an even number of pixels.
  const int period = std::lcm(picture.width, 2);
  // Rounds the minimum up to whole periods: a width of 100 gives 300 pixels, a width of 5 has
  // period 10 and gives 260. The result is even, so the last pair is complete too.
  std::vector<Rgb> line((kMinimumWidth + period - 1) / period * period);
  height_ = std::lcm(picture.height, 2);

  const PixelGroup group = GroupOf(recipe.encoding);
  groupsPerLine_ = static_cast<int>(line.size()) / group.pixels;
  bytes_.resize(static_cast<std::size_t>(groupsPerLine_) * group.bytes * height_);
  std::uint8_t* out = bytes_.data();
  for (int y = 0; y < height_; ++y) {
    DigitiseLine(picture, recipe, y, line);
    for (std::size_t x = 0; x < line.size(); x += group.pixels) {
      out = EncodeGroup(recipe.encoding, &line[x], out);
    }
  }
}

void Rendition::CopyWindow(std::int64_t x, std::int64_t y, ImageView<std::byte> target) const {
  const PixelGroup group = GroupOf(recipe_.encoding);
  const std::size_t pitch = groupsPerLine_ * group.bytes;
  // x and firstColumn are both even or both odd when groups are pairs, so the division is exact.
  // For x = -3 and 150 pairs per line, (-3 - 1) / 2 = -2 wraps to pair 148.
  const std::size_t start =
      Wrap((x - recipe_.firstColumn) / group.pixels, groupsPerLine_) * group.bytes;
  const std::size_t lineBytes = LineBytes(recipe_.encoding, target.width);

  int sourceY = Wrap(y, height_);
  for (int line = 0; line < target.height; ++line) {
    const std::uint8_t* source = &bytes_[sourceY * pitch];
    // Only the first run begins at `start`; later ones begin at the left edge. With a pitch of
    // 300, a start of 250 and 640 bytes to fill, the runs are 50, 300 and 290 bytes.
    for (std::size_t done = 0, from = start; done < lineBytes; from = 0) {
      const std::size_t count = std::min(pitch - from, lineBytes - done);
      std::memcpy(target.Row(line) + done, source + from, count);
      done += count;
    }
    if (++sourceY == height_) sourceY = 0;
  }
}

}  // namespace qx::board
