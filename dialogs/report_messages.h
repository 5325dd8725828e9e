// The window messages that carry a worker's reports to the progress
// dialog: an ExchangeObserver that posts them, and the way back from a
// message's values to the report.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/time.h"
#include "protocol/exchange_observer.h"
#include "protocol/line_status.h"

// WM_APP + 0x5A..0x5C.
constexpr UINT WM_SLR_THREAD_PROC_END = WM_APP + 0x5A;  // wParam: the result code (-1 travels as 0xFFFFFFFF)
constexpr UINT WM_SLR_PROGRESS = WM_APP + 0x5B;         // wParam: bytes sent; lParam: total
constexpr UINT WM_SLR_PIN_STATUS = WM_APP + 0x5C;       // wParam: PackLineStates; lParam: PackTimeOfDay

// Posts each report to `window`; never waits for it.
class PostedReports final : public ExchangeObserver {
public:
  explicit PostedReports(HWND window) : window_(window) {}

  void OnProgress(std::uint32_t sent, std::uint32_t total) override;
  void OnLineStatus(const LineStatus& status) override;
  void OnEnd(std::int32_t result) override;

private:
  HWND window_;
};

// CTS, DSR, RI, DCD in bytes 0..3.
std::uint32_t PackLineStates(const LineStates& lines);
// (hour << 24) | (minute << 16) | (second << 8) | (millisecond / 10).
std::uint32_t PackTimeOfDay(const platform::TimeOfDay& t);

// A WM_SLR_PIN_STATUS message's report (the time to the hundredth).
LineStatus LineStatusFromMessage(WPARAM lines, LPARAM time);
// A WM_SLR_THREAD_PROC_END message's result code.
std::int32_t ResultFromMessage(WPARAM result);
