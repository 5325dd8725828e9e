// Runs the built `ln48r` as a child process (Linux) with its standard output
// and error in files, so a test can read them, interrupt it and get its
// exit status.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The exit status of child `pid` (128 + signal when a signal ended it),
// kept in `status`; -1 when it has not ended within `limit`.
inline int WaitForChild(pid_t pid, int& status, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (status < 0 && std::chrono::steady_clock::now() < end) {
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) == pid) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    else std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status;
}

// In a child between fork and exec: says which step failed, on `report`
// (the test's own stderr), and ends the child with 127.
[[noreturn]] inline void ChildStepFailed(int report, const char* step) {
  const int error = errno;
  dprintf(report, "cli fixture: %s failed in the child for %s (errno %d: %s)\n", step, LN48R_CLI_PATH, error,
          std::strerror(error));
  _exit(127);
}

// The parent's side of fork: a failure is said, and pid stays -1.
inline pid_t ForkOrSay() {
  const pid_t pid = fork();
  if (pid < 0) std::fprintf(stderr, "cli fixture: fork for %s failed (%s)\n", LN48R_CLI_PATH, std::strerror(errno));
  return pid;
}

class CliProcess {
public:
  // `environment` adds "NAME=value" entries to the child's environment;
  // `input` is its standard input (none: /dev/null); `output`, when given,
  // is the descriptor its standard output goes to instead of the file Out()
  // reads (a pipe, /dev/full).
  explicit CliProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                      const std::string& input = {}, int output = -1) {
    static int counter = 0;
    const std::string base = "/tmp/ln48r-cli-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    outPath_ = base + ".out";
    errPath_ = base + ".err";
    inPath_ = base + ".in";
    std::ofstream(inPath_, std::ios::binary) << input;
    pid_ = ForkOrSay();
    if (pid_ == 0) {
      const int report = fcntl(2, F_DUPFD_CLOEXEC, 3);
      // Never a terminal on stdin: nothing may wait for a person's answer.
      const int in = open(inPath_.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0) ChildStepFailed(report, "opening the input file");
      const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || dup2(output >= 0 ? output : out, 1) < 0 || dup2(err, 2) < 0)
        ChildStepFailed(report, "opening the output files");
      for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv{const_cast<char*>(LN48R_CLI_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(LN48R_CLI_PATH, argv.data());
      ChildStepFailed(report, "execv");
    }
  }
  ~CliProcess() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::remove(outPath_.c_str());
    std::remove(errPath_.c_str());
    std::remove(inPath_.c_str());
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void Interrupt() { Signal(SIGINT); }
  void Signal(int signal) { kill(pid_, signal); }
  // The exit status, or -1 when the process has not ended within `limit`.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(120)) { return WaitForChild(pid_, status_, limit); }
  std::string Out() const { return Slurp(outPath_); }
  std::string Err() const { return Slurp(errPath_); }

  // A file's whole content.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string outPath_, errPath_, inPath_;
};

// Runs `ln48r args...` to its end.
struct CliResult {
  int status;
  std::string out, err;
};
inline CliResult RunCli(const std::vector<std::string>& args) {
  CliProcess p(args);
  const int status = p.Wait();
  return {status, p.Out(), p.Err()};
}
