// One image in the driver: its format, size, pitches and attributes, and the buffer that holds it.
// A layout has no lock: one thread at a time works on a request.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/memory/buffer.h"
#include "qx/image.h"

namespace qx {

enum LayoutAttribute : int {
  kAttrBayerParity = 0,  // a TBayerMosaicParity; only a mosaic has it
  kAttrOffsetX = 1,      // the image's place on the sensor
  kAttrOffsetY = 2,
  kAttrWidthTotal = 3,
  kAttrHeightTotal = 4,
  kAttrLineForm = 5,  // 1: the lines come from a line-scan sensor
};

class CImageLayout2D {
 public:
  struct Attribute {
    int key;
    int value;
    bool operator==(const Attribute&) const = default;
  };

  // 0 x 0 and without a buffer.
  explicit CImageLayout2D(TImageBufferPixelFormat format = ibpfMono8);

  // ---- The description ----

  TImageBufferPixelFormat Format() const { return info_->format; }
  const PixelFormatInfo& Info() const { return *info_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t DataSize() const { return dataSize_; }
  int ChannelCount() const { return info_->ChannelCount(); }
  // -1 for a channel that the format lacks.
  int LinePitch(int channel = 0) const {
    return channel >= 0 && channel < ChannelCount() ? linePitches_[channel] : -1;
  }
  int GetChannelOffsetOf(int channel) const;
  std::string GetChannelDescOf(int channel) const { return GetChannelDesc(Format(), channel); }

  // Describes an image without padding and, if there is a buffer, reserves room for it. True when
  // the buffer took new memory.
  bool Allocate(TImageBufferPixelFormat format, int width, int height);
  // Sets the data size alone, and reserves likewise.
  bool SetBufferSize(std::uint32_t size);
  // Describes the same bytes in another way, with default pitches. Data size and buffer stay.
  void Relabel(TImageBufferPixelFormat format, int width, int height);
  // For padded lines: gives every channel that pitch.
  void SetLinePitch(int pitch) { linePitches_.fill(pitch); }

  // ---- Attributes ----

  std::optional<int> GetAttribute(int key) const;
  bool HasAttribute(int key) const { return GetAttribute(key).has_value(); }
  void SetAttribute(int key, int value);
  bool RemoveAttribute(int key);
  void ClearAttributes() { attributes_.clear(); }
  void CopyAttributes(const CImageLayout2D& source) { attributes_ = source.attributes_; }
  // In the order of their keys.
  std::span<const Attribute> Attributes() const { return attributes_; }

  // ---- The pixels ----

  CBuffer* Buffer() const { return buffer_.get(); }
  // Deletes the buffer held so far, whatever its use count.
  void SetBuffer(std::unique_ptr<CBuffer> buffer) { buffer_ = std::move(buffer); }
  // Gives up one use of the buffer, which may delete it.
  void ReleaseBuffer();

  // Null without memory.
  std::uint8_t* Data() const { return buffer_ ? buffer_->GetAlignedData() : nullptr; }
  // What kernels work on. Raises EImageProcessing without memory.
  Image Pixels() const;

  // ---- Facts about formats; the rest are read from their PixelFormatInfo. All but the names
  // raise EImageLayout for Auto and Raw too. ----

  static int GetChannelCount(TImageBufferPixelFormat format);
  static int GetChannelBitDepth(TImageBufferPixelFormat format);
  static std::string GetChannelDesc(TImageBufferPixelFormat format, int channel);
  // -1 for a plane that the format lacks.
  static int GetChannelOffset(TImageBufferPixelFormat format, int width, int height, int channel);
  static const char* GetPixelFormatAsString(TImageBufferPixelFormat format);
  static const char* GetPixelFormatAsString_Stripped(TImageBufferPixelFormat format);
  static bool IsPlanarFormat(TImageBufferPixelFormat format);
  static bool IsRGBFormat(TImageBufferPixelFormat format);

  // Raises EImageLayout when the product needs more than 32 bits.
  static std::uint32_t CheckedMultiply(std::uint32_t a, std::uint32_t b);

 private:
  void UpdateLinePitches();

  const PixelFormatInfo* info_;
  int width_ = 0;
  int height_ = 0;
  std::uint32_t dataSize_ = 0;
  std::array<int, 3> linePitches_{};
  std::vector<Attribute> attributes_;  // sorted; unlike a map it is refilled without allocating
  std::unique_ptr<CBuffer> buffer_;
};

}  // namespace qx
