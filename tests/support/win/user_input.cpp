/*
 * Acts on controls with sent messages, so the calls return only after the owning window procedure
 * has handled them.
 */
#include "tests/support/win/user_input.h"

namespace ln48r::test {

void Type(const ui::Dialog& dialog, int id, const std::wstring& text) { ::SetDlgItemTextW(dialog.hwnd(), id, text.c_str()); }

void Click(const ui::Dialog& dialog, int id) { ::SendMessageW(dialog.Item(id), BM_CLICK, 0, 0); }

// CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand; without it the dialog
// would not react to the new row.
void Choose(const ui::Dialog& dialog, int id, int position) {
  ::SendMessageW(dialog.Item(id), CB_SETCURSEL, static_cast<WPARAM>(position), 0);
  ::SendMessageW(dialog.hwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(dialog.Item(id)));
}

void SetIp(const ui::Dialog& dialog, int id, const ui::Ipv4Bytes& ip) { ui::IpAddress(dialog.hwnd(), id).Set(ip); }

void TypeChars(HWND control, std::wstring_view keys) {
  for (wchar_t c : keys) ::SendMessageW(control, WM_CHAR, c, 1);
}

}  // namespace ln48r::test
