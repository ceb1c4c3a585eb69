/*
 * Follows an image layout into the Image list of a request. Update takes over a layout or its
 * absence, and UpdateProps writes what changed to the properties; the fixture's Publish calls both
 * in that order. A handler attached to the entries of the list records the names of written
 * properties, so a test can see which writes were left out. ValuesIn renders a list as text, so
 * that a whole description is compared in one step.
 */
#include "driver/image/image_buffer.h"

#include <gmock/gmock.h>

#include "fixtures/test_driver.h"
#include "runtime/property/method_bridge.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"

namespace qx {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr char kNoImage[] =
    "MemoryMode=Auto Size=0 FooterSize=0 WidthTotal=0 HeightTotal=0 Width=0 Height=0 OffsetX=0 "
    "OffsetY=0 PixelFormat=Raw BytesPerPixel=0 BayerMosaicParity=Undefined ChannelCount=1 "
    "ChannelDesc= PixelPitch=0 LinePitch=0 ChannelBitDepth=0 ChannelOffset=0 ";

// All but the addresses, by position.
std::string ValuesIn(host::Component list) {
  std::string text;
  for (const host::Component entry : list.Entries()) {
    if (entry.Type() == ComponentType::kPointerProperty) continue;
    text += entry.Name() + '=' + entry.GetText() + ' ';
  }
  return text;
}

class ImageBuffer : public testing::Test {
 public:
  const LogMsgWriter& Log() const { return device_.Log(); }

 protected:
  ImageBuffer() {
    const CComponentRef handler = AddMethod<&ImageBuffer::NoteWrite>(root_, *this, {.name = "W"});
    for (const CComponentRef entry : root_.FindChild("Image").Entries()) {
      entry.AttachHandler(handler);
    }
  }

  void Describe(TImageBufferPixelFormat format, int width, int height, int offset = 0) {
    // Allocate has no memory to lay the image in without a buffer. An offset of up to 500 keeps
    // the 500 bytes inside memory_.
    layout_.SetBuffer(std::make_unique<CUserSuppliedBuffer>(&memory_[offset], 500));
    layout_.Allocate(format, width, height);
  }
  // Returns the names of the properties written.
  std::vector<std::string> Publish(const CImageLayout2D* layout, CComponentRef part = {}) {
    written_.clear();
    buffer_.Update(layout);
    buffer_.UpdateProps(part);
    return written_;
  }
  void NoteWrite(CComponentRef property) { written_.push_back(property.Name()); }

