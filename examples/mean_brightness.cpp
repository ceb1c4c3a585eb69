// Captures ten frames and prints how bright each one is.

#include <iostream>
#include <numeric>

#include "host/host.h"

int main() try {
  qx::host::Plugin plugin;
  qx::host::Device device = plugin.Open("OD0001");
  device["ImageDestination/PixelFormat"].Set("Mono8");

  device.Capture(10, [](qx::host::Frame& frame, int number) {
    // A frame that is not OK is passed over, so that fewer than ten lines may appear.
    if (!frame.IsOk()) return;
    const auto pixels = frame.Image().bytes;
    // The start value 0.0 makes the sum a double; an int could overflow on a large, bright frame.
    const double sum = std::accumulate(pixels.begin(), pixels.end(), 0.0);
    std::cout << "frame " << number << ": " << sum / pixels.size() << '\n';
  });
} catch (const qx::host::Error& error) {
  std::cerr << error.what() << '\n';
  return 1;
}
