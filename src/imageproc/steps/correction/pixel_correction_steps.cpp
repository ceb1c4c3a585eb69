/*
 * Runs the dark-current and flat-field corrections through one shared template, in which each
 * filter works with the step's correction image, image_. Update restores that image from the
 * stored record or resets it. Prepare reads the mode, settles the format with the earlier steps
 * and lets countdown_ give each calibrating request its role; Execute then runs the filter and,
 * after the image that ends a run, has it finish the calibration. The two classes at the end
 * supply names, positions and the extra setting of the flat field.
 */
#include "imageproc/steps/correction/pixel_correction_steps.h"

#include "runtime/text.h"

namespace qx {
namespace {

using enum PixelCorrectionMode;

// Shared by both steps, but only the flat field adds an entry at kCorrectionMode; the dark-current
// list has none at that position.
enum Entry : EntryIndex { kMode, kCorrectionMode, kCalibrationImageCount };

constexpr DictEntry kModes[] = {{"Off", kOff},
                                {"On", kOn},
                                {"Calibrate", kCalibrate},
                                {"TransmitCorrectionData", kTransmitCorrectionData}};
constexpr DictEntry kCorrectionModes[] = {{"Default", FlatFieldCorrectionMode::kDefault}};

void AddCommonProperties(CComponentRef list) {
  list.SetAttr45(FeatureLevel::kExpert);
  AddProperty(
      list,
      IntProperty{.index = kMode,
                  .name = "Mode",
                  .dictionary = kModes,
                  .value = kOff,
                  .level = FeatureLevel::kExpert,
                  .doc = "Controls the operation mode this filter is currently operating in"});
  AddProperty(list, IntProperty{.index = kCalibrationImageCount,
                                .name = "CalibrationImageCount",
                                .min = 1,
                                .max = 255,
                                .value = 5,
                                .level = FeatureLevel::kExpert,
                                .doc = "The number of consecutive images to use for the "
                                       "calculation of the correction data"});
}

}  // namespace

template <typename Filter>
CPixelCorrectionFunc<Filter>::CPixelCorrectionFunc(CDriver& owner, std::string name,
                                                   EntryIndex position, std::string className)
    : FilterStep<Filter>(owner, std::move(name), image_),
      position_(position),
      className_(std::move(className)) {
  AddCommonProperties(this->CreateStepList(
      position,
      "Features of this filter will allow to compensate various image sensor related errors. "
      "Supported pixel input formats: Mono8, Mono10, Mono12, Mono14 and Mono16(Bayer and Mono)"));
}

template <typename Filter>
int CPixelCorrectionFunc<Filter>::Prepare(CProcHead& request) {
  Filter& filter = this->FilterOf(request);
  const CComponentRef settings = this->SettingsOf(request, position_);
  // Holds just the mode for now. For a calibrating request the countdown replaces it below.
  CalibrationRole role{settings.KnownEntry(kMode).ReadAs<PixelCorrectionMode>()};
  if (role.mode != kOff) {
    this->AskForAcceptedFormats(request, filter);
    PrepareExtraSettings(filter, settings);
  }
  // The accepted formats are asked for before this call, and the delivered format is checked after
  // it.
  if (const int result = this->PreparePrevious(request); result != kNoError) return result;

  if (role.mode == kCalibrate) {
    // Checked before the countdown, so that a refused request does not use up one of the run's
    // images.
    if (const int refusal = CheckCalibrationFormat(filter, request.negotiation.deliveredFormat)) {
      return refusal;
    }
    request.negotiation.mustBeProcessed = true;
    if (request.Number() != kLayoutRequestNumber) {
      // With 5 images the first request gets kFirstImage, the next three kCalibrate and the fifth
      // kLastImage, which also switches the setting off. With 1 image the single request gets
      // kOnlyImage. Layout requests are not counted.
      role = countdown_.Step(settings.KnownEntry(kMode),
                             settings.KnownEntry(kCalibrationImageCount).ReadInt());
    }
  }
  filter.SetMode(role);
  // Must follow the countdown: if another thread has just ended the run, the role comes back as
  // kOff and the filter has to stay inactive.
  this->Activate(request, filter, role.mode != kOff);
  return kNoError;
}

template <typename Filter>
int CPixelCorrectionFunc<Filter>::CheckCalibrationFormat(const Filter& filter,
                                                         TImageBufferPixelFormat format) const {
  if (filter.IsFormatRegistered(format)) return kNoError;
  const char* const formatName = CImageLayout2D::GetPixelFormatAsString(format);
  // The class name contains angle brackets, which would break the markup of an XML log; the error
  // text below takes the filter's name as it is.
  this->Log().writeError("%s: Format %s is not supported by filter %s.\n",
                         makeXmlSafe(className_ + "::Prepare").c_str(), formatName,
                         makeXmlSafe(filter.Name()).c_str());
  return SetLastError(kErrInvalidArgument,
                      sprintfToString("Format %s is not supported by filter %s", formatName,
                                      filter.Name().c_str()));
}

template <typename Filter>
int CPixelCorrectionFunc<Filter>::Execute(CProcHead& request) {
  Filter& filter = this->FilterOf(request);
  if (filter.ComesTooLate()) {
    // The image passes untouched, and the correction in force stays.
    request.RecordStepResult(this->StepNumber(), TImageProcessingResult::kSkipped);
  } else {
    this->ExecuteFilter(request, filter);
    // Runs only after the filter has processed the last image, so that this one counts as well.
    // Without a layout there is nothing to hand over, and the run is not finished here.
    if (filter.EndsCalibration() && request.layout) {
      filter.FinishCalibration(this->Owner(), *request.layout);
    }
  }
  return this->ExecuteNext(request);
}

template <typename Filter>
void CPixelCorrectionFunc<Filter>::Update() {
  CalibrationDataHolder holder{this->Owner()};
  // Resetting keeps an earlier correction from staying in force when no usable record was found.
  if (!Restore(LoadCalibrationData(holder, Filter::kStorage.recordId))) image_.Reset();
}

// False when there is no record, or none that could be put in force.
template <typename Filter>
bool CPixelCorrectionFunc<Filter>::Restore(const CalibrationPayload& payload) {
  const std::string function = className_ + "::Update";
  try {
    if (payload.magic != CalibrationMagic::kCurrent) {
      // Data without the current mark is taken as bare values. An empty payload simply means that
      // nothing was stored, so it is not logged as an error.
      if (payload.bytes.empty()) return false;
      image_.RestoreValues(this->Owner(), payload.bytes, Filter::kStorage.type);
      return true;
    }
    // A record that cannot be decoded yields nothing here and falls through to the message, then
    // to the false at the end, as an exception does.
    if (const auto record = DecodeCorrectionRecord(payload.bytes)) {
      image_.Restore(this->Owner(), *record, Filter::kStorage.type);
      return true;
    }
    this->Log().writeError(
        "%s of %s: ERROR! The stored calibration data(%zu bytes) is damaged and will be ignored.\n",
        function.c_str(), this->Name().c_str(), payload.bytes.size());
  } catch (const Eqx& error) {
    this->Log().writeError(
        "%s of %s: ERROR! An exception was raised during buffer allocation(%s/%d).\n",
        function.c_str(), this->Name().c_str(), error.what(), error.getErrorCode());
  }
  return false;
}

// The template's members are defined in this file only, so each filter that is to use them needs a
// line here to be linked.
template class CPixelCorrectionFunc<CFltDarkCurrent>;
template class CPixelCorrectionFunc<CFltFlatField>;

CDarkCurrentFunc::CDarkCurrentFunc(CDriver& owner)
    : CPixelCorrectionFunc(owner, "DarkCurrentFilter", processing_entry::kDarkCurrent,
                           "qx::CPixelCorrectionFunc<class qx::CFltDarkCurrent,short,int>") {}

CFlatFieldFunc::CFlatFieldFunc(CDriver& owner)
    : CPixelCorrectionFunc(
          owner, "FlatFieldFilter", processing_entry::kFlatField,
          "qx::CPixelCorrectionFunc<class qx::CFltFlatField,unsigned short,unsigned int>") {
  // The base constructor has already created the list, so it can be looked up by its position and
  // extended.
  AddProperty(GetSettingList().Child(processing_entry::kFlatField),
              IntProperty{.index = kCorrectionMode,
                          .name = "CorrectionMode",
                          .dictionary = kCorrectionModes,
                          .value = FlatFieldCorrectionMode::kDefault,
                          .level = FeatureLevel::kExpert,
                          .doc = "Selects the flat field correction Mode."});
}

void CFlatFieldFunc::PrepareExtraSettings(CFltFlatField& filter, CComponentRef settings) {
  // Prepare calls this for modes other than "Off" only, before the earlier steps are prepared.
  filter.SetCorrectionMode(settings.EntryAt(kCorrectionMode).ReadAs<FlatFieldCorrectionMode>());
}

}  // namespace qx
