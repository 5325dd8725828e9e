// One program run as a whole process by a bench: its wall time, the CPU time
// the system counted for it, its peak memory, its exit status and what it
// printed on stdout (stderr and stdin are /dev/null).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ln48r::bench {

struct ProgramRun {
  double seconds = 0;     // wall time, start to exit
  double cpuSeconds = 0;  // user + system
  long peakKb = 0;
  int status = -1;
  std::string out;
};

inline double SecondsOf(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

inline ProgramRun RunProgram(const std::vector<std::string>& args) {
  const std::string outPath = "/tmp/ln48r-bench-" + std::to_string(getpid()) + ".out";
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDWR);
    if (out < 0 || null < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0 || dup2(null, 0) < 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProgramRun run;
  int raw = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &raw, 0, &usage) != pid) {
    std::fprintf(stderr, "bench: could not run %s: %s\n", args[0].c_str(), std::strerror(errno));
    return run;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  run.cpuSeconds = SecondsOf(usage.ru_utime) + SecondsOf(usage.ru_stime);
  run.peakKb = usage.ru_maxrss;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  std::ifstream in(outPath);
  std::ostringstream text;
  text << in.rdbuf();
  run.out = text.str();
  std::remove(outPath.c_str());
  if (run.status != 0)
    std::fprintf(stderr, "bench: %s %s ... ended with exit status %d\n", args[0].c_str(),
                 args.size() > 1 ? args[1].c_str() : "", run.status);
  return run;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace ln48r::bench
