// The stop request an exchange is handed: whoever runs the exchange raises
// it from another thread (or a signal handler), and the exchange looks at it
// between its steps.
#pragma once

#include <atomic>

class StopToken;

// Owns one stop request. Raising it is a single lock-free store, so a
// signal handler may do it.
class StopSource {
public:
  StopSource() = default;
  StopSource(const StopSource&) = delete;
  StopSource& operator=(const StopSource&) = delete;

  void Request() { requested_.store(true); }
  bool Requested() const { return requested_.load(); }
  // Valid for as long as this source lives.
  StopToken Token() const;

private:
  std::atomic<bool> requested_{false};
};
static_assert(std::atomic<bool>::is_always_lock_free);

// What an exchange sees of a StopSource. The default token is never raised.
class StopToken {
public:
  StopToken() = default;
  bool Requested() const { return source_ && source_->Requested(); }

private:
  friend class StopSource;
  explicit StopToken(const StopSource& source) : source_(&source) {}
  const StopSource* source_ = nullptr;
};

inline StopToken StopSource::Token() const { return StopToken(*this); }
