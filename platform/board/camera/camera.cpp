/*
 * Turns the pictures of a simulated camera into frames in the caller's buffer. A delivery takes
 * the lock, looks up the layout of the ordered format and finds the reel of pictures for each
 * input. From that reel it picks the picture that is due and copies a window of it, plane by
 * plane, out of a converted form that is kept for later frames. Supplied and connected pictures
 * live in separate reels, each with its own count of frames shown.
 */
#include "board/camera/camera.h"

#include <algorithm>
#include <span>
#include <utility>

#include "board/camera/test_scene.h"

namespace qx::board {
namespace {

constexpr std::size_t kRenditionsKept = 8;

// A frame consists of the planes one behind the other, each with the inputs side by side.
struct FormatLayout {
  SdkOutputFormat format;
  int inputs;
  std::size_t planeCount;
  Encoding planes[3];

  std::span<const Encoding> Planes() const { return {planes, planeCount}; }
};

constexpr FormatLayout kLayouts[] = {
    {SdkOutputFormat::kGrey8, 1, 1, {Encoding::kGrey8}},
    {SdkOutputFormat::kGrey16, 1, 1, {Encoding::kGrey16}},
    {SdkOutputFormat::kBgr, 1, 1, {Encoding::kBgr}},
    {SdkOutputFormat::kBgrx, 1, 1, {Encoding::kBgrx}},
    {SdkOutputFormat::kUyvy, 1, 1, {Encoding::kUyvy}},
    {SdkOutputFormat::kYuv422Planar,
     1,
     3,
     {Encoding::kGrey8, Encoding::kPlaneU, Encoding::kPlaneV}},
    {SdkOutputFormat::kTwoGreyChannels, 2, 1, {Encoding::kGrey8}},
    {SdkOutputFormat::kThreeGreyChannels, 3, 1, {Encoding::kGrey8}},
    {SdkOutputFormat::kFourGreyChannels, 4, 1, {Encoding::kGrey8}},
};

const FormatLayout* FindLayout(SdkOutputFormat format) {
  return std::ranges::find(kLayouts, format, &FormatLayout::format);
}

}  // namespace

// FindLayout gives the end of the table for an unknown format. FrameOrder::Size and Deliver use
// its result unchecked, so an order must carry a format for which this returns true.
bool IsKnownFormat(SdkOutputFormat format) { return FindLayout(format) != std::end(kLayouts); }

std::uint64_t FrameOrder::Size(int lines) const {
  const FormatLayout& layout = *FindLayout(format);
  std::uint64_t lineBytes = 0;
  // For kYuv422Planar at width 640 this adds 640 + 320 + 320 = 1280 bytes, so two lines take 2560.
  for (Encoding plane : layout.Planes()) lineBytes += LineBytes(plane, width);
  return lineBytes * layout.inputs * lines;
}

const Rendition& Camera::Shot::RenderedAs(const Recipe& recipe) {
  const auto known = std::ranges::find(renditions, recipe, &Rendition::GetRecipe);
  if (known != renditions.end()) return *known;
  // What goes is the rendition made first, even if it was used a moment ago. Erasing and appending
  // both move elements, so a returned reference holds only until the next call.
  if (renditions.size() == kRenditionsKept) renditions.erase(renditions.begin());
  return renditions.emplace_back(*picture, recipe);
}

Camera::Reel::Reel(std::vector<Picture> pictures) {
  for (Picture& picture : pictures) {
    shots.push_back({std::make_shared<const Picture>(std::move(picture))});
  }
}

void Camera::Connect(std::vector<Picture> pictures, TBayerMosaicParity mosaic) {
  const std::scoped_lock lock(mutex_);
  connected_ = Reel(std::move(pictures));
  mosaic_ = mosaic;
  for (auto& [input, reel] : supplied_) reel.framesShown = 0;
}

void Camera::SupplyPictures(std::vector<Picture> pictures, int input) {
  const std::scoped_lock lock(mutex_);
  // emplace leaves an existing key alone, so the old reel has to go first. The new one starts at
  // its first picture.
  supplied_.erase(input);
  if (!pictures.empty()) supplied_.emplace(input, std::move(pictures));
}

Camera::Reel& Camera::ReelFor(int input) {
  // The input's own pictures come first, then those of input 0, then the connected ones.
  for (int key : {input, 0}) {
    if (const auto found = supplied_.find(key); found != supplied_.end()) return found->second;
  }
  if (connected_.shots.empty()) {  // not before the first frame: opening a device must be quick
    connected_.shots.push_back({TestScene()});
    connected_.pan = kTestScenePan;
  }
  return connected_;
}

void Camera::Deliver(const FrameOrder& order, int lines, std::uint64_t frame) {
  const std::scoped_lock lock(mutex_);
  const FormatLayout& layout = *FindLayout(order.format);
  for (int i = 0; i < layout.inputs; ++i) {
    Reel& reel = ReelFor(order.input + i);
    // Inputs that share a reel advance it once per frame. A new reel has no lastFrame, so even
    // frame number 0 counts as new.
    if (std::exchange(reel.lastFrame, frame) != frame) ++reel.framesShown;
    // From here on `frame` is the reel's own count from 0 and hides the parameter. With three
    // shots and framesShown at 5 it is 4, which selects shot 1.
    const std::int64_t frame = reel.framesShown - 1;
    Shot& shot = reel.shots[frame % std::ssize(reel.shots)];
    const std::int64_t x = order.x + frame * reel.pan;

    std::byte* plane = order.destination;
    for (Encoding encoding : layout.Planes()) {
      // An odd x needs pairs that start at an odd column, and so a rendition of its own. One-pixel
      // groups always get 0, as x % 1 is 0.
      const Recipe recipe{.encoding = encoding,
                          .depth = order.depth,
                          .gains = order.gains[i],
                          .mosaic = mosaic_,
                          .firstColumn = x % GroupOf(encoding).pixels != 0};
      const std::ptrdiff_t lineBytes = LineBytes(encoding, order.width);
      // With three inputs of 640 grey pixels the pitch is 1920, and the second input starts at
      // byte 640 of each line.
      const std::ptrdiff_t pitch = lineBytes * layout.inputs;
      shot.RenderedAs(recipe).CopyWindow(x, order.y,
                                         {plane + i * lineBytes, pitch, order.width, lines});
      // Steps by the full height, not by `lines`, so that a partial delivery puts each plane where
      // the complete frame has it.
      plane += pitch * order.height;
    }
  }
}

}  // namespace qx::board
