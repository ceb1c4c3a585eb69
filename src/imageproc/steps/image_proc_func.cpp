/*
 * Composes the documentation of a channel's list from a common lead and the channel's meaning in
 * each image format.
 */
#include "imageproc/steps/image_proc_func.h"

namespace qx {

std::string BuildChannelListHelpText(int channel, bool bayer) {
  const std::string lead = "Parameters in this list will be applied to the ";
  // Fits between "RGB" and " images": channel 2 reads "RGB or Bayer images" with Bayer, and "RGB
  // images" without.
  const char* const orBayer = bayer ? " or Bayer" : "";
  switch (channel) {
    case 0:
      return lead + "GREY channel for MONO images, the RED channel for RGB" + orBayer +
             " images or the Y channel for YUV images";
    case 1:
      return lead + "GREEN channel for RGB images" +
             (bayer ? ", the GREEN channel of the RED-GREEN lines for Bayer images" : "") +
             " or the U channel for YUV images";
    case 2:
      return lead + "BLUE channel for RGB" + orBayer + " images or the V channel for YUV images";
    case 3:
      return bayer ? lead + "GREEN channel of the BLUE-GREEN lines for Bayer images" : "";
    default:
      return lead;
  }
}

}  // namespace qx
