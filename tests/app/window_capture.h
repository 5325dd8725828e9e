// Saves what a window shows on the screen as a PNG file, for looking at the
// states the GUI tests reach. Only when LN48R_SCREENSHOT_DIR is set.
#pragma once

#include <windows.h>

#include <string>

namespace gui {

// Writes <LN48R_SCREENSHOT_DIR>/<name>.png from the window's screen area.
// Does nothing when the variable is unset; false when the capture failed.
bool CaptureIfAsked(HWND window, const std::wstring& name);

}  // namespace gui
