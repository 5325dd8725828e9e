// Collects the reports an exchange posts through a ReportTarget callback.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "protocol/runner.h"

struct Report {
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

class ReportLog {
public:
  ReportTarget Target() { return {nullptr, &ReportLog::Receive, this}; }
  std::vector<Report> All() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  // Called with each report after it is logged (on the exchange's thread).
  void OnReport(void (*hook)(const Report&)) { hook_ = hook; }

private:
  static void Receive(void* self, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    auto* log = static_cast<ReportLog*>(self);
    {
      std::lock_guard lock(log->mutex_);
      log->reports_.push_back({message, wParam, lParam});
    }
    if (log->hook_) log->hook_({message, wParam, lParam});
  }
  mutable std::mutex mutex_;
  std::vector<Report> reports_;
  void (*hook_)(const Report&) = nullptr;
};
