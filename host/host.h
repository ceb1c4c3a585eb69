// All of the host library.
//
//   qx::host::Plugin plugin;
//   qx::host::Device device = plugin.Open("OD0001");
//   device["ImageDestination/PixelFormat"].Set("Mono8");
//   device.Capture(10, [](qx::host::Frame& frame, int number) {
//     if (frame.IsOk()) WritePng(frame.Image(), std::to_string(number) + ".png");
//   });
#pragma once

#include "host/component.h"
#include "host/device.h"
#include "host/error.h"
#include "host/frame.h"
#include "host/picture_file.h"
#include "host/plugin.h"
