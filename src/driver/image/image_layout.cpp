/*
 * Keeps the description of one image in step with its buffer, and answers questions about pixel
 * formats. Format facts come from a lookup that throws when it finds none, so a layout's format
 * pointer is never null. Allocating checks the sizes, then sets format, dimensions and default
 * pitches, and reserves the memory last; padded pitches therefore have to be set afterwards.
 * Attributes stand apart: neither allocating nor relabelling changes them.
 */
#include "driver/image/image_layout.h"

#include <algorithm>
#include <limits>

#include "runtime/exceptions.h"
#include "runtime/text.h"

namespace qx {
namespace {

// Turns an unknown format into an exception, so that callers can use the result unchecked.
// `function` serves only the message.
const PixelFormatInfo& InfoOf(TImageBufferPixelFormat format, const char* function) {
  if (const PixelFormatInfo* info = FindPixelFormat(format)) return *info;
  throw EImageLayout(
      sprintfToString("An unhandled format was encountered in '%s': %d", function, format));
}

const char* NameOf(TImageBufferPixelFormat format, const char* function) {
  // Auto and Raw are answered here because InfoOf would throw for them.
  if (format == ibpfAuto) return "ibpfAuto";
  if (format == ibpfRaw) return "ibpfRaw";
  return InfoOf(format, function).name;
}

}  // namespace

CImageLayout2D::CImageLayout2D(TImageBufferPixelFormat format)
    : info_(&InfoOf(format, "qx::CImageLayout2D::GetChannelCount")) {}

int CImageLayout2D::GetChannelOffsetOf(int channel) const {
  return GetChannelOffset(Format(), width_, height_, channel);
}

bool CImageLayout2D::Allocate(TImageBufferPixelFormat format, int width, int height) {
  // Both products are checked before any member changes, so a request that is too large throws and
  // leaves the layout as it was. A format of 12 stored bits counts 3 half bytes a pixel: 640 x 480
  // is 307200 pixels and 921600 half bytes, which fits.
  const std::uint32_t pixels = CheckedMultiply(width, height);
  const PixelFormatInfo& info = InfoOf(format, "qx::CImageLayout2D::Allocate");
  // Only a check: the formats of 12 bits a pixel are counted in half bytes.
  CheckedMultiply(pixels, info.storedBits / (info.storedBits % 8 == 0 ? 8 : 4));
  Relabel(format, width, height);
  return SetBufferSize(static_cast<std::uint32_t>(qx::DataSize(info, pixels)));
}

bool CImageLayout2D::SetBufferSize(std::uint32_t size) {
  // The size is noted even without a buffer; the result is then false.
  dataSize_ = size;
  return buffer_ && buffer_->Reserve(size);
}

void CImageLayout2D::Relabel(TImageBufferPixelFormat format, int width, int height) {
  // Looked up first: if this throws, nothing has changed yet.
  info_ = &InfoOf(format, "qx::CImageLayout2D::GetChannelCount");
  width_ = width;
  height_ = height;
  // Overwrites any pitch that SetLinePitch gave.
  UpdateLinePitches();
}

void CImageLayout2D::UpdateLinePitches() {
  // Fills all three entries even when the format has fewer channels. LinePitch answers -1 for the
  // surplus ones, while Pixels copies them all.
  for (int channel = 0; channel < std::ssize(linePitches_); ++channel) {
    linePitches_[channel] = static_cast<int>(DefaultLinePitch(*info_, width_, channel));
  }
}

std::optional<int> CImageLayout2D::GetAttribute(int key) const {
  const auto found = std::ranges::find(attributes_, key, &Attribute::key);
  return found == attributes_.end() ? std::nullopt : std::optional{found->value};
}

void CImageLayout2D::SetAttribute(int key, int value) {
  // Finds the first key that is not below `key`, which is also the place for a new one. With keys
  // 1 and 4 stored, 3 is inserted between them, while 4 has its value replaced. This keeps the
  // keys sorted and unique.
  const auto place = std::ranges::lower_bound(attributes_, key, {}, &Attribute::key);
  if (place != attributes_.end() && place->key == key) {
    place->value = value;
  } else {
    attributes_.insert(place, {key, value});
  }
}

bool CImageLayout2D::RemoveAttribute(int key) {
  // Keys are unique, so at most one entry goes.
  return std::erase_if(attributes_, [key](Attribute entry) { return entry.key == key; }) > 0;
}

void CImageLayout2D::ReleaseBuffer() {
  // The layout keeps its buffer until DropUse returns true.
  if (buffer_ && buffer_->DropUse()) buffer_.reset();
}

Image CImageLayout2D::Pixels() const {
  if (!Data()) throw EImageProcessing("The image has no memory");
  Image image = Image::In(Data(), Format(), width_, height_);
  // Image::In is not told the pitches, so the layout's own, which may include padding, are put in
  // afterwards.
  std::ranges::copy(linePitches_, image.pitches.begin());
  return image;
}

int CImageLayout2D::GetChannelCount(TImageBufferPixelFormat format) {
  return InfoOf(format, "qx::CImageLayout2D::GetChannelCount").ChannelCount();
}

int CImageLayout2D::GetChannelBitDepth(TImageBufferPixelFormat format) {
  return InfoOf(format, "qx::CImageLayout2D::GetChannelBitDepth").bitDepth;
}

std::string CImageLayout2D::GetChannelDesc(TImageBufferPixelFormat format, int channel) {
  constexpr char kFunction[] = "qx::CImageLayout2D::GetChannelDesc";
  const PixelFormatInfo& info = InfoOf(format, kFunction);
  // A format without named channels answers with its own name, whatever channel is asked for.
  if (info.channels.empty()) return info.StrippedName();
  if (channel < 0 || channel >= info.ChannelCount()) {
    throw EImageLayout(sprintfToString("Invalid channel(%d) encountered in '%s' for format '%s'",
                                       channel, kFunction, info.name));
  }
  return {info.channels[channel]};
}

int CImageLayout2D::GetChannelOffset(TImageBufferPixelFormat format, int width, int height,
                                     int channel) {
  const PixelFormatInfo& info = InfoOf(format, "qx::CImageLayout2D::GetChannelOffset");
  // RGBx888Planar is given a fourth plane here, so channel 3 is accepted for it.
  const int planes = format == ibpfRGBx888Planar ? 4 : info.ChannelCount();
  // Only formats with colour planes have their channel checked; for the others it goes on to
  // PlaneOffset as it is.
  if (info.HasColourPlanes() && (channel < 0 || channel >= planes)) return -1;
  // The pixel count is formed in 64 bits, so that the product cannot overflow an int.
  return static_cast<int>(PlaneOffset(info, std::int64_t{width} * height, channel));
}

const char* CImageLayout2D::GetPixelFormatAsString(TImageBufferPixelFormat format) {
  return NameOf(format, "qx::CImageLayout2D::GetPixelFormatAsString");
}

const char* CImageLayout2D::GetPixelFormatAsString_Stripped(TImageBufferPixelFormat format) {
  // Skips the four letters of the prefix within the same text, so "ibpfRaw" gives "Raw" without a
  // copy. Each name has to begin with that prefix.
  return NameOf(format, "qx::CImageLayout2D::GetPixelFormatAsString_Stripped") +
         std::string_view("ibpf").size();
}

bool CImageLayout2D::IsPlanarFormat(TImageBufferPixelFormat format) {
  return InfoOf(format, "qx::CImageLayout2D::IsPlanarFormat").planar;
}

bool CImageLayout2D::IsRGBFormat(TImageBufferPixelFormat format) {
  return InfoOf(format, "qx::CImageLayout2D::IsRGBFormat").model == PixelFormatInfo::kRGB;
}

std::uint32_t CImageLayout2D::CheckedMultiply(std::uint32_t a, std::uint32_t b) {
  // The product is formed in 64 bits to see the overflow: 65535 x 65537 is exactly the largest
  // value and passes, 65536 x 65536 is one more and throws.
  if (std::uint64_t{a} * b > std::numeric_limits<std::uint32_t>::max()) {
    throw EImageLayout("The requested size is larger than this buffer can store");
  }
  return a * b;
}

}  // namespace qx
