// What a window shows on the screen, as pixels and as image files: the
// galleries' BMP files for scripts/screenshots, and the PNG files the GUI
// tests leave of the states they reach.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace ln48r::test {

// A window's screen area as 32-bit BGRX pixels, top row first.
struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<BYTE> pixels;
};

// Nothing when the window has no area or the screen could not be read.
std::optional<WindowImage> GrabWindow(HWND window);

// Writes the window's screen area as a 24-bit BMP file; false when either
// step failed.
bool SaveWindowBmp(HWND window, const std::wstring& path);

// Writes <LN48R_SCREENSHOT_DIR>/<name>.png from the window's screen area.
// Does nothing when the variable is unset; false when the capture failed.
bool CaptureIfAsked(HWND window, const std::wstring& name);

}  // namespace ln48r::test
