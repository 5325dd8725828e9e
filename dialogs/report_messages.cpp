#include "dialogs/report_messages.h"

void PostedReports::OnProgress(std::uint32_t sent, std::uint32_t total) {
  ::PostMessageW(window_, WM_SLR_PROGRESS, sent, static_cast<LPARAM>(total));
}

void PostedReports::OnLineStatus(const LineStatus& status) {
  ::PostMessageW(window_, WM_SLR_PIN_STATUS, PackLineStates(status.lines), static_cast<LPARAM>(PackTimeOfDay(status.time)));
}

void PostedReports::OnEnd(std::int32_t result) {
  ::PostMessageW(window_, WM_SLR_THREAD_PROC_END, static_cast<std::uint32_t>(result), 0);
}

std::uint32_t PackLineStates(const LineStates& lines) {
  const auto byte = [](char c) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)); };
  return byte(lines.cts) | byte(lines.dsr) << 8 | byte(lines.ri) << 16 | byte(lines.dcd) << 24;
}

std::uint32_t PackTimeOfDay(const platform::TimeOfDay& t) {
  return static_cast<std::uint32_t>(t.hour) << 24 | static_cast<std::uint32_t>(t.minute) << 16 |
         static_cast<std::uint32_t>(t.second) << 8 | static_cast<std::uint32_t>(t.millisecond / 10);
}

LineStatus LineStatusFromMessage(WPARAM lines, LPARAM time) {
  const auto w = static_cast<std::uint32_t>(lines);
  const auto t = static_cast<std::uint32_t>(time);
  const auto byte = [](std::uint32_t v, int i) { return static_cast<std::uint8_t>(v >> (8 * i)); };
  return {{static_cast<char>(byte(w, 0)), static_cast<char>(byte(w, 1)), static_cast<char>(byte(w, 2)),
           static_cast<char>(byte(w, 3))},
          {byte(t, 3), byte(t, 2), byte(t, 1), static_cast<std::uint16_t>(byte(t, 0) * 10)}};
}

std::int32_t ResultFromMessage(WPARAM result) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(result)); }
