/*
 * Decides for each request how a Bayer mosaic is converted, and carries that out. Prepare
 * condenses the settings into a Plan, configures the slot's conversion and sharpening filters from
 * it, lets the previous steps prepare, and only then fixes the output format from what they
 * deliver. Execute converts, sharpens and hands the request on. The slots share the engine, the
 * scratch images and the record of who calibrates the white balance. A calibration begun in
 * Prepare therefore has to be ended again: after the filters ran, at the slot's next Prepare, or
 * with the slot itself.
 */
#include "imageproc/steps/bayer/bayer_step.h"

#include <algorithm>

#include "filters/colour/sharpen_filter.h"

namespace qx {
namespace {

using namespace bayer_entry;

// Mosaic data that is meant for the packed interpolation. None of our boards reports it.
constexpr CameraFormat kPackedBayerCamera{3};

// Chosen by MakePlan from the settings and the destination alone. OutputFormatFor later combines
// it with the format that really arrives.
enum class ConversionKind {
  kNone,
  kPackedRGB,
  kYUV422,
  kGrey,
  kRawPlanes,
  kHalfHeightPlanes,  // the packed modes write planar RGB themselves
};

// The destinations, besides those named in ColourKind(), that are made from packed RGB.
constexpr TImageBufferPixelFormat kDestinationsFromRGB[] = {ibpfAuto,
                                                            ibpfMono10,
                                                            ibpfMono12,
                                                            ibpfMono14,
                                                            ibpfMono16,
                                                            ibpfMono12Packed_V1,
                                                            ibpfMono12Packed_V2,
                                                            ibpfRGBx888Packed,
                                                            ibpfRGB888Packed,
                                                            ibpfBGR888Packed,
                                                            ibpfBGR101010Packed_V2,
                                                            ibpfYUV422Planar,
                                                            ibpfRGB101010Packed,
                                                            ibpfRGB121212Packed,
                                                            ibpfRGB141414Packed,
                                                            ibpfRGB161616Packed};

// What a request asks of the step, before it is known which format will arrive.
struct Plan {
  // The default means "do nothing": a Plan returned as {} leaves both filters inactive, and the
  // mosaic passes through.
  ConversionKind kind = ConversionKind::kNone;
  CFltBayer::Options options;
  bool sharpens = false;  // in the filter behind the conversion
  CFltSharpen::Method sharpenMethod = CFltSharpen::Method::kAllChannels;
};

// Leaves no Auto.
ColorProcessing ReadProcessing(CComponentRef settings, CameraFormat camera) {
  const auto processing = settings.EntryAt(kColorProcessing).ReadAs<ColorProcessing>();
  if (processing != ColorProcessing::kAuto) return processing;
  // Auto converts only for a camera that reports a mosaic. With any other format it becomes kRaw,
  // for which MakePlan returns an empty plan.
  const bool bayerCamera = camera == CameraFormat::kBayer || camera == kPackedBayerCamera;
  return bayerCamera ? ColorProcessing::kColorBayer : ColorProcessing::kRaw;
}

BayerConversionMode ReadMode(CComponentRef settings, CameraFormat camera) {
  const auto mode = settings.EntryAt(kConversionMode).ReadAs<BayerConversionMode>();
  if (mode != BayerConversionMode::kAuto) return mode;
  return camera == kPackedBayerCamera ? BayerConversionMode::kPackedInterpolation
                                      : BayerConversionMode::kLinearInterpolation;
}

// Nothing while saturation is off.
std::optional<ChromaFactors> ReadSaturation(CComponentRef list) {
  if (!list.EntryAt(saturation_entry::kMode).ReadBool()) return std::nullopt;
  // The percentage becomes a factor. A setting of 150 with a UV weighting of 0.8 gives v = 1.5 and
  // u = 1.2, so the weighting touches u alone.
  const double saturation = list.EntryAt(saturation_entry::kPercent).ReadInt() / 100.0;
  return ChromaFactors{.u = saturation * list.EntryAt(saturation_entry::kUVWeighting).ReadDouble(),
                       .v = saturation};
}

// Saturation exists only in the YUV kernels, so it takes the colour that way whenever it can.
ConversionKind ColourKind(TImageBufferPixelFormat destination, bool yuvPossible, bool saturates,
                          bool halfHeight) {
  // Tested first, so that a grey destination stays grey even when saturation is on.
  if (destination == ibpfMono8) return ConversionKind::kGrey;
  const bool yuv = destination == ibpfYUV422Packed;
  const bool planar = destination == ibpfRGBx888Planar || destination == ibpfRGB888Planar;
  // A destination that is neither YUV, planar nor in the table cannot be served. The answer kNone
  // leaves the mosaic unconverted.
  if (!yuv && !planar && std::ranges::count(kDestinationsFromRGB, destination) == 0) {
    return ConversionKind::kNone;
  }
  // Saturation can overrule the destination: for ibpfRGB888Packed with saturation on, the YUV
  // kernels are chosen if they are possible. Without them the colour is made as RGB and the
  // saturation has no part in choosing the kind.
  if (yuvPossible && (yuv || saturates)) return ConversionKind::kYUV422;
  // The half-height modes produce planes, which helps only a planar or YUV destination. The others
  // need packed RGB whatever the mode is.
  return (yuv || planar) && halfHeight ? ConversionKind::kHalfHeightPlanes
                                       : ConversionKind::kPackedRGB;
}

// Turns the settings of one request into a Plan without changing anything. It runs before the
// previous steps have prepared, so it may use the destination format but not the delivered one.
Plan MakePlan(const CProcHead& request, CameraFormat camera, bool yuvPossible) {
  const CComponentRef settings = request.ImageProcessing();
  const ColorProcessing processing = ReadProcessing(settings, camera);
  if (processing == ColorProcessing::kRaw) return {};

  const BayerConversionMode mode = ReadMode(settings, camera);
  const auto saturation = ReadSaturation(settings.EntryAt(kSaturation).Contents());
  // Conversion to mono and to planes fixes the kind whatever the destination is. Only kColorBayer
  // looks at the destination, and only there can the answer still be kNone.
  const ConversionKind kind =
      processing == ColorProcessing::kColorBayerToMono ? ConversionKind::kGrey
      : processing == ColorProcessing::kRawToPlanes
          ? ConversionKind::kRawPlanes
          : ColourKind(request.negotiation.destinationFormat, yuvPossible, saturation.has_value(),
                       camera == kPackedBayerCamera || IsPackedMode(mode));
  if (kind == ConversionKind::kNone) return {};

  const auto filter = settings.EntryAt(kFilter).ReadAs<BayerPostFilter>();
  const bool luminanceOnly = filter == BayerPostFilter::kSharpenLuminance;
  const bool sharpens = filter == BayerPostFilter::kSharpen || luminanceOnly;
  // Sharpening happens in one place at most. For kYUV422 the conversion does it on the luma,
  // whichever of the two sharpening filters is set. For the other kinds the separate filter does
  // it, with the method chosen here. With saturation off, default chroma factors are handed over,
  // which replace those of an earlier request.
  return {.kind = kind,
          .options = {.mode = mode,
                      .rawToPlanes = kind == ConversionKind::kRawPlanes,
                      .sharpenLuma = sharpens && kind == ConversionKind::kYUV422,
                      .chromaFactors = saturation.value_or(ChromaFactors{})},
          .sharpens = sharpens && kind != ConversionKind::kYUV422,
          .sharpenMethod =
              luminanceOnly ? CFltSharpen::Method::kLuminance : CFltSharpen::Method::kAllChannels};
}

// Needs the delivered format, so it must be called after PreparePrevious. A format for which
// DeepRGBFormatFor finds nothing is treated as an 8 bit mosaic.
TImageBufferPixelFormat OutputFormatFor(ConversionKind kind, const FormatNegotiation& negotiation) {
  const TImageBufferPixelFormat input = negotiation.deliveredFormat;
  const TImageBufferPixelFormat wanted = negotiation.destinationFormat;
  const auto deepRGB = DeepRGBFormatFor(input);
  if (kind == ConversionKind::kGrey || kind == ConversionKind::kRawPlanes) {
    if (!deepRGB) return ibpfMono8;
    // Grey and planes keep the depth of a deep mosaic, but the packed 12 bit formats come out
    // unpacked: ibpfMono12Packed_V1 becomes ibpfMono12, while ibpfMono10 stays as it is.
    return input == ibpfMono12Packed_V1 || input == ibpfMono12Packed_V2 ? ibpfMono12 : input;
  }
  if (deepRGB) return *deepRGB;  // the only colour that the kernels make of a deep mosaic
  if (kind == ConversionKind::kYUV422) return ibpfYUV422Packed;
  // Only these destinations are written directly. For example, kPackedRGB with the destination
  // ibpfMono16 yields ibpfRGBx888Packed, and the destination is not reached in this step.
  const bool direct = kind == ConversionKind::kPackedRGB
                          ? wanted == ibpfRGB888Packed
                          : wanted == ibpfRGBx888Planar || wanted == ibpfRGB888Planar;
  return direct ? wanted : ibpfRGBx888Packed;
}

}  // namespace

// What one request slot owns. The filters keep references to the step's engine and scratch images,
// so these exist once however many slots there are.
struct CBayerConversionFunc::CData : CFuncObjData {
  explicit CData(CBayerConversionFunc& step)
      : bayer(step.engine_),
        sharpen(step.yuvScratch_, step.rgbScratch_),
        whiteBalance(bayer, step.calibrating_) {}

