/*
 * Records message boxes from inside a thread's CBT hook and answers them by posting a button
 * press. The hook procedure has no context argument, so it finds its observer through a
 * thread-local pointer, which the constructor sets and the destructor clears. Activation of a box
 * leads to OnActivate, which stores its details and posts the answer; destruction takes the handle
 * off the open list.
 */
#include "tests/support/win/message_box_observer.h"

#include <algorithm>

namespace ln48r::test {

namespace {

thread_local MessageBoxObserver* t_observer = nullptr;

// A message box is a dialog whose text is the static with id 0xFFFF.
bool IsMessageBox(HWND window) {
  wchar_t cls[16] = {};
  ::GetClassNameW(window, cls, 16);
  return std::wstring(cls) == L"#32770" && ::GetDlgItem(window, 0xFFFF) != nullptr;
}

std::wstring TextOf(HWND window) {
  wchar_t buffer[2048] = {};
  ::GetWindowTextW(window, buffer, 2048);
  return buffer;
}

UINT IconKind(HICON icon) {
  struct Known {
    LPCWSTR id;
    UINT flag;
  };
  static const Known known[] = {{IDI_HAND, MB_ICONHAND},
                                {IDI_QUESTION, MB_ICONQUESTION},
                                {IDI_EXCLAMATION, MB_ICONEXCLAMATION},
                                {IDI_ASTERISK, MB_ICONASTERISK}};
  // System icons loaded with a null instance are shared, so loading one again gives the same
  // handle and comparing handles is enough.
  for (const Known& k : known)
    if (icon && icon == ::LoadIconW(nullptr, k.id)) return k.flag;
  return 0;
}

}  // namespace

MessageBoxObserver::MessageBoxObserver(int answer) : answer_(answer) {
  // Set before the hook goes in, so the first hook call already finds its observer.
  t_observer = this;
  hook_.Reset(::SetWindowsHookExW(WH_CBT, &MessageBoxObserver::HookProc, nullptr, ::GetCurrentThreadId()));
}

MessageBoxObserver::~MessageBoxObserver() {
  hook_.Reset();  // no box reaches this observer once it is going
  t_observer = nullptr;
}

LRESULT CALLBACK MessageBoxObserver::HookProc(int code, WPARAM wp, LPARAM lp) {
  if (t_observer) {
    if (code == HCBT_ACTIVATE) t_observer->OnActivate(reinterpret_cast<HWND>(wp));
    // Windows may reuse a handle value, so a destroyed box must leave the list or a later box with
    // the same handle would be taken for one already recorded.
    if (code == HCBT_DESTROYWND) std::erase(t_observer->open_, reinterpret_cast<HWND>(wp));
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

void MessageBoxObserver::OnActivate(HWND window) {
  if (!IsMessageBox(window)) return;
  // A box is activated again when it gets the focus back; record it once.
  for (HWND open : open_)
    if (open == window) return;
  ObservedBox box;
  box.caption = TextOf(window);
  box.text = TextOf(::GetDlgItem(window, 0xFFFF));
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    ::GetClassNameW(child, cls, 16);
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    if (std::wstring(cls) == L"Button") {
      box.buttons.push_back(::GetDlgCtrlID(child));
    } else if (std::wstring(cls) == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
      box.icon = IconKind(reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0)));
    }
  }
  box.owner = ::GetWindow(window, GW_OWNER);
  // An answer of IDYES on a box with only OK and Cancel turns into IDOK. The press is posted, not
  // sent, so that activation finishes before the box handles it.
  int press = answer_;
  if (!::GetDlgItem(window, press)) press = ::GetDlgItem(window, IDOK) ? IDOK : IDCANCEL;
  boxes_.push_back(box);
  open_.push_back(window);
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(window, press)));
}

}  // namespace ln48r::test
