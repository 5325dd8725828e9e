/*
 * Follows the thread's dialogs through a CBT hook: an activation reaches OnActivate, which records
 * a message box and posts its answer, or passes another dialog to onDialog. The static hook
 * procedure finds its object through one global pointer, so one BoxWatch at a time can be in use,
 * created on the thread that opens the windows. The timer helpers do not need the hook; they let a
 * test act from inside a modal dialog's message loop.
 */
#include "box_watch.h"

#include <algorithm>

namespace {

BoxWatch* g_watch = nullptr;

bool IsDialogWindow(HWND window) {
  wchar_t name[16] = {};
  ::GetClassNameW(window, name, 16);
  // Message boxes and ordinary dialogs share this system class, so OnActivate still has to tell
  // them apart.
  return std::wstring(name) == L"#32770";
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

UINT IconOf(HWND box) {
  struct Known {
    LPCWSTR id;
    UINT flag;
  };
  static const Known known[] = {{IDI_INFORMATION, MB_ICONINFORMATION},
                                {IDI_WARNING, MB_ICONWARNING},
                                {IDI_ERROR, MB_ICONERROR},
                                {IDI_QUESTION, MB_ICONQUESTION}};
  for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    const auto icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
    for (const Known& k : known) {
      // System icons are shared, so loading one again gives the same handle and comparing handles
      // is enough.
      if (icon && icon == ::LoadIconW(nullptr, k.id)) return k.flag;
    }
  }
  return 0;
}

}  // namespace

BoxWatch::BoxWatch() {
  g_watch = this;
  hook_ = ::SetWindowsHookExW(WH_CBT, &BoxWatch::Hook, nullptr, ::GetCurrentThreadId());
}

BoxWatch::~BoxWatch() {
  if (hook_) ::UnhookWindowsHookEx(hook_);
  g_watch = nullptr;
}

LRESULT CALLBACK BoxWatch::Hook(int code, WPARAM wp, LPARAM lp) {
  if (g_watch && code == HCBT_ACTIVATE) g_watch->OnActivate(reinterpret_cast<HWND>(wp));
  if (g_watch && code == HCBT_DESTROYWND) {
    // A handle may come back for a later window: forget it with its window.
    auto& seen = g_watch->dialogsSeen_;
    seen.erase(std::remove(seen.begin(), seen.end(), reinterpret_cast<HWND>(wp)), seen.end());
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

void BoxWatch::OnActivate(HWND window) {
  if (!IsDialogWindow(window)) return;
  // A message box keeps its text in the control with ID 0xFFFF; a dialog without that control goes
  // to onDialog.
  HWND textControl = ::GetDlgItem(window, 0xFFFF);
  if (!textControl) {
    if (std::find(dialogsSeen_.begin(), dialogsSeen_.end(), window) != dialogsSeen_.end()) return;
    dialogsSeen_.push_back(window);
    if (onDialog) onDialog(window);
    return;
  }
  if (std::find(dialogsSeen_.begin(), dialogsSeen_.end(), window) != dialogsSeen_.end()) return;
  // A box can be activated again when it regains focus; without this entry it would be recorded
  // twice and use up a second queued answer.
  dialogsSeen_.push_back(window);
  SeenBox box;
  box.caption = TextOf(window);
  box.text = TextOf(textControl);
  box.icon = IconOf(window);
  box.hasYes = ::GetDlgItem(window, IDYES) != nullptr;
  box.defaultButton = LOWORD(::SendMessageW(window, DM_GETDEFID, 0, 0));
  boxes.push_back(box);
  int answer = IDOK;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  } else if (!::GetDlgItem(window, IDOK)) {
    answer = box.hasYes ? IDNO : IDCANCEL;
  }
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

namespace {
std::vector<std::pair<UINT_PTR, std::function<void()>>> g_soon;

void CALLBACK SoonProc(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  for (auto it = g_soon.begin(); it != g_soon.end(); ++it) {
    if (it->first != id) continue;
    std::function<void()> action = std::move(it->second);
    // Erased before the action runs, because the action may call RunSoon or pump messages, and
    // either can change g_soon and invalidate the iterator.
    g_soon.erase(it);
    action();
    return;
  }
}
}  // namespace

void RunSoon(DWORD delayMs, std::function<void()> action) {
  // Without a window SetTimer picks the ID itself, and SoonProc finds the action by it.
  const UINT_PTR id = ::SetTimer(nullptr, 0, delayMs, &SoonProc);
  g_soon.emplace_back(id, std::move(action));
}

void PumpMessages(DWORD ms) {
  const DWORD startTick = ::GetTickCount();
  while (::GetTickCount() - startTick < ms) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}
