// The orders in which a camera with several taps can send its pixels, and the facts about each.
// On every clock it sends one pixel of each tap: line by line, and within a line zone by zone.
#pragma once

#include <array>
#include <cstddef>

namespace qx {

enum TapsXGeometry : int {
  kTaps1X,
  kTaps1X2,
  kTaps2X,
  kTaps2XE,
  kTaps2XM,
  kTaps1X3,
  kTaps3X,
  kTaps1X4,
  kTaps4X,
  kTaps2X2,
  kTaps2X2E,
  kTaps2X2M,
  kTaps4XE,
  kTaps1X8,
  kTaps8X,
  kTaps4X2,
  kTaps4X2E,
};

enum TapsYGeometry : int { kTaps1Y, kTaps1Y2, kTaps2YE };

// How the taps share one axis of the image: it is cut into zones of equal length, and each zone is
// read from one of its ends by taps that take neighbouring pixels, or lines.
struct TapGeometryInfo {
  enum Direction {
    kForward,     // every zone from its start
    kFromEnds,    // the second half of the zones backwards
    kFromMiddle,  // the first half of the zones backwards
  };

  int code;
  const char* name;
  int zones;
  int tapsPerZone;
  Direction direction = kForward;

  constexpr int Taps() const { return zones * tapsPerZone; }
  constexpr bool RunsBackwards(int zone) const {
    return direction == (zone < zones / 2 ? kFromMiddle : kFromEnds);
  }
};

// Both in the order of the codes.
inline constexpr auto kTapsXGeometries = std::to_array<TapGeometryInfo>({
    {kTaps1X, "1X", 1, 1},
    {kTaps1X2, "1X2", 1, 2},
    {kTaps2X, "2X", 2, 1},
    {kTaps2XE, "2XE", 2, 1, TapGeometryInfo::kFromEnds},
    {kTaps2XM, "2XM", 2, 1, TapGeometryInfo::kFromMiddle},
    {kTaps1X3, "1X3", 1, 3},
    {kTaps3X, "3X", 3, 1},
    {kTaps1X4, "1X4", 1, 4},
    {kTaps4X, "4X", 4, 1},
    {kTaps2X2, "2X2", 2, 2},
    {kTaps2X2E, "2X2E", 2, 2, TapGeometryInfo::kFromEnds},
    {kTaps2X2M, "2X2M", 2, 2, TapGeometryInfo::kFromMiddle},
    {kTaps4XE, "4XE", 4, 1, TapGeometryInfo::kFromEnds},
    {kTaps1X8, "1X8", 1, 8},
    {kTaps8X, "8X", 8, 1},
    {kTaps4X2, "4X2", 4, 2},
    {kTaps4X2E, "4X2E", 4, 2, TapGeometryInfo::kFromEnds},
});

inline constexpr auto kTapsYGeometries = std::to_array<TapGeometryInfo>({
    {kTaps1Y, "1Y", 1, 1},
    {kTaps1Y2, "1Y2", 1, 2},
    {kTaps2YE, "2YE", 2, 1, TapGeometryInfo::kFromEnds},
});

// Null for a number that is no code.
constexpr const TapGeometryInfo* FindTapsXGeometry(int code) {
  return static_cast<std::size_t>(code) < kTapsXGeometries.size() ? &kTapsXGeometries[code]
                                                                  : nullptr;
}

constexpr bool ReadsTwoLinesAtOnce(int yCode) { return yCode == kTaps1Y2 || yCode == kTaps2YE; }

// Only a line of one or two taps can be read together with a second one.
constexpr bool AllowsTwoLinesAtOnce(const TapGeometryInfo& x) { return x.Taps() <= 2; }

}  // namespace qx
