// What `ln48r` does only for a person at a terminal: a status line redrawn
// in place on standard error, and a yes/no question. Scripts and logs,
// which are not terminals, see none of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

bool StdinIsTerminal();
bool StderrIsTerminal();

// One line on standard error, redrawn in place and wiped at the end; does
// nothing when not `enabled`.
class StatusLine {
public:
  explicit StatusLine(bool enabled) : enabled_(enabled) {}
  ~StatusLine() { Clear(); }
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  bool enabled() const { return enabled_; }
  void Show(const std::string& text);
  void Clear();

private:
  bool enabled_;
  std::size_t shown_ = 0;
};

// Asks `prompt` on standard error and reads one line from standard input
// with the terminal's echo off (restored after); nullopt at the end of
// input or on Ctrl-C.
std::optional<std::string> AskHidden(const std::string& prompt);

// Asks `question` on standard error and reads one line from standard input:
// true for "y" or "yes" (any case). Anything else, the end of input or a
// Ctrl-C is no.
bool Confirm(const std::string& question);
