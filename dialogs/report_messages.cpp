/*
 * Carries a worker's reports to the window's thread through state guarded by one mutex. Progress
 * and line reports enter through Report, which stores the value and posts only if the kind is not
 * held, and leave through Take, which empties the slot. The end bypasses the slots. The free
 * functions pack values into message parameters and unpack them.
 */
#include "dialogs/report_messages.h"

#include <utility>

template <typename T>
void PostedReports::Report(Slot<T>& slot, const T& value, UINT msg, WPARAM wp, LPARAM lp) {
  // The lock spans the post as well, so the window cannot release the kind before held is set,
  // which would leave it held with no message out.
  std::lock_guard lock(mutex_);
  slot.latest = value;
  if (slot.held) return;
  // Posting never waits; should the queue refuse it, the kind stays free
  // and the next report tries again (the value waits in the slot).
  slot.held = post_(window_, msg, wp, lp) != FALSE;
}

template <typename T>
std::optional<T> PostedReports::Take(Slot<T>& slot, bool release) {
  std::lock_guard lock(mutex_);
  std::optional<T> value = std::exchange(slot.latest, std::nullopt);
  // A value found keeps the kind held; only an empty slot frees it.
  if (!value && release) slot.held = false;
  return value;
}

void PostedReports::OnProgress(std::uint32_t sent, std::uint32_t total) {
  bool confirmed = false;
  {
    // This lock ends before Report takes the same mutex, which is not recursive.
    std::lock_guard lock(mutex_);
    total_ = total;
    // Once OnTaken has confirmed the whole image, a repeated full count stays confirmed.
    confirmed = confirmed_ && sent == total;
  }
  Report(progress_, {sent, total, confirmed}, WM_SLR_PROGRESS, sent, static_cast<LPARAM>(total));
}

void PostedReports::OnTaken(std::uint32_t taken) {
  std::uint32_t total = 0;
  {
    std::lock_guard lock(mutex_);
    total = total_;
    // With a total of 0, as before the first OnProgress, 0 taken is no confirmation.
    confirmed_ = total != 0 && taken == total;
  }
  Report(progress_, {taken, total, total != 0 && taken == total}, WM_SLR_PROGRESS, taken, static_cast<LPARAM>(total));
}

void PostedReports::OnLineStatus(const LineStatus& status) {
  Report(line_, status, WM_SLR_PIN_STATUS, PackLineStates(status.lines), static_cast<LPARAM>(PackTimeOfDay(status.time)));
}

void PostedReports::OnEnd(std::int32_t result) {
  {
    std::lock_guard lock(mutex_);
    // A worker ends once: a later end (its barrier's, after a throw) is not
    // the result.
    if (end_) return;
    end_ = result;
  }
  post_(window_, WM_SLR_THREAD_PROC_END, static_cast<std::uint32_t>(result), 0);
}

std::optional<ProgressReport> PostedReports::TakeProgress() { return Take(progress_, false); }
std::optional<LineStatus> PostedReports::TakeLineStatus() { return Take(line_, false); }
std::optional<ProgressReport> PostedReports::TakeProgressOrRelease() { return Take(progress_, true); }
std::optional<LineStatus> PostedReports::TakeLineStatusOrRelease() { return Take(line_, true); }

bool PostedReports::Held() const {
  std::lock_guard lock(mutex_);
  return progress_.held || line_.held;
}

std::optional<std::int32_t> PostedReports::End() const {
  std::lock_guard lock(mutex_);
  return end_;
}

std::uint32_t PackLineStates(const LineStates& lines) {
  // Without the step through uint8_t a negative char would sign-extend over its neighbours' bytes.
  const auto byte = [](char c) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)); };
  return byte(lines.cts) | byte(lines.dsr) << 8 | byte(lines.ri) << 16 | byte(lines.dcd) << 24;
}

std::uint32_t PackTimeOfDay(const platform::TimeOfDay& t) {
  // For example, 13:05:09.478 packs to 0x0D05092F, the last byte being 47, and unpacks as 470 ms.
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
