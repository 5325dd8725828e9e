// Start-up figures: the time of each program from process start to its
// first visible window, against a bare dialog program built the same way,
// and the size of each. Runs under Wine (bench/startup runs it inside a
// private LAN, as every run of the tool).
//
//   startup_bench.exe RUNS BARE.exe PROGRAM.exe...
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

std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fwprintf(stderr, L"usage: startup_bench RUNS BARE.exe PROGRAM.exe...\n");
    return 2;
  }
  const int runs = std::max(1, _wtoi(argv[1]));
  std::vector<std::wstring> programs(argv + 2, argv + argc);  // the bare dialog first
  std::vector<std::vector<double>> times(programs.size());
  for (int i = 0; i < runs; ++i) {
    // Take turns, so that a slow moment of the machine hits all of them.
    for (size_t p = 0; p < programs.size(); ++p) {
      times[p].push_back(StartUntilShown(programs[p]));
      if (times[p].back() < 0) {
        std::fwprintf(stderr, L"%ls did not show its window\n", programs[p].c_str());
        return 1;
      }
    }
  }
  std::wprintf(L"start-up to window shown, median of %d runs taking turns; ratio to the bare dialog (%ls):\n", runs,
               FileName(programs[0]).c_str());
  const double bare = Median(times[0]);
  for (size_t p = 0; p < programs.size(); ++p) {
    const double ms = Median(times[p]);
    std::wprintf(L"  %-26ls %5.0f ms  ratio %.2f  size %lld bytes\n", FileName(programs[p]).c_str(), ms, ms / bare,
                 FileSize(programs[p]));
  }
  return 0;
}
