// The fixture for tests of the whole driver: the real plug-in, loaded by the host library, on a
// fresh rack of simulated boards.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/control.h"
#include "host/host.h"
#include "support/test_home.h"

namespace qx::test {

// Long enough that only a fault lets it run out.
inline constexpr std::chrono::seconds kPatience{30};

class SystemTest : public testing::Test {
 protected:
  using Values = std::initializer_list<std::pair<const char*, const char*>>;

  // Loaded by the first call, so a test can define its own rack before that.
  host::Plugin& Plugin() {
    if (!plugin_) plugin_.emplace();
    return *plugin_;
  }

  // Closes the device that is open, if any.
  void Open(const std::string& serial) {
    device_.reset();
    board_.emplace(serial);
    device_.emplace(Plugin().Open(serial));
  }
  void Close() { device_.reset(); }
  // As a new process would find things: only what was stored survives.
  void Restart(const std::string& serial) {
    device_.reset();
    plugin_.reset();
    Open(serial);
  }

  // These two belong to the last Open.
  host::Device& Device() { return device_.value(); }
  board::BoardControl& Board() { return board_.value(); }

  // Paths are those of host::Device.
  host::Component At(const std::string& path) { return Device()[path]; }
  std::string Get(const std::string& path) { return At(path).GetText(); }
  void Set(const std::string& path, const std::string& value) { At(path).SetText(value); }
  void Set(Values values) {
    for (const auto& [path, value] : values) Set(path, value);
  }
  // The names of a list's entries that are not hidden.
  std::vector<std::string> VisibleIn(const std::string& path) {
    std::vector<std::string> names;
    for (const host::Component entry : At(path).Entries()) {
      if (!entry.IsHidden()) names.push_back(entry.Name());
    }
    return names;
  }

  host::Frame Grab() { return Device().Grab(); }
  host::Frame NextFrame() { return Device().Wait(kPatience).value(); }

  // Such as "OK Mono8 248x250".
  static std::string Summary(const host::Frame& frame) {
    if (!frame.HasImage()) return frame.ResultText();
    const host::Picture& image = frame.Image();
    return frame.ResultText() + " " + image.FormatName() + " " + std::to_string(image.width) + "x" +
           std::to_string(image.height);
  }
  // Sample `index` of a pixel, in memory order, of a mono or packed RGB image.
  static int SampleAt(const host::Frame& frame, int x, int y, int index = 0) {
    const PixelFormatInfo& info = *FindPixelFormat(frame.Image().format);
    const int size = (info.bitDepth + 7) / 8;
    int value = 0;
    std::memcpy(&value, &frame.Image().Line(y)[x * info.bytesPerPixel + index * size], size);
    return value;
  }
  // The board's recorded waits for `requests` requests back in step with it: each request waited
  // for its own frame at most once, and looked at the board after it at most once, which costs no
  // wait.
  static void ExpectInStep(const std::vector<std::string>& waits, int requests) {
    const auto looks = std::ranges::count(waits, "WaitForSnap(0)");
    EXPECT_LE(looks, requests) << testing::PrintToString(waits);
    EXPECT_LE(std::ssize(waits) - looks, requests) << testing::PrintToString(waits);
  }
  // The code of the host::Error that `action` throws; 0 if it throws none.
  static int CodeOf(const auto& action) {
    try {
      action();
      return 0;
    } catch (const host::Error& error) {
      return error.Code();
    }
  }

 private:
  board::FreshRack rack_;
  std::optional<host::Plugin> plugin_;
  std::optional<board::BoardControl> board_;
  std::optional<host::Device> device_;
};

}  // namespace qx::test
