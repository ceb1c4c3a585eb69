/*
 * Builds the property lists that describe an image to the application: one for a request's whole
 * image and one for a part of its buffer. Each list gets its own table of numbers, then an
 * address, the pixel format and a run of pixel and channel properties that both share. The table
 * numbers are int in the first list and 64 bits wide in the second, which the helpers take as a
 * template argument. Properties are given explicit positions, and CImageBuffer finds them by
 * these, so the enumerations and the tables here have to agree.
 */
#include "driver/image/image_lists.h"

#include <span>

#include "driver/image/image_layout.h"
#include "runtime/property/property_builder.h"

namespace qx {
namespace {

using enum FeatureLevel;

// In the order in which they are shown.
constexpr TImageBufferPixelFormat kPublishedFormats[] = {
    ibpfRaw,
    ibpfMono8,
    ibpfMono10,
    ibpfMono12,
    ibpfMono12Packed_V1,
    ibpfMono12Packed_V2,
    ibpfMono14,
    ibpfMono16,
    ibpfBGR888Packed,
    ibpfBGR101010Packed_V2,
    ibpfRGB888Packed,
    ibpfRGB101010Packed,
    ibpfRGB121212Packed,
    ibpfRGB141414Packed,
    ibpfRGB161616Packed,
    ibpfRGBx888Packed,
    ibpfRGB888Planar,
    ibpfRGBx888Planar,
    ibpfYUV411_UYYVYY_Packed,
    ibpfYUV422Packed,
    ibpfYUV422_UYVYPacked,
    ibpfYUV422_10Packed,
    ibpfYUV422_UYVY_10Packed,
    ibpfYUV444_UYVPacked,
    ibpfYUV444_UYV_10Packed,
    ibpfYUV444Packed,
    ibpfYUV444_10Packed,
    ibpfYUV422Planar,
};

// With User, CImageBuffer keeps the address and size of the application's buffer when there is no
// image.
constexpr DictEntry kMemoryModes[] = {{"Auto", MemoryMode::kAuto}, {"User", MemoryMode::kUser}};

// CImageBuffer writes bmpUndefined for a layout without a parity attribute, so that value needs a
// text too.
constexpr DictEntry kParities[] = {{"Undefined", bmpUndefined},
                                   {"Green-red", bmpGR},
                                   {"Red-green", bmpRG},
                                   {"Blue-green", bmpBG},
                                   {"Green-blue", bmpGB}};

// Has a name because it is also the initial value of "DataType".
constexpr int k2DImage = 1;
// The values are spelled out because they are not consecutive: 9 is followed by 1000.
constexpr DictEntry kDataTypes[] = {
    {"Unknown", 0},          {"2DImage", k2DImage},    {"2DPlaneBiplanar", 2},
    {"2DPlaneTriplanar", 3}, {"2DPlaneQuadplanar", 4}, {"3DImage", 5},
    {"3DPlaneBiplanar", 6},  {"3DPlaneTriplanar", 7},  {"3DPlaneQuadplanar", 8},
    {"ConfidenceMap", 9},    {"JPEG", 1000},           {"JPEG2000", 1001},
};

// Growable, because these properties are created with one value and later hold one per channel:
// for three channels WriteChannels sets their value count to 3.
constexpr ComponentFlags kPerChannel = kInfo | kGrowable;

// A read-only number, whose type depends on the list.
struct Number {
  // The position before AddNumbers applies its shift.
  EntryIndex index;
  const char* name;
  FeatureLevel level;
  const char* doc;
  // Always an int here; it is widened when the list holds 64-bit numbers.
  int value = 0;
  Dictionary dictionary = {};
  // The per-channel properties replace this with kPerChannel.
  ComponentFlags flags = kInfo;
};

// `T` is the number type of the list. `shift` moves all positions by the same amount, so that one
// table can serve two lists: with a shift of -3, an entry at 10 goes to 7.
template <typename T>
void AddNumbers(CComponentRef list, std::span<const Number> numbers, int shift = 0) {
  for (const Number& number : numbers) {
    AddProperty(list, NumberProperty<T>{.index = static_cast<EntryIndex>(number.index + shift),
                                        .name = number.name,
                                        .flags = number.flags,
                                        .dictionary = number.dictionary,
                                        .value = number.value,
                                        .level = number.level,
                                        .doc = number.doc});
  }
}

// Addresses are pointer properties, which the Number tables cannot express. They are created
// without a value, and CImageBuffer fills them in.
void AddAddress(CComponentRef list, EntryIndex index, const char* name, FeatureLevel level,
                const char* doc) {
  AddProperty(list, PointerProperty{
                        .index = index, .name = name, .flags = kInfo, .level = level, .doc = doc});
}

// The run from "BytesPerPixel" to "ChannelOffset", which both lists have; here it starts at
// `first`.
template <typename T>
void AddPixelDescription(CComponentRef list, EntryIndex first) {
  using namespace image_entry;
  // The positions are those of image_entry, even when another list is being built; the shift below
  // converts them. One channel and an undefined parity are also what a new CImageBuffer assumes.
  static constexpr Number kNumbers[] = {
      {kBytesPerPixel, "BytesPerPixel", kExpert, "The size of a single pixel(in bytes)"},
      {kBayerMosaicParity, "BayerMosaicParity", kExpert,
       "The type of color filter that is applied to the image", bmpUndefined, kParities},
      {kChannelCount, "ChannelCount", kBeginner, "The number of channels of the image", 1},
      {kPixelPitch,
       "PixelPitch",
       kExpert,
       "The distance between two consecutive pixels of the image(in bytes)",
       0,
       {},
       kPerChannel},
      {kLinePitch,
       "LinePitch",
       kExpert,
       "The distance between two consecutive lines of the image(in bytes)",
       0,
       {},
       kPerChannel},
      {kChannelBitDepth,
       "ChannelBitDepth",
       kExpert,
       "The amount of bits occupied by each pixel in a channel(in bits)",
       0,
       {},
       kPerChannel},
      {kChannelOffset,
       "ChannelOffset",
       kExpert,
       "The offset of a channel relative to the first byte of the first channel of the image(in "
       "bytes)",
       0,
       {},
       kPerChannel},
  };
  // Zero for the image list, whose positions the table uses. Were "BytesPerPixel" three places
  // earlier in the other list, the shift would be -3 and the whole run would move with it. Both
  // enumerations therefore have to keep this run in the same order and spacing, or WriteChannels
  // would reach the wrong properties.
  const int shift = first - kBytesPerPixel;
  AddNumbers<T>(list, kNumbers, shift);
  // A text does not fit the table of numbers, so the shift is applied by hand. It is growable as
  // well, because WriteChannels resizes it along with the four per-channel numbers.
  AddProperty(list, StringProperty{.index = static_cast<EntryIndex>(kChannelDesc + shift),
                                   .name = "ChannelDesc",
                                   .flags = kPerChannel,
                                   .value = "",
                                   .doc = "A string describing each channel of the image"});
}

}  // namespace

CComponentRef CreatePixelFormatProperty(CComponentRef list, EntryIndex index) {
  // Raw stands for "no image" and equals the default in CImageBuffer's description.
  const CComponentRef property =
      AddProperty(list, IntProperty{.index = index,
                                    .name = "PixelFormat",
                                    .flags = kInfo,
                                    .value = ibpfRaw,
                                    .doc = "The pixel format of this buffer"});
  // The dictionary offers the short names, such as "Mono8" for ibpfMono8. A format added to the
  // array also needs its PixelFormatInfo, or the name lookup throws while the list is being built;
  // Raw is exempt because its name does not come from there.
  for (const TImageBufferPixelFormat format : kPublishedFormats) {
    property.AddDictEntry(CImageLayout2D::GetPixelFormatAsString_Stripped(format), format);
  }
  return property;
}

CComponentRef CreateImageBufferList(CComponentRef parent) {
  using namespace image_entry;
  // The initial values have to match a default CImageBuffer::Description, which is taken as the
  // content of a freshly copied list. If "Width" started at 1 here, a request without an image
  // would go on showing 1, because 0 compared with 0 causes no write.
  static constexpr Number kNumbers[] = {
      {kMemoryMode, "MemoryMode", kGuru, "The memory mode this request is configured for",
       static_cast<int>(MemoryMode::kAuto), kMemoryModes},
      {kSize, "Size", kExpert, "The size of the captured image(in bytes)"},
      {kFooterSize, "FooterSize", kGuru,
       "The size of the image footer(in bytes)(0 if there is no footer)"},
      {kWidthTotal, "WidthTotal", kExpert,
       "If this buffer is part of a larger image, this property will contain the full image width"},
      {kHeightTotal, "HeightTotal", kExpert,
       "If this buffer is part of a larger image, this property will contain the full image "
       "height"},
      {kWidth, "Width", kBeginner, "The width of the image(in pixel)"},
      {kHeight, "Height", kBeginner, "The height of the image(in pixel)"},
      {kOffsetX, "OffsetX", kBeginner,
       "The horizontal offset from the origin to the AOI(in pixel)"},
      {kOffsetY, "OffsetY", kBeginner, "The vertical offset from the origin to the AOI(in pixel)"},
  };
  const CComponentRef list =
      AddList(parent, {.name = "ImageBuffer",
                       .flags = kReadable,
                       .doc = "The list contains features describing the captured image data"});
  AddNumbers<int>(list, kNumbers);
  // Read-only at first, like the rest. SetPropertyFlags makes "Data", "Size" and "MemoryMode"
  // writable for as long as the application may describe its own buffer.
  AddAddress(list, kData, "Data", kExpert,
             "The address of the first byte of captured data in memory");
  AddAddress(list, kFooter, "Footer", kGuru,
             "The base address of the image footer(0 if there is no footer)");
  CreatePixelFormatProperty(list, kPixelFormat);
  // Here kBytesPerPixel is the one in image_entry, so the run is added without a shift.
  AddPixelDescription<int>(list, kBytesPerPixel);
  return list;
}

CComponentRef CreateBufferPartList(CComponentRef parent) {
  using namespace buffer_part_entry;
  // CImageBuffer::WriteBufferPart does not write "DataType", "PaddingX" or "SourceID", so it
  // leaves them at whatever they hold, at first the values given here.
  static constexpr Number kNumbers[] = {
      {kDataSize, "DataSize", kExpert, "The size of this buffer part(in bytes)"},
      {kDataType, "DataType", kExpert, "The data type of this buffer part", k2DImage, kDataTypes},
      {kWidth, "Width", kExpert, "Width of data in the buffer part in pixels"},
      {kHeight, "Height", kExpert, "Height of data in the buffer part in pixels"},
      {kOffsetX, "OffsetX", kExpert, "Horizontal offset of data in the buffer part in pixels"},
      {kOffsetY, "OffsetY", kExpert, "Vertical offset of data in the buffer part in pixels"},
      {kPaddingX, "PaddingX", kExpert, "Horizontal padding of data in the buffer part in pixels"},
      {kSourceID, "SourceID", kExpert,
       "Identifier allowing to group data parts belonging to the same source"},
  };
  const CComponentRef list =
      AddList(parent, {.name = "BufferPart",
                       .flags = kReadable,
                       .level = kExpert,
                       .doc = "This list contains features one part of the request buffer which is "
                              "used to capture data from a device"});
  // These numbers are 64 bits wide, unlike those of the image list, and WriteBufferPart passes its
  // values on in that width.
  AddNumbers<std::int64_t>(list, kNumbers);
  AddAddress(list, kAddress, "Address", kExpert,
             "The address of the first byte of data belonging to this buffer part in memory");
  // The same int property as in the image list, with the same dictionary; only its position
  // differs.
  CreatePixelFormatProperty(list, kPixelFormat);
  // The using-directive above makes this the kBytesPerPixel of buffer_part_entry. Its distance
  // from the one in image_entry becomes the shift for the run.
  AddPixelDescription<std::int64_t>(list, kBytesPerPixel);
  return list;
}

}  // namespace qx
