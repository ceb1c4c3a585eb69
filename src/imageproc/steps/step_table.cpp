/*
 * Lists the standard processing steps as pairs of a chain position and a function that creates the
 * step. The functions share one signature, so whoever builds a chain can walk the list without
 * knowing the step classes. Creation may yield null, which means that the device goes without that
 * step.
 */
#include "imageproc/steps/step_table.h"

#include "driver/device/device_base.h"
#include "imageproc/steps/bayer/bayer_step.h"
#include "imageproc/steps/colour_twist/colour_twist_step.h"
#include "imageproc/steps/correction/defective_pixels_step.h"
#include "imageproc/steps/correction/pixel_correction_steps.h"
#include "imageproc/steps/decoupler_step.h"
#include "imageproc/steps/format_convert_steps.h"
#include "imageproc/steps/format_reinterpreter_step.h"
#include "imageproc/steps/gain_offset_knee_step.h"
#include "imageproc/steps/geometry/channel_split_step.h"
#include "imageproc/steps/geometry/mirror_step.h"
#include "imageproc/steps/geometry/rotate_step.h"
#include "imageproc/steps/geometry/soft_scaler_step.h"
#include "imageproc/steps/lut/lut_step.h"
#include "imageproc/steps/watermark_step.h"

namespace qx {
namespace {

template <typename Step>
std::unique_ptr<CFuncObj> Create(CDriver& owner) {
  return std::make_unique<Step>(owner);
}

// The one step with a condition and a second constructor argument, hence its own function. The
// result is null unless user-controlled image processing is enabled, and the buffer step is
// fetched only after that check.
std::unique_ptr<CFuncObj> CreateDecoupler(CDriver& owner) {
  if (!owner.Device().IsUserControlledImageProcessingEnabled()) return nullptr;
  return std::make_unique<CDecouplerFunc>(owner, owner.BufferStep());
}

// The order of the lines is the running order promised by StandardSteps, so a new step belongs at
// its place in the chain, not at the end. A class whose constructor takes just the driver can use
// Create.
constexpr StepDescription kSteps[] = {
    {ChainPosition::kDecoupler, CreateDecoupler},
    {ChainPosition::kFormatConvertInternal, Create<CImageFormatConvertFuncInternal>},
    {ChainPosition::kFormatReinterpreter, Create<CFormatReinterpreterFunc>},
    {ChainPosition::kDefectivePixels, Create<CDefectivePixelsFunc>},
    {ChainPosition::kDarkCurrent, Create<CDarkCurrentFunc>},
    {ChainPosition::kFlatField, Create<CFlatFieldFunc>},
    {ChainPosition::kGainOffsetKnee, Create<CImageProcFuncGainOffsetKnee>},
    {ChainPosition::kMirror, Create<CImageProcFuncMirror>},
    {ChainPosition::kBayerConversion, Create<CBayerConversionFunc>},
    {ChainPosition::kColorTwist, Create<CColorTwistFunc>},
    {ChainPosition::kLUT, Create<CImageProcFuncLUT>},
    {ChainPosition::kSoftScaler, Create<CSoftScalerFunc>},
    {ChainPosition::kChannelSplit, Create<CImageProcFuncChannelSplit>},
    {ChainPosition::kWatermark, Create<CImageProcFuncWatermark>},
    {ChainPosition::kRotate, Create<CImageRotateFunc>},
    {ChainPosition::kFormatConvert, Create<CImageFormatConvertFuncWithProperties>},
};

}  // namespace

// The span refers to a constant with static lifetime, so callers may keep it.
std::span<const StepDescription> StandardSteps() { return kSteps; }

}  // namespace qx
