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

// The marks of every setting that a handler has marked. A setting's entry lives as long as the
// process: there are no more of them than list handles.
struct MarkTable {
  std::mutex mutex;
  std::uint64_t lastChange = 0;
  std::map<HComponent, LutCache::Marks> marks;
};

MarkTable& TheMarks() {
  static MarkTable table;
  return table;
}

LutCache::Marks MarksOf(CComponentRef settings) {
  MarkTable& table = TheMarks();
  const std::lock_guard lock(table.mutex);
  const auto found = table.marks.find(settings.Handle());
  return found != table.marks.end() ? found->second : LutCache::Marks{};
}

}  // namespace

void LutCache::Mark(CComponentRef settings, unsigned marks) {
  MarkTable& table = TheMarks();
  const std::lock_guard lock(table.mutex);
  Marks& marksOfSetting = table.marks[settings.Handle()];
  ++table.lastChange;
  for (std::size_t mark = 0; mark < marksOfSetting.size(); ++mark) {
    if (marks >> mark & 1) marksOfSetting[mark] = table.lastChange;
  }
}

std::shared_ptr<LutSet> LutCache::TablesOf(CComponentRef settings) {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(settings.Handle());
  const Entry* cached = found != entries_.end() ? &found->second : nullptr;
  if (cached && IsCurrent(*cached, settings)) return cached->set;

  Entry entry = Build(settings, cached);
  std::erase_if(entries_, [](const auto& other) { return !CComponentRef{other.first}.IsValid(); });
  return entries_.insert_or_assign(settings.Handle(), std::move(entry)).first->second.set;
}

bool LutCache::IsCurrent(const Entry& entry, CComponentRef settings) {
  if (entry.operation.mode == LutMode::kDirect) return entry.stamp == settings.GetAttr15();
  return entry.marks == MarksOf(settings);
}

// The marks and the stamp are taken before the values they stand for, so a change in between is
// seen next time. Direct values are read afresh, as no mark tells of theirs.
LutCache::Entry LutCache::Build(CComponentRef settings, const Entry* previous) {
  Entry entry{MarksOf(settings), settings.GetAttr15(), LutOperation::Read(settings)};
  const CComponentRef luts = settings.EntryAt(lut_operations_entry::kLUTs).Contents();
  const bool keepsTables = previous && previous->operation.mode != LutMode::kDirect &&
                           entry.operation.mode != LutMode::kDirect;
  LutTables tables;
  for (EntryIndex n = 0; n < kLutCount; ++n) {
    const bool unchanged = keepsTables && previous->marks[n] == entry.marks[n];
    tables[n] = unchanged ? previous->set->tables[n]
                          : ReadTable(luts.EntryAt(n).Contents(), entry.operation);
  }
  entry.set = std::make_shared<LutSet>(entry.operation.mode, entry.operation.interpolation,
                                       std::move(tables));
  return entry;
}

}  // namespace qx
