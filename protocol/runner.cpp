/*
 * Delivers a report to the target's window on Windows when it has one, otherwise to its callback;
 * with neither, the report is dropped.
 */
#include "protocol/runner.h"

#ifdef _WIN32
#include <windows.h>
#endif

std::atomic<std::int32_t> g_Exit_Thread{0};

void PostReport(const ReportTarget& target, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
#ifdef _WIN32
  if (target.window) {
    PostMessageW(static_cast<HWND>(target.window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return;
  }
#endif
  if (target.callback) target.callback(target.context, message, wParam, lParam);
}

void PostThreadProcEnd(const ReportTarget& target, std::int32_t result) {
  // Widened through an unsigned type, so -1 arrives as 0xFFFFFFFF and is not sign-extended to 64
  // bits.
  PostReport(target, WM_SLR_THREAD_PROC_END, static_cast<std::uint32_t>(result), 0);
}
