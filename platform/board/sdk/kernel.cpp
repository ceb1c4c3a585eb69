/*
 * Carries out kernel calls that arrive as a signature and a C argument list. CallKernel picks a
 * handler by the whole signature, and Invoke unpacks the arguments by the handler's parameter
 * types and lets a planned failure answer first. The handlers write the board's settings or the
 * counters of its snap queue, and ReadNodeProperty reads both back by property name.
 */
#include "board/sdk/kernel.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "board/parse_number.h"

namespace qx::board {
namespace {

constexpr int kUnknown = -1;

using Text = std::string_view;

std::atomic<int>* FindCounter(Board& board, Text property) {
  SnapQueue::Counters& counters = board.snaps.GetCounters();
  if (property == kSdkNodeLineCount) return &counters.lines;
  if (property == kSdkNodeSnapStatus) return &counters.status;
  return property == kSdkNodeTriggerCount ? &counters.triggers : nullptr;
}

bool IsSetting(Text property) {
  constexpr Text kSettings[] = {kSdkNodeLineMode, kSdkNodeGreyGpoEnable, kSdkNodeGreySyncOutMode,
                                kSdkNodeRgbSyncOutMode};
  return std::ranges::count(kSettings, property) > 0;
}

int SetProperty(Board& board, Text node, Text property, Text value) {
  // The value must be a number even for a setting, which is kept as text, since ReadNodeProperty
  // relies on parsing that text again.
  const std::optional<int> number = ParseNumber<int>(value);
  if (node != kSdkGrabNode || !number) return kUnknown;
  if (std::atomic<int>* counter = FindCounter(board, property)) {
    *counter = *number;
  } else if (IsSetting(property)) {
    board.Settings()->nodeProperties[std::string(property)] = value;
  } else {
    return kUnknown;
  }
  return 0;
}

// The unnamed parameters matter: Invoke reads one argument for each, and passes them to Notice
// with the rest.
int CallNode(Board& board, Text node, Text function, int value, int, int, int, int, int, int) {
  if (node != kSdkGrabNode) return kUnknown;
  if (function == kSdkNodeSetSerialSettings) {
    board.Settings()->baudRate = value;
    return 0;
  }
  return function == kSdkNodeUpdate ? 0 : kUnknown;
}

int SetTiming(Board& board, int a, int b, int c, int d, int e, int f, int g, int h) {
  board.Settings()->syncTiming = {a, b, c, d, e, f, g, h};
  return 0;
}

int SetPixelClock(Board& board, int hertz, int, int) {
  board.Settings()->syncPixelClockHz = hertz;
  return 0;
}

template <typename Parameter>
Parameter NextArgument(va_list arguments) {
  if constexpr (std::is_same_v<Parameter, Text>) {
    // A string_view must not be built from a null pointer, so a null text becomes an empty one.
    const char* text = va_arg(arguments, const char*);
    return text ? text : "";
  } else {
    return va_arg(arguments, int);
  }
}

// The handler's declaration alone decides what is read, as two texts and seven integers for
// CallNode, so the caller's arguments have to match it.
template <typename... Parameters>
int Invoke(int (*function)(Board&, Parameters...), Board& board, Text name, va_list arguments) {
  // Braces take the arguments from left to right.
  const std::tuple<Parameters...> values{NextArgument<Parameters>(arguments)...};
  return std::apply(
      [&](auto... value) {
        // A planned failure returns its code before the handler runs, so the handler changes
        // nothing.
        const std::optional<CallFailure> failure = board.calls.Notice(name, value...);
        return failure ? failure->code : function(board, value...);
      },
      values);
}

}  // namespace

int CallKernel(Board& board, Text signature, va_list arguments) {
  const Text name = signature.substr(0, signature.find('@'));
  if (signature == kSdkKernelSetProperty) return Invoke(SetProperty, board, name, arguments);
  if (signature == kSdkKernelCallNode) return Invoke(CallNode, board, name, arguments);
  if (signature == kSdkKernelSetTiming) return Invoke(SetTiming, board, name, arguments);
  if (signature == kSdkKernelSetPixelClock) return Invoke(SetPixelClock, board, name, arguments);
  return kUnknown;
}

int ReadNodeProperty(Board& board, const char* node, const char* property, int& value) {
  if (const auto failure = board.calls.Notice("qxKernelGetNodePropS", node, property)) {
    return failure->code;
  }
  if (Text(node) != kSdkGrabNode) return kUnknown;
  // Beats of a periodic trigger are added only when some call works them out, so without this the
  // counter would lag behind.
  if (Text(property) == kSdkNodeTriggerCount) board.snaps.CountTriggers();
  if (const std::atomic<int>* counter = FindCounter(board, property)) {
    value = *counter;
    return 0;
  }
  if (!IsSetting(property)) return kUnknown;
  const auto settings = board.Settings();
  const auto found = settings->nodeProperties.find(property);
  // A setting that was never written reads as 0. `settings` must live until here, as `found`
  // points into its map.
  value = found != settings->nodeProperties.end() ? *ParseNumber<int>(found->second) : 0;
  return 0;
}

}  // namespace qx::board
