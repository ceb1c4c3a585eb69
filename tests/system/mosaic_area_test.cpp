// A Bayer camera's area of interest: the mosaic that the board cuts out starts with the colour that
// lies at the area's offset.

#include <array>
#include <set>

#include "support/scoped_variable.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

using Bgr = std::array<int, 3>;

// Red 50, green 100 and blue 25 everywhere, as packed RGB stores them.
constexpr board::Rgb kFlat = {50, 100, 25};
constexpr Bgr kFlatInMemory = {25, 100, 50};

class MosaicArea : public SystemTest {
 protected:
  // The colours that a frame holds, each once.
  static std::set<Bgr> ColoursOf(const host::Frame& frame) {
    std::set<Bgr> colours;
    for (int y = 0; y < frame.Image().height; ++y) {
      for (int x = 0; x < frame.Image().width; ++x) {
        colours.insert(
            {SampleAt(frame, x, y, 0), SampleAt(frame, x, y, 1), SampleAt(frame, x, y, 2)});
      }
    }
    return colours;
  }
};

TEST_F(MosaicArea, ParityIsThatOfTheFirstPixelCutOut) {
  // Bit 0 of a parity is the phase of the columns, bit 1 that of the lines: in a red-green mosaic
  // the second column starts green-red, the second line green-blue.
  const struct {
    const char *mosaic, *parity;
    int activeX, x, y;
    const char* cutOut;
  } cases[] = {
      {"RG", "Red-green", 0, 0, 0, "Red-green"},  {"RG", "Red-green", 0, 1, 0, "Green-red"},
      {"RG", "Red-green", 0, 0, 1, "Green-blue"}, {"RG", "Red-green", 0, 1, 1, "Blue-green"},
      {"RG", "Red-green", 0, 2, 2, "Red-green"},  {"RG", "Red-green", 1, 0, 0, "Green-red"},
      {"RG", "Red-green", 1, 1, 0, "Red-green"},  {"GB", "Green-blue", 0, 1, 0, "Blue-green"},
      {"GB", "Green-blue", 0, 2, 3, "Red-green"}, {"GR", "Green-red", 0, 3, 1, "Green-blue"},
  };
  for (const char* serial : {"OD0001", "OC0001"}) {
    const std::string camera = std::string("CameraDescriptions/") +
                               (serial[1] == 'D' ? "Digital_Generic/" : "CameraLink_Generic/");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(serial) + " " + c.mosaic + " at " + std::to_string(c.activeX) + "+" +
                   std::to_string(c.x) + ", " + std::to_string(c.y));
      const ScopedVariable mosaic("QX_BOARD_MOSAIC", c.mosaic);
      Open(serial);
      Board().SetPicture(board::PaintPicture(4, 4, 8, [](int, int) { return kFlat; }));
      Set(camera + "Format", "Bayer");
      Set(camera + "BayerParity", c.parity);
      Set(camera + "ActiveVideoAoi/X", std::to_string(c.activeX));
      Set({{"Camera/AoiMode", "User"}, {"Camera/Aoi/W", "16"}, {"Camera/Aoi/H", "8"}});
      Set("Camera/Aoi/X", std::to_string(c.x));
      Set("Camera/Aoi/Y", std::to_string(c.y));

      Set("ImageProcessing/ColorProcessing", "Raw");
      EXPECT_EQ(Grab()["Image/BayerMosaicParity"].GetText(), c.cutOut);
      Set({{"ImageProcessing/ColorProcessing", "ColorBayer"},
           {"ImageDestination/PixelFormat", "RGB888Packed"}});
      const host::Frame frame = Grab();
      EXPECT_EQ(Summary(frame), "OK RGB888Packed 16x8");
      EXPECT_EQ(ColoursOf(frame), std::set{kFlatInMemory});
    }
  }
}

}  // namespace
}  // namespace qx::test
