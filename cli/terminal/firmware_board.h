// What `ln48r firmware` shows on a terminal while it sends: a line for each
// unit (a bar and its figures, then how it ended) while they all fit the
// terminal, otherwise one line that sums them up. One unit gets one bar with
// its rate and the time left. Each transfer reports from its own thread; the
// board draws at most every 100 ms, and at once when a unit ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "cli/terminal/terminal.h"

enum class TransferState { Waiting, Sending, Done, Failed, Stopped };

class FirmwareBoard {
public:
  // `names` are the units' MACs as shown, `total` the payload's size.
  FirmwareBoard(bool enabled, std::vector<std::string> names, std::uint32_t total);
  FirmwareBoard(const FirmwareBoard&) = delete;
  FirmwareBoard& operator=(const FirmwareBoard&) = delete;

  void Progress(std::size_t unit, std::uint32_t sent);
  void Ended(std::size_t unit, TransferState state);
  // Wiped before the messages that take its place.
  void Finish() { line_.Clear(); }

private:
  struct Unit {
    std::uint32_t sent = 0;
    TransferState state = TransferState::Waiting;
  };
  void Draw(bool now);
  std::string Bar(std::uint64_t sent, std::uint64_t total, std::size_t room, std::size_t figures) const;
  std::string OneUnitLine() const;
  std::string UnitLine(std::size_t unit) const;
  std::string SummaryLine() const;

  StatusLine line_;
  const std::vector<std::string> names_;
  const std::uint32_t total_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::vector<Unit> units_;
  std::chrono::steady_clock::time_point drawn_{};
};
