// Owning handles of the system objects the program holds besides GDI ones
// (those are in ui/gdi.h). Each alias says which value owns nothing.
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

}  // namespace ui
