// The properties of the Bayer step, which stand directly in a setting's "ImageProcessing" list.
#pragma once

#include "imageproc/steps/image_proc_func.h"

namespace qx {

namespace bayer_entry {
enum : EntryIndex {
  kColorProcessing = processing_entry::kFirstOfBayer,
  kConversionMode,
  kWhiteBalance,
  kWhiteBalanceCalibration,
  kFirstUserSet,
  kFilter = kFirstUserSet + 4,
  kSaturation,
};
}

namespace saturation_entry {
enum : EntryIndex { kMode, kPercent, kUVWeighting };
}

namespace user_set_entry {
enum : EntryIndex {
  kAoiMode,
  kAoi,
  kTotalGain,
  kOffset,
  kRedGain,
  kGreenGain,
  kBlueGain,
  kResult,
};
}

enum class ColorProcessing { kAuto, kRaw, kColorBayer, kColorBayerToMono, kRawToPlanes };

// The dictionary of "Filter" does not offer the last.
enum class BayerPostFilter { kOff, kSharpen, kSharpenLuminance };

enum class WhiteBalanceResult { kUnknown, kOK, kUnknownError, kImageTooDark, kImageTooBright };

// Values of "WhiteBalance" below this are presets.
inline constexpr int kFirstUserWhiteBalance = 6;

constexpr EntryIndex UserSetEntry(int whiteBalance) {
  return static_cast<EntryIndex>(bayer_entry::kFirstUserSet + whiteBalance -
                                 kFirstUserWhiteBalance);
}

void CreateBayerSettings(CComponentRef imageProcessing, const DriverLists& lists,
                         ColorProcessing defaultProcessing);

// Shows those properties that have an effect. `settings` is any entry of the list.
void UpdateBayerVisibility(CComponentRef settings, bool converts);

}  // namespace qx
