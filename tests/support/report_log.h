// Collects what an exchange reports, in order, on the exchange's thread;
// the test reads it from its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "protocol/exchange_observer.h"

struct Report {
  enum class Kind { Progress, LineStatus, End } kind;
  std::uint32_t sent = 0, total = 0;  // Progress
  LineStatus status{};                // LineStatus
  std::int32_t result = 0;            // End
};

class ReportLog final : public ExchangeObserver {
public:
  std::vector<Report> All() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  // The end's result, or nothing when no end came within `limit`.
  std::optional<std::int32_t> WaitForEnd(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    std::optional<std::int32_t> result;
    changed_.wait_for(lock, limit, [&] {
      for (const Report& r : reports_)
        if (r.kind == Report::Kind::End) result = r.result;
      return result.has_value();
    });
    return result;
  }
  // Called with each report after it is logged (on the exchange's thread).
  void OnReport(std::function<void(const Report&)> hook) { hook_ = std::move(hook); }

  void OnProgress(std::uint32_t sent, std::uint32_t total) override {
    Log({.kind = Report::Kind::Progress, .sent = sent, .total = total});
  }
  void OnLineStatus(const LineStatus& status) override { Log({.kind = Report::Kind::LineStatus, .status = status}); }
  void OnEnd(std::int32_t result) override { Log({.kind = Report::Kind::End, .result = result}); }

private:
  void Log(const Report& r) {
    {
      std::lock_guard lock(mutex_);
      reports_.push_back(r);
    }
    changed_.notify_all();
    if (hook_) hook_(r);
  }
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Report> reports_;
  std::function<void(const Report&)> hook_;
};
