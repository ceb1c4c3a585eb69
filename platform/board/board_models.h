// The facts in which the boards differ.
#pragma once

#include <utility>

#include "qx/board_codes.h"

namespace qx::board {

struct BoardModel {
  BoardType type;
  const char* product;
  const char* serial;  // in the standard rack, which holds one of each in this order
  int digitiserDepth;  // 0: the camera is digital, and its tap code tells the depth
};

inline constexpr BoardModel kBoardModels[] = {
    {BoardType::kOkranCameraLink, "OKRAN-CL", "OC0001", 0},
    {BoardType::kPelorCameraLink, "qxPELOR-CL", "PC0001", 0},
    {BoardType::kOkranDigital, "OKRAN-DIG", "OD0001", 0},
    {BoardType::kOkranGrey, "OKRAN-G1", "OG0001", 10},
    {BoardType::kPelorGrey, "qxPELOR-G", "OG0002", 10},
    {BoardType::kOkranRgb, "OKRAN-RGB/G4", "OR0001", 8},
    {BoardType::kPelorRgb, "qxPELOR-RGB/G3", "PR0001", 8},
};

constexpr BoardModel ModelOf(BoardType type) {
  for (const BoardModel& model : kBoardModels) {
    if (model.type == type) return model;
  }
  return {type, "OKRAN", "", 0};
}

// Bits per sample, by tap code. The codes that are not listed have 8.
inline constexpr std::pair<SdkCameraCode, int> kTapDepths[] = {
    {kSdkTaps1x10, 10}, {kSdkTaps1x12, 12}, {kSdkTaps1x14, 14},
    {kSdkTaps1x16, 16}, {kSdkTaps1x30, 10}, {kSdkTaps2x10, 10},
    {kSdkTaps2x12, 12}, {kSdkTaps2x14, 14}, {kSdkTaps2x16, 16},
};

constexpr int SampleDepth(const BoardModel& model, int cameraCode) {
  if (model.digitiserDepth != 0) return model.digitiserDepth;
  for (const auto& [code, depth] : kTapDepths) {
    if (code == (cameraCode & kSdkCameraFormatMask)) return depth;
  }
  return 8;
}

}  // namespace qx::board
