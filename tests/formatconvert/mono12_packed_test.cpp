/*
 * Checks the two 12-bit packings, in which two pixels share three bytes, for their exact bytes and
 * for reading back what was written.
 */
#include "formatconvert/mono12_packed.h"

#include <gtest/gtest.h>

#include <array>

namespace qx {
namespace {

using Triple = std::array<std::uint8_t, 3>;

struct Layout {
  Mono12PackedReader read;
  Mono12PackedWriter write;
  // The bytes after storing 0xABC and then 0x123. The middle byte is shared: its high half belongs
  // to the second pixel, its low half to the first.
  Triple abcAnd123;
};

constexpr Layout kLayouts[] = {{ReadMono12Packed_V1, SetMono12PackedV1Pixel, {0xBC, 0x3A, 0x12}},
                               {ReadMono12Packed_V2, SetMono12PackedV2Pixel, {0xAB, 0x3C, 0x12}}};

TEST(Mono12Packed, StoresAPairInThreeBytes) {
  for (const Layout& layout : kLayouts) {
    Triple bytes{};
    layout.write(bytes.data(), 0, 0xABC);
    layout.write(bytes.data(), 1, 0x123);
    EXPECT_EQ(bytes, layout.abcAnd123);
    EXPECT_EQ(layout.read(bytes.data(), 0), 0xABC);
    EXPECT_EQ(layout.read(bytes.data(), 1), 0x123);
  }
}

TEST(Mono12Packed, AWriterDropsHighBitsAndKeepsTheOtherPixels) {
  for (const Layout& layout : kLayouts) {
    for (int written = 0; written < 4; ++written) {
      std::array<std::uint8_t, 6> bytes;
      // 0x55 throughout makes an untouched pixel read 0x555 in either layout, so a damaged
      // neighbour shows.
      bytes.fill(0x55);
      layout.write(bytes.data(), written, 0xFFFFA8A);
      for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(layout.read(bytes.data(), index), index == written ? 0xA8A : 0x555);
      }
    }
  }
}

}  // namespace
}  // namespace qx
