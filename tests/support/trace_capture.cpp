/*
 * Keeps trace lines from all threads in one process-wide list under one mutex; a line is stored
 * only while the count of live captures is above zero.
 */
#include "tests/support/trace_capture.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_mutex;
int g_captures = 0;  // alive TraceCapture objects
std::vector<std::wstring> g_lines;

}  // namespace

TraceCapture::TraceCapture() {
  std::lock_guard lock(g_mutex);
  ++g_captures;
  // A nested capture shares the list, so starting it also drops the outer one's lines.
  g_lines.clear();
}

TraceCapture::~TraceCapture() {
  std::lock_guard lock(g_mutex);
  --g_captures;
}

std::vector<std::wstring> TraceCapture::Lines() {
  std::lock_guard lock(g_mutex);
  return g_lines;
}

void TraceCapture::Clear() {
  std::lock_guard lock(g_mutex);
  g_lines.clear();
}

int TraceCapture::Count(std::initializer_list<std::wstring> parts) {
  // With no parts, all_of holds for each line, so the total is returned.
  const auto lines = Lines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& l) {
    return std::all_of(parts.begin(), parts.end(), [&](const std::wstring& p) { return l.find(p) != std::wstring::npos; });
  }));
}

void TraceCapture::Keep(const std::wstring& text) {
  std::lock_guard lock(g_mutex);
  if (g_captures > 0) g_lines.push_back(text);
}
