#include "host/frame.h"

#include <algorithm>
#include <utility>

#include "qx/prop_handling.h"

namespace qx::host {
namespace {

Picture ReadPicture(const RequestHandles& request) {
  Picture picture{.format = static_cast<TImageBufferPixelFormat>(request.format.Get()),
                  .width = request.width.Get(),
                  .height = request.height.Get()};
  picture.channelCount = std::min<int>(request.channelCount.Get(), picture.channels.size());
  for (int i = 0; i < picture.channelCount; ++i) {
    picture.channels[i] = {.offset = request.channelOffset.Get(i),
                           .pixelPitch = request.pixelPitch.Get(i),
                           .linePitch = request.linePitch.Get(i)};
  }
  if (const auto* data = static_cast<const std::uint8_t*>(request.data.Get<void*>())) {
    picture.bytes = {data, static_cast<std::uint32_t>(request.size.Get())};
  }
  return picture;
}

}  // namespace

RequestHandles::RequestHandles(Component request)
    : list(request),
      result(request["Result"]),
      data(request["Image/Data"]),
      size(request["Image/Size"]),
      format(request["Image/PixelFormat"]),
      width(request["Image/Width"]),
      height(request["Image/Height"]),
      channelCount(request["Image/ChannelCount"]),
      channelOffset(request["Image/ChannelOffset"]),
      pixelPitch(request["Image/PixelPitch"]),
      linePitch(request["Image/LinePitch"]),
      stepResults(request.Find("Info/ImageProcessingResults")) {}

Frame::Frame(int requestNumber, const RequestHandles& request, Component unlockMethod)
    : requestNumber_(requestNumber),
      result_(static_cast<RequestResult>(request.result.Get())),
      list_(request.list),
      stepResults_(request.stepResults),
      unlockMethod_(unlockMethod) {
  if (result_ == kResultOk || result_ == kResultIncomplete) image_ = ReadPicture(request);
}

Frame::Frame(Frame&& other) noexcept { Swap(other); }

Frame& Frame::operator=(Frame&& other) noexcept {
  Frame(std::move(other)).Swap(*this);
  return *this;
}

// The result is of no interest: the device may have been closed, or the request unlocked by hand.
Frame::~Frame() {
  if (unlockMethod_ == Component()) return;
  UParam number = UParam::Int(requestNumber_);
  std::intptr_t result = 0;
  qxPropCallMethod(unlockMethod_.Handle(), &number, 1, &result);
}

void Frame::Swap(Frame& other) noexcept {
  std::swap(requestNumber_, other.requestNumber_);
  std::swap(result_, other.result_);
  std::swap(image_, other.image_);
  std::swap(list_, other.list_);
  std::swap(stepResults_, other.stepResults_);
  std::swap(unlockMethod_, other.unlockMethod_);
}

std::string Frame::ResultText() const {
  for (const Choice& choice : list_["Result"].Describe().choices) {
    if (choice.value == result_) return choice.text;
  }
  return std::to_string(result_);
}

void Frame::Unlock() {
  if (unlockMethod_ == Component()) return;
  image_.bytes = {};
  std::exchange(unlockMethod_, {}).Run(requestNumber_);
}

}  // namespace qx::host
