// Start-up figures of the tool: time from process start to its main window
// shown, against a bare dialog program built the same way, and the size of
// both programs. Runs under Wine (bench/startup runs it inside a private
// LAN, as every run of the tool).
//
//   startup_bench.exe TOOL.exe BARE.exe [RUNS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

HWND VisibleWindowOf(DWORD process) {
  struct Search {
    DWORD process;
    HWND found;
  } search{process, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == s->process && ::IsWindowVisible(window)) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Milliseconds from CreateProcess to the first visible window; -1 on failure.
double StartUntilShown(const std::wstring& program) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring command = L"\"" + program + L"\"";
  const auto start = std::chrono::steady_clock::now();
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return -1;
  }
  HWND window = nullptr;
  while (!(window = VisibleWindowOf(info.dwProcessId))) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) break;
    ::Sleep(1);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (window) ::PostMessageW(window, WM_CLOSE, 0, 0);
  if (::WaitForSingleObject(info.hProcess, 15000) == WAIT_TIMEOUT) ::TerminateProcess(info.hProcess, 1);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return window ? ms : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: startup_bench TOOL.exe BARE.exe [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, _wtoi(argv[3])) : 5;
  std::vector<double> tool, bare;
  for (int i = 0; i < runs; ++i) {
    // Alternate, so that a slow moment of the machine hits both.
    bare.push_back(StartUntilShown(argv[2]));
    tool.push_back(StartUntilShown(argv[1]));
    if (tool.back() < 0 || bare.back() < 0) {
      std::fwprintf(stderr, L"a program did not show its window\n");
      return 1;
    }
  }
  const double toolMs = Median(tool), bareMs = Median(bare);
  std::wprintf(L"start-up to window shown (median of %d): tool %.0f ms, bare dialog %.0f ms, ratio %.2f\n", runs,
               toolMs, bareMs, toolMs / bareMs);
  std::wprintf(L"program size: tool %lld bytes, bare dialog %lld bytes\n", FileSize(argv[1]), FileSize(argv[2]));
  return 0;
}
