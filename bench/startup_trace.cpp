// Where the tool's start-up time goes: runs the program's own start-up
// (LN48ConfigToolApp::InitInstance, the same code as LN48R_ConfigTool.exe)
// in a fresh process and marks each step as it passes, from the process's
// creation to the main window's first frame. The steps before the window are
// timed by calling the same functions first (InitInstance then finds them
// done); the window's steps are seen through message hooks, so the program
// itself carries nothing for this.
//
//   startup_trace.exe [RUNS]   starts itself RUNS times (5 by default) and
//                              prints each step's median
//   startup_trace.exe --once   one start-up; prints "step<TAB>ms" lines
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_state.h"
#include "resources/resource.h"
#include "ui/controls.h"
#include "ui/profile.h"

namespace {

// ---- one start-up (child) ----

double NowSinceCreation() {
  static const ULONGLONG created = [] {
    FILETIME creation{}, ignored{};
    ::GetProcessTimes(::GetCurrentProcess(), &creation, &ignored, &ignored, &ignored);
    return (static_cast<ULONGLONG>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
  }();
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  const ULONGLONG t = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<double>(t - created) / 10000.0;
}

std::vector<std::pair<std::wstring, double>> g_marks;
HWND g_main = nullptr;
int g_pagesCreated = 0;
bool g_shown = false;

// Marks the end of the step named `step`: the time since the last mark went
// to it.
void Mark(const std::wstring& step) { g_marks.emplace_back(step, NowSinceCreation()); }
// The same, once per name.
void MarkOnce(const std::wstring& step) {
  for (const auto& [name, at] : g_marks)
    if (name == step) return;
  Mark(step);
}

bool IsMainChild(HWND window, int id) { return g_main && window == ::GetDlgItem(g_main, id); }

LRESULT CALLBACK OnCreate(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lp)->lpcs;
    const bool isDialog = create->lpszClass == MAKEINTATOM(0x8002);
    if (isDialog && !create->hwndParent) Mark(L"before the main window (InitInstance's rest: mutex)");
    if (isDialog && g_main && create->hwndParent == ::GetDlgItem(g_main, IDC_MAIN_TABS)) {
      MarkOnce(L"tabs");
      ++g_pagesCreated;
    }
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

void CALLBACK Close(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  Mark(L"work left for after the first frame");
  ::PostMessageW(g_main, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK OnGetMessage(int code, WPARAM wp, LPARAM lp) {
  const auto& m = *reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && m.message == WM_TIMER && g_shown) {
    // Timers come after every pending paint: the first frame is complete.
    // The window's own timers of this moment run before the one set here.
    MarkOnce(L"first frame painted");
    static const UINT_PTR closing = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &Close);
    (void)closing;
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK BeforeMessage(int code, WPARAM wp, LPARAM lp) {
  const auto& m = *reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION) {
    if (m.message == WM_INITDIALOG && !::GetParent(m.hwnd) && !g_main) {
      g_main = m.hwnd;
      Mark(L"main window's template (controls, dialog font)");
    } else if (m.message == WM_INITDIALOG && g_pagesCreated > 0 && ::GetParent(m.hwnd) != nullptr) {
      Mark(L"page " + std::to_wstring(g_pagesCreated) + L": template");
    } else if (m.message == WM_SETFONT && IsMainChild(m.hwnd, IDC_MAIN_SEARCH)) {
      MarkOnce(L"icons, title, system menu");
    } else if (m.message == LVM_INSERTCOLUMNW && IsMainChild(m.hwnd, IDC_MAIN_UNIT_LIST)) {
      MarkOnce(L"main window's fonts (buttons, list, version)");
    } else if (m.message == TCM_INSERTITEMW && IsMainChild(m.hwnd, IDC_MAIN_TABS)) {
      MarkOnce(L"list columns");
    } else if (m.message == WM_SHOWWINDOW && m.hwnd == g_main && m.wParam && !g_shown) {
      g_shown = true;
      Mark(L"rest of the window's init, up to visible");
    }
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK AfterMessage(int code, WPARAM wp, LPARAM lp) {
  const auto& m = *reinterpret_cast<const CWPRETSTRUCT*>(lp);
  if (code == HC_ACTION && m.message == WM_INITDIALOG && m.hwnd != g_main && g_pagesCreated > 0) {
    Mark(L"page " + std::to_wstring(g_pagesCreated) + L": its init (texts, lists, fonts)");
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

int TraceOnce() {
  Mark(L"process start to entry (loader, imported DLLs)");
  ui::InitCommonControlsForProgram();
  Mark(L"common controls");
  WSADATA wsa{};
  ::WSAStartup(MAKEWORD(1, 1), &wsa);
  Mark(L"Winsock");
  ui::SetRegistryRoot(L"Velitra Systems");
  BuildTitleText();
  Mark(L"title: string resource, version resource");
  ui::ProfileGetInt(kPinMonitorValue, 0);
  ui::ProfileGetInt(kMaskSettingValue, 0);
  Mark(L"registry values");

  const DWORD thread = ::GetCurrentThreadId();
  const HHOOK hooks[] = {::SetWindowsHookExW(WH_CBT, &OnCreate, nullptr, thread),
                         ::SetWindowsHookExW(WH_CALLWNDPROC, &BeforeMessage, nullptr, thread),
                         ::SetWindowsHookExW(WH_CALLWNDPROCRET, &AfterMessage, nullptr, thread),
                         ::SetWindowsHookExW(WH_GETMESSAGE, &OnGetMessage, nullptr, thread)};
  LN48ConfigToolApp app;
  app.InitInstance();
  for (HHOOK hook : hooks) ::UnhookWindowsHookEx(hook);
  ::WSACleanup();

  if (!g_shown) return 1;
  for (const auto& [step, at] : g_marks) std::wprintf(L"%ls\t%.1f\n", step.c_str(), at);
  return 0;
}

// ---- the runs (parent) ----

// Runs this program with --once; its output, empty on failure.
std::string RunOnce() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {};
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --once";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  const BOOL started =
      ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  ::CloseHandle(writeEnd);
  std::string out;
  if (started) {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
    DWORD code = 1;
    ::WaitForSingleObject(info.hProcess, INFINITE);
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    if (code != 0) out.clear();
  }
  ::CloseHandle(readEnd);
  return out;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int TraceRuns(int runs) {
  std::vector<std::string> order;  // the steps in the order of the first run
  std::map<std::string, std::vector<double>> at;
  for (int i = 0; i < runs; ++i) {
    const std::string out = RunOnce();
    if (out.empty()) {
      std::fprintf(stderr, "a start-up did not complete\n");
      return 1;
    }
    std::size_t start = 0;
    while (start < out.size()) {
      const std::size_t end = out.find('\n', start);
      const std::string line = out.substr(start, end - start);
      start = end == std::string::npos ? out.size() : end + 1;
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string step = line.substr(0, tab);
      if (!at.count(step)) order.push_back(step);
      at[step].push_back(std::atof(line.c_str() + tab + 1));
    }
  }
  std::printf("start-up steps, median of %d runs (ms from process creation; each step's share is the time since the "
              "step before)\n",
              runs);
  double previous = 0;
  for (const std::string& step : order) {
    const double t = Median(at[step]);
    std::printf("%8.1f  %+7.1f  %s\n", t, t - previous, step.c_str());
    previous = t;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wstring(argv[1]) == L"--once") return TraceOnce();
  return TraceRuns(argc > 1 ? std::max(1, _wtoi(argv[1])) : 5);
}
