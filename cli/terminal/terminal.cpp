#include "cli/terminal/terminal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

bool StdinIsTerminal() { return isatty(fileno(stdin)) != 0; }
bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }
bool StdoutIsTerminal() { return isatty(fileno(stdout)) != 0; }

namespace {

struct TerminalSize {
  std::size_t columns = 0, rows = 0;  // 0: not said
};

// What the terminal on standard error says of its size.
TerminalSize SizeOfTerminal() {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return {};
  const auto extent = [](SHORT from, SHORT to) { return to > from ? static_cast<std::size_t>(to - from + 1) : 0u; };
  return {extent(info.srWindow.Left, info.srWindow.Right), extent(info.srWindow.Top, info.srWindow.Bottom)};
#else
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
#endif
}

// A size from the environment (COLUMNS, LINES), else `fallback`.
std::size_t FromEnvironment(const char* name, std::size_t fallback) {
  if (const char* value = std::getenv(name)) {
    const long n = std::strtol(value, nullptr, 10);
    if (n > 0 && n < 10000) return static_cast<std::size_t>(n);
  }
  return fallback;
}

}  // namespace

std::size_t TerminalColumns() {
  const std::size_t said = SizeOfTerminal().columns;
  return said > 0 ? said : FromEnvironment("COLUMNS", 80);
}

std::size_t TerminalRows() {
  const std::size_t said = SizeOfTerminal().rows;
  return said > 0 ? said : FromEnvironment("LINES", 24);
}

namespace {

// What is shown now, for every writer to wipe first; the search reports
// progress from its interfaces' threads, firmware from each unit's.
std::mutex g_lineMutex;
std::size_t g_shown = 0;      // one line: its length; 0: none shown
std::size_t g_shownRows = 0;  // a block: its lines, the cursor at the end of the last

// Cut to the room a line has, the cut marked with dots.
std::string Fitted(const std::string& text) {
  const std::size_t room = StatusLine::Room();
  if (text.size() <= room) return text;
  return room > 3 ? text.substr(0, room - 3) + "..." : text.substr(0, room);
}

// Back to the first column of the block's first line; the caller holds the lock.
void ToBlockStart() {
  std::fputc('\r', stderr);
  if (g_shownRows > 1) std::fprintf(stderr, "\x1b[%zuA", g_shownRows - 1);
}

// Windows consoles take the cursor controls only once asked to.
bool CursorControls() {
#ifdef _WIN32
  static const bool on = [] {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(err, &mode) && SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }();
  return on;
#else
  return true;
#endif
}

}  // namespace

// A text in the last column leaves some terminals' cursor on the next line.
std::size_t StatusLine::Room() { return std::max<std::size_t>(TerminalColumns(), 2) - 1; }

void StatusLine::Show(const std::string& text) {
  if (!enabled_) return;
  const std::string shown = Fitted(text);
  std::lock_guard lock(g_lineMutex);
  if (g_shownRows > 0) {  // a block before: wiped whole
    ToBlockStart();
    std::fputs("\x1b[J", stderr);
    g_shownRows = 0;
  }
  // Blanks over whatever the longer previous text left behind.
  const std::size_t pad = g_shown > shown.size() ? g_shown - shown.size() : 0;
  std::fprintf(stderr, "\r%s%*s", shown.c_str(), static_cast<int>(pad), "");
  if (pad) std::fprintf(stderr, "\r%s", shown.c_str());
  std::fflush(stderr);
  g_shown = shown.size();
}

bool StatusLine::FitsLines(std::size_t count) { return count + 1 <= TerminalRows() && CursorControls(); }

void StatusLine::ShowLines(const std::vector<std::string>& lines) {
  if (!enabled_ || lines.empty()) return;
  std::lock_guard lock(g_lineMutex);
  if (g_shownRows > 0) ToBlockStart();
  else if (g_shown > 0) std::fputc('\r', stderr);
  // Each line overwritten and its rest erased; lines of a longer block
  // before are erased below the last.
  for (std::size_t i = 0; i < lines.size(); ++i)
    std::fprintf(stderr, "%s%s\x1b[K", i ? "\n" : "", Fitted(lines[i]).c_str());
  std::fputs("\x1b[J", stderr);
  std::fflush(stderr);
  g_shown = 0;
  g_shownRows = lines.size();
}

void StatusLine::Clear() {
  if (enabled_) ClearStatusLine();
}

void ClearStatusLine() {
  std::lock_guard lock(g_lineMutex);
  if (g_shownRows > 0) {
    ToBlockStart();
    std::fputs("\x1b[J", stderr);
    std::fflush(stderr);
    g_shownRows = 0;
    return;
  }
  if (g_shown == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(g_shown), "");
  std::fflush(stderr);
  g_shown = 0;
}

namespace {

// The terminal's echo off for as long as it lives.
class EchoOff {
public:
#ifdef _WIN32
  EchoOff() : input_(GetStdHandle(STD_INPUT_HANDLE)) {
    if (GetConsoleMode(input_, &saved_)) set_ = SetConsoleMode(input_, saved_ & ~ENABLE_ECHO_INPUT) != 0;
  }
  ~EchoOff() {
    if (set_) SetConsoleMode(input_, saved_);
  }
#else
  EchoOff() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    set_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (set_) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);  // keeps what was typed after Enter
  }
#endif
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

private:
#ifdef _WIN32
  HANDLE input_;
  DWORD saved_ = 0;
#else
  termios saved_{};
#endif
  bool set_ = false;
};

}  // namespace

std::optional<std::string> AskHidden(const std::string& prompt) {
  std::optional<std::string> typed;
  {
    // Echo goes off before the prompt shows: keys typed once it is visible
    // must neither be echoed nor be discarded by the switch.
    EchoOff hidden;
    ClearStatusLine();
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    char line[256];
    if (std::fgets(line, sizeof line, stdin)) {
      typed = line;
      while (!typed->empty() && (typed->back() == '\n' || typed->back() == '\r')) typed->pop_back();
    }
  }
  std::fputc('\n', stderr);  // the Enter the terminal did not echo
  return typed;
}

bool Confirm(const std::string& question) {
  ClearStatusLine();
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::fflush(stderr);
  char answer[32];
  if (!std::fgets(answer, sizeof answer, stdin)) {
    std::fputc('\n', stderr);
    return false;
  }
  std::string word;
  for (const char* c = answer; *c && *c != '\n' && *c != '\r'; ++c)
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return word == "y" || word == "yes";
}
