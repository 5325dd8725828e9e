// Collects the trace lines of the code under test while it is alive.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/debug_trace.h"

class TraceCapture {
public:
  TraceCapture() { SetDebugTraceSink(&Sink); }
  ~TraceCapture() { SetDebugTraceSink(nullptr); }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  static std::vector<std::wstring> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  static void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  // How many lines contain every one of the given texts.
  static int Count(std::initializer_list<std::wstring> parts) {
    const auto lines = Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& l) {
      return std::all_of(parts.begin(), parts.end(), [&](const std::wstring& p) { return l.find(p) != std::wstring::npos; });
    }));
  }

private:
  static void Sink(const std::wstring& text) {
    std::lock_guard lock(mutex_);
    lines_.push_back(text);
  }
  static inline std::mutex mutex_;
  static inline std::vector<std::wstring> lines_;
};
