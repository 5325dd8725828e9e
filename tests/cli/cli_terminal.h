// Runs the built `ln48r` with a pseudo-terminal as its standard input and
// standard error, as a person at a terminal runs it; standard output goes
// to a file. A reader thread keeps the terminal drained, so the program
// never blocks on it, and collects everything it showed there.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/handles.h"
#include "tests/cli/cli_process.h"

class TerminalCli {
public:
  // A terminal of `columns` columns, as TIOCSWINSZ tells the program;
  // `environment` adds "NAME=value" entries to the program's environment.
  explicit TerminalCli(const std::vector<std::string>& args, unsigned short columns = 80, unsigned short rows = 24,
                       const std::vector<std::string>& environment = {}) {
    outPath_ = "/tmp/ln48r-tty-" + std::to_string(getpid()) + "-" + std::to_string(counter_++) + ".out";
    master_.Reset(posix_openpt(O_RDWR | O_NOCTTY));
    if (!master_ || grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0) {
      std::fprintf(stderr, "cli fixture: no pseudo-terminal (posix_openpt/grantpt/unlockpt: %s)\n", std::strerror(errno));
      return;
    }
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    if (ioctl(master_.get(), TIOCSWINSZ, &size) != 0) {
      std::fprintf(stderr, "cli fixture: TIOCSWINSZ to %u columns failed: %s\n", columns, std::strerror(errno));
      return;
    }
    const std::string slave = ptsname(master_.get());
    pid_ = ForkOrSay();
    if (pid_ == 0) {
      const int report = fcntl(2, F_DUPFD_CLOEXEC, 3);
      setsid();  // the terminal becomes the child's own
      const int tty = open(slave.c_str(), O_RDWR);
      const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (tty < 0 || out < 0) ChildStepFailed(report, "opening the terminal and the output file");
      if (dup2(tty, 0) < 0 || dup2(out, 1) < 0 || dup2(tty, 2) < 0) ChildStepFailed(report, "dup2");
      for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv{const_cast<char*>(LN48R_CLI_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(LN48R_CLI_PATH, argv.data());
      ChildStepFailed(report, "execv");
    }
    reader_ = std::thread([this] { Drain(); });
  }
  ~TerminalCli() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    done_ = true;
    if (reader_.joinable()) reader_.join();
    std::remove(outPath_.c_str());
  }
  TerminalCli(const TerminalCli&) = delete;
  TerminalCli& operator=(const TerminalCli&) = delete;

  bool Started() const { return pid_ > 0; }
  // A signal to the program, as another process sends it.
  void Signal(int signal) const { kill(pid_, signal); }
  // Keys typed at the terminal.
  void Type(const std::string& keys) { [[maybe_unused]] auto n = write(master_.get(), keys.data(), keys.size()); }
  // Everything shown on the terminal so far.
  std::string Screen() const {
    std::lock_guard lock(mutex_);
    return screen_;
  }
  // Waits (bounded) until the terminal shows `text`.
  bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(90)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Screen().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // The exit status, or -1 when the process has not ended within `limit`.
  // Once it has, waits (bounded) until everything it showed is read, so
  // Screen() is whole.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(120)) {
    const int status = WaitForChild(pid_, status_, limit);
    exited_ = status >= 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (status >= 0 && !hungUp_ && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return status;
  }
  std::string Out() const { return CliProcess::Slurp(outPath_); }

private:
  void Drain() {
    char chunk[4096];
    while (!done_) {
      pollfd p{master_.get(), POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t got = read(master_.get(), chunk, sizeof chunk);
      if (got <= 0) {
        if (exited_) hungUp_ = true;  // no writer left: all it showed is in screen_
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // no writer left (EIO) until the end
        continue;
      }
      std::lock_guard lock(mutex_);
      screen_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  static inline int counter_ = 0;
  platform::Fd master_;  // closed after the reader has ended
  pid_t pid_ = -1;
  int status_ = -1;
  std::string outPath_;
  std::thread reader_;
  std::atomic<bool> done_{false};
  std::atomic<bool> exited_{false}, hungUp_{false};
  mutable std::mutex mutex_;
  std::string screen_;
};
