#include "imageproc/steps/lut/lut_cache.h"

#include "imageproc/steps/lut/lut_calculation.h"

namespace qx {
namespace {

using namespace lut_entry;

GammaCurve ReadGammaCurve(CComponentRef lut) {
  return {lut.EntryAt(kGamma).ReadDouble(), lut.EntryAt(kGammaAlpha).ReadDouble(),
          lut.EntryAt(kGammaMode).ReadAs<GammaMode>(), lut.EntryAt(kGammaStartThreshold).ReadInt()};
}

LutTable ReadPairs(CComponentRef lut, const LutOperation& operation) {
  LutTable pairs{lut.EntryAt(kOutputValues).ReadAllInts(), lut.EntryAt(kInputValues).ReadAllInts()};
  if (operation.inSoftware) return pairs;  // the filter interpolates
  return {CalculateInterpolatedLUT(pairs.levels, pairs.values, lut.EntryAt(kValueCount).ReadInt(),
                                   operation.interpolation, operation.mapping)};
}

LutTable ReadDirectValues(CComponentRef lut, LutMapping mapping) {
  LutTable table{lut.EntryAt(kDirectValues).ReadAllInts()};
  table.values.push_back(mapping.MaxOutput() + 1);  // closes the step of the last input
  return table;
}

LutTable ReadTable(CComponentRef lut, const LutOperation& operation) {
  switch (operation.mode) {
    case LutMode::kInterpolated:
      return ReadPairs(lut, operation);
    case LutMode::kGamma:
      return {CalculateGammaLUT(ReadGammaCurve(lut), operation.mapping)};
    case LutMode::kDirect:
      return ReadDirectValues(lut, operation.mapping);
  }
  return {};
}

}  // namespace

std::shared_ptr<LutSet> LutCache::TablesOf(CComponentRef settings) {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(settings.Handle());
  const Entry* cached = found != entries_.end() ? &found->second : nullptr;
  if (cached && cached->stamp == settings.GetAttr15()) return cached->set;

  Entry entry = Build(settings, cached);
  std::erase_if(entries_, [](const auto& other) { return !CComponentRef{other.first}.IsValid(); });
  return entries_.insert_or_assign(settings.Handle(), std::move(entry)).first->second.set;
}

// Every stamp is taken before the values it stands for, so a write in between is seen next time.
LutCache::Entry LutCache::Build(CComponentRef settings, const Entry* previous) {
  Entry entry{settings.GetAttr15(), LutOperation::Read(settings)};
  const CComponentRef luts = settings.EntryAt(lut_operations_entry::kLUTs).Contents();
  LutTables tables;
  for (EntryIndex n = 0; n < kLutCount; ++n) {
    const CComponentRef lut = luts.EntryAt(n).Contents();
    entry.lutStamps[n] = lut.GetAttr15();
    const bool unchanged = previous && previous->operation == entry.operation &&
                           previous->lutStamps[n] == entry.lutStamps[n];
    tables[n] = unchanged ? previous->set->tables[n] : ReadTable(lut, entry.operation);
  }
  entry.set = std::make_shared<LutSet>(entry.operation.mode, entry.operation.interpolation,
                                       std::move(tables));
  return entry;
}

}  // namespace qx
