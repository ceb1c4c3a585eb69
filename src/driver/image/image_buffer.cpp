/*
 * Publishes the description of a request's image in a property list, writing only what differs
 * from last time. A layout is first noted in current_, without touching the list; a later
 * UpdateProps compares the notes with published_, which mirrors the list, and writes the
 * differences. The list of a buffer part can be filled from the same notes, but it has no mirror
 * and is written in full. When the application loses the right to describe its own buffer, the
 * mirror is brought back in step with the list.
 */
#include "driver/image/image_buffer.h"

#include <type_traits>
#include <utility>

#include "driver/request/request_types.h"

namespace qx {

using namespace image_entry;

CImageBuffer::CImageBuffer(CComponentRef imageTemplate, CComponentRef requestList,
                           const std::string& name, const LogMsgWriter& log)
    : contents_(requestList.CreateListCopy(imageTemplate, name, request_entry::kImage).Contents()),
      log_(log) {}

void CImageBuffer::Update(const CImageLayout2D* layout) {
  // Without an image only this flag changes. The old notes must survive, since DescribeNoImage may
  // still need the address and size of the application's buffer.
  hasImage_ = layout != nullptr;
  if (!layout) return;
  std::uint8_t* const data = layout->Data();
  // A layout without a buffer leaves the noted address alone, while a buffer without memory sets
  // it to null.
  if (layout->Buffer()) current_.data = data;
  current_.size = layout->DataSize();
  // The footer starts right behind the data: 640 bytes at 0x1000 put it at 0x1280.
  current_.footer = data ? data + layout->DataSize() : nullptr;
  current_.offsetX = layout->GetAttribute(kAttrOffsetX).value_or(0);
  current_.offsetY = layout->GetAttribute(kAttrOffsetY).value_or(0);
  current_.width = layout->Width();
  current_.height = layout->Height();
  // Without these attributes the image counts as a whole one, and the totals equal its own size.
  current_.widthTotal = layout->GetAttribute(kAttrWidthTotal).value_or(layout->Width());
  current_.heightTotal = layout->GetAttribute(kAttrHeightTotal).value_or(layout->Height());
  current_.bayerParity = layout->GetAttribute(kAttrBayerParity).value_or(bmpUndefined);

  const PixelFormatInfo& info = layout->Info();
  current_.pixelFormat = info.format;
  current_.bytesPerPixel = info.bytesPerPixel;
  // Starts from empty channels, so that a change from three channels to one leaves no old values
  // in entries 1 and 2, which the comparison in WriteChanged would include.
  current_.channels = {.count = info.ChannelCount()};
  for (int i = 0; i < info.ChannelCount(); ++i) {
    current_.channels.each[i] = {.pixelPitch = info.pixelPitch[i],
                                 .linePitch = layout->LinePitch(i),
                                 .offset = layout->GetChannelOffsetOf(i),
                                 .bitDepth = info.bitDepth,
                                 .description = layout->GetChannelDescOf(i)};
  }
}

void CImageBuffer::UpdateProps(CComponentRef bufferPart) {
  try {
    // Has to come before both writes, because they read current_.
    if (!hasImage_) DescribeNoImage();
    // If this throws, WriteChanged is skipped, but published_ is then unchanged too, so the next
    // call still finds the differences.
    if (bufferPart != CComponentRef{} && bufferPart.IsValid()) WriteBufferPart(bufferPart);
    WriteChanged();
  } catch (const Eqx& error) {
    log_.writeError("%s: ERROR!!! Writing image buffer properties failed(%s/%d)\n",
                    "qx::CImageBuffer::UpdateProps", error.what(), error.getErrorCode());
  }
}

void CImageBuffer::SetPropertyFlags(bool writable) {
  for (const EntryIndex index : {kMemoryMode, kData, kSize}) {
    Entry(index).SetFlags(writable, kWritable);
  }
  if (writable) return;
  // Takes over what the application wrote, into both copies. Otherwise published_ would hold older
  // values than the list, and WriteChanged could skip a write that is needed.
  current_.data = published_.data = Entry(kData).ReadPointer();
  current_.size = published_.size = Entry(kSize).ReadInt();
}

// The application's own buffer stays published.
void CImageBuffer::DescribeNoImage() {
  // In User mode the address and size are kept and the other fields return to their defaults, so a
  // width of 640 goes back to 0. In Auto mode the address and size are cleared as well.
  const bool hasUserBuffer = Entry(kMemoryMode).ReadAs<MemoryMode>() == MemoryMode::kUser;
  current_ =
      hasUserBuffer ? Description{.data = current_.data, .size = current_.size} : Description{};
}

void CImageBuffer::WriteChanged() {
  // The mirror follows only after the write has returned, so a write that throws is tried again by
  // the next call. For an equal image in another buffer, only the data and footer addresses get
  // past the comparison.
  const auto publish = [this]<typename T>(EntryIndex index, T Description::*field) {
    if (current_.*field == published_.*field) return;
    if constexpr (std::is_pointer_v<T>) {
      Entry(index).WritePointer(current_.*field);
    } else {
      Entry(index).WriteInt(static_cast<int>(current_.*field));
    }
    published_.*field = current_.*field;
  };
  publish(kPixelFormat, &Description::pixelFormat);
  publish(kData, &Description::data);
  publish(kSize, &Description::size);
  publish(kFooter, &Description::footer);
  publish(kOffsetX, &Description::offsetX);
  publish(kOffsetY, &Description::offsetY);
  publish(kWidth, &Description::width);
  publish(kHeight, &Description::height);
  publish(kWidthTotal, &Description::widthTotal);
  publish(kHeightTotal, &Description::heightTotal);
  publish(kBytesPerPixel, &Description::bytesPerPixel);
  // Channels are compared and written as a whole: one changed line pitch rewrites them all.
  if (current_.channels != published_.channels) {
    published_.channels.count = 0;  // matches nothing, should a write fail halfway
    WriteChannels(Entry(kChannelCount));
    published_.channels = current_.channels;
  }
  publish(kBayerMosaicParity, &Description::bayerParity);
}

// Writes each value on every call, since published_ says nothing about what this list holds.
void CImageBuffer::WriteBufferPart(CComponentRef bufferPart) const {
  namespace part = buffer_part_entry;
  const CComponentRef list = bufferPart.Contents();
  list.EntryAt(part::kAddress).WritePointer(current_.data);
  const std::pair<EntryIndex, std::int64_t> numbers[] = {
      {part::kPixelFormat, current_.pixelFormat},
      {part::kDataSize, current_.size},
      {part::kOffsetX, current_.offsetX},
      {part::kOffsetY, current_.offsetY},
      {part::kWidth, current_.width},
      {part::kHeight, current_.height},
      {part::kBytesPerPixel, current_.bytesPerPixel},
      {part::kBayerMosaicParity, current_.bayerParity},
  };
  for (const auto& [index, value] : numbers) list.EntryAt(index).WriteInt64(value);
  WriteChannels(list.EntryAt(part::kChannelCount));
}

void CImageBuffer::WriteChannels(CComponentRef channelCount) const {
  static constexpr std::pair<EntryIndex, int Channel::*> kNumbers[] = {
      {kPixelPitch, &Channel::pixelPitch},
      {kLinePitch, &Channel::linePitch},
      {kChannelOffset, &Channel::offset},
      {kChannelBitDepth, &Channel::bitDepth},
  };
  const auto& [count, each] = current_.channels;
  const auto resized = [&, size = count](EntryIndex index) -> CComponentRef {
    // Positions are taken relative to the given "ChannelCount": a property two places behind
    // kChannelCount in image_entry is sought two places behind it here, whichever list it is in.
    return channelCount.EntryAt(channelCount.Index() + index - kChannelCount).SetValueCount(size);
  };
  channelCount.WriteInt(count);
  for (const auto& [index, field] : kNumbers) {
    // The value count is set before the values, so that each index written exists. Three channels
    // take 12 numbers here and 3 descriptions below.
    const CComponentRef property = resized(index);
    for (int i = 0; i < count; ++i) property.WriteInt(each[i].*field, i);
  }
  const CComponentRef descriptions = resized(kChannelDesc);
  for (int i = 0; i < count; ++i) descriptions.WriteString(each[i].description, i);
}

}  // namespace qx
