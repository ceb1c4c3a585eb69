/*
 * Ends the processing chain: settles which buffer the application will read the image from, moves
 * the pixels only when they have to move, and posts the request as done. Execute calls Deliver,
 * which picks the destination and leaves any copying to MoveImage and CopyPixels. Errors travel as
 * a result value inside the posted request, so the count of completed requests rises for failed
 * deliveries too.
 */
#include "driver/chain/buffer_func.h"

#include <algorithm>
#include <cstring>

#include "driver/driver.h"

namespace qx {
namespace {

// `destination` describes the same image, without padding.
void CopyPixels(const CImageLayout2D& source, const CImageLayout2D& destination) {
  if (destination.DataSize() == 0) return;
  const Image from = source.Pixels();
  const Image to = destination.Pixels();
  // Equal pitches mean that rows start at the same offsets, so one block copy does. The smaller
  // size bounds it on both sides.
  if (source.LinePitch() == destination.LinePitch()) {
    std::memcpy(to.planes[0], from.planes[0], std::min(source.DataSize(), destination.DataSize()));
    return;
  }
  const int planes = source.Info().HasColourPlanes() ? source.ChannelCount() : 1;
  for (int plane = 0; plane < planes; ++plane) {
    // With pitches of 1024 and 1000 bytes, 1000 are copied per row and the 24 bytes of padding
    // stay behind.
    const auto lineSize = std::min(from.pitches[plane], to.pitches[plane]);
    for (int y = 0; y < to.height; ++y) {
      std::memcpy(to.Plane(plane).Row(y), from.Plane(plane).Row(y), lineSize);
    }
  }
}

}  // namespace

int CBufferFunc::Execute(CProcHead& request) {
  const TRequestResult result = Deliver(request);
  request.timing.captureTime = request.timing.captureWatch.Elapsed();
  // Everything written to the request has to come before PostRequestDone, after which it may be
  // reused.
  request.RecordStepResult(StepNumber(), TImageProcessingResult::kApplied);
  Owner().PostRequestDone(result, request);
  ++completedCount_;
  return kNoError;
}

TRequestResult CBufferFunc::Deliver(CProcHead& request) {
  if (!request.layout || !request.layout->Buffer()) return TRequestResult::kError;
  try {
    if (CImageLayout2D* userLayout = request.UserLayout()) {
      // A request whose image already lies in the user's layout needs no copy.
      if (request.layout != userLayout) MoveImage(request, *userLayout);
    } else if (request.layout->Buffer()->IsFromRingPool()) {
      // The application may keep its image for any time, which would bring the ring to a halt.
      MoveImage(request, request.DeliveryLayout());
    }
    request.SetFinalImage(request.layout);
    return request.Result();
  } catch (const Eqx& error) {
    Log().writeError(
        "%s of %s: ERROR! An exception was raised during filter execution(%s/%d). Image content "
        "may no longer be consistent.\n",
        "qx::CBufferFunc::Execute", Name().c_str(), error.what(), error.getErrorCode());
    // The image may be half moved, so it is dropped rather than delivered.
    request.DiscardImage();
    return TRequestResult::kNotEnoughMemory;
  }
}

void CBufferFunc::MoveImage(CProcHead& request, CImageLayout2D& destination) {
  CImageLayout2D& source = *request.layout;
  const bool autoDelete =
      Owner().Optimization() == ImageProcessingOptimization::kMinimizeMemoryUsage;
  Owner().InstallBuffer(destination, source.Format(), source.Width(), source.Height(), autoDelete,
                        BufferMode::kHeap, true);
  try {
    CopyPixels(source, destination);
    destination.CopyAttributes(source);
  } catch (...) {
    // The request still points at the source here, so only the new buffer is given back.
    destination.ReleaseBuffer();
    throw;
  }
  // The source may go only now that pixels and attributes are both copied.
  source.ReleaseBuffer();
  request.layout = &destination;
}

}  // namespace qx
