// Owning handles of what the user interface holds besides GDI objects
// (ui/gdi.h): icons, hooks, windows no dialog owns, device contexts. The
// kernel objects, registry keys and sockets are platform/handles.h's. Each
// alias says which value owns nothing.
#pragma once

#include <windows.h>

#include "platform/unique.h"

namespace ui {

using platform::Unique;

struct DestroyIconHandle {
  void operator()(HICON icon) const noexcept { ::DestroyIcon(icon); }
};
struct UnhookHook {
  void operator()(HHOOK hook) const noexcept { ::UnhookWindowsHookEx(hook); }
};
struct DestroyWindowHandle {
  void operator()(HWND window) const noexcept { ::DestroyWindow(window); }
};
struct DeleteDcHandle {
  void operator()(HDC dc) const noexcept { ::DeleteDC(dc); }
};
// A device context from GetDC goes back to the window it came from, so the
// handle carries both.
struct WindowDcHandle {
  HWND window = nullptr;  // null: the screen's
  HDC dc = nullptr;
  bool operator==(const WindowDcHandle&) const = default;
};
struct ReleaseWindowDc {
  void operator()(const WindowDcHandle& handle) const noexcept { ::ReleaseDC(handle.window, handle.dc); }
};
// Null owns nothing for all of these.
using Icon = Unique<HICON, DestroyIconHandle>;
using Hook = Unique<HHOOK, UnhookHook>;
// A window no dialog object owns (destroyed on its creating thread).
using OwnedWindow = Unique<HWND, DestroyWindowHandle>;
// A memory device context (CreateCompatibleDC).
using MemoryDc = Unique<HDC, DeleteDcHandle>;
// A window's or the screen's device context (GetDC); get().dc is the DC.
using WindowDc = Unique<WindowDcHandle, ReleaseWindowDc>;

inline WindowDc GetWindowDc(HWND window) {
  const HDC dc = ::GetDC(window);
  return dc ? WindowDc(WindowDcHandle{window, dc}) : WindowDc();
}

}  // namespace ui
