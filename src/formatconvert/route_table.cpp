/*
 * Turns a pair of pixel formats into the list of routines that convert one into the other.
 * FindRoute lets only supported pairs through and hands them to AppendStages, which takes the
 * first fitting rule of kRules and follows its two hops. A hop with a routine becomes one stage; a
 * hop without one is resolved by looking up the table again for the shorter way, so long routes
 * are put together from short ones. All state is constant and the work is a plain recursion, so a
 * route depends on nothing but the two formats.
 */
#include "formatconvert/route_table.h"

#include <algorithm>
#include <cstdint>

#include "formatconvert/format_families.h"
#include "formatconvert/routines/bit_field_routines.h"
#include "formatconvert/routines/color_space_routines.h"
#include "formatconvert/routines/mono_routines.h"
#include "formatconvert/routines/rgb_routines.h"
#include "formatconvert/routines/yuv_layout_routines.h"
#include "formatconvert/routines/yuv_routines.h"

namespace qx {
namespace {

using namespace formats;
using Format = TImageBufferPixelFormat;
using std::uint16_t;
using std::uint8_t;

// Formats that differ only in depth, by rising depth.
constexpr std::array<Format, 5> kDepthFamilies[] = {
    {ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16},
    {ibpfRGB888Packed, ibpfRGB101010Packed, ibpfRGB121212Packed, ibpfRGB141414Packed,
     ibpfRGB161616Packed},
    {ibpfYUV422Packed, ibpfYUV422_10Packed},
    {ibpfYUV422_UYVYPacked, ibpfYUV422_UYVY_10Packed},
    {ibpfYUV444Packed, ibpfYUV444_10Packed},
    {ibpfYUV444_UYVPacked, ibpfYUV444_UYV_10Packed},
};

// The format with the samples of `shape` and the depth of `depth`.
Format AtDepthOf(Format shape, Format depth) {
  // There is no test for a missing family: `shape` has to be a member of one of the rows above.
  const auto family = std::ranges::find_if(
      kDepthFamilies, [&](const auto& members) { return std::ranges::count(members, shape) > 0; });
  // Depths rise in steps of two from 8, so 8 gives index 0, 10 gives 1 and 16 gives 4. The YUV
  // rows name only two members and the rest of their arrays is value-initialized, so those shapes
  // may be asked for 8 or 10 bits only.
  return family->at((FindPixelFormat(depth)->bitDepth - 8) / 2);
}

// The format that a hop leads to: a fixed one, or one that depends on the pair being converted.
class Waypoint {
 public:
  using Choice = Format (*)(Format from, Format to);

  // Both constructors are implicit, so that the table can name either a format or one of the
  // choice functions below in the same place.
  constexpr Waypoint(Format format) : format_(format) {}
  constexpr Waypoint(Choice choice) : choice_(choice) {}

  // A choice, where there is one, takes precedence over the fixed format.
  Format For(Format from, Format to) const { return choice_ ? choice_(from, to) : format_; }

