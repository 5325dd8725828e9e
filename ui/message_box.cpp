/*
 * Builds the caption and flags for message boxes. ShowMessage takes the caption from ProgramName
 * and passes the flags through WithDefaultIcon before calling MessageBoxW.
 */
#include "ui/message_box.h"

#include <vector>

namespace ui {

std::wstring ProgramName() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut off, so the buffer doubles and the
    // call repeats.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring name(path.begin(), path.end());
  const auto slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  // The folders are already gone, so a dot in one cannot count: "C:\a.b\tool.v2.exe" gives
  // "tool.v2".
  const auto dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

UINT WithDefaultIcon(UINT type) {
  if (type & MB_ICONMASK) return type;
  switch (type & MB_TYPEMASK) {
  case MB_OK:
  case MB_OKCANCEL:
    return type | MB_ICONEXCLAMATION;
  case MB_YESNO:
  case MB_YESNOCANCEL:
    return type | MB_ICONQUESTION;
  default:
    return type;
  }
}

int ShowMessage(const std::wstring& text, UINT type) {
  const std::wstring caption = ProgramName();
  return ::MessageBoxW(::GetActiveWindow(), text.c_str(), caption.c_str(), WithDefaultIcon(type));
}

}  // namespace ui
