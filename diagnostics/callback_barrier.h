// The barrier at every place the system calls into the program (window,
// subclass and hook procedures, thread entries, main): no exception may
// unwind through the system's frames, where it would end the process or
// leave a window half-handled. One that escapes is traced here and the
// caller's defined failure takes over (the dialog ends, the worker reports
// failure, the program exits non-zero).
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "diagnostics/debug_trace.h"

namespace barrier_detail {

template <typename OnFailure>
decltype(auto) Fail(const char* where, const char* what, OnFailure&& onFailure) {
  DebugTrace(L"%S failed (%S)\n", where, what);
  if constexpr (std::is_invocable_v<OnFailure, const char*>) {
    return std::forward<OnFailure>(onFailure)(what);
  } else {
    return std::forward<OnFailure>(onFailure)();
  }
}

}  // namespace barrier_detail

// Runs `body`; when it throws, traces "<where> failed (<what>)" and returns
// what `onFailure` gives (handed the exception's text when it takes a
// const char*). `onFailure` must not throw.
template <typename Body, typename OnFailure>
auto CallbackBarrier(const char* where, Body&& body, OnFailure&& onFailure) noexcept -> decltype(body()) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& e) {
    return barrier_detail::Fail(where, e.what(), std::forward<OnFailure>(onFailure));
  } catch (...) {
    return barrier_detail::Fail(where, "unknown exception", std::forward<OnFailure>(onFailure));
  }
}
