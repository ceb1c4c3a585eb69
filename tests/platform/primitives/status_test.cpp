// What holds for all primitives: their names, their status codes and their reach.

#include <sys/mman.h>

#include <functional>
#include <memory>

#include "platform/primitives/test_image.h"
#include "primitives/arithmetic.h"
#include "primitives/colour.h"
#include "primitives/copy.h"
#include "primitives/mirror.h"
#include "primitives/resize.h"
#include "primitives/sharpen.h"
#include "primitives/warp.h"

namespace qx::test {
namespace {

using View = ImageView<uint8_t>;

TEST(Status, APrimitiveKnowsItsName) { EXPECT_STREQ(ippiCopy_8u_C1R.name, "ippiCopy_8u_C1R"); }

TEST(Status, BadViewsAreRefusedAndNothingIsWritten) {
  TestImage<uint8_t> other(4, 2, 4), image(4, 2, 4);
  // Copies to compare with at the end, padding included.
  const auto otherBefore = other, imageBefore = image;
  const View good = other.View();
  // Each call puts the view under test in the place of the source, or of the image changed in
  // place, and keeps the other views good.
  const std::function<PrimitiveStatus(View)> calls[] = {
      [&](View v) { return ippiCopy_8u_C1R(v, good); },
      [&](View v) {
        return ippiCopy_8u_C3P3R(v, {good, good, good});
      },
      [&](View v) {
        return ippiCopy_8u_P3C3R({v, good, good}, good);
      },
      [&](View v) {
        return ippiYUV422ToRGB_8u_P3C3R({v, good, good}, good);
      },
      [&](View v) { return ippiFilterSharpenBorder_8u_C1R(v, good); },
      [](View v) {
        return ippiAddC_8u_C3IRSfs(v, {1, 2, 3});
      },
      [](View v) { return ippiMirror_8u_C3IR(v, MirrorAxis::kBoth); },
  };
  uint8_t* const data = image.View().data;
  // Each view has a single fault: no data gives -8, a width of zero or a negative height -6, and a
  // step of zero or less -14.
  const std::pair<View, int> faults[] = {{{nullptr, 16, 4, 2}, -8},
                                         {{data, 16, 0, 2}, -6},
                                         {{data, 16, 4, -1}, -6},
                                         {{data, 0, 4, 2}, -14},
                                         {{data, -1, 4, 2}, -14}};
  for (const auto& call : calls) {
    // The message is the index of the call in `calls`.
    for (const auto& [view, status] : faults) EXPECT_EQ(call(view), status) << &call - calls;
  }
  // Here the source is good and the fault sits in one of the destination planes, the last or the
  // middle one.
  EXPECT_EQ(ippiCopy_8u_C3P3R(image.View(), {good, good, View{nullptr, 16}}), -8);
  EXPECT_EQ(ippiRGBToYUV422_8u_C3P3R(image.View(), {good, View{data, 0}, good}), -14);
  // Three channels are numbered 0 to 2, so 3 names none.
  EXPECT_EQ(ippiSwapChannels_8u_C3IR(good, {0, 1, 3}), kPrimitiveBadArgument);
  EXPECT_EQ(ippiMulC_8u_C1IRSfs(good, {2}, 8), kPrimitiveBadArgument);
  EXPECT_TRUE(other.Matches(otherBefore));
  EXPECT_TRUE(image.Matches(imageBefore));
}

TEST(Status, SizeQueriesRefuseEmptyRegionsAndReportAtLeastAByte) {
  constexpr auto kType = InterpolationType::kNearest;
  const std::function<PrimitiveStatus(RegionSize, std::size_t&)> queries[] = {
      ippiFilterSharpenBorderGetBufferSize,
      [](RegionSize s, auto& bytes) {
        return ippiResizeGetSize_8u(s, {1, 1}, kType, bytes);
      },
      [](RegionSize s, auto& bytes) {
        return ippiResizeYUV422GetSize({1, 1}, s, kType, bytes);
      },
      [](RegionSize s, auto& bytes) {
        return ippiWarpAffineGetSize({1, 1}, s, bytes);
      },
  };
  for (const auto& query : queries) {
    // Starts at zero, so the last check also shows that the query has stored a size.
    std::size_t bytes = 0;
    EXPECT_EQ(query({5, 0}, bytes), -6);
    EXPECT_EQ(query({1, 1}, bytes), 0);
    EXPECT_GE(bytes, 1u);
  }
}

TEST(Status, OffsetsReachBeyondFourGigabytes) {
  constexpr std::ptrdiff_t kPitch = 0x7000'0000;
  // Three full lines and the single byte of the fourth.
  constexpr std::size_t kSize = 3 * kPitch + 1;
  // Only the four pages that are touched take memory.
  void* const memory = mmap(nullptr, kSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  // Unmaps the memory on each way out, including the early return of a failed ASSERT.
  const std::shared_ptr<void> guard(memory, [](void* p) { munmap(p, kSize); });
  const View tall{static_cast<uint8_t*>(memory), kPitch, 1, 4};
  std::array<uint8_t, 4> samples = {1, 2, 3, 4};
  // Writes one byte to each of the four distant lines, which tests the offsets of a destination.
  ASSERT_EQ(ippiCopy_8u_C1R({samples.data(), 1, 1, 4}, tall), kPrimitiveOk);

  WarpSpec flip;
  // Maps line y to 3 - y, so the warp has to read the distant lines in reverse, which tests the
  // offsets of a source.
  ASSERT_EQ(ippiWarpAffineNearestInit({1, 4}, {1, 4}, {{{1, 0, 0}, {0, -1, 3}}}, flip), 0);
  ASSERT_EQ(ippiWarpAffineNearest_8u_C1R(tall, {samples.data(), 1, 1, 4}, 0, flip), kPrimitiveOk);
  EXPECT_EQ(samples, (std::array<uint8_t, 4>{4, 3, 2, 1}));
}

}  // namespace
}  // namespace qx::test
