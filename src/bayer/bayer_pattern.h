// Which colour a mosaic records where. The parity of a position names the 2 x 2 cell that has the
// position at its top left; that of the first sample is the image's parity.
#pragma once

#include "qx/pixel_format.h"

namespace qx {

// One value for each colour.
template <typename T>
struct Rgb {
  T red;
  T green;
  T blue;

  bool operator==(const Rgb&) const = default;
};

// The parity `x` columns to the right of and `y` rows below a position.
constexpr int ParityAt(int parity, int x, int y = 0) { return parity ^ (x & 1) ^ (2 * (y & 1)); }

// Sites that are not green, hence red or blue, are called chroma sites.
constexpr bool IsGreenSite(int parity) { return parity == bmpGR || parity == bmpGB; }

// Whether the chroma sites of a position's row are red.
constexpr bool IsRedRow(int parity) { return parity == bmpGR || parity == bmpRG; }

// The formulas know a "row colour", that of the row's chroma sites, and the "other colour", that of
// the rows above and below. This gives them their names.
template <typename T>
constexpr Rgb<T> NameColours(int parity, T rowColour, T green, T otherColour) {
  return IsRedRow(parity) ? Rgb<T>{rowColour, green, otherColour}
                          : Rgb<T>{otherColour, green, rowColour};
}

}  // namespace qx
