#include "imageproc/steps/lut/lut_step.h"

#include "imageproc/steps/lut/lut_import.h"
#include "imageproc/steps/lut/lut_properties.h"

namespace qx {

using namespace lut_operations_entry;

CImageProcFuncLUT::CImageProcFuncLUT(CDriver& owner) : FilterStep(owner, "LUTOperations") {
  using Self = CImageProcFuncLUT;
  const CComponentRef onGammaMode =
      CreateHandler<&Self::GammaModeChanged>("LUTGammaModeHandler@ii");
  const CComponentRef onValueCount =
      CreateHandler<&Self::InterpolationValueCountChanged>("LUTInterpolationValueCountHandler@ii");
  const CComponentRef onOperation =
      CreateHandler<&Self::PropertyChanged>("LUTOperationsPropHandler@ii");

  const CComponentRef list = CreateStepList(
      processing_entry::kLUTOperations,
      "Features of this filter will allow to apply various LUT operations to an image");
  CreateLutProperties(list);
  for (const CComponentRef lut : list.Child(kLUTs).Entries()) {
    AddMethod<&Self::FileImport>(
        lut, *this,
        {.index = lut_entry::kImport,
         .name = "Import@i",
         .doc = "Currently this operation will support *.csv-files with ',' or ';' as separators "
                "only. For 'LUTMode = Direct' use one output value per line, for 'LUTMode = "
                "Interpolated' use one pair of <inputValue><',' or ';'><outputValue>(e.g. 2;3) per "
                "line"})
        .SetAttr45(FeatureLevel::kExpert);
    lut.Child(lut_entry::kGammaMode).AttachHandler(onGammaMode);
    lut.Child(lut_entry::kValueCount).AttachHandler(onValueCount);
  }
  for (const auto entry : {kEnable, kMode, kImplementation, kMappingHardware, kMappingSoftware}) {
    list.Child(entry).AttachHandler(onOperation);
  }
}

int CImageProcFuncLUT::Prepare(CProcHead& request) {
  CFltLUT& filter = FilterOf(request);
  const CComponentRef settings = SettingsOf(request, processing_entry::kLUTOperations);
  const bool enabled = settings.EntryAt(kEnable).ReadBool();
  if (enabled) filter.SetTables(cache_.TablesOf(settings));
  const bool active = enabled && settings.EntryAt(kImplementation).ReadAs<LutImplementation>() ==
                                     LutImplementation::kSoftware;
  if (active) AskForAcceptedFormats(request, filter);
  Activate(request, filter, active);
  return PreparePrevious(request);
}

void CImageProcFuncLUT::PropertyChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncLUT::PropertyChanged",
                 [&] { FollowLutOperation(changed); });
}

void CImageProcFuncLUT::GammaModeChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncLUT::GammaModeChanged",
                 [&] { FollowGammaMode(changed); });
}

void CImageProcFuncLUT::InterpolationValueCountChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncLUT::InterpolationValueCountChanged",
                 [&] { FollowValueCount(changed); });
}

int CImageProcFuncLUT::FileImport(CalledMethod method) { return ImportLutFile(method, Log()); }

}  // namespace qx
