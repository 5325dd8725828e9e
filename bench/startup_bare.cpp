// The yardstick of the start-up figure: a bare Win32 dialog program built
// the same way as the tool (MinGW, static, Unicode), that only shows one
// empty dialog.
#include <windows.h>

namespace {

INT_PTR CALLBACK Procedure(HWND window, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_CLOSE || (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL)) {
    ::EndDialog(window, 0);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  ::DialogBoxParamW(instance, MAKEINTRESOURCEW(1), nullptr, Procedure, 0);
  return 0;
}