  CFltBayer bayer;
  CFltSharpen sharpen;
  // Declared after the filter because its constructor receives a reference to it, and members are
  // built in the order of their declaration.
  SlotWhiteBalance whiteBalance;
};

CBayerConversionFunc::CBayerConversionFunc(CDriver& owner, ColorProcessing defaultProcessing)
    : CImageProcFunc(owner, "ColorProcessing") {
  const CComponentRef list = GetSettingList();
  CreateBayerSettings(list, owner.Lists(), defaultProcessing);
  const CComponentRef handler = owner.GetCallbackList().CreateMethod(
      "BayerConversionPropChangedStub@ii", BayerConversionPropChangedStub, UParam::Pointer(this),
      kReadable, kAnyIndex);
  list.Child(kColorProcessing).AttachHandler(handler);
  // Covers the white balance, its calibration and the four user sets, since kFilter lies four
  // entries behind kFirstUserSet. An entry inserted between them gets the handler too.
  for (EntryIndex index = kWhiteBalance; index < kFilter; ++index) {
    list.Child(index).AttachHandler(handler);
  }
}

std::unique_ptr<CFuncObj::CFuncObjData> CBayerConversionFunc::CreateData() {
  return std::make_unique<CData>(*this);
}

int CBayerConversionFunc::Prepare(CProcHead& request) {
  return ReportingFailure(Log(), "qx::CBayerConversionFunc::Prepare", kErrorWording, kErrInternal,
                          [&] { return PrepareFilters(request); });
}

int CBayerConversionFunc::PrepareFilters(CProcHead& request) {
  CData& data = DataOf<CData>(request);
  data.whiteBalance.EndCalibration();  // if it is still pending, its frame was lost

  // The YUV way needs both the grouped kernels of the engine and a request that supports packed
  // YUV422. If either is absent, ColourKind falls back to RGB or planes.
  const Plan plan = MakePlan(request, Owner().GetCameraFormat(request.Setting()),
                             engine_.HasGroupedKernels() && IsYUV422PackedSupported(request));
  const bool converts = plan.kind != ConversionKind::kNone;
  if (converts) AskForAcceptedFormats(request, data.bayer);
  // Set even if nothing is converted, so that the defaults of an empty plan replace what the
  // slot's last request left in the filters.
  data.bayer.SetOptions(plan.options);
  data.sharpen.SetMethod(plan.sharpenMethod);
  Activate(request, data.bayer, converts);
  Activate(request, data.sharpen, plan.sharpens);

  // Stops before the white balance is applied. A failure further up the chain therefore neither
  // starts a calibration nor clears the user's request for one.
  if (const int result = PreparePrevious(request); result != kNoError || !converts) return result;

  // The layout request is never executed, and must not use up a calibration.
  if (request.Number() != kLayoutRequestNumber) {
    data.whiteBalance.ApplyWhiteBalanceSettings(request.ImageProcessing());
  }
  // The argument is read before the assignment: the field holds the format of the arriving mosaic
  // until here, and from here on the format this step puts out.
  request.negotiation.deliveredFormat = OutputFormatFor(plan.kind, request.negotiation);
  data.bayer.AllocateOwnLayout(request.negotiation.deliveredFormat);
  return kNoError;
}

int CBayerConversionFunc::Execute(CProcHead& request) {
  RunFilters(request, DataOf<CData>(request));
  return ExecuteNext(request);
}

// Kept apart from Execute so that the guard is destroyed before ExecuteNext runs. The calibration
// is then over before the later steps start.
void CBayerConversionFunc::RunFilters(CProcHead& request, CData& data) {
  // Its destructor runs on every way out, also when a filter throws. On the normal path that is
  // after UpdateWhiteBalanceResult, so the gains are in the user set before other slots stop
  // waiting for them.
  const struct CalibrationEnd {
    SlotWhiteBalance& slot;
    ~CalibrationEnd() { slot.EndCalibration(); }
  } whateverTheOutcome{data.whiteBalance};

  ExecuteFilter(request, data.bayer);
  data.whiteBalance.UpdateWhiteBalanceResult();
  // The step's result stays that of the conversion.
  request.layout = data.sharpen.Execute(Owner(), request, request.layout).image;
}

int CBayerConversionFunc::QueryOutputFormatExecute(CProcHead& request) {
  // An inactive filter announces nothing, and the query goes on with the format it came with.
  // Conversion changes the format but not the size.
  if (const CFltBayer& filter = DataOf<CData>(request).bayer; filter.IsActive()) {
    AnnounceOutput(request, filter.OutputFormat(), request.layout->Width(),
                   request.layout->Height());
  }
  return QueryNext(request);
}

void CBayerConversionFunc::Close() {
  yuvScratch_.ReleaseBuffer();
  rgbScratch_.ReleaseBuffer();
}

// Refuses a call with a code of its own, which is not that of the bridge.
std::intptr_t CBayerConversionFunc::BayerConversionPropChangedStub(HComponent method,
                                                                   std::size_t paramCount,
                                                                   const UParam* context,
                                                                   std::size_t contextCount,
                                                                   UParam* params) {
  if (paramCount == 0 || !params || !ContextObject(context, contextCount))
    return kErrInvalidArgument;
  return ObjectHandlerCall<&CBayerConversionFunc::PropertyChanged>(method, paramCount, context,
                                                                   contextCount, params);
}

void CBayerConversionFunc::PropertyChanged(CComponentRef changed) {
  // The first parent is the "ImageProcessing" list, the second the setting that holds it. The
  // setting determines the camera format needed to resolve Auto, so Auto on a camera without a
  // mosaic updates the visibility just as kRaw does.
  const CComponentRef setting = changed.Parent().Parent().Contents();
  const ColorProcessing processing = ReadProcessing(changed, Owner().GetCameraFormat(setting));
  UpdateBayerVisibility(changed, processing != ColorProcessing::kRaw);
}

}  // namespace qx
