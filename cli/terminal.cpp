#include "cli/terminal.h"

#include <cctype>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <termios.h>
#include <unistd.h>
#endif

bool StdinIsTerminal() { return isatty(fileno(stdin)) != 0; }
bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }

void StatusLine::Show(const std::string& text) {
  if (!enabled_) return;
  // Blanks over whatever the longer previous text left behind.
  const std::size_t pad = shown_ > text.size() ? shown_ - text.size() : 0;
  std::fprintf(stderr, "\r%s%*s", text.c_str(), static_cast<int>(pad), "");
  if (pad) std::fprintf(stderr, "\r%s", text.c_str());
  std::fflush(stderr);
  shown_ = text.size();
}

void StatusLine::Clear() {
  if (!enabled_ || shown_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown_), "");
  std::fflush(stderr);
  shown_ = 0;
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
