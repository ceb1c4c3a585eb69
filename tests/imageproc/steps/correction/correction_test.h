// What the tests of the three correction steps share.
#pragma once

#include "fixtures/step_test.h"
#include "fixtures/test_driver.h"

namespace qx::test {

using Attributes = std::map<int, int>;

// merge adds only the keys that are still absent, so an attribute passed here wins over the same
// one in the image, and the image's others are kept.
inline TestImage With(Attributes attributes, TestImage image) {
  attributes.merge(image.attributes);
  image.attributes = std::move(attributes);
  return image;
}

inline TestImage Flat(int value, int width = 4, int height = 2,
                      TImageBufferPixelFormat format = ibpfMono8) {
  return TestImage::Mono(format, width, height, [=](int, int) { return value; });
}

class CorrectionTest : public StepTest {
 protected:
  using Bytes = std::vector<std::uint8_t>;

  Bytes Record(const std::string& name) {
    return Driver()["DeviceSpecificData/" + name].GetBytes();
  }
  // As loading a setting would.
  void Load(const std::string& name, const Bytes& record) {
    Driver()["DeviceSpecificData/" + name].SetBytes(record);
    // Writing the bytes is not enough, as the step takes them up in this update.
    Driver().UpdateAllFuncObjects();
  }

  int TimesLogged(const std::string& text) {
    const std::string log = Driver().LogText();
    int count = 0;
    // The search goes on one character after the last hit, so hits that overlap count as well.
    for (auto at = log.find(text); at != log.npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
};

}  // namespace qx::test
