// The SDK's device on a simulated board. Any thread may call; the state is the board's.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "board/board.h"
#include "board/sdk/memory_window.h"
#include "qx/board_sdk.h"

namespace qx::board {

class Device final : public SdkDevice {
 public:
  explicit Device(std::shared_ptr<Board> board) : board_(std::move(board)) {}
  ~Device();

  // Takes the board and its capture memory. Throws a BoardError.
  void Claim(const InitTable& table);

  Board& GetBoard() const { return *board_; }
  void SetError(int word, const std::optional<std::string>& text);

  void GetGrabParameters(SdkGrabParameters* parameters) override;
  void SetGrabParameters(const SdkGrabParameters* parameters) override;
  void SetScaling(int scaler, bool enable, int filter) override;
  void SetWindow(SdkAxis axis, int first, int last, int step, SdkWindowKind kind,
                 bool enable) override;
  void ApplyWindow() override;
  void SetOutputFormat(SdkOutputFormat format) override;
  void SetSnapId(std::uint32_t id) override;
  void Snap(SdkSnapKind kind) override;
  int WaitForSnap(int timeoutMs, SdkSnapInfo* info, std::size_t infoSize) override;
  int AbortSnap(SdkAbortMode mode, int timeoutMs) override;

  void SetCameraTaps(int code) override;
  void SetPixelClockEdge(SdkClockEdge edge) override;
  void SetPixelDepthReduction(int bits) override;
  void SetDataValidEnable(bool enable) override;
  void SetLineCounterEnable(bool enable) override;
  void SelectVideoChannel(std::uint16_t input) override;

  void SetGain(std::uint16_t selector, std::uint16_t gain) override;
  void SetOffset(std::uint16_t selector, std::uint16_t offset) override;
  double SetScanRate(double megahertz) override;
  void SetLineFrequency(int hertz) override;
  void SetSyncSource(std::uint16_t source) override;
  void SetVideoControl(SdkVideoControl control, int value) override;

  void SetTriggerMode(SdkTriggerMode mode) override;
  void SetTriggerEdge(SdkEdge edge) override;
  void SetTriggerPeriod(int milliseconds) override;

  void SetIOMode(SdkIoMode mode) override;
  void SetOutput(int output, int level) override;
  std::uint32_t ReadDigitalInputs() override;
  void SetPulseSequence(int output, int control, const int* intervals) override;
  void SetRtcPulse(SdkRtcStart start, std::uint32_t width, std::uint32_t period) override;
  void SetRtcPolarity(int polarity) override;
  void SetRtcDivider(double divider) override;
  void SetRtcOutput(int output) override;

  void ResetEvents() override;
  int WaitForEvent(int mask, int timeoutMs, int flags) override;

  std::uint32_t ReadRegister(SdkRegister address, int bank, int flags) override;
  void WriteUserEEPROM(std::uint16_t offset, std::uint16_t length, const void* data) override;

 private:
  // Shows the call to the board's monitor. False when the call is to fail.
  template <typename... Arguments>
  bool Admit(std::string_view operation, const Arguments&... arguments);
  // Sets the error unless the condition holds, and returns the condition.
  bool Require(bool condition, SdkResult code, const char* text);
  bool RequireInput(int input);

  Locked<BoardSettings> Settings() { return board_->Settings(); }
  FrameOrder LatchOrder(const BoardSettings& settings) const;
  void SetLevel(std::array<std::uint16_t, 3> InputLevels::*level, int selector,
                std::uint16_t value);
  template <typename Value>
  void ChangeTrigger(Value Trigger::*field, Value value);

  const std::shared_ptr<Board> board_;
  std::unique_ptr<MemoryWindow> window_;  // only while the board is claimed

  // The capture window that awaits ApplyWindow. The lock of the board's settings guards it.
  Window nextColumns_;
  Window nextLines_;

  // A text that was once handed out may still be read by another thread.
  std::mutex textsMutex_;
  std::set<std::string> texts_;
};

}  // namespace qx::board
