/*
 * Paints a landscape by formula and keeps it as one shared 16-bit colour picture. Each pixel is
 * built from back to front: sky, ridges, balloons, and a test chart last, each layer taking the
 * colour behind it and returning the new one. Soft outlines come from using a distance in pixels
 * as the mixing share. The left and right edges must match, so only the ridges cross them, while
 * the sun's glow, the balloons and the chart keep clear of both.
 */
#include "board/camera/test_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qx::board {
namespace {

// At kTestScenePan pixels per frame the view is back at its start after 768 / 8 = 96 frames.
constexpr int kWidth = 768;
constexpr int kHeight = 576;
constexpr int kDepth = 16;

struct Colour {
  float red, green, blue;  // 0 to 1
};

constexpr Colour Hex(int rgb) {
  return {(rgb >> 16) / 255.0f, (rgb >> 8 & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f};
}

constexpr Colour kBlack = Hex(0x000000);
constexpr Colour kWhite = Hex(0xFFFFFF);
constexpr Colour kWood = Hex(0x4A2F1B);

// `share` is cut to 0..1, so passing the distance from an outline smooths that outline.
Colour Mix(Colour from, Colour to, float share) {
  share = std::clamp(share, 0.0f, 1.0f);
  return {from.red + (to.red - from.red) * share, from.green + (to.green - from.green) * share,
          from.blue + (to.blue - from.blue) * share};
}

Colour Sky(float x, float y) {
  constexpr float kSunX = 470, kSunY = 205, kSunRadius = 30, kGlowRadius = 240;
  // Both branches give the same colour at y = 190. The lower blend is complete at y = 300 and
  // stays there, as Mix cuts the share.
  Colour colour = y < 190 ? Mix(Hex(0x1F5FBF), Hex(0x8CC4EE), y / 190)
                          : Mix(Hex(0x8CC4EE), Hex(0xFFD9A8), (y - 190) / 110);
  const float distance = std::sqrt((x - kSunX) * (x - kSunX) + (y - kSunY) * (y - kSunY));
  const float glow = 1 - distance / kGlowRadius;
  // Halfway out the share is 0.5 cubed, 0.125. Beyond the radius the glow is negative and an odd
  // power keeps it so, which Mix cuts to 0; a square would light up the far sky.
  colour = Mix(colour, Hex(0xFFEDBE), glow * glow * glow);
  return Mix(colour, Hex(0xFFFDF0), kSunRadius - distance);
}

struct Ridge {
  float level;
  float amplitude;
  float roughness;  // the share of its amplitude that each finer wave keeps
  float phase;
  Colour crest;
  Colour foot;

  // Whole numbers of waves make the two ends meet.
  float TopAt(int x) const {
    const float angle = 2 * std::numbers::pi_v<float> * x / kWidth;
    float top = level;
    float share = amplitude;
    // Each finer wave is weaker: an amplitude of 26 with roughness 0.52 gives 26, 13.52, 7.03 and
    // so on.
    for (int waves : {2, 5, 11, 23, 47}) {
      top += share * std::sin(waves * (angle + phase));
      share *= roughness;
    }
    return top;
  }
};

// From far to near.
constexpr Ridge kRidges[] = {
    {262, 26, 0.52f, 0.9f, Hex(0x7C86B8), Hex(0xC9C3D6)},
    {304, 20, 0.45f, 2.3f, Hex(0x45688F), Hex(0x93AFBD)},
    {350, 17, 0.25f, 4.1f, Hex(0x2C6E57), Hex(0x76A97A)},
    {402, 14, 0.15f, 0.2f, Hex(0x7DB343), Hex(0x3F8236)},
    {505, 16, 0.15f, 1.5f, Hex(0x2F6B2C), Hex(0x16401F)},
};

struct Balloon {
  float x, y, radius;
  Colour stripes[2];

  Colour Over(Colour behind, float pixelX, float pixelY) const {
    if (std::abs(pixelX - x) > radius + 1) return behind;
    // From here on lengths are in radii from the centre of the sphere, with v pointing down: cloth
    // to 1.3, ropes to 1.52, basket to 1.72.
    const float u = (pixelX - x) / radius;
    const float v = (pixelY - y) / radius;
    if (v < -1 || v > 1.72f) return behind;
    if (v > 1.52f) return Mix(behind, kWood, (0.13f - std::abs(u)) * radius + 0.5f);
    if (v > 1.3f) {
      // The distance from the axis shrinks from 0.2 under the cloth to 0.112 at the basket, whose
      // half width is 0.13. Taking |u| draws both ropes at once.
      const float rope = 0.2f - (v - 1.3f) * 0.4f;
      return Mix(behind, kWood, 0.9f - std::abs(std::abs(u) - rope) * radius);
    }
    return Envelope(behind, u, v);
  }

  // A sphere that runs out into a cone, lit from the right.
  Colour Envelope(Colour behind, float u, float v) const {
    // The cone's side touches the circle at v = 0.64, where both formulas give about 0.768, so the
    // outline has no kink. Over has already turned away v below -1, which keeps the root real.
    const float halfWidth = v < 0.64f ? std::sqrt(1 - v * v) : (1 - 0.64f * v) / 0.768f;
    const float inside = v < 0.64f ? 1 - std::sqrt(u * u + v * v) : halfWidth - std::abs(u);
    // The lower bound avoids a division by 0 at the very top, and the clamp keeps asin within its
    // domain.
    const float across = std::clamp(u / std::max(halfWidth, 0.01f), -1.0f, 1.0f);
    // The sign changes eight times from edge to edge, which makes nine stripes that narrow towards
    // the sides as on a round body. The scale turns the value into roughly pixels, so that Mix
    // smooths the seams.
    const float gore = std::cos(9 * std::asin(across)) * halfWidth * radius / 9;
    Colour cloth = Mix(stripes[0], stripes[1], gore + 0.5f);
    // Darkens by 0.48 at the left edge and by nothing at the right, plus a little towards the
    // bottom.
    cloth = Mix(cloth, kBlack, 0.12f * (1 - across) * (1 - across) + 0.1f * v);
    return Mix(behind, cloth, inside * radius + 0.5f);
  }
};

constexpr Balloon kBalloons[] = {
    {128, 104, 62, {Hex(0xFFD23F), Hex(0xE5322D)}}, {296, 168, 30, {Hex(0xFFFFFF), Hex(0x12A06B)}},
    {384, 66, 19, {Hex(0xFF8C1A), Hex(0xFFF1D0)}},  {580, 110, 42, {Hex(0x35D0E8), Hex(0xB5289C)}},
    {704, 186, 22, {Hex(0xFFFFFF), Hex(0x2446C7)}},
};

// A board on two posts with colour bars and a grey ramp, to judge colours and tones by.
Colour Chart(Colour behind, int x, int y) {
  constexpr int kLeft = 192, kTop = 384, kBarWidth = 32, kBarHeight = 44, kRampHeight = 20;
  constexpr int kFrame = 4, kPostHeight = 24;
  constexpr int kBars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                           0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
  constexpr int kChartWidth = kBarWidth * std::ssize(kBars);
  constexpr int kChartHeight = kBarHeight + kRampHeight;
  x -= kLeft;
  y -= kTop;
  if (x < -kFrame || x >= kChartWidth + kFrame || y < -kFrame) return behind;
  if (y >= kChartHeight + kFrame) {
    // The posts are centred on columns 32 and 224 of the chart, 96 to either side of its middle.
    const bool post = std::abs(std::abs(x - kChartWidth / 2) - 3 * kBarWidth) < kFrame;
    return post && y < kChartHeight + kPostHeight ? kWood : behind;
  }
  if (x < 0 || x >= kChartWidth || y < 0 || y >= kChartHeight) return kWood;
  // The bars span 8 * 32 = 256 columns, so each column of the ramp is one 8-bit grey level
  // brighter than the last.
  return y < kBarHeight ? Hex(kBars[x / kBarWidth]) : Mix(kBlack, kWhite, x / (kChartWidth - 1.0f));
}

Picture PaintScene() {
  // The outlines depend on the column alone, so their sines are computed once per column and not
  // for every pixel.
  std::vector<std::array<float, std::size(kRidges)>> tops(kWidth);
  for (int x = 0; x < kWidth; ++x) {
    std::ranges::transform(kRidges, tops[x].begin(), [x](const Ridge& r) { return r.TopAt(x); });
  }
  return PaintPicture(kWidth, kHeight, kDepth, [&](int x, int y) {
    Colour colour = Sky(x, y);
    for (const float* top = tops[x].data(); const Ridge& ridge : kRidges) {
      const float below = y - *top++;
      // `below` serves twice: over 90 pixels it fades the crest into the foot, and over the first
      // pixel it blends the outline with what lies behind.
      if (below > 0) colour = Mix(colour, Mix(ridge.crest, ridge.foot, below / 90), below);
    }
    for (const Balloon& balloon : kBalloons) colour = balloon.Over(colour, x, y);
    colour = Chart(colour, x, y);
    // Full intensity becomes 65535. PaintPicture masks and does not clamp, so a value above 1
    // would wrap round to a dark one.
    const auto sample = [](float value) { return static_cast<int>(value * ((1 << kDepth) - 1)); };
    return Rgb{sample(colour.red), sample(colour.green), sample(colour.blue)};
  });
}

}  // namespace

std::shared_ptr<const Picture> TestScene() {
  // Initialising a local static is thread-safe, so cameras that start at the same time still share
  // one picture.
  static const auto scene = std::make_shared<const Picture>(PaintScene());
  return scene;
}

}  // namespace qx::board
