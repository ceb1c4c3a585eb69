#include "grabber/sdk/sdk_binding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/exceptions.h"
#include "runtime/library_loader.h"
#include "runtime/log/log_writer.h"
#include "runtime/text.h"

namespace qx {
namespace {

constexpr int kSnapStarted = 0;
constexpr int kSnapNotStarted = -1;
constexpr int kLargestSnapExtent = 0xFFFF;

constexpr std::pair<TImageBufferPixelFormat, SdkOutputFormat> kOutputFormats[] = {
    {ibpfRaw, SdkOutputFormat::kGrey8},
    {ibpfMono8, SdkOutputFormat::kGrey8},
    {ibpfMono10, SdkOutputFormat::kGrey16},
    {ibpfMono12, SdkOutputFormat::kGrey16},
    {ibpfMono14, SdkOutputFormat::kGrey16},
    {ibpfMono16, SdkOutputFormat::kGrey16},
    {ibpfRGBx888Packed, SdkOutputFormat::kBgrx},
    {ibpfRGBx888Planar, SdkOutputFormat::kBgrx},
    {ibpfRGB888Packed, SdkOutputFormat::kBgr},
    {ibpfYUV422Packed, SdkOutputFormat::kUyvy},
    {ibpfYUV422_UYVYPacked, SdkOutputFormat::kUyvy},
    {ibpfYUV422Planar, SdkOutputFormat::kYuv422Planar},
};

// For a log line, so a number that is no format must not raise.
std::string NameOf(TImageBufferPixelFormat format) {
  if (const PixelFormatInfo* info = FindPixelFormat(format)) return info->name;
  return format == ibpfAuto ? "ibpfAuto" : std::to_string(format);
}

template <typename Function>
Function* Resolve(const CLibraryLoader& library, const char* name) {
  return reinterpret_cast<Function*>(library.GetProcAddress(name));
}

const char* ErrorTextOf(const SdkDevice& device) {
  const char* text = device.errorText;
  return text ? text : "";
}

void ClearError(SdkDevice& device) {
  device.errorWord = 0;
  device.errorText = nullptr;
}

[[noreturn]] void RaiseOpenError(int sdkCode, const std::string& message) {
  throw EOpenDeviceFatalError("Function qxOpenDevice failed! Error message: " + message,
                              sdkCode == kSdkBoardInUse ? kErrDeviceInUse : kErrOpenFailed);
}

// A buffer below the window gets an offset far beyond its end.
std::uint64_t OffsetInWindow(const SdkDevice& device, const void* buffer) {
  return reinterpret_cast<std::uintptr_t>(buffer) -
         reinterpret_cast<std::uintptr_t>(device.windowBase);
}

bool LiesInWindow(const SdkDevice& device, const SnapRequest& request) {
  const std::uint64_t offset = OffsetInWindow(device, request.buffer);
  return offset <= device.windowLength && request.size <= device.windowLength - offset;
}

bool IsSnapExtent(int extent) { return extent >= 1 && extent <= kLargestSnapExtent; }

// The geometry of what a snap stores.
struct SnapShape {
  explicit SnapShape(const SnapRequest& request)
      : scaled(request.scale && (request.destinationWidth != request.sourceWidth ||
                                 request.destinationHeight != request.sourceHeight)),
        width(scaled ? request.destinationWidth : request.sourceWidth),
        height(scaled ? request.destinationHeight : request.sourceHeight),
        fields(request.fieldSelection == SnapRequest::kSingleField ? 1 : 2) {}

