/*
 * Moves samples between whole bytes or words and the two kinds of bit-packed images, 12-bit mono
 * pairs and 32-bit words of three 10-bit fields. For each kind one traversal, ForEachPackedPixel
 * or ForEachWord, walks the packed and the plain image side by side and calls a visitor that reads
 * or writes one pixel. The public functions only choose the sample type or the layout and pass it
 * to a shared template.
 */
#include "formatconvert/routines/bit_field_routines.h"

#include <cstdint>

#include "formatconvert/mono12_packed.h"
#include "formatconvert/routines/routine_errors.h"
#include "formatconvert/routines/sample_order.h"

namespace qx {
namespace {

using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

// Calls `visit`(bytes of the pair, 0 or 1 for the pixel within it, the same pixel in `mono12`).
// Whole pairs go together, so that the compiler knows which pixel is which.
template <typename Visit>
void ForEachPackedPixel(uint8_t* packed, ImageView<uint16_t> mono12, Visit visit) {
  // Rows follow each other without a gap, so with an odd width a pair can span two rows. At width
  // 5, row 0 ends with pixel 4 as the first half of the pair at byte 6, and row 1 begins with
  // pixel 5 as its second half. `packed` must point to the start of a pair, as row 0 begins there.
  for (int y = 0; y < mono12.height; ++y) {
    // Computed in 64 bits, as the pixel count of a large image can exceed an int.
    const std::int64_t index = std::int64_t{y} * mono12.width;
    uint8_t* pair = packed + Mono12PackedOffset(index - index % 2);
    uint16_t* pixel = mono12.Row(y);
    const uint16_t* const end = pixel + mono12.width;
    // The row begins in the middle of a pair: take its second half, so that the loop below starts
    // on a whole one.
    if (index % 2 != 0) {
      visit(pair, 1, *pixel++);
      pair += 3;
    }
    for (; end - pixel >= 2; pixel += 2, pair += 3) {
      visit(pair, 0, pixel[0]);
      visit(pair, 1, pixel[1]);
    }
    // One pixel is left over. Its pair is completed by the next row, if there is one.
    if (pixel != end) visit(pair, 0, *pixel);
  }
}

// The routine name comes from the public function, so that V1 and V2 can be told apart in a
// report.
template <Mono12PackedReader Read>
void UnpackMono12Packed(const char* routine, const Image& source, const Image& destination) {
  RequireData(routine, source, destination);
  ForEachPackedPixel(source.planes[0], destination.Plane<uint16_t>(),
                     [](uint8_t* pair, int index, uint16_t& pixel) { pixel = Read(pair, index); });
}

template <Mono12PackedWriter Write>
void Mono12ToMono12Packed(const Image& source, const Image& destination) {
  // Passes its own name, so both packed layouts are reported as Mono12ToMono12Packed.
  RequireData(__func__, source, destination);
  ForEachPackedPixel(destination.planes[0], source.Plane<uint16_t>(),
                     [](uint8_t* pair, int index, uint16_t pixel) { Write(pair, index, pixel); });
}

constexpr int kFieldBits = 10;
constexpr uint32_t kFieldMask = (1 << kFieldBits) - 1;
constexpr uint32_t kAllFieldsMask = (1 << 3 * kFieldBits) - 1;

// How far a sample lies above the lowest bit of its field.
template <typename Sample>
constexpr int kShiftInField = sizeof(Sample) == 1 ? kFieldBits - 8 : 0;

// Calls `visit`(word, red, green, blue) for every pixel of two images of the same size.
template <typename Sample, typename Visit>
void ForEachWord(const Image& words, const Image& samples, Visit visit) {
  const auto [red, green, blue] = ChannelOrderOf(samples);
  // Counted in samples, not bytes, because it advances a Sample pointer.
  const int step = SamplesPerPixel(samples.Info());
  const int width = words.width;
  for (int y = 0; y < words.height; ++y) {
    uint32_t* word = words.Plane<uint32_t>().Row(y);
    Sample* pixel = samples.Plane<Sample>().Row(y);
    for (int x = 0; x < width; ++x, pixel += step) {
      // Passes references, so the visitor's parameter types decide which side is written: packing
      // takes the word by reference, unpacking the three samples.
      visit(word[x], pixel[red], pixel[green], pixel[blue]);
    }
  }
}

template <typename Sample>
void PackFields(const char* routine, const Image& source, const Image& destination) {
  RequireData(routine, source, destination);
  ForEachWord<Sample>(destination, source,
                      [](uint32_t& word, uint32_t red, uint32_t green, uint32_t blue) {
                        // Samples must fit their field: a 16-bit red of 1024 would set the lowest
                        // bit of green.
                        const uint32_t fields = (blue << kFieldBits | green) << kFieldBits | red;
                        // One shift lifts all three fields together. A byte of 255 becomes 1020
                        // and one of 128 becomes 512. The mask leaves bits 30 and 31 zero.
                        word = fields << kShiftInField<Sample> & kAllFieldsMask;
                      });
}

template <typename Sample>
void UnpackFields(const char* routine, const Image& source, const Image& destination) {
  RequireData(routine, source, destination);
  ForEachWord<Sample>(source, destination,
                      [](uint32_t word, Sample& red, Sample& green, Sample& blue) {
                        // For bytes the two lowest bits of the field are dropped, so 1020 to 1023
                        // all give 255. For 16-bit samples the shift is zero.
                        red = (word & kFieldMask) >> kShiftInField<Sample>;
                        green = (word >> kFieldBits & kFieldMask) >> kShiftInField<Sample>;
                        blue = (word >> 2 * kFieldBits & kFieldMask) >> kShiftInField<Sample>;
                      });
}

}  // namespace

void UnpackMono12Packed_V1(const Image& source, const Image& destination) {
  UnpackMono12Packed<ReadMono12Packed_V1>(__func__, source, destination);
}

void UnpackMono12Packed_V2(const Image& source, const Image& destination) {
  UnpackMono12Packed<ReadMono12Packed_V2>(__func__, source, destination);
}

void PackMono12Packed_V1(const Image& source, const Image& destination) {
  Mono12ToMono12Packed<SetMono12PackedV1Pixel>(source, destination);
}

void PackMono12Packed_V2(const Image& source, const Image& destination) {
  Mono12ToMono12Packed<SetMono12PackedV2Pixel>(source, destination);
}

void PackToBGR101010Packed_V2(const Image& source, const Image& destination) {
  PackFields<uint16_t>(__func__, source, destination);
}

// Does the same as the RGB888 variant below: channel order and step are looked up from the source
// image, so only the reported name differs.
void PackToBGR101010Packed_V2_FromMono8(const Image& source, const Image& destination) {
  PackFields<uint8_t>(__func__, source, destination);
}

void PackToBGR101010Packed_V2_FromRGB888(const Image& source, const Image& destination) {
  PackFields<uint8_t>(__func__, source, destination);
}

void UnpackBGR101010Packed_V2(const Image& source, const Image& destination) {
  UnpackFields<uint16_t>(__func__, source, destination);
}

// Goes straight to bytes, which saves the route to Mono8 a 10-bit image in between.
void UnpackBGR101010Packed_V2_ToRGB888(const Image& source, const Image& destination) {
  UnpackFields<uint8_t>(__func__, source, destination);
}

}  // namespace qx
