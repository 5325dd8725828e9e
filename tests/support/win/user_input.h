// A user's edits on controls, sent from the thread that owns them: each has
// been handled, notifications included, when the call returns. (A driver
// thread uses gui::TypeText and gui::Click of tests/support/win/gui_driver.h, which
// post where a click may open a modal loop.)
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "ui/controls.h"
#include "ui/dialog.h"

namespace ln48r::test {

// Replaces an edit control's text; the control tells its dialog.
void Type(const ui::Dialog& dialog, int id, const std::wstring& text);
// Clicks a button (push button, check box, radio button).
void Click(const ui::Dialog& dialog, int id);
// Picks a combo box row as a user would: selection, then CBN_SELCHANGE.
void Choose(const ui::Dialog& dialog, int id, int position);
// Fills an IP address control.
void SetIp(const ui::Dialog& dialog, int id, const ui::Ipv4Bytes& ip);
// Types `keys` one character at a time (WM_CHAR), as a keyboard would.
void TypeChars(HWND control, std::wstring_view keys);

}  // namespace ln48r::test
