#include "grabber/boards/digital_input_board.h"

namespace qx {
namespace {

constexpr int kPoolBlockBytes = 1 << 20;

}  // namespace

void DigitalInputData::Read(CComponentRef description, const Rectangle& area) {
  using namespace description_entry;
  snap = {.offsetX = area.x,
          .offsetY = area.y,
          .sourceWidth = area.width & ~3,
          .sourceHeight = area.height};
  pixelsPerCycle = description.KnownEntry(kPixelsPerCycle).ReadInt();
  bitsPerPixel = description.KnownEntry(kBitsPerPixel).ReadInt();
  scanMode = description.KnownEntry(kScanMode).ReadAs<ScanMode>();
  cameraFormat = description.KnownEntry(kFormat).ReadAs<CameraFormat>();
  bayerParity.reset();
  if (cameraFormat == CameraFormat::kBayer) {
    // The description's parity is that of the camera's first pixel; an odd line or column of the
    // area starts on the other phase.
    bayerParity = AdjustBayerParity(description.KnownEntry(kBayerParity).ReadInt(), area.y % 2 != 0,
                                    area.x % 2 != 0);
  }
}

CComponentRef DigitalInputBoard::CreateBase() {
  const CComponentRef list = COkranFuncObj::CreateBase();
  UpdatePixelFormatDict({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16,
                         ibpfRGBx888Packed, ibpfRGB888Packed});
  const CComponentRef aoi = list.Child(camera_entry::kAoi);
  aoi.Child(aoi_entry::kX).WriteInt(0, kMinValue);
  aoi.Child(aoi_entry::kY).WriteInt(0, kMinValue);
  aoi.Child(aoi_entry::kW).WriteInt(65535, kMaxValue);
  return list;
}

// The memory manager adds the alignment to a block.
void DigitalInputBoard::InitBoard() {
  Owner().SetPoolBlockSize(kPoolBlockBytes -
                           static_cast<int>(Owner().GetBufferAlignment(BufferMode::kPool)));
}

TImageBufferPixelFormat DigitalInputBoard::ChooseTransferFormat(const CProcHead& request,
                                                                const DigitalInputData& data) {
  const bool hasWish = !HasNoFormatWish(request);
  const auto preferred = hasWish ? FirstPreferredFormat(request) : std::nullopt;
  if (data.cameraFormat == CameraFormat::kRGB) {
    return preferred == ibpfRGB888Packed ? ibpfRGB888Packed : ibpfRGBx888Packed;
  }
  // The colour formats that the board can transfer have 8 bits, so more would be lost anyway.
  const bool eightBitsSuffice = (hasWish && data.cameraFormat == CameraFormat::kBayer) ||
                                (preferred && CImageLayout2D::IsRGBFormat(*preferred));
  return eightBitsSuffice ? ibpfMono8 : PixelFormatFromBitsPerPixel(data.bitsPerPixel);
}

TImageBufferPixelFormat DigitalInputBoard::PixelFormatFromBitsPerPixel(int bitsPerPixel) {
  for (const auto format : {ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16}) {
    if (CImageLayout2D::GetChannelBitDepth(format) == bitsPerPixel) return format;
  }
  return ibpfMono8;
}

}  // namespace qx
