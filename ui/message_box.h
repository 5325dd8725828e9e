// The program's message boxes: owned by the active window, captioned with
// the program name; a box asked for without an icon gets the warning icon
// when it has an OK button and the question icon when it has Yes and No.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// The program file's name without path and extension.
std::wstring ProgramName();

// Shows a box (MB_* flags in `type`) and returns the button pressed.
int ShowMessage(const std::wstring& text, UINT type = MB_OK);

// The flags ShowMessage passes on: `type` with the default icon added.
UINT WithDefaultIcon(UINT type);

}  // namespace ui