  bool scaled;
  int width;
  int height;
  int fields;
};

void Describe(const SnapRequest& request, const SnapShape& shape, std::uint32_t bufferOffset,
              SdkGrabParameters& parameters) {
  const bool inverted = request.fieldSelection == SnapRequest::kInvertedInterlaced;
  parameters.startField = request.snapMode & kSdkAnyField;
  parameters.fieldCount = shape.fields;
  std::ranges::fill(parameters.bufferOffset, bufferOffset);
  std::ranges::fill(parameters.width, shape.width);
  std::ranges::fill(parameters.lines, shape.height / shape.fields);
  parameters.lineStep[1] = parameters.lineStep[0];
  parameters.firstLine[0] = shape.fields == 2 && !inverted;
  parameters.firstLine[1] = inverted;
}

// Two fields are equally high, so the board leaves the last line of an odd height alone.
void ClearUnpairedLine(const SnapRequest& request, const SnapShape& shape) {
  if (shape.height % shape.fields == 0) return;
  const std::size_t pitch = request.size / shape.height;
  std::memset(static_cast<std::byte*>(request.buffer) + pitch * (shape.height - 1), 0, pitch);
}

}  // namespace

CQxSDK::CQxSDK(const std::string& libraryName, LogMsgWriter& log,
               const std::string& initFunctionName)
    : log_(log), library_(std::make_unique<CLibraryLoader>(libraryName)) {
  if (!library_->IsLoaded()) throw ELibraryNotFound(libraryName, library_->LoadError());
  ResolveFunctions(initFunctionName);
}

CQxSDK::~CQxSDK() {
  if (SdkDevice* device = Device()) closeDevice_(device);
}

template <typename Function>
Function* CQxSDK::ResolveRequiredSymbol(const std::string& name) const {
  Function* function = Resolve<Function>(*library_, name.c_str());
  if (!function) throw EExportedSymbolNotFound(name, library_->GetName());
  return function;
}

void CQxSDK::ResolveFunctions(const std::string& initFunctionName) {
  getBoardInfo_ = ResolveRequiredSymbol<decltype(qxGetBoardInfo)>("qxGetBoardInfo");
  openDevice_ = ResolveRequiredSymbol<decltype(qxOpenDevice)>("qxOpenDevice");
  closeDevice_ = ResolveRequiredSymbol<decltype(qxCloseDevice)>("qxCloseDevice");
  ResolveRequiredSymbol<decltype(qxSelBoard)>("qxSelBoard");
  if (!initFunctionName.empty()) {
    libraryInit_ = ResolveRequiredSymbol<SdkLibraryInit>(initFunctionName);
  }
  getUserEeprom_ = Resolve<decltype(qxGetUserE2PromData)>(*library_, "qxGetUserE2PromData");
  if (!getUserEeprom_) {
    log_.writeWarning("%s: 'qxGetUserE2PromData' not found in library '%s'.\n",
                      "qx::CQxSDK::ResolveFunctions", library_->GetName());
  }
  ResolveRequiredSymbol<decltype(qxInterpretString)>("qxInterpretString");

  kernel_.call = Resolve<decltype(qxKernelCallFunc)>(*library_, "qxKernelCallFunc");
  kernel_.read = Resolve<decltype(qxKernelGetNodePropS)>(*library_, "qxKernelGetNodePropS");
}

int CQxSDK::GetBoardInfo(int boardIndex, SdkBoardInfo& info) {
  const int result = getBoardInfo_(boardIndex, &info);
  boardType_ = info.type;
  return result;
}

int CQxSDK::GetUserEEPROMData(int boardIndex, std::span<std::byte> buffer) const {
  if (!getUserEeprom_) return 0;
  return getUserEeprom_(boardIndex, static_cast<int>(buffer.size()), buffer.data());
}

void CQxSDK::Initialize(const std::vector<std::string>& initTable) {
  constexpr const char* kFunction = "qx::CQxSDK::Initialize";
  std::vector<const char*> lines;
  for (const std::string& line : initTable) {
    log_.writeTrace("%s: IniTable(%d): %s\n", kFunction, static_cast<int>(lines.size()),
                    makeXmlSafe(line).c_str());
    lines.push_back(line.c_str());
  }
  lines.push_back(nullptr);

  int code = kSdkOk;
  SdkDevice* device = openDevice_(0, lines.data(), &code, libraryInit_);
  if (!device) {
    const std::string message = "no device handle(errorCode: " + std::to_string(code) + ")";
    log_.writeError("%s: Fatal FGDevice-Error, %s)\n", kFunction, message.c_str());
    RaiseOpenError(code, message);
  }
  if (code != kSdkOk) {
    const std::string text = ErrorTextOf(*device);
    if (device->errorWord & kSdkErrorIsFatal) {
      closeDevice_(device);
      RaiseOpenError(code, text);
    }
    log_.writeError("%s: ERROR: %d %s\n", kFunction, code, text.c_str());
    ClearError(*device);
  }
  device_.store(device, std::memory_order_release);
}

int CQxSDK::CheckError() { return TakeErrorWord() & kSdkErrorCodeMask; }

bool CQxSDK::Accepted() {
  const std::uint16_t word = TakeErrorWord();
  return (word & kSdkErrorCodeMask) == kSdkOk || (word & kSdkErrorIsWarning) != 0;
}

// Returns the word whose error it has logged, kept and cleared.
std::uint16_t CQxSDK::TakeErrorWord() {
  const std::uint16_t word = Device()->errorWord;
  const int code = word & kSdkErrorCodeMask;
  if (code != kSdkOk) {
    lastError_ = code;
    log_.writeError("%s: Error %d %s\n", "qx::CQxSDK::CheckError", code, ErrorText());
    ClearError(*Device());
  }
  return word;
}

const char* CQxSDK::ErrorText() const { return ErrorTextOf(*Device()); }

void CQxSDK::ReplaceWindow(SdkAxis axis, SdkWindowKind kind, int start, int length) {
  const auto last = static_cast<int>(std::int64_t{start} + length - 1);
  Device()->SetWindow(axis, 0, kSdkWindowLimit, 1, kind, /*enable=*/false);
  Device()->SetWindow(axis, start, last, 1, kind, /*enable=*/true);
}

void CQxSDK::SetAOI(int x, int y, int width, int height) {
  ReplaceWindow(SdkAxis::kHorizontal, SdkWindowKind::kCapture, x, width);
  ReplaceWindow(SdkAxis::kVertical, SdkWindowKind::kCapture, y, height);
  Device()->ApplyWindow();
  CheckError();
}

void CQxSDK::SetClampWindow(int start, int length) {
  ReplaceWindow(SdkAxis::kHorizontal, SdkWindowKind::kClamp, start, length);
}

void CQxSDK::SetFieldGateWindow(int start, int length) {
  ReplaceWindow(SdkAxis::kHorizontal, SdkWindowKind::kFieldGate, start, length);
}

bool CQxSDK::SetGain(double decibels, int selector) {
  Device()->SetGain(static_cast<std::uint16_t>(selector), GainWord(decibels));
  return Accepted();
}

bool CQxSDK::SetPixelFormat(TImageBufferPixelFormat format) {
  const auto* row = std::ranges::find(kOutputFormats, format, [](auto& row) { return row.first; });
  const bool handled = row != std::end(kOutputFormats);
  if (!handled) {
    log_.writeError("%s: ERROR! Unhandled pixel format: %s. Using 8-bit grey.\n",
                    "qx::CQxSDK::SetPixelFormat", NameOf(format).c_str());
  }
  Device()->SetOutputFormat(handled ? row->second : SdkOutputFormat::kGrey8);
  return Accepted();
}

int CQxSDK::StartSnap(const SnapRequest& request, FunctionRef<void()> queuing) {
  SdkDevice& device = *Device();
  SdkGrabParameters parameters{};
  device.GetGrabParameters(&parameters);
  const SnapShape shape(request);
  if (!LiesInWindow(device, request) || !IsSnapExtent(shape.width) || !IsSnapExtent(shape.height)) {
    ClearError(device);
    return kSnapNotStarted;
  }

  ClearUnpairedLine(request, shape);
  Describe(request, shape, static_cast<std::uint32_t>(OffsetInWindow(device, request.buffer)),
           parameters);
  device.SetScaling(0, shape.scaled, 0);
  SetAOI(request.offsetX, request.offsetY / shape.fields, request.sourceWidth,
         request.sourceHeight / shape.fields);
  device.SetGrabParameters(&parameters);
  device.SetSnapId(request.id);
  queuing();
  device.Snap(SdkSnapKind::kQueued);

  const int word = device.errorWord;
  const int code = word & kSdkErrorCodeMask;
  ClearError(device);
  const bool harmless = (word & kSdkErrorIsWarning) && code != kSdkOutsideWindow;
  return code == kSdkOk || harmless ? kSnapStarted : kSnapNotStarted;
}

int CQxSDK::WaitForSnap(int timeoutMs, SdkSnapInfo& info, bool* arrived) {
  return AwaitSnap(timeoutMs == 0 ? kSdkWaitForever : timeoutMs, info, arrived);
}

int CQxSDK::PollSnap(SdkSnapInfo& info, bool* arrived) { return AwaitSnap(0, info, arrived); }

int CQxSDK::AwaitSnap(int sdkTimeoutMs, SdkSnapInfo& info, bool* arrived) {
  const int result = Device()->WaitForSnap(sdkTimeoutMs, &info, sizeof info);
  if (arrived) *arrived = result == kSdkOk;
  return result != kSdkOk ? result : info.result;
}

std::uint16_t GainWord(double decibels) {
  const double word = std::fmod(std::pow(10.0, decibels / 20) * kSdkUnityGain, 0x10000);
  return std::isnan(word) ? 0 : static_cast<std::uint16_t>(word);
}

void LogSdkMessage(LogMsgWriter& log, const char* message) {
  if (!message) return;
  const std::string text = makeXmlSafe(message);
  const std::string lowerCase = toLowerCase(text);
  if (lowerCase.find("error") != std::string::npos) {
    log.writeError("%s", text.c_str());
  } else if (lowerCase.find("warning") != std::string::npos) {
    log.writeWarning("%s", text.c_str());
  } else {
    log.writeTrace("%s", text.c_str());
  }
}

}  // namespace qx
