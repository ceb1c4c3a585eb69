/*
 * Connects the look-up table settings with the filter that applies them. The constructor builds
 * the properties and then attaches the handlers. A handler works out no table itself: it adjusts
 * dependent properties where needed and leaves a mark in cache_, from which Prepare later fetches
 * the tables for the settings of a request. A new setting that shapes a gamma or interpolated
 * table therefore needs a handler that marks it.
 */
#include "imageproc/steps/lut/lut_step.h"

#include "imageproc/steps/lut/lut_import.h"
#include "imageproc/steps/lut/lut_properties.h"

namespace qx {

using namespace lut_operations_entry;

namespace {

// For an entry of a table's list, in whichever setting it lies.
void MarkTableOf(CComponentRef changed) {
  // Climbs from the entry to its table, then past "LUTs" to the "LUTOperations" list, whose
  // contents identify the setting to the cache. A change of Gamma in "LUT-2" thus marks table 2 of
  // that setting and leaves the other tables unmarked.
  const CComponentRef lut = changed.Parent();
  LutCache::Mark(lut.Parent().Parent().Contents(), LutCache::TableMark(lut.Index()));
}

// For an entry of a "LUTOperations" list.
void MarkOperation(CComponentRef changed, bool withAllTables) {
  LutCache::Mark(changed.Parent().Contents(),
                 LutCache::kOperationMark | (withAllTables ? LutCache::kAllTables : 0));
}

}  // namespace

CImageProcFuncLUT::CImageProcFuncLUT(CDriver& owner) : FilterStep(owner, "LUTOperations") {
  using Self = CImageProcFuncLUT;
  const CComponentRef onGammaValue =
      CreateHandler<&Self::GammaValueChanged>("LUTGammaValueHandler@ii");
  const CComponentRef onGammaMode =
      CreateHandler<&Self::GammaModeChanged>("LUTGammaModeHandler@ii");
  const CComponentRef onInterpolationMode =
      CreateHandler<&Self::InterpolationModeChanged>("LUTInterpolationModeHandler@ii");
  const CComponentRef onValues =
      CreateHandler<&Self::InterpolationValuesChanged>("LUTInterpolationValuesHandler@ii");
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
    // DirectValues has no handler because direct tables need no mark. The entries that share
    // onGammaValue or onValues affect no other property, so marking the table is enough for them.
    const std::pair<EntryIndex, CComponentRef> handlers[] = {
        {lut_entry::kGamma, onGammaValue},      {lut_entry::kGammaAlpha, onGammaValue},
        {lut_entry::kGammaMode, onGammaMode},   {lut_entry::kGammaStartThreshold, onGammaValue},
        {lut_entry::kValueCount, onValueCount}, {lut_entry::kInputValues, onValues},
        {lut_entry::kOutputValues, onValues}};
    for (const auto& [entry, handler] : handlers) lut.Child(entry).AttachHandler(handler);
  }
  // These five decide about visibility or limits, which PropertyChanged brings up to date.
  // LUTInterpolationMode affects neither and has a handler of its own.
  for (const auto entry : {kEnable, kMode, kImplementation, kMappingHardware, kMappingSoftware}) {
    list.Child(entry).AttachHandler(onOperation);
  }
  list.Child(kInterpolationMode).AttachHandler(onInterpolationMode);
}

int CImageProcFuncLUT::Prepare(CProcHead& request) {
  CFltLUT& filter = FilterOf(request);
  const CComponentRef settings = SettingsOf(request, processing_entry::kLUTOperations);
  const bool enabled = settings.KnownEntry(kEnable).ReadBool();
  // The tables are handed over whenever the step is enabled, even if the implementation is not
  // software and the filter stays inactive. A disabled step skips the cache.
  if (enabled) filter.SetTables(cache_.TablesOf(settings));
  const bool active = enabled && settings.KnownEntry(kImplementation).ReadAs<LutImplementation>() ==
                                     LutImplementation::kSoftware;
  if (active) AskForAcceptedFormats(request, filter);
  // Called in either case, so that the request also learns that the filter is off. The previous
  // step is prepared last, after this one has asked for its formats.
  Activate(request, filter, active);
  return PreparePrevious(request);
}

void CImageProcFuncLUT::PropertyChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncLUT::PropertyChanged", [&] {
    FollowLutOperation(changed);
    // A direct table is read again whenever its setting changes, and needs no mark.
    const LutMode mode = changed.EntryAt(kMode).ReadAs<LutMode>();
    // Gamma and Interpolated give kOperationMark | kAllTables, since a new mode or mapping changes
    // what each table holds. Direct gives kOperationMark alone.
    const bool marksTables = mode == LutMode::kGamma || mode == LutMode::kInterpolated;
    MarkOperation(changed, marksTables);
  });
}

void CImageProcFuncLUT::GammaValueChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncLUT::GammaValueChanged", [&] { MarkTableOf(changed); });
}

void CImageProcFuncLUT::GammaModeChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncLUT::GammaModeChanged", [&] {
    FollowGammaMode(changed);
    MarkTableOf(changed);
  });
}

// Only a table worked out in hardware holds the interpolation; the filter interpolates the pairs
// of the others itself.
void CImageProcFuncLUT::InterpolationModeChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncLUT::InterpolationModeChanged", [&] {
    // The tables are marked if the filter is enabled, interpolates and runs in hardware. In any
    // other case, such as a software implementation, the operation mark is enough.
    MarkOperation(changed, changed.EntryAt(kEnable).ReadInt() == 1 &&
                               changed.EntryAt(kMode).ReadAs<LutMode>() == LutMode::kInterpolated &&
                               changed.EntryAt(kImplementation).ReadAs<LutImplementation>() ==
                                   LutImplementation::kHardware);
  });
}

void CImageProcFuncLUT::InterpolationValuesChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncLUT::InterpolationValuesChanged",
                 [&] { MarkTableOf(changed); });
}

void CImageProcFuncLUT::InterpolationValueCountChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncLUT::InterpolationValueCountChanged", [&] {
    // The lists get their new length before the mark is set, so that whoever acts on the mark
    // finds pairs that match ValueCount.
    FollowValueCount(changed);
    MarkTableOf(changed);
  });
}

// The called method is itself an entry of its table's list, which is what ImportLutFile needs to
// find the "FileName" beside it.
int CImageProcFuncLUT::FileImport(CalledMethod method) { return ImportLutFile(method, Log()); }

}  // namespace qx
