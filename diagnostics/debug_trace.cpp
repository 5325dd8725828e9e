#include "diagnostics/debug_trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::atomic<TraceOutput> g_output{nullptr};

constexpr std::size_t kTraceChars = 1024;

// The trace formats are written with Windows semantics ("%S" 8-bit, "%s"
// wide). Standard C wide printf (glibc, MinGW's C99 stdio) reads them the
// other way round, so the conversions are rewritten to the unambiguous
// "%hs"-free forms "%s" (8-bit) and "%ls" (wide) before formatting.
std::wstring ToStandardFormat(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p; ++p) {
    out += *p;
    if (*p != L'%') continue;
    // Copy flags, width, precision and length up to the conversion letter.
    ++p;
    while (*p && std::wcschr(L"-+ #0123456789.*hlLqjzt", *p)) out += *p++;
    if (!*p) break;
    if (*p == L'S') out += L's';
    else if (*p == L's') out += L"ls";
    else out += *p;
  }
  return out;
}

}  // namespace

bool DebugTraceOnStderr() {
  static const bool enabled = [] {
    const char* v = std::getenv("LN48R_TRACE");
    return v && *v && !(v[0] == '0' && v[1] == 0);
  }();
  return enabled;
}

void SetTraceOutput(TraceOutput output) { g_output.store(output); }

void DebugTrace(const wchar_t* format, ...) {
  wchar_t text[kTraceChars] = {};
  const std::wstring standard = ToStandardFormat(format);
  va_list args;
  va_start(args, format);
  // A text longer than the buffer is cut; vswprintf may then report an error,
  // but the buffer still ends with a terminating zero.
  const int n = std::vswprintf(text, kTraceChars, standard.c_str(), args);
  va_end(args);
  if (n < 0) text[kTraceChars - 1] = L'\0';
#ifdef _WIN32
  OutputDebugStringW(text);
#endif
  if (DebugTraceOnStderr()) std::fprintf(stderr, "%ls", text);
  if (TraceOutput output = g_output.load()) output(text);
}