  const test::TestDeviceEntry device_;
  const OwnedComponent root_{AddList(kRootList, {.name = "Request"})};
  // Declaration order matters: the buffer is built from the log and the root list above, and
  // image_ looks up the list that CreateImageBufferList adds.
  CImageBuffer buffer_{CreateImageBufferList(root_), root_, "Image", device_.Log()};
  const host::Component image_ = host::Component{root_.Handle()}["Image"];
  std::array<std::uint8_t, 1000> memory_{};
  CImageLayout2D layout_;
  std::vector<std::string> written_;
};

TEST_F(ImageBuffer, DescribesEachImageInTurn) {
  Publish(nullptr);
  EXPECT_EQ(ValuesIn(image_), kNoImage);

  Describe(ibpfYUV422Planar, 8, 4);
  Publish(&layout_);
  // The Y plane takes 8 x 4 = 32 bytes, U and V 16 each, hence offsets 0, 32 and 48 and a size of
  // 64. The footer starts right behind, at byte 64.
  EXPECT_EQ(ValuesIn(image_),
            "MemoryMode=Auto Size=64 FooterSize=0 WidthTotal=8 HeightTotal=4 Width=8 Height=4 "
            "OffsetX=0 OffsetY=0 PixelFormat=YUV422Planar BytesPerPixel=2 "
            "BayerMosaicParity=Undefined ChannelCount=3 ChannelDesc=Y;U;V PixelPitch=1;1;1 "
            "LinePitch=8;4;4 ChannelBitDepth=8;8;8 ChannelOffset=0;32;48 ");
  EXPECT_EQ(image_["Data"].Get<void*>(), &memory_[0]);
  EXPECT_EQ(image_["Footer"].Get<void*>(), &memory_[64]);

  Describe(ibpfMono12, 6, 2);
  // Keys 0 to 4 feed, in this order, BayerMosaicParity, OffsetX, OffsetY, WidthTotal and
  // HeightTotal. Without the last two the totals equal width and height, as for the image before.
  for (const auto& [key, value] : {std::pair{0, 1}, {1, 10}, {2, 20}, {3, 30}, {4, 40}}) {
    layout_.SetAttribute(key, value);
  }
  Publish(&layout_);
  EXPECT_EQ(ValuesIn(image_),
            "MemoryMode=Auto Size=24 FooterSize=0 WidthTotal=30 HeightTotal=40 Width=6 Height=2 "
            "OffsetX=10 OffsetY=20 PixelFormat=Mono12 BytesPerPixel=2 BayerMosaicParity=Red-green "
            "ChannelCount=1 ChannelDesc=Mono12 PixelPitch=2 LinePitch=12 ChannelBitDepth=12 "
            "ChannelOffset=0 ");

  Publish(nullptr);
  EXPECT_EQ(ValuesIn(image_), kNoImage);
  EXPECT_EQ(image_["Data"].Get<void*>(), nullptr);
  EXPECT_EQ(image_["PixelFormat"].ChoiceTexts().size(), 28u);
}

TEST_F(ImageBuffer, EqualImagesCostAtMostTwoWrites) {
  Describe(ibpfRGB888Packed, 8, 4);
  Publish(&layout_);
  EXPECT_THAT(Publish(&layout_), IsEmpty());
  // The same image 100 bytes further on: nothing but the two addresses differs.
  Describe(ibpfRGB888Packed, 8, 4, 100);
  EXPECT_THAT(Publish(&layout_), ElementsAre("Data", "Footer"));
}

TEST_F(ImageBuffer, WhatTheApplicationWroteStandsUntilAnImageReplacesIt) {
  Describe(ibpfMono8, 8, 4);
  Publish(&layout_);
  EXPECT_THROW(image_["Size"].Set(1), host::Error);
  buffer_.SetPropertyFlags(true);
  image_["MemoryMode"].Set("User");
  image_["Data"].Set(&memory_[500]);
  image_["Size"].Set(500);
  buffer_.SetPropertyFlags(false);
  EXPECT_FALSE(image_["Data"].IsWritable());

  // Without an image Data and Size would drop to null and 0, as in the first test, but the
  // application's values stay.
  Publish(nullptr);
  EXPECT_EQ(image_["Data"].Get<void*>(), &memory_[500]);
  EXPECT_EQ(image_["Size"].Get(), 500);
  // This layout was published before, yet it has to be written again, since the list no longer
  // shows it.
  Publish(&layout_);
  EXPECT_EQ(image_["Data"].Get<void*>(), &memory_[0]);
  EXPECT_EQ(image_["Size"].Get(), 32);
}

TEST_F(ImageBuffer, TheNextPublicationMakesUpForAFailedWrite) {
  const CComponentRef linePitch = buffer_.Entry(image_entry::kLinePitch).WriteInt(1, kMaxValue);
  Describe(ibpfRGB888Packed, 8, 4);
  Publish(&layout_);
  // A line pitch of 24 exceeds the maximum of 1 set above; the failure is logged and does not
  // reach the caller.
  EXPECT_THAT(device_.LogText(), testing::HasSubstr("Writing image buffer properties failed("));
  linePitch.WriteInt(1000, kMaxValue);
  // No new Update is needed: the values that did not get through are still pending.
  buffer_.UpdateProps();
  EXPECT_EQ(image_["LinePitch"].GetText(), "24;24;24");
  EXPECT_EQ(image_["ChannelDesc"].GetText(), "R;G;B");
}

TEST_F(ImageBuffer, FillsABufferPartWhateverChanged) {
  const CComponentRef part = CreateBufferPartList(root_);
  Describe(ibpfRGB888Planar, 8, 4);
  Publish(&layout_);
  // Nothing changed since the publication before, but the new part is still blank and must receive
  // the full description.
  Publish(&layout_, part);
  EXPECT_EQ(ValuesIn(host::Component{part.Handle()}),
            "DataSize=96 DataType=2DImage PixelFormat=RGB888Planar Width=8 Height=4 OffsetX=0 "
            "OffsetY=0 PaddingX=0 BytesPerPixel=3 BayerMosaicParity=Undefined ChannelCount=3 "
            "ChannelDesc=R;G;B PixelPitch=1;1;1 LinePitch=8;8;8 ChannelBitDepth=8;8;8 "
            "ChannelOffset=0;32;64 SourceID=0 ");
  EXPECT_EQ(part.Child(0).ReadPointer(), memory_.data());
  EXPECT_EQ(part.FindChild("LinePitch").Type(), ComponentType::kInt64Property);
}

}  // namespace
}  // namespace qx
