#include "imageproc/base/filter_base.h"

#include <algorithm>
#include <cstdlib>

#include "driver/driver.h"

namespace qx {
namespace {

constexpr char kExecute[] = "qx::CFltBase::Execute";

}  // namespace

ImageFilter::Outcome CFltBase::Execute(CDriver& driver, CProcHead& request, CImageLayout2D* input) {
  using enum TImageProcessingResult;
  if (!IsActive()) return {input, kNotActive};
  if (!input) {
    driver.Log().writeError("%s: ERROR! Invalid(NULL) image layout pointer passed into %s.\n",
                            kExecute, name_.c_str());
    return {input, kFailed};
  }
  if (request.HasUnselectedBufferParts()) return {input, kNotApplicable};
  if (!CanRunOn(driver, *input)) return {input, kFailed};
  try {
    return {&DoExecute(driver, request, *input), kApplied};
  } catch (const Eqx& error) {
    driver.Log().writeError(
        "%s: ERROR! An exception was raised while applying filter %s(%s/%d). Image content may no "
        "longer be consistent.\n",
        kExecute, name_.c_str(), error.what(), error.getErrorCode());
    return {input, kFailed};
  }
}

bool CFltBase::CanRunOn(const CDriver& driver, const CImageLayout2D& input) const {
  if (!IsInputFormatSupported(input)) {
    driver.Log().writeError("%s: Pixel format %s is not supported by filter %s.\n", kExecute,
                            input.Info().name, name_.c_str());
    return false;
  }
  if (input.Width() == 0 || input.Height() == 0) {
    driver.Log().writeError("Invalid input buffer(width: %d, height: %d) fed into filter %s.\n",
                            input.Width(), input.Height(), name_.c_str());
    return false;
  }
  return true;
}

bool CFltBase::IsInputFormatSupported(const CImageLayout2D& input) const {
  return accepted_.Empty() || accepted_.Contains(input.Format());
}

void CFltBase::ValidateInputFormat(CImageLayout2D& input) const {
  if (IsFormatRegistered(input.Format())) return;
  input.ReleaseBuffer();
  throw EInvalidInputFormat(name_);
}

void CFltBase::AllocateOwnLayout(TImageBufferPixelFormat format) {
  outputFormat_ = format == ibpfRaw ? ibpfMono8 : format;
  ownLayout_.Allocate(outputFormat_, 0, 0);
}

FilterOutput CFltBase::InstallOutput(CDriver& driver, CProcHead& request,
                                     TImageBufferPixelFormat format, int width, int height) {
  CImageLayout2D* layout = &ownLayout_;
  driver.InstallDestinationBuffer(request, layout, format, width, height);
  layout->ClearAttributes();
  return FilterOutput{*layout};
}

CFltBase::FormatClass CFltBase::ClassOf(TImageBufferPixelFormat format) {
  const bool deep = CImageLayout2D::GetChannelBitDepth(format) > 8;
  if (CImageLayout2D::GetChannelCount(format) == 1) return deep ? kMonoDeep : kMono8;
  if (CImageLayout2D::IsPlanarFormat(format)) return kPlanar;
  return deep ? kPackedDeep : kPacked8;
}

void CFltBase::RegisterInputFormat(TImageBufferPixelFormat format) {
  byClass_[ClassOf(format)].push_back(format);
  accepted_.Insert(format);
}

void CFltBase::RegisterInputFormats(std::initializer_list<TImageBufferPixelFormat> formats) {
  for (const TImageBufferPixelFormat format : formats) RegisterInputFormat(format);
}

std::size_t CFltBase::FindClosestBitDepthFormat(std::span<const TImageBufferPixelFormat> formats,
                                                TImageBufferPixelFormat format) {
  const auto distance = [depth = CImageLayout2D::GetChannelBitDepth(format)](auto other) {
    return std::abs(CImageLayout2D::GetChannelBitDepth(other) - depth);
  };
  return std::ranges::min_element(formats, {}, distance) - formats.begin();
}

const CFltBase::FormatList& CFltBase::GetPreferredFormats(TImageBufferPixelFormat format) {
  if (!preferred_.empty() && format == preferredFor_) return preferred_;

  // For each class of the wanted format: the order of the classes, and the one among them that is
  // led by its format of the closest depth.
  static constexpr struct {
    FormatClass order[kClassCount];
    FormatClass matchedInDepth = kClassCount;
  } kPreferences[kClassCount] = {
      {{kMono8, kMonoDeep, kPlanar, kPacked8, kPackedDeep}},
      {{kMonoDeep, kMono8, kPlanar, kPackedDeep, kPacked8}, kPackedDeep},
      {{kPlanar, kPacked8, kPackedDeep, kMono8, kMonoDeep}},
      {{kPacked8, kPackedDeep, kPlanar, kMono8, kMonoDeep}},
      {{kPackedDeep, kPacked8, kPlanar, kMonoDeep, kMono8}, kMonoDeep},
  };
  const auto& preference = kPreferences[format == ibpfRaw ? kMono8 : ClassOf(format)];

  preferred_.clear();
  for (const FormatClass formatClass : preference.order) {
    const FormatList& members = byClass_[formatClass];
    const auto block = preferred_.insert(preferred_.end(), members.begin(), members.end());
    if (formatClass == preference.matchedInDepth && !members.empty()) {
      std::iter_swap(block, block + FindClosestBitDepthFormat(members, format));
    }
  }
  if (const auto itself = std::ranges::find(preferred_, format); itself != preferred_.end()) {
    std::iter_swap(preferred_.begin(), itself);
  }
  preferredFor_ = format;
  return preferred_;
}

}  // namespace qx
