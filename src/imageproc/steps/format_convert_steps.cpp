/*
 * Negotiates and runs the pixel format conversions. Preparation goes backwards through the chain:
 * a step leaves its wishes in request.negotiation, calls PreparePrevious, and then finds in
 * deliveredFormat what the earlier steps will hand it. ConvertTo sets the request's filter up from
 * that or switches it off, and Execute and QueryOutputFormatExecute rely on the outcome. The
 * filters belong to the requests, while the temporary buffers belong to the step.
 */
#include "imageproc/steps/format_convert_steps.h"

#include <algorithm>
#include <span>
#include <vector>

#include "driver/chain/destination_format.h"
#include "formatconvert/format_families.h"

namespace qx {
namespace {

using Format = TImageBufferPixelFormat;

constexpr EntryIndex kPixelFormat = 0;  // in "ImageDestination"

// The shallowest format that holds a packed one without loss and that the steps behind accept; Auto
// if they accept it as it is, or none of these.
Format ChooseUnpackedFormat(Format delivered, const std::vector<Format>& accepted) {
  static constexpr Format kForMono12[] = {ibpfMono12, ibpfMono14, ibpfMono16};
  static constexpr Format kForRGB10[] = {ibpfRGB101010Packed, ibpfRGB121212Packed,
                                         ibpfRGB141414Packed, ibpfRGB161616Packed};
  if (std::ranges::count(accepted, delivered) > 0) return ibpfAuto;

  std::span<const Format> candidates;
  if (formats::kMono12Packed.Contains(delivered)) candidates = kForMono12;
  if (delivered == ibpfBGR101010Packed_V2) candidates = kForRGB10;
  // The order of the candidates decides, not that of `accepted`: for BGR101010Packed_V2 with
  // RGB161616Packed and RGB121212Packed accepted, the result is RGB121212Packed. A format of
  // neither family leaves the span empty, which ends in Auto.
  const auto choice = std::ranges::find_first_of(candidates, accepted);
  return choice == candidates.end() ? ibpfAuto : *choice;
}

}  // namespace

int CImageFormatConvertFunc::Execute(CProcHead& request) {
  const CStopWatch conversionWatch;
  ExecuteFilter(request, FilterOf(request));
  // Both times are taken before ExecuteNext, so that the work of the steps behind is not counted.
  request.timing.formatConvertTime = conversionWatch.Elapsed();
  request.timing.imageProcTime = request.timing.processingWatch.Elapsed();
  return ExecuteNext(request);
}

int CImageFormatConvertFunc::QueryOutputFormatExecute(CProcHead& request) {
  // An inactive filter announces nothing, and the layout goes on as the steps before left it.
  if (const CFltFormatConvert& filter = FilterOf(request); filter.IsActive()) {
    AnnounceOutput(request, filter.OutputFormat(), request.layout->Width(),
                   request.layout->Height());
  }
  return QueryNext(request);
}

void CImageFormatConvertFunc::Close() {
  for (CImageLayout2D& temporary : temporaries_) temporary.ReleaseBuffer();
}

bool CImageFormatConvertFunc::ConvertTo(CProcHead& request, Format destination) {
  CFltFormatConvert& filter = FilterOf(request);
  // This is valid only after PreparePrevious has returned, since the earlier steps may still
  // change the delivered format.
  const Format source = request.negotiation.deliveredFormat;
  const bool converts = destination != ibpfAuto && destination != ibpfRaw && destination != source;
  if (converts) filter.SetConversion(source, destination);
  Activate(request, filter, converts);
  return converts;
}

int CImageFormatConvertFuncInternal::Prepare(CProcHead& request) {
  if (const int result = PreparePrevious(request)) return result;
  FormatNegotiation& negotiation = request.negotiation;
  const Format unpacked =
      ChooseUnpackedFormat(negotiation.deliveredFormat, negotiation.preferredFormats);
  // The steps behind set themselves up for deliveredFormat, so they have to see the unpacked
  // format instead of the packed one.
  if (ConvertTo(request, unpacked)) negotiation.deliveredFormat = unpacked;
  return kNoError;
}

CImageFormatConvertFuncWithProperties::CImageFormatConvertFuncWithProperties(CDriver& owner)
    : CImageFormatConvertFunc(owner, "FormatConvert") {
  std::vector<DictEntry> dictionary;
  for (const auto& [code, format] : kDestinationFormats) {
    dictionary.emplace_back(CImageLayout2D::GetPixelFormatAsString_Stripped(format), code);
  }
  // The default is the first entry of kDestinationFormats, so that table must not be empty and its
  // order matters.
  AddProperty(owner.Lists().settingTemplate.Child(setting_entry::kImageDestination),
              IntProperty{.index = kPixelFormat,
                          .name = "PixelFormat",
                          .dictionary = dictionary,
                          .value = dictionary.front().value,
                          .doc = "Defines the pixel format of the buffer as it will be delivered "
                                 "to the user application. This can differ from the format the "
                                 "capturing device uses to transfer the image data into the host "
                                 "systems memory if needed but requires to effectively modify and "
                                 "maybe even copy the original pixel data."});
}

int CImageFormatConvertFuncWithProperties::Prepare(CProcHead& request) {
  const Format destination =
      ToBufferFormat(request.ImageDestination().KnownEntry(kPixelFormat).ReadInt());
  request.negotiation.destinationFormat = destination;
  // This has to be in place before PreparePrevious, because the earlier steps choose their formats
  // by it. Auto is looked up as Raw.
  request.negotiation.preferredFormats =
      FilterOf(request).GetPreferredFormats(destination == ibpfAuto ? ibpfRaw : destination);
  if (const int result = PreparePrevious(request)) return result;
  ConvertTo(request, destination);
  return kNoError;
}

}  // namespace qx
