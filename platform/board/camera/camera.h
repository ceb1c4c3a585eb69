// The simulated cameras on a board's video inputs: they turn pictures into frames.
// Any thread may call; one lock covers everything, a delivery included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "board/camera/picture.h"
#include "board/camera/rendition.h"
#include "qx/board_codes.h"

namespace qx::board {

inline constexpr int kMaxSideBySide = 4;

// What a snap asks of the cameras.
struct FrameOrder {
  std::byte* destination = nullptr;
  std::int64_t x = 0;
  std::int64_t y = 0;
  int width = 0;  // of one input's image
  int height = 0;
  SdkOutputFormat format = SdkOutputFormat::kGrey8;
  int depth = 8;
  int input = 1;
  std::array<Gains, kMaxSideBySide> gains{};  // of that input and the next ones

  // The bytes of that many lines.
  std::uint64_t Size(int lines) const;
};

bool IsKnownFormat(SdkOutputFormat format);

class Camera {
 public:
  // Starts over with what the environment names. Without pictures that is the test scene.
  void Connect(std::vector<Picture> pictures, TBayerMosaicParity mosaic);

  // These pictures outrank those that Connect brings, and outlast them. Input 0 stands for all
  // inputs that have none of their own; an empty list withdraws the pictures.
  void SupplyPictures(std::vector<Picture> pictures, int input);

  // Stores the first `lines` lines of frame number `frame`. A frame after the last one delivered
  // shows the next picture; the same frame again, with more lines, shows the same.
  void Deliver(const FrameOrder& order, int lines, std::uint64_t frame);

 private:
  // A picture and the forms in which it was asked for lately.
  struct Shot {
    std::shared_ptr<const Picture> picture;
    std::vector<Rendition> renditions;

    const Rendition& RenderedAs(const Recipe& recipe);
  };

  // Pictures that are shown in turn.
  struct Reel {
    Reel() = default;
    explicit Reel(std::vector<Picture> pictures);

    std::vector<Shot> shots;
    int pan = 0;  // pixels per frame
    std::int64_t framesShown = 0;
    std::optional<std::uint64_t> lastFrame;  // the inputs of one frame see the same picture
  };

  Reel& ReelFor(int input);

  std::mutex mutex_;
  Reel connected_;
  std::map<int, Reel> supplied_;
  TBayerMosaicParity mosaic_ = bmpUndefined;
};

}  // namespace qx::board