 private:
  Format format_ = ibpfRaw;
  // Null marks a fixed waypoint.
  Choice choice_ = nullptr;
};

// For a stage that changes samples but not the format, such as the swap of red and blue before
// deep RGB becomes mono.
Format Source(Format from, Format) { return from; }
Format Destination(Format, Format to) { return to; }
Format SourceAt8Bits(Format from, Format) { return AtDepthOf(from, ibpfMono8); }
Format DestinationAt8Bits(Format, Format to) { return AtDepthOf(to, ibpfMono8); }
// For an RGB121212Packed source this is Mono12, so that the step to mono loses no depth; any
// narrowing is left to the rest of the route.
Format MonoAtSourceDepth(Format from, Format) { return AtDepthOf(ibpfMono8, from); }
Format MonoAtDestinationDepth(Format, Format to) { return AtDepthOf(ibpfMono8, to); }

// A hop without a routine reaches its waypoint by that pair's own route.
struct Hop {
  // By default a hop goes all the way to the destination, which is what an omitted second hop of a
  // rule relies on.
  Waypoint waypoint = Destination;
  RouteStage stage{};
};

// Leaves the stage without a routine, which makes AppendStages look up the way there. If the image
// already has that format, the hop adds no stage.
constexpr Hop Via(Waypoint waypoint) { return {waypoint}; }
constexpr Hop To(Waypoint waypoint, ConversionRoutine routine,
                 LentChroma chroma = LentChroma::kNone) {
  return {waypoint, {.convert = routine, .chroma = chroma}};
}
// The type of the routine selects the overload: one that takes two images is stored in `convert`,
// one that takes an image and a new format in `convertInPlace`. AppendStages tests both.
constexpr Hop To(Waypoint waypoint, InPlaceRoutine routine) {
  return {waypoint, {.convertInPlace = routine}};
}
// The pack lets a rule pass a LentChroma along with its routine.
constexpr Hop By(auto... routine) { return To(Destination, routine...); }

// For an image whose first planes already are the new format.
void Relabel(const Image&, Format) {}

// After a rule's hops, the route of the format reached leads on to the destination.
struct Rule {
  PixelFormatSet from;
  PixelFormatSet to;
  Hop first;
  // If left out, it leads from the first waypoint to the destination through the table.
  Hop second{};
};

// The first rule that fits a pair holds. The formats on the way are part of the result: they decide
// at which depth, and by which arithmetic, colours are computed.
// clang-format off
constexpr Rule kRules[] = {
  // Bit fields are unpacked first and packed last.
  {ibpfMono12Packed_V1, kAny, To(ibpfMono12, UnpackMono12Packed_V1)},
  {ibpfMono12Packed_V2, kAny, To(ibpfMono12, UnpackMono12Packed_V2)},
  {ibpfBGR101010Packed_V2, ibpfMono8, To(ibpfRGB888Packed, UnpackBGR101010Packed_V2_ToRGB888)},
  {ibpfBGR101010Packed_V2, kAny, To(ibpfRGB101010Packed, UnpackBGR101010Packed_V2)},
  {kAny, ibpfMono12Packed_V1, Via(ibpfMono12), By(PackMono12Packed_V1)},
  {kAny, ibpfMono12Packed_V2, Via(ibpfMono12), By(PackMono12Packed_V2)},

  // Deep sources keep more than 8 bits on these routes...
  {kDeepMono, kDeepMono, By(Mono16ToMono16)},
  {kDeepMono, kDeepRGB, Via(MonoAtDestinationDepth), By(Mono16ToRGB16Packed)},
  {kDeepMono, ibpfBGR101010Packed_V2, Via(ibpfMono10), By(PackToBGR101010Packed_V2)},
  {kDeepMono, kDeepYUV422, Via(ibpfMono10), By(MonoToYUV422Packed)},
  {kDeepMono, kDeepYUV444, Via(ibpfMono10), By(Mono16ToYUV444Packed)},

  {kDeepRGB, kMono, To(Source, CopySwappingRedAndBlue), To(MonoAtSourceDepth, RedFirstToMono16)},
  {kDeepRGB, kDeepRGB, By(Mono16ToMono16)},
  {kDeepRGB, ibpfBGR101010Packed_V2, Via(ibpfRGB101010Packed), By(PackToBGR101010Packed_V2)},
  {kDeepRGB, kDeepYUV444, Via(ibpfRGB101010Packed), By(RGBPackedToYUV444Packed)},

  {kDeepYUV422, kDeepMono, To(ibpfMono10, YUV422_10PackedToMono)},
  {kDeepYUV422, {kDeepRGB, ibpfBGR101010Packed_V2},
   Via(ibpfYUV422_10Packed), To(ibpfRGB101010Packed, YUV422PackedToRGBPacked)},
  {kDeepYUV422, kDeepYUV422, By(YUV422PackedFormatFlip)},
  {kDeepYUV422, kDeepYUV444, By(YUV422PackedToYUV444Packed<uint16_t>)},

  {kDeepYUV444, kDeepMono, To(ibpfMono10, YUV444PackedToMono<uint16_t>)},
  {kDeepYUV444, {kDeepRGB, ibpfBGR101010Packed_V2},
   To(ibpfRGB101010Packed, YUV444PackedToRGBPacked<uint16_t>)},
  {kDeepYUV444, kDeepYUV422, By(YUV444PackedToYUV422Packed<uint16_t>)},
  {kDeepYUV444, kDeepYUV444, By(ReorderYUV444_10Packed)},

  // ...and are narrowed first on all others. Narrowed 4:4:4 does not reach RGB by the primitive.
  {kDeepYUV444, kPackedRGB, Via(SourceAt8Bits), By(YUV444PackedToRGBPacked<uint8_t>)},
  {kDeepYUV444, kPlanarRGB, Via(ibpfRGB888Packed)},
  {kDeep, kAny, To(SourceAt8Bits, Mono16ToMono8)},

  // From here on the source has 8 bits.
  {kAny, kDeep, Via(DestinationAt8Bits), By(Mono8ToMono16)},
  {{ibpfMono8, kRGB}, ibpfYUV422_UYVYPacked, Via(ibpfYUV422Packed)},

  {ibpfMono8, ibpfRGBx888Packed, By(Mono8ToRGBx888Packed)},
  {ibpfMono8, kPackedRGB, By(Mono8ToRGB888Packed)},
  {ibpfMono8, kPlanarRGB, By(Mono8ToRGBx888Planar)},
  {ibpfMono8, ibpfBGR101010Packed_V2, By(PackToBGR101010Packed_V2_FromMono8)},
  {ibpfMono8, ibpfYUV411_UYYVYY_Packed, By(Mono8ToYUV411_UYYVYY_Packed)},
  {ibpfMono8, ibpfYUV422Packed, By(Mono8ToYUV422Packed, LentChroma::kNeutralForSource)},
  {ibpfMono8, ibpfYUV422Planar, By(Mono8ToYUV422Planar)},
  {ibpfMono8, kYUV444, By(Mono8ToYUV444Packed)},

  {kPackedRGB, ibpfBGR101010Packed_V2, By(PackToBGR101010Packed_V2_FromRGB888)},
  {kRGB, ibpfYUV411_UYYVYY_Packed, Via(ibpfYUV422Packed)},
  {kRGB, kYUV444, Via(ibpfBGR888Packed), To(ibpfYUV444Packed, BGR888PackedToYUV444Packed)},

  {ibpfRGBx888Packed, ibpfMono8, By(RGBx888PackedToMono8)},
  {ibpfRGBx888Packed, ibpfRGBx888Planar, By(RGBx888PackedToRGBx888Planar)},
  {ibpfRGBx888Packed, kAny, To(ibpfRGB888Packed, RGBx888PackedToRGB888Packed)},

  {ibpfRGB888Packed, ibpfMono8, By(RGBPackedToMonoNoAlpha)},
  {ibpfRGB888Packed, ibpfBGR888Packed, By(RGB888PackedToBGR888Packed)},
  {ibpfRGB888Packed, ibpfRGBx888Packed, By(RGB888PackedToRGBx888Packed)},
  {ibpfRGB888Packed, kPlanarRGB, By(RGB888PackedToRGBx888Planar)},
  {ibpfRGB888Packed, ibpfYUV422Packed, By(RGB888PackedToYUV422Packed)},
  {ibpfRGB888Packed, ibpfYUV422Planar, By(RGB888PackedToYUV422Planar)},

  {ibpfBGR888Packed, ibpfMono8, By(RGBPackedToMonoNoAlpha)},
  {ibpfBGR888Packed, kPackedRGB, To(ibpfRGB888Packed, RGB888PackedToBGR888Packed)},
  {ibpfBGR888Packed, kPlanarRGB, By(BGR888PackedToRGBx888Planar)},
  {ibpfBGR888Packed, ibpfYUV422Packed, By(BGR888PackedToYUV422Packed)},
  {ibpfBGR888Packed, ibpfYUV422Planar, By(BGR888PackedToYUV422Planar)},

  {ibpfRGBx888Planar, ibpfRGB888Planar, By(Relabel)},
  {ibpfRGB888Planar, ibpfRGBx888Planar, By(CopyPlanes)},
  {kPlanarRGB, ibpfRGBx888Packed, Via(ibpfRGBx888Planar), By(RGBx888PlanarToRGBx888Packed)},
  {kPlanarRGB, ibpfBGR888Packed, By(RGBx888PlanarToBGR888Packed)},
  {kPlanarRGB, ibpfYUV422Planar, By(RGBx888PlanarToYUV422Planar)},
  {kPlanarRGB, kAny, To(ibpfRGB888Packed, RGBx888PlanarToRGB888Packed)},

  {ibpfYUV411_UYYVYY_Packed, ibpfMono8, By(YUV411_UYYVYY_PackedToMono)},
  {ibpfYUV411_UYYVYY_Packed, kRGB, Via(ibpfYUV422Packed)},
  {ibpfYUV411_UYYVYY_Packed, kYUV422, By(YUV411PackedToYUV422Packed)},
  {ibpfYUV411_UYYVYY_Packed, ibpfYUV422Planar, By(YUV411_UYYVYY_PackedToYUV422Planar)},
  {ibpfYUV411_UYYVYY_Packed, kYUV444, By(YUV411PackedToYUV444Packed)},

  {kYUV422, ibpfYUV411_UYYVYY_Packed, By(YUV422PackedToYUV411_UYYVYY_Packed)},
  {kYUV422, kYUV422, By(YUV422PackedFormatFlip)},
  {kYUV422, ibpfYUV422Planar, By(YUV422PackedToYUV422Planar)},
  {kYUV422, kYUV444, By(YUV422PackedToYUV444Packed<uint8_t>)},
  {ibpfYUV422_UYVYPacked, kAny, Via(ibpfYUV422Packed)},
  {ibpfYUV422Packed, ibpfMono8, By(YUV422PackedToMono, LentChroma::kScratchForDestination)},
  {ibpfYUV422Packed, ibpfBGR888Packed, By(YUV422PackedToBGR888Packed)},
  {ibpfYUV422Packed, kRGB, To(ibpfRGB888Packed, YUV422PackedToRGB888Packed)},

  {ibpfYUV422Planar, ibpfMono8, By(Relabel)},
  {ibpfYUV422Planar, ibpfBGR888Packed, By(YUV422PlanarToBGR888Packed)},
  {ibpfYUV422Planar, ibpfRGBx888Packed,
   By(YUV422PlanarToRGBx888Packed), By(CopySwappingRedAndBlue)},
  {ibpfYUV422Planar, kPlanarRGB, By(YUV422PlanarToRGBx888Planar)},
  {ibpfYUV422Planar, kRGB, To(ibpfRGB888Packed, YUV422PlanarToRGB888Packed)},
  {ibpfYUV422Planar, ibpfYUV411_UYYVYY_Packed, By(YUV422PlanarToYUV411_UYYVYY_Packed)},
  {ibpfYUV422Planar, kYUV422, By(YUV422PlanarToYUV422Packed)},
  {ibpfYUV422Planar, kYUV444, By(YUV422PlanarToYUV444Packed)},

  {kYUV444, ibpfMono8, By(YUV444PackedToMono<uint8_t>)},
  {kYUV444, ibpfRGBx888Packed, By(YUV444PackedToRGBPacked<uint8_t>)},
  {kYUV444, kRGB, Via(ibpfYUV444Packed), To(ibpfBGR888Packed, YUV444PackedToBGR888Packed)},
  {kYUV444, ibpfYUV411_UYYVYY_Packed, By(YUV444PackedToYUV411_UYYVYY_Packed)},
  {kYUV444, kYUV422, By(YUV444PackedToYUV422Packed<uint8_t>)},
  {kYUV444, ibpfYUV422Planar, Via(ibpfYUV422Packed)},
  {kYUV444, kYUV444, By(ReorderYUV444Packed)},
};
// clang-format on

constexpr const Rule* FindRule(Format from, Format to) {
  // Searches in table order, so a narrow rule must stand before a broader one that also fits.
  // BGR101010Packed_V2 to Mono8 unpacks straight to 8 bits only because its rule precedes the one
  // to kAny. Without a match the result is the end of the table, not null.
  return std::ranges::find_if(
      kRules, [&](const Rule& rule) { return rule.from.Contains(from) && rule.to.Contains(to); });
}

// Runs at compile time, so a format added to kConvertibleFormats without rules stops the build. It
// shows that each pair has a rule, not that following the rules comes to an end: a new hop without
// a routine must not lead back to the pair it started from.
constexpr bool EveryPairHasARule() {
  for (const Format from : kConvertibleFormats) {
    for (const Format to : kConvertibleFormats) {
      if (from != to && FindRule(from, to) == std::end(kRules)) return false;
    }
  }
  return true;
}
static_assert(EveryPairHasARule());

// Appends the stages from `from` to `to`, calling itself for hops without a routine.
// Mono12Packed_V1 to Mono12Packed_V2, for example, first unpacks to Mono12. The default second hop
// then looks up Mono12 to Mono12Packed_V2, whose own first hop is already at Mono12 and adds
// nothing, and whose second packs. The route has two stages.
void AppendStages(Route& route, Format from, Format to) {
  if (from == to) return;
  // Dereferenced without a test; the pair must be one that the table covers.
  const Rule& rule = *FindRule(from, to);
  Format reached = from;
  // Each hop is a copy, because its result is filled in for this pair while the table stays
  // constant.
  for (Hop hop : {rule.first, rule.second}) {
    // Waypoints are chosen from the pair of this call, not from `reached`, so in a second hop
    // "source" still means the format that the rule began with.
    hop.stage.result = hop.waypoint.For(from, to);
    if (hop.stage.convert || hop.stage.convertInPlace) {
      route.Append(hop.stage);
    } else {
      // Starts at the format reached so far, so a second hop continues from the first.
      AppendStages(route, reached, hop.stage.result);
    }
    reached = hop.stage.result;
  }
  // Does nothing if the hops ended at the destination. It matters for a rule whose last waypoint
  // is fixed: RGB to 4:4:4 ends in YUV444Packed, and a destination of YUV444_UYVPacked still needs
  // the reordering stage.
  AppendStages(route, reached, to);
}

}  // namespace

// An empty optional means that the pair is not supported; a route without stages means that there
// is nothing to convert.
std::optional<Route> FindRoute(Format source, Format destination) {
  // Equal formats pass even if they are outside the table, as AppendStages returns before it looks
  // for a rule. Other pairs must be stopped here, before that lookup.
  if (source != destination && !(kAny.Contains(source) && kAny.Contains(destination))) return {};
  Route route;
  AppendStages(route, source, destination);
  return route;
}

}  // namespace qx
