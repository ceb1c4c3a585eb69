/*
 * Makes a full-size colour image by bilinear interpolation, row by row. For each row the vector
 * code goes first, and the plain loop converts the columns it did not report as done. Both get the
 * same tables, or null for no gains.
 */
#include "bayer/kernels/linear.h"

#include "bayer/kernels/bilinear_vectors.h"
#include "imageproc/base/line_blocks.h"

namespace qx::bayer {
namespace {

template <typename Table, typename Sample>
void Interpolate(const Mosaic<Sample>& mosaic, const Rgb<Table>* tables, ImageView<Sample> out,
                 int pixelStride) {
  ForEachLine(mosaic.width, mosaic.height, [&](int y) {
    const MosaicRows rows(mosaic, y);
    const PackedRow<Sample> pixels{out.Row(y), pixelStride};
    ForEachColumnLeft(rows.All(), LinearVectors(rows, tables, pixels), [&](int x) {
      // The colours are already rounded down to whole sample units when they index the tables.
      // Neighbours of 10 and 11 give 10, so the gain acts on 10 and not on 10.5.
      const auto [red, green, blue] = rows.Interpolate(x);
      pixels.Put(x, tables ? Rgb<int>{tables->red[red], tables->green[green], tables->blue[blue]}
                           : Rgb<int>{red, green, blue});
    });
  });
}

// The cast keeps only the low eight bits, so the entries copied must not exceed 255.
ByteTable ToBytes(const GainTable& table) {
  ByteTable bytes;
  for (int i = 0; i < std::ssize(bytes); ++i) bytes[i] = static_cast<std::uint8_t>(table[i]);
  return bytes;
}

}  // namespace

void LinearInterpolation8(const Mosaic<std::uint8_t>& mosaic, ImageView<std::uint8_t> out,
                          int pixelStride) {
  // The table type is spelled out because it cannot be deduced from a null pointer.
  Interpolate<ByteTable>(mosaic, nullptr, out, pixelStride);
}

void LinearInterpolationGain8(const Mosaic<std::uint8_t>& mosaic, const Rgb<GainTable>& tables,
                              ImageView<std::uint8_t> out, int pixelStride) {
  const Rgb<ByteTable> bytes{ToBytes(tables.red), ToBytes(tables.green), ToBytes(tables.blue)};
  Interpolate(mosaic, &bytes, out, pixelStride);
}

void LinearInterpolation16(const Mosaic<std::uint16_t>& mosaic, ImageView<std::uint16_t> out) {
  Interpolate<GainTable>(mosaic, nullptr, out, kRGBStride);
}

void LinearInterpolationGain16(const Mosaic<std::uint16_t>& mosaic, const Rgb<GainTable>& tables,
                               ImageView<std::uint16_t> out) {
  Interpolate(mosaic, &tables, out, kRGBStride);
}

}  // namespace qx::bayer
