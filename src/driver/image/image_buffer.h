// A request's "Image" list, from which the application learns where its image lies and how it is
// laid out. Only values that changed are written: a stream of equal images costs two writes a frame
// when the buffer moved, and none otherwise.
//
// It has no lock: one thread at a time works on a request.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "driver/image/image_layout.h"
#include "driver/image/image_lists.h"
#include "runtime/log/log_writer.h"

namespace qx {

class CImageBuffer {
 public:
  // Copies the "ImageBuffer" template into a request's list, with which the copy is deleted.
  CImageBuffer(CComponentRef imageTemplate, CComponentRef requestList, const std::string& name,
               const LogMsgWriter& log);

  // By its image_entry.
  CComponentRef Entry(EntryIndex index) const {
    return CComponentRef{SiblingHandle(contents_.Handle(), index)};
  }

  // Notes the layout's description, or with null that there is no image. Touches no property, and
  // keeps no pointer to the layout.
  void Update(const CImageLayout2D* layout);
  // Publishes what was noted, also in a "BufferPart" list if one is given. A failure is logged, and
  // the next call makes up for it.
  void UpdateProps(CComponentRef bufferPart = {});

  // Lets the application describe a buffer of its own in "MemoryMode", "Data" and "Size". When that
  // ends, what it wrote stands until an image replaces it.
  void SetPropertyFlags(bool writable);

 private:
  struct Channel {
    int pixelPitch = 0;
    int linePitch = 0;
    int offset = 0;
    int bitDepth = 0;
    std::string description;

    bool operator==(const Channel&) const = default;
  };

  struct Channels {
    int count = 1;
    std::array<Channel, 3> each;

    bool operator==(const Channels&) const = default;
  };

  // As constructed it describes no image, like the template.
  struct Description {
    void* data = nullptr;
    std::uint32_t size = 0;
    void* footer = nullptr;
    int pixelFormat = ibpfRaw;
    int bytesPerPixel = 0;
    int offsetX = 0;
    int offsetY = 0;
    int width = 0;
    int height = 0;
    int widthTotal = 0;
    int heightTotal = 0;
    int bayerParity = bmpUndefined;
    Channels channels;
  };

  void DescribeNoImage();
  void WriteChanged();
  void WriteBufferPart(CComponentRef bufferPart) const;
  // The five per-channel properties follow "ChannelCount" in both kinds of list.
  void WriteChannels(CComponentRef channelCount) const;

  const CComponentRef contents_;
  const LogMsgWriter& log_;
  bool hasImage_ = false;
  Description current_;
  Description published_;  // what the list holds
};

}  // namespace qx
