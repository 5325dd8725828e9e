// The window messages that carry a worker's reports to the progress
// dialog: an ExchangeObserver that posts them, and the way back from a
// message's values to the report.
//
// A worker may report far faster than a window can show (a unit may send
// line reports back to back), so each kind of report has one slot holding
// the latest one and at most one message in flight: a report whose kind has
// a message out only replaces the slot's value. The window takes the latest
// value when the message comes, then holds the kind for a short spell and
// takes whatever came meanwhile when it ends; a spell that brought nothing
// releases the kind, and the next report is posted at once. So the window's
// queue holds at most three of these messages, whatever the worker does.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/time.h"
#include "protocol/exchange_observer.h"
#include "protocol/line_status.h"

// WM_APP + 0x5A..0x5C.
constexpr UINT WM_SLR_THREAD_PROC_END = WM_APP + 0x5A;  // wParam: the result code (-1 travels as 0xFFFFFFFF)
constexpr UINT WM_SLR_PROGRESS = WM_APP + 0x5B;         // wParam: bytes sent; lParam: total
constexpr UINT WM_SLR_PIN_STATUS = WM_APP + 0x5C;       // wParam: PackLineStates; lParam: PackTimeOfDay

struct ProgressReport {
  std::uint32_t sent = 0, total = 0;
  // The unit has confirmed that it took all `total` bytes.
  bool confirmed = false;
};

// Posts each report to `window`; never waits for it. The worker's calls come
// on its thread; the Take and Release calls on the window's.
class PostedReports final : public ExchangeObserver {
public:
  using PostFunction = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
  explicit PostedReports(HWND window, PostFunction post = nullptr) : window_(window), post_(post ? post : ::PostMessageW) {}

  void OnProgress(std::uint32_t sent, std::uint32_t total) override;
  // Reported as progress: what the unit took, confirmed when that is all.
  void OnTaken(std::uint32_t taken) override;
  void OnLineStatus(const LineStatus& status) override;
  // Kept here as well: should the message be refused, the window still
  // finds the end (End). Only the first end counts.
  void OnEnd(std::int32_t result) override;

  // The latest report of the kind not yet taken. The kind stays held: its
  // next reports wait in the slot until taken or the kind is released.
  std::optional<ProgressReport> TakeProgress();
  std::optional<LineStatus> TakeLineStatus();
  // Like Take, but when nothing came the kind is released and its next
  // report is posted at once.
  std::optional<ProgressReport> TakeProgressOrRelease();
  std::optional<LineStatus> TakeLineStatusOrRelease();
  // True while either kind is held (the window should come back for it).
  bool Held() const;
  // The worker's end result, once it has reported it.
  std::optional<std::int32_t> End() const;

private:
  template <typename T>
  struct Slot {
    std::optional<T> latest;
    bool held = false;  // a message is out or the window holds the kind
  };
  template <typename T>
  void Report(Slot<T>& slot, const T& value, UINT msg, WPARAM wp, LPARAM lp);
  template <typename T>
  std::optional<T> Take(Slot<T>& slot, bool release);

  HWND window_;
  PostFunction post_;
  mutable std::mutex mutex_;
  Slot<ProgressReport> progress_;
  std::uint32_t total_ = 0;   // the transfer's, from its first report
  bool confirmed_ = false;    // the unit took all of it
  Slot<LineStatus> line_;
  std::optional<std::int32_t> end_;
};

// CTS, DSR, RI, DCD in bytes 0..3.
std::uint32_t PackLineStates(const LineStates& lines);
// (hour << 24) | (minute << 16) | (second << 8) | (millisecond / 10).
std::uint32_t PackTimeOfDay(const platform::TimeOfDay& t);

// A WM_SLR_PIN_STATUS message's report (the time to the hundredth).
LineStatus LineStatusFromMessage(WPARAM lines, LPARAM time);
// A WM_SLR_THREAD_PROC_END message's result code.
std::int32_t ResultFromMessage(WPARAM result);
