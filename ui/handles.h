// Owning handles of the system objects the program holds besides GDI
// objects (ui/gdi.h) and sockets (platform/handles.h). Each alias says which
// value owns nothing.
#pragma once

#include <windows.h>

#include "ui/unique.h"

namespace ui {

struct CloseKernelHandle {
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
// CreateFile's handles: INVALID_HANDLE_VALUE owns nothing.
struct CloseFileHandle : CloseKernelHandle {
  static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
};
struct CloseRegKey {
  void operator()(HKEY key) const noexcept { ::RegCloseKey(key); }
};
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
// Wipes the whole block before it is freed: what the system hands back may
// be a secret.
struct WipeAndLocalFree {
  void operator()(void* memory) const noexcept {
    ::SecureZeroMemory(memory, ::LocalSize(memory));
    ::LocalFree(memory);
  }
};

// A thread, process or event: null owns nothing.
using KernelHandle = Unique<HANDLE, CloseKernelHandle>;
// An open file: INVALID_HANDLE_VALUE owns nothing.
using FileHandle = Unique<HANDLE, CloseFileHandle>;
// Null owns nothing for the rest.
using RegKey = Unique<HKEY, CloseRegKey>;
using Icon = Unique<HICON, DestroyIconHandle>;
using Hook = Unique<HHOOK, UnhookHook>;
// Memory the system allocated for the caller to LocalFree.
using LocalMemory = Unique<void*, WipeAndLocalFree>;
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
