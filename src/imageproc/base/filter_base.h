// The base of every filter. A filter checks its image, gets its buffer and calls a kernel.
//
// Each request slot has a filter of its own. Its step sets it up in Prepare, before the request is
// queued, and it runs after the request was taken from the queue, so it needs no lock.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "driver/chain/image_filter.h"
#include "driver/image/image_layout.h"
#include "driver/image/pixel_format_set.h"
#include "imageproc/base/filter_errors.h"

namespace qx {

// A filter's output while it is being written. Unless it is delivered, as after an exception, its
// buffer is given back and the input stays the request's image.
class [[nodiscard]] FilterOutput {
 public:
  explicit FilterOutput(CImageLayout2D& layout) : layout_(&layout) {}
  FilterOutput(FilterOutput&& other) noexcept : layout_(std::exchange(other.layout_, nullptr)) {}
  ~FilterOutput() {
    if (layout_) layout_->ReleaseBuffer();
  }

  CImageLayout2D& operator*() const { return *layout_; }
  CImageLayout2D* operator->() const { return layout_; }

  // Gives the input's buffer back, and returns what DoExecute is to return.
  CImageLayout2D& Replace(CImageLayout2D& input) {
    input.ReleaseBuffer();
    return *std::exchange(layout_, nullptr);
  }

 private:
  CImageLayout2D* layout_;
};

class CFltBase : public ImageFilter {
 public:
  using FormatList = std::vector<TImageBufferPixelFormat>;

  // Runs DoExecute if the filter is active and can take the image. Logs why not, and what it
  // raises.
  Outcome Execute(CDriver& driver, CProcHead& request, CImageLayout2D* input) final;

  const std::string& Name() const { return name_; }
  virtual bool IsActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  // Whether the filter, as it is set up, will install an output.
  virtual bool RequiresOutputBuffer() const = 0;

  PixelFormatSet AcceptedFormats() const { return accepted_; }
  bool IsFormatRegistered(TImageBufferPixelFormat format) const {
    return accepted_.Contains(format);
  }
  // The accepted formats, those most like `format` first; Raw asks for no likeness.
  const FormatList& GetPreferredFormats(TImageBufferPixelFormat format);

  // For a filter that is told what to produce, or needs to know its input while it is prepared.
  // Raw counts as Mono8. The others go by the image they get.
  void AllocateOwnLayout(TImageBufferPixelFormat format);
  TImageBufferPixelFormat OutputFormat() const { return outputFormat_; }

 protected:
  // A filter that registers no format accepts all.
  CFltBase(std::string name, bool active) : name_(std::move(name)), active_(active) {}
  void RegisterInputFormat(TImageBufferPixelFormat format);
  void RegisterInputFormats(std::initializer_list<TImageBufferPixelFormat> formats);

  // Returns the input after working in place, else FilterOutput::Replace(input). Raises on failure.
  virtual CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) = 0;
  virtual bool IsInputFormatSupported(const CImageLayout2D& input) const;
  // Unless the format is registered: gives the input's buffer back and raises EInvalidInputFormat.
  void ValidateInputFormat(CImageLayout2D& input) const;

  // An image without attributes, in the filter's own buffer or the application's.
  FilterOutput InstallOutput(CDriver& driver, CProcHead& request, TImageBufferPixelFormat format,
                             int width, int height);

 private:
  enum FormatClass { kMono8, kMonoDeep, kPlanar, kPacked8, kPackedDeep, kClassCount };

  static FormatClass ClassOf(TImageBufferPixelFormat format);
  static std::size_t FindClosestBitDepthFormat(std::span<const TImageBufferPixelFormat> formats,
                                               TImageBufferPixelFormat format);
  bool CanRunOn(const CDriver& driver, const CImageLayout2D& input) const;

  const std::string name_;
  bool active_;
  PixelFormatSet accepted_;
  std::array<FormatList, kClassCount> byClass_;  // each in the order of registration
  FormatList preferred_;
  TImageBufferPixelFormat preferredFor_ = ibpfRaw;
  TImageBufferPixelFormat outputFormat_ = ibpfRaw;
  CImageLayout2D ownLayout_;
};

}  // namespace qx
