// What all image primitives share: their status, their form as named objects, and their arguments.
//
// A primitive runs on the calling thread, keeps no state and may run on any number of threads at
// once, so a caller parallelises it by handing it blocks of lines. Primitives that follow each
// other on one image are fastest when chained over a few lines at a time, while those are cached.
//
// The width and height of a call's FIRST view (or first plane) are the region it works on; of every
// other view only data and pitch count. Pitches are in bytes and may exceed the line. Nothing
// outside a line's first and last addressed sample is touched. Samples in between that a call
// leaves unchanged may be rewritten with their own value: threads must not share a line by channel.
//
// A name ends in the sample type and the layout: C1 to C4 are that many interleaved channels, AC4
// is C4 whose fourth channel keeps its value, P3 and P4 are planes, and I means in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "qx/image_view.h"

namespace qx {

// A call that fails has written nothing. There are no warnings.
enum PrimitiveStatus : int {
  kPrimitiveOk = 0,
  kPrimitiveBadArgument = -5,  // outside what the primitive's comment allows
  kPrimitiveBadSize = -6,      // a width or height below 1
  kPrimitiveNullPointer = -8,  // no data, or a plan that was never initialised
  kPrimitiveBadStep = -14,     // a pitch below 1
};

// A function that knows its name, for the message when it fails. Primitives are constants that
// exist before any code runs: tables and template arguments can point or refer to them.
template <typename... Arguments>
struct Primitive {
  const char* name;
  PrimitiveStatus (*function)(Arguments...);

  [[nodiscard]] PrimitiveStatus operator()(Arguments... arguments) const {
    return function(arguments...);
  }

  // For a routine whose messages name the role in which it calls the primitive.
  constexpr Primitive As(const char* role) const { return {role, function}; }
};

struct RegionSize {
  int width = 0;
  int height = 0;

  bool operator==(const RegionSize&) const = default;
};

// The planes of one image, each with its own pitch. Several may be the same memory.
template <typename Sample, std::size_t kCount>
using PlaneViews = std::array<ImageView<Sample>, kCount>;

enum class InterpolationType { kNearest = 1, kLinear = 2, kCubic = 6 };

// (source, destination); the two do not overlap.
template <typename From, typename To = From>
using TransferPrimitive = Primitive<ImageView<const From>, ImageView<To>>;

// (packed source, destination planes)
template <typename Sample, std::size_t kPlanes>
using SplitPrimitive = Primitive<ImageView<const Sample>, const PlaneViews<Sample, kPlanes>&>;

// (source planes, packed destination)
template <typename Sample, std::size_t kPlanes>
using MergePrimitive = Primitive<const PlaneViews<const Sample, kPlanes>&, ImageView<Sample>>;

}  // namespace qx
