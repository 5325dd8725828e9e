// Watches the message boxes and dialogs that open on the test's thread (a
// WH_CBT hook), records each message box and answers it with the next
// queued button (IDOK, or IDNO/IDCANCEL when the box has no OK button and
// nothing is queued). Other dialogs are handed to a callback once, when
// they are first activated.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct SeenBox {
  std::wstring caption;
  std::wstring text;
  UINT icon = 0;  // MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONERROR, MB_ICONQUESTION or 0
  bool hasYes = false;
  int defaultButton = 0;
};

class BoxWatch {
public:
  BoxWatch();
  ~BoxWatch();
  BoxWatch(const BoxWatch&) = delete;
  BoxWatch& operator=(const BoxWatch&) = delete;

  // The button that answers the next message box.
  void Answer(int id) { answers_.push_back(id); }
  // Called for every other dialog when it first becomes active.
  std::function<void(HWND)> onDialog;

  std::vector<SeenBox> boxes;

private:
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp);
  void OnActivate(HWND window);

  HHOOK hook_ = nullptr;
  std::deque<int> answers_;
  std::vector<HWND> dialogsSeen_;
};

// Runs `action` once, about `delayMs` later, from whatever message loop the
// thread is in then (a thread timer), so it may open modal windows itself.
void RunSoon(DWORD delayMs, std::function<void()> action);

// Runs the thread's messages for about `ms` milliseconds (timers, posted
// messages), so that windows created by the test get their work done.
void PumpMessages(DWORD ms);
