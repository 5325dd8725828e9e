// Test helper: watches the message boxes the current thread opens (a WH_CBT
// hook), records caption, text, icon and buttons, and presses a button so
// the code under test goes on. Use one observer at a time per thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/handles.h"

namespace ln48r::test {

struct ObservedBox {
  std::wstring caption;
  std::wstring text;
  UINT icon = 0;             // MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK or 0
  std::vector<int> buttons;  // ids of its push buttons (IDOK, IDYES, ...)
  HWND owner = nullptr;
};

class MessageBoxObserver {
public:
  // `answer`: the button to press; when the box has no such button, IDOK or
  // else IDCANCEL is pressed.
  explicit MessageBoxObserver(int answer = IDOK);
  ~MessageBoxObserver();
  MessageBoxObserver(const MessageBoxObserver&) = delete;
  MessageBoxObserver& operator=(const MessageBoxObserver&) = delete;

  void SetAnswer(int answer) { answer_ = answer; }
  const std::vector<ObservedBox>& boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wp, LPARAM lp);
  void OnActivate(HWND window);

  ui::Hook hook_;
  int answer_;
  std::vector<ObservedBox> boxes_;
  std::vector<HWND> open_;  // boxes recorded and not yet destroyed
};

}  // namespace ln48r::test
