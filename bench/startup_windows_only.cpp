// The windows of the tool's first frame and nothing else: the main window
// and the network page in its tab control, made from the tool's own
// templates by a program built the same way, with none of the tool's code
// (no fonts, icons, columns, texts, no-unit state or registry). The tool can
// show its window no sooner than this; bench/startup puts both beside the
// bare dialog.
#include <windows.h>
#include <commctrl.h>

#include "resources/resource.h"

namespace {

INT_PTR CALLBACK Page(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

INT_PTR CALLBACK Main(HWND window, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) {
    ::EndDialog(window, 0);
    return TRUE;
  }
  if (msg != WM_INITDIALOG) return FALSE;
  const HWND page = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_NETWORK),
                                         ::GetDlgItem(window, IDC_MAIN_TABS), Page, 0);
  ::ShowWindow(page, SW_SHOW);
  return TRUE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&classes);
  ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN_WINDOW), nullptr, Main, 0);
  return 0;
}
