/*
 * Lets a test work a modal window from outside: RunWithDriver runs the blocking dialog call on the
 * test's own thread and a script on a second one. The script finds the dialog among the UI
 * thread's visible windows by polling, reads or changes its controls, and then has to bring it to
 * its end, since the join comes only after the dialog call has returned.
 */
#include "gui_driver.h"

#include <commctrl.h>

#include <vector>

namespace gui {

namespace {

// The control id of a message box's text. Having a child with this id is what tells a message box
// from the program's own dialogs here.
constexpr int kMessageTextId = 0xFFFF;

std::vector<HWND> ThreadDialogs(DWORD thread) {
  std::vector<HWND> found;
  ::EnumThreadWindows(
      thread,
      [](HWND window, LPARAM list) -> BOOL {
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

// The condition is tested before the clock, so it is tried at least once even with a timeout of 0.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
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

std::wstring ItemText(HWND dialog, int id) { return Text(::GetDlgItem(dialog, id)); }
std::wstring MessageBoxText(HWND box) { return ItemText(box, kMessageTextId); }
bool IsShown(HWND dialog, int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE; }
bool IsEnabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }

void TypeText(HWND dialog, int id, const std::wstring& text) {
  const HWND edit = ::GetDlgItem(dialog, id);
  ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
}

// Posted, not sent: a click that opens a modal window would otherwise hold the driver thread until
// that window closed.
void Click(HWND dialog, int id) {
  ::PostMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// The key-up's lParam has bits 30 and 31 set (key was down, now released) above a repeat count of
// 1, as a real release has.
void PressKey(HWND window, WPARAM key) {
  ::PostMessageW(window, WM_KEYDOWN, key, 1);
  ::PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// True only once the box's window is gone, not merely when the button message was posted.
bool Answer(HWND box, int buttonId, int timeoutMs) {
  const HWND button = ::GetDlgItem(box, buttonId);
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return WaitUntil([&] { return !::IsWindow(box); }, timeoutMs);
}

void RunWithDriver(const std::function<void()>& dialogRun, const std::function<void(DWORD uiThread)>& script) {
  const DWORD ui = ::GetCurrentThreadId();
  std::thread driver([&] { script(ui); });
  dialogRun();
  driver.join();
}

}  // namespace gui
