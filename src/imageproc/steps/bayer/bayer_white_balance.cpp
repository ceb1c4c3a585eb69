/*
 * Hands the white balance of a request to the slot's filter and brings measured gains back. While
 * preparing, the filter gets a preset, the values of a user set, or nothing if a calibration is
 * pending. After execution the gains and a verdict go into the user set remembered from
 * preparation. A shared atomic pointer names the calibrating slot and is taken by compare and
 * exchange, so two threads cannot both begin.
 */
#include "imageproc/steps/bayer/bayer_white_balance.h"

#include <algorithm>
#include <array>

#include "imageproc/steps/bayer/bayer_settings.h"

namespace qx {
namespace {

using namespace user_set_entry;

constexpr int kCalibrationOff = 0;
constexpr int kCalibrateNextFrame = 1;

// By the value of "WhiteBalance".
constexpr Rgb<double> kPresets[kFirstUserWhiteBalance] = {
    {1.0, 2.24, 7.5},     // tungsten lamp
    {1.0, 2.0, 6.8},      // halogen lamp
    {1.0, 1.185, 2.4},    // fluorescent lamp
    {1.0, 1.145, 1.785},  // daylight
    {1.0, 1.13, 1.65},    // photo flash
    {1.0, 1.1, 1.5},      // blue sky
};

WhiteBalance ReadWhiteBalance(CComponentRef userSet) {
  const auto read = [&](EntryIndex index) { return userSet.EntryAt(index).ReadDouble(); };
  return {.gains = {read(kRedGain), read(kGreenGain), read(kBlueGain)},
          .offset = read(kOffset),
          .totalGain = read(kTotalGain)};
}

PixelArea ReadArea(CComponentRef aoi) {
  const auto read = [&](EntryIndex index) { return aoi.Child(index).ReadInt(); };
  return {read(aoi_entry::kX), read(aoi_entry::kY), read(aoi_entry::kW), read(aoi_entry::kH)};
}

struct MeasuredGain {
  CComponentRef property;
  double value;

  bool IsAdmitted() const { return property.IsValidDouble(value); }
  bool IsAtMinimum() const { return value <= property.ReadDouble(kMinValue); }
};

// One gain outside its limits spoils the whole result. With limits of 0.1 and 10, the gains {0.1,
// 1, 12} fail because of blue, yet red at its minimum makes the verdict kImageTooBright. Without a
// gain at the minimum it is kImageTooDark.
WhiteBalanceResult Judge(std::span<const MeasuredGain> gains) {
  if (std::ranges::all_of(gains, &MeasuredGain::IsAdmitted)) return WhiteBalanceResult::kOK;
  return std::ranges::any_of(gains, &MeasuredGain::IsAtMinimum)
             ? WhiteBalanceResult::kImageTooBright
             : WhiteBalanceResult::kImageTooDark;
}

void WriteResult(CComponentRef userSet, WhiteBalanceResult result) {
  userSet.EntryAt(kResult).WriteInt(static_cast<int>(result));
}

}  // namespace

void SlotWhiteBalance::ApplyWhiteBalanceSettings(CComponentRef settings) {
  const int whiteBalance = settings.EntryAt(bayer_entry::kWhiteBalance).ReadInt();
  if (whiteBalance >= 0 && whiteBalance < std::ssize(kPresets)) {
    // A preset drops the pending calibration of whichever slot, so later requests with a user set
    // read their gains again.
    calibrating_->store(nullptr);
    filter_.SetWhiteBalance({kPresets[whiteBalance]}, false);
  } else {
    ApplyUserSet(settings.EntryAt(bayer_entry::kWhiteBalanceCalibration), whiteBalance);
  }
}

void SlotWhiteBalance::ApplyUserSet(CComponentRef calibrationProperty, int whiteBalance) {
  const bool calibrate = calibrationProperty.ReadInt() == kCalibrateNextFrame;
  // An inherited request for calibration is served in the setting that made it.
  const CComponentRef anchor = calibrate ? calibrationProperty.GetAttr23() : calibrationProperty;
  // Value 6 selects the first user set, 7 the second. The handle is kept because WriteBack needs
  // it after execution.
  userSet_ = anchor.EntryAt(UserSetEntry(whiteBalance)).Contents();

  // This is asked before the gains are read: a calibration ends only after it has written them.
  const bool pending = calibrate ? !TryToBeginCalibration() : calibrating_->load() != nullptr;
  // A request that wanted to calibrate but found another slot busy leaves here as well. Its
  // property stays set, so a later request can try again.
  if (pending) return filter_.KeepEngineWhiteBalance();

  filter_.SetWhiteBalance(ReadWhiteBalance(userSet_), calibrate);
  if (!calibrate) return;
  filter_.SetWhiteBalanceAoi(userSet_.EntryAt(kAoiMode).ReadAs<WhiteBalanceAoiMode>(),
                             ReadArea(userSet_.EntryAt(kAoi)));
  // Cleared only once this slot has the calibration, so that the next request does not start
  // another.
  anchor.WriteInt(kCalibrationOff);
}

bool SlotWhiteBalance::TryToBeginCalibration() {
  const SlotWhiteBalance* nobody = nullptr;
  return calibrating_->compare_exchange_strong(nobody, this);
}

// Comparing with this slot leaves the calibration of another untouched, so the call does no harm
// when nothing is pending or when it is repeated.
void SlotWhiteBalance::EndCalibration() {
  const SlotWhiteBalance* self = this;
  calibrating_->compare_exchange_strong(self, nullptr);
}

void SlotWhiteBalance::UpdateWhiteBalanceResult() {
  const auto gains = filter_.TakeCalibrationResult();
  if (!gains) return;
  try {
    WriteBack(*gains);
  } catch (const Eqx&) {
    // Whoever waits for the result sees an end even if the gains could not be written.
    WriteResult(userSet_, WhiteBalanceResult::kUnknownError);
    throw;
  }
}

// The result comes last, so that whoever waits for it finds the gains.
void SlotWhiteBalance::WriteBack(const Rgb<double>& gains) {
  const std::array<MeasuredGain, 3> measured{{{userSet_.EntryAt(kRedGain), gains.red},
                                              {userSet_.EntryAt(kGreenGain), gains.green},
                                              {userSet_.EntryAt(kBlueGain), gains.blue}}};
  const WhiteBalanceResult result = Judge(measured);
  // On failure all three gains become 1.0, including those within their limits, so no
  // half-measured balance remains.
  for (const auto& [property, value] : measured) {
    property.WriteDouble(result == WhiteBalanceResult::kOK ? value : 1.0);
  }
  WriteResult(userSet_, result);
}

}  // namespace qx
