/*
 * Lets a script on a second thread work the UI thread's dialogs through window messages.
 * RunWithDriver makes a message-only flush window on the calling thread, starts the script with
 * that thread's id and runs the dialogs until they return. The script finds windows by polling,
 * reads and types with sent messages, which wait for the UI thread, and clicks, presses keys and
 * answers with posted ones, which do not. Flush closes that gap: it posts a numbered message and
 * polls an atomic until the UI thread has stored the number.
 */
#include "tests/support/win/gui_driver.h"

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <vector>

#include "resources/resource.h"
#include "ui/handles.h"

namespace gui {

namespace {

constexpr int kMessageTextId = 0xFFFF;
constexpr UINT kFlushMessage = WM_APP + 0x3F0;
constexpr wchar_t kFlushClass[] = L"ln48r-test-flush";

// A message-only window of the UI thread: a posted kFlushMessage reaches it
// after everything posted to the thread before, in whatever loop runs then.
std::atomic<HWND> g_flushWindow{nullptr};
std::atomic<WPARAM> g_flushed{0};

LRESULT CALLBACK FlushProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kFlushMessage) {
    g_flushed.store(wParam);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

struct FlushWindow {
  FlushWindow() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = FlushProc;
    cls.hInstance = ::GetModuleHandleW(nullptr);
    cls.lpszClassName = kFlushClass;
    ::RegisterClassW(&cls);  // fails harmlessly when registered by an earlier run
    window.Reset(::CreateWindowExW(0, kFlushClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr));
    if (!window) std::fprintf(stderr, "gui driver: CreateWindowExW(flush window) failed (error %lu)\n", ::GetLastError());
    g_flushWindow.store(window.get());
  }
  ~FlushWindow() { g_flushWindow.store(nullptr); }
  ui::OwnedWindow window;
};

std::vector<HWND> ThreadDialogs(DWORD thread) {
  std::vector<HWND> found;
  ::EnumThreadWindows(
      thread,
      [](HWND window, LPARAM list) -> BOOL {
        // Longer class names are cut to 15 characters, so they still cannot equal "#32770".
        wchar_t cls[16] = {};
        ::GetClassNameW(window, cls, 16);
        if (::IsWindowVisible(window) && std::wstring(cls) == L"#32770") {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so it runs at least once, even with a timeout of 0,
  // and again after the last sleep.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

HWND FindMessageBox(DWORD thread) {
  for (HWND window : ThreadDialogs(thread)) {
    if (::GetDlgItem(window, kMessageTextId)) return window;
  }
  return nullptr;
}

HWND FindDialogWithItem(DWORD thread, int itemId) {
  for (HWND window : ThreadDialogs(thread)) {
    // Message boxes have common button ids such as IDOK, so without the first test a search for
    // one could return a box.
    if (!::GetDlgItem(window, kMessageTextId) && ::GetDlgItem(window, itemId)) return window;
  }
  return nullptr;
}

HWND WaitForMessageBox(DWORD thread, int timeoutMs) {
  HWND box = nullptr;
  WaitUntil([&] { return (box = FindMessageBox(thread)) != nullptr; }, timeoutMs);
  return box;
}

HWND WaitForDialogWithItem(DWORD thread, int itemId, int timeoutMs) {
  HWND dialog = nullptr;
  WaitUntil([&] { return (dialog = FindDialogWithItem(thread, itemId)) != nullptr; }, timeoutMs);
  return dialog;
}

std::wstring Text(HWND window) {
  wchar_t buffer[1024] = {};
  ::SendMessageW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

HWND MainWindowPage(HWND mainWindow, int tab) {
  // Ids repeat across the pages: a control's id with its class is the mark.
  static constexpr struct {
    int id;
    const wchar_t* className;
  } kOnlyOnPage[] = {{IDC_NET_LOCAL_IP, WC_IPADDRESSW}, {IDC_SER_BAUD, WC_COMBOBOXW}, {IDC_OPT_SEARCH_PW, WC_EDITW}};
  if (tab < 0 || tab >= static_cast<int>(std::size(kOnlyOnPage))) return nullptr;
  const HWND tabs = ::GetDlgItem(mainWindow, IDC_MAIN_TABS);
  // Each call continues after the previous page. The tabs check comes first because a null parent
  // would make FindWindowExW search the desktop's windows instead.
  for (HWND page = nullptr; tabs && (page = ::FindWindowExW(tabs, page, WC_DIALOG, nullptr));) {
    const HWND control = ::GetDlgItem(page, kOnlyOnPage[tab].id);
    wchar_t className[64] = {};
    if (control && ::GetClassNameW(control, className, 64) > 0 &&
        ::CompareStringOrdinal(className, -1, kOnlyOnPage[tab].className, -1, TRUE) == CSTR_EQUAL) {
      return page;
    }
  }
  return nullptr;
}

std::wstring ItemText(HWND dialog, int id) { return Text(::GetDlgItem(dialog, id)); }
std::wstring MessageBoxText(HWND box) { return ItemText(box, kMessageTextId); }
bool IsShown(HWND dialog, int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE; }
bool IsEnabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }

// Both messages are sent, so the dialog has handled the change by the return. A single-line edit
// also notifies on WM_SETTEXT itself, so the handler can run twice.
void TypeText(HWND dialog, int id, const std::wstring& text) {
  const HWND edit = ::GetDlgItem(dialog, id);
  ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
}

// Posted, because a click may open a modal dialog: a sent BM_CLICK would not return until that
// closed, and the driver could not answer it.
void Click(HWND dialog, int id) {
  ::PostMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void PressKey(HWND window, WPARAM key) {
  ::PostMessageW(window, WM_KEYDOWN, key, 1);
  ::PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// A null box counts as gone and gives true at once, so callers must check that they found one.
bool Answer(HWND box, int buttonId, int timeoutMs) {
  const HWND button = ::GetDlgItem(box, buttonId);
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return WaitUntil([&] { return !::IsWindow(box); }, timeoutMs);
}

bool Flush(int timeoutMs) {
  static std::atomic<WPARAM> next{0};
  // Tokens only grow: if call 3 times out and its message is handled late, the stored 3 does not
  // satisfy call 4.
  const WPARAM token = ++next;
  const HWND window = g_flushWindow.load();
  if (!window) {
    std::fprintf(stderr, "gui driver: Flush outside RunWithDriver (no flush window)\n");
    return false;
  }
  if (!::PostMessageW(window, kFlushMessage, token, 0)) {
    std::fprintf(stderr, "gui driver: PostMessageW(flush) failed (error %lu)\n", ::GetLastError());
    return false;
  }
  if (!WaitUntil([&] { return g_flushed.load() >= token; }, timeoutMs)) {
    std::fprintf(stderr, "gui driver: the UI thread did not come back to its message loop within %d ms\n", timeoutMs);
    return false;
  }
  return true;
}

void RunWithDriver(const std::function<void()>& dialogRun, const std::function<void(DWORD uiThread)>& script) {
  const DWORD ui = ::GetCurrentThreadId();
  // Made on this thread, whose loops must dispatch its messages, and before the driver starts, so
  // that Flush finds it. It is destroyed only after the join.
  const FlushWindow flush;
  // Neither function may let an exception out: one leaving the script, or unwinding past the
  // unjoined thread, ends the process.
  std::thread driver([&] { script(ui); });
  dialogRun();
  driver.join();
}

}  // namespace gui
