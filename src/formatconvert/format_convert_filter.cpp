/*
 * Finds the route from the image's format to the output format and lets the runner carry it out,
 * either within the image or into a newly installed output. The temporaries live in layouts that
 * the owner of the filter supplies, and are installed just for the length of one conversion. An
 * image already in the output format passes through untouched, and a pair without a route is
 * refused with an error that DoExecute logs and passes on.
 */
#include "formatconvert/format_convert_filter.h"

#include <algorithm>
#include <optional>
#include <source_location>

#include "driver/driver.h"
#include "formatconvert/format_families.h"
#include "formatconvert/route_table.h"
#include "formatconvert/routines/routine_errors.h"
#include "runtime/text.h"

namespace qx {
namespace {

using namespace formats;
using Format = TImageBufferPixelFormat;

// A refusal is reported in the name of the source's family, and for the format as which the source
// enters that family.
struct Family {
  // The sets do not overlap, so the order of the table has no effect.
  PixelFormatSet sources;
  const char* name;
  Format entersAs = ibpfAuto;  // Auto: as it is
};

// Formats in none of these, such as Mono8 or packed 8-bit RGB, are reported under "DoExecute".
constexpr Family kFamilies[] = {
    {kDeepMono, "Handle2ByteMonoConversions"},
    {kMono12Packed, "Handle2ByteMonoConversions", ibpfMono12},
    {kDeepRGB, "Handle2ByteRGBConversions"},
    {ibpfBGR101010Packed_V2, "Handle2ByteRGBConversions", ibpfRGB101010Packed},
    {ibpfYUV411_UYYVYY_Packed, "HandleYUV411_UYYVYYPackedConversions"},
    {kYUV422, "HandleYUV422PackedConversions", ibpfYUV422Packed},
    {kDeepYUV422, "HandleYUV422_10PackedConversions"},
    {kYUV444, "HandleYUV444PackedConversions"},
    {kDeepYUV444, "HandleYUV444_10PackedConversions"},
};

// The default argument is evaluated at the call, so the message gives the caller's line and not
// one in here.
[[noreturn]] void ThrowCannotConvert(Format source, Format destination,
                                     std::source_location where = std::source_location::current()) {
  const char* name = "DoExecute";
  const auto family = std::ranges::find_if(
      kFamilies, [&](const Family& candidate) { return candidate.sources.Contains(source); });
  if (family != std::end(kFamilies)) {
    name = family->name;
    // Replaced only after the search, which needs the real format: a Mono12Packed source is found
    // as such but reported as Mono12.
    if (family->entersAs != ibpfAuto) source = family->entersAs;
  }
  RaiseInternalException(QualifiedRoutineName(name),
                         sprintfToString("Cannot convert '%s' to '%s' in line %d",
                                         CImageLayout2D::GetPixelFormatAsString(source),
                                         CImageLayout2D::GetPixelFormatAsString(destination),
                                         static_cast<int>(where.line())));
}

// Holds the temporaries that one conversion installs until it has ended.
class InstalledTemporaries final : public TemporaryImages {
 public:
  InstalledTemporaries(CDriver& driver, CFltFormatConvert::TemporaryLayouts& layouts)
      : driver_(driver), layouts_(layouts) {}

  // The scope goes into the slot of its index, which ends an earlier installation there. The
  // result is the start of the first plane.
  std::uint8_t* Install(int index, Format format, int width, int height) override {
    scopes_[index].emplace(driver_, layouts_[index], format, width, height, /*autoDelete=*/false);
    return layouts_[index].Pixels().planes[0];
  }

 private:
  CDriver& driver_;
  CFltFormatConvert::TemporaryLayouts& layouts_;
  // Slots stay empty for temporaries that the route doesn't need. The others end with this object,
  // also when a routine throws.
  std::array<std::optional<BufferInstallationScope>, kCount> scopes_;
};

}  // namespace

CFltFormatConvert::CFltFormatConvert(TemporaryLayouts& temporaries)
    : CFltBase("FormatConvert", true), temporaries_(temporaries) {
  for (const Format format : kConvertibleFormats) RegisterInputFormat(format);
  // The output format until SetConversion names another.
  AllocateOwnLayout(ibpfRGBx888Packed);
}

void CFltFormatConvert::SetConversion(Format expectedSource, Format destination) {
  sourceFormat_ = expectedSource;
  AllocateOwnLayout(destination);
}

bool CFltFormatConvert::RequiresOutputBuffer() const {
  if (!IsActive()) return false;
  const std::optional<Route> route = FindRoute(sourceFormat_, OutputFormat());
  // A pair without a route counts as needing a buffer; the refusal itself comes only from Convert.
  return !route || !route->IsInPlace();
}

CImageLayout2D& CFltFormatConvert::DoExecute(CDriver& driver, CProcHead& request,
                                             CImageLayout2D& input) {
  if (input.Format() == OutputFormat()) return input;
  try {
    CImageLayout2D& result = Convert(driver, request, input);
    // An image with several channels is no longer a mosaic, but it still carries the attribute,
    // copied from the input or left on it.
    if (result.ChannelCount() > 1) result.RemoveAttribute(kAttrBayerParity);
    return result;
  } catch (const EFilter& error) {
    driver.Log().writeError("%s: ERROR!!! internal error: %d(%s).\n",
                            "qx::CFltFormatConvert::DoExecute", error.getErrorCode(), error.what());
    throw;
  }
}

CImageLayout2D& CFltFormatConvert::Convert(CDriver& driver, CProcHead& request,
                                           CImageLayout2D& input) {
  // Looked up by the format that has really arrived, not by sourceFormat_.
  const std::optional<Route> route = FindRoute(input.Format(), OutputFormat());
  if (!route) ThrowCannotConvert(input.Format(), OutputFormat());

  // Must outlive both calls of Run, which write into these images.
  InstalledTemporaries temporaries(driver, temporaries_);
  if (route->IsInPlace()) {
    // No stage of such a route writes a new image, so the output can be empty.
    runner_.Run(*route, input.Pixels(), {}, temporaries);
    const int pitch = input.LinePitch();  // padded after reinterpretation; the lines have not moved
    input.Relabel(OutputFormat(), input.Width(), input.Height());
    input.SetLinePitch(pitch);
    return input;
  }
  FilterOutput output =
      InstallOutput(driver, request, OutputFormat(), input.Width(), input.Height());
  // Copies the Bayer parity too, which DoExecute then removes from a colour result.
  output->CopyAttributes(input);
  runner_.Run(*route, input.Pixels(), output->Pixels(), temporaries);
  return output.Replace(input);
}

}  // namespace qx
