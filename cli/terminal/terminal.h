// What `ln48r` does only for a person at a terminal: a status line redrawn
// in place on standard error, and a yes/no question. Scripts and logs,
// which are not terminals, see none of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

bool StdinIsTerminal();
bool StderrIsTerminal();
bool StdoutIsTerminal();

// The width of the terminal on standard error: what the terminal says, else
// COLUMNS, else 80.
std::size_t TerminalColumns();
// Its height: what the terminal says, else LINES, else 24.
std::size_t TerminalRows();

// The terminal's status line: one line on standard error, redrawn in place,
// cut to the terminal's width so it never wraps, and wiped at the end and
// before anything else is written to the terminal (ClearStatusLine). At
// most one is shown at a time; it does nothing when not `enabled`. It may
// also be a block of lines, redrawn in place with the terminal's cursor
// controls, where the terminal has them and has room (FitsLines).
class StatusLine {
public:
  explicit StatusLine(bool enabled) : enabled_(enabled) {}
  ~StatusLine() { Clear(); }
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  bool enabled() const { return enabled_; }
  // The columns a text may take without wrapping.
  static std::size_t Room();
  void Show(const std::string& text);
  // True when `count` lines fit the terminal (one row stays free) and it
  // takes the cursor controls a block needs.
  static bool FitsLines(std::size_t count);
  // A block of lines in the status line's place; check FitsLines first.
  void ShowLines(const std::vector<std::string>& lines);
  void Clear();

private:
  bool enabled_;
};

// Wipes the status line shown, if any: every other writer to the terminal
// calls this first.
void ClearStatusLine();

// Asks `prompt` on standard error and reads one line from standard input
// with the terminal's echo off (restored after); nullopt at the end of
// input or on Ctrl-C.
std::optional<std::string> AskHidden(const std::string& prompt);

// Asks `question` on standard error and reads one line from standard input:
// true for "y" or "yes" (any case). Anything else, the end of input or a
// Ctrl-C is no.
bool Confirm(const std::string& question);
