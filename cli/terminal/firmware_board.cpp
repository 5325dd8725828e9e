/*
 * Shows on the status line how far a payload has got to one or more units. Progress and Ended
 * record a unit's bytes or state under mutex_ and then call Draw, which picks one of three layouts
 * and hands the text to line_. The line builders and Bar read units_ without locking, so they rely
 * on the caller holding mutex_. A disabled board records nothing.
 */
#include "cli/terminal/firmware_board.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr std::size_t kLongestBar = 24;

std::string Percent(std::uint64_t sent, std::uint64_t total) {
  char text[16];
  // The fixed width keeps the figures from shifting as they grow; a total of 0 reads as 0.0
  // instead of dividing by zero.
  std::snprintf(text, sizeof text, "%5.1f %%", total ? 100.0 * static_cast<double>(sent) / static_cast<double>(total) : 0.0);
  return text;
}

const char* StateWord(TransferState state) {
  switch (state) {
    case TransferState::Waiting: return "waiting";
    case TransferState::Sending: return "sending";
    case TransferState::Done: return "done";
    case TransferState::Failed: return "failed";
    case TransferState::Stopped: return "stopped";
  }
  return "";
}

}  // namespace

// units_ is sized from names_, not from the moved-from parameter, so names_ must stay declared
// before units_.
FirmwareBoard::FirmwareBoard(bool enabled, std::vector<std::string> names, std::uint32_t total)
    : line_(enabled), names_(std::move(names)), total_(total), units_(names_.size()) {}

void FirmwareBoard::Progress(std::size_t unit, std::uint32_t sent) {
  if (!line_.enabled()) return;
  std::lock_guard lock(mutex_);
  units_[unit].sent = sent;
  // A report arriving after Ended would turn the unit back to sending, so Ended must come last for
  // each unit.
  units_[unit].state = TransferState::Sending;
  Draw(false);
}

void FirmwareBoard::Ended(std::size_t unit, TransferState state) {
  if (!line_.enabled()) return;
  std::lock_guard lock(mutex_);
  units_[unit].state = state;
  Draw(true);
}

// The bar takes what the figures leave of the line, kLongestBar columns at most.
std::string FirmwareBoard::Bar(std::uint64_t sent, std::uint64_t total, std::size_t room, std::size_t figures) const {
  // The brackets take 2 columns, and the test keeps the unsigned subtraction from wrapping. With
  // 30 columns of figures, a room of 40 gives a bar of 8, 79 gives the full 24, and 36 falls back
  // to 4.
  const std::size_t width = room > figures + 6 ? std::min(kLongestBar, room - figures - 2) : 4;
  // Rounds down, so the bar is full only at the total; sent must not exceed total, or width -
  // filled wraps.
  const auto filled = static_cast<std::size_t>(total ? sent * width / total : 0);
  return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
}

std::string FirmwareBoard::OneUnitLine() const {
  const std::uint32_t sent = units_.front().sent;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0.05 ? sent / seconds : 0;
  char tail[120];
  const int used = std::snprintf(tail, sizeof tail, " %s  %u/%u bytes", Percent(sent, total_).c_str(),
                                 static_cast<unsigned>(sent), static_cast<unsigned>(total_));
  // The rate averages over the board's whole life: 500000 of 2000000 bytes after 10 s gives 50.0
  // kB/s and 30 s left. A zero rate skips this, avoiding a division by zero.
  if (rate > 0)
    std::snprintf(tail + used, sizeof tail - used, "  %.1f kB/s  %.0f s left", rate / 1000, (total_ - sent) / rate);
  const std::string figures = tail;
  return Bar(sent, total_, StatusLine::Room(), figures.size()) + figures;
}

std::string FirmwareBoard::UnitLine(std::size_t unit) const {
  const Unit& u = units_[unit];
  const std::string bytes = std::to_string(u.sent) + "/" + std::to_string(total_) + " bytes";
  if (u.state == TransferState::Waiting) return names_[unit] + "  waiting";
  if (u.state != TransferState::Sending) return names_[unit] + "  " + StateWord(u.state) + ", " + bytes + " sent";
  const std::string figures = " " + Percent(u.sent, total_) + "  " + bytes;
  const std::string head = names_[unit] + "  ";
  // A head wider than the room leaves 0, not a wrapped huge value.
  return head + Bar(u.sent, total_, StatusLine::Room() - std::min(StatusLine::Room(), head.size()), figures.size()) +
         figures;
}

// The count of each state first: a narrow terminal cuts the end.
std::string FirmwareBoard::SummaryLine() const {
  std::uint64_t sent = 0;
  std::size_t counts[5] = {};
  for (const Unit& u : units_) {
    sent += u.sent;
    // Indexed by the enum's value: a new TransferState needs a larger array.
    ++counts[static_cast<int>(u.state)];
  }
  std::string text = std::to_string(units_.size()) + " units:";
  bool first = true;
  for (TransferState s : {TransferState::Done, TransferState::Sending, TransferState::Waiting, TransferState::Failed,
                          TransferState::Stopped}) {
    if (counts[static_cast<int>(s)] == 0) continue;
    text += (first ? " " : ", ") + std::to_string(counts[static_cast<int>(s)]) + " " + StateWord(s);
    first = false;
  }
  const std::uint64_t all = std::uint64_t{total_} * units_.size();
  const std::string figures = " " + Percent(sent, all) + "  " + std::to_string(sent / 1000) + "/" +
                              std::to_string(all / 1000) + " kB";
  const std::string head = text + "  ";
  return head + Bar(sent, all, StatusLine::Room() - std::min(StatusLine::Room(), head.size()), figures.size()) + figures;
}

void FirmwareBoard::Draw(bool now) {
  const auto at = std::chrono::steady_clock::now();
  // A skipped draw loses nothing, since the next one reads the stored figures.
  if (!now && at - drawn_ < kRedrawEvery) return;
  drawn_ = at;
  if (units_.size() == 1) {
    line_.Show(OneUnitLine());
    return;
  }
  // Checked at each draw, so resizing the terminal can switch the layout midway.
  if (!StatusLine::FitsLines(units_.size())) {
    line_.Show(SummaryLine());
    return;
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < units_.size(); ++i) lines.push_back(UnitLine(i));
  line_.ShowLines(lines);
}
