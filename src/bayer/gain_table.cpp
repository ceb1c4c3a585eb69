/*
 * Fills one colour's look-up table for a given sample depth.
 */
#include "bayer/gain_table.h"

namespace qx {

void GainTable::Build(int bits, double gain, double offset) {
  const int maximum = (1 << bits) - 1;
  // An empty table has a Maximum() of -1, so the first call always builds.
  if (maximum == Maximum() && gain == gain_ && offset == offset_) return;

  entries_.resize(maximum + 1);
  gain_ = gain;
  offset_ = offset;
  for (int i = 0; i <= maximum; ++i) {
    // With 8 bits, gain 1.5 and offset 10, entry 100 becomes 160 and entry 200 is limited to 255.
    entries_[i] = static_cast<std::uint16_t>(TruncateInto(i * gain + offset, maximum));
  }
}

}  // namespace qx
