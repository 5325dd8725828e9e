// Drives the program's windows from a second thread of the test program, as
// a user would: the windows run on the test's main thread in their own modal
// loops, and the driver finds them, reads what they show, types, clicks and
// answers message boxes with messages.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace gui {

// Polls `condition` every 20 ms until it holds or `timeoutMs` has passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);

// The visible top-level dialog windows of `thread`: message boxes are those
// with the message text item (id 0xFFFF).
HWND FindMessageBox(DWORD thread);
// A visible dialog of `thread` that has a control with `itemId` and is not a
// message box; nullptr when none.
HWND FindDialogWithItem(DWORD thread, int itemId);
HWND WaitForMessageBox(DWORD thread, int timeoutMs = 60000);
HWND WaitForDialogWithItem(DWORD thread, int itemId, int timeoutMs = 60000);

// The main window's settings page of `tab` (0 network, 1 serial, 2 option),
// found among its tab control's children by a control only that page has;
// nullptr until the page is made.
HWND MainWindowPage(HWND mainWindow, int tab);

std::wstring Text(HWND window);
std::wstring ItemText(HWND dialog, int id);
std::wstring MessageBoxText(HWND box);
bool IsShown(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);

// Types `text` into an edit control (replaces its text, as select-all and
// typing would, and lets the owner see the change).
void TypeText(HWND dialog, int id, const std::wstring& text);
// Clicks a button (push button, check box, radio button).
void Click(HWND dialog, int id);
// Presses a key on the focused control of `window`'s thread.
void PressKey(HWND window, WPARAM key);
// Presses a button of a message box; true when the box went away.
bool Answer(HWND box, int buttonId, int timeoutMs = 30000);

// Returns once the UI thread of the running RunWithDriver has handled every
// message posted to it before this call (clicks, keys, row changes) and has
// come back to a message loop: a window or message box those messages open
// exists by then, so its absence afterwards means it will not come. False
// when the UI thread did not get there within `timeoutMs`.
bool Flush(int timeoutMs = 60000);

// Runs `dialogRun` (a modal run) on this thread while `script` runs on a
// second thread that gets this thread's id. The script must leave nothing
// open, also when a check fails, or the modal run never returns.
void RunWithDriver(const std::function<void()>& dialogRun, const std::function<void(DWORD uiThread)>& script);

}  // namespace gui
