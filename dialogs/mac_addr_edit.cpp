/*
 * Subclasses an edit control so that its text keeps the MAC address mask. An editing message reads
 * text and selection out of the window, lets a mac_text function work on that copy, and writes
 * back what the returned Change asks for. The window itself holds the text; the object adds only
 * the handle and the state of the Ctrl key. The subclass carries a raw pointer to the object, so
 * the two must be parted before either goes.
 */
#include "dialogs/mac_addr_edit.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "diagnostics/callback_barrier.h"

namespace {
constexpr UINT_PTR kSubclassId = 0x4D41;  // "MA"
}

// Lets go of a former control first. On failure hwnd_ stays null, and Detach then has nothing to
// remove.
bool CMACAddrEdit::Attach(HWND edit) {
  Detach();
  if (!edit || !::SetWindowSubclass(edit, &CMACAddrEdit::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
    return false;
  }
  hwnd_ = edit;
  ctrlDown_ = false;
  return true;
}

void CMACAddrEdit::Detach() {
  if (hwnd_) ::RemoveWindowSubclass(hwnd_, &CMACAddrEdit::SubclassProc, kSubclassId);
  hwnd_ = nullptr;
}

bool CMACAddrEdit::GetMACAddress(std::uint8_t mac[6]) const {
  const mac_text::MacBytes bytes = mac_text::ReadMacAddress(ReadField().text);
  std::copy(bytes.begin(), bytes.end(), mac);
  return true;
}

LRESULT CALLBACK CMACAddrEdit::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
  auto* edit = reinterpret_cast<CMACAddrEdit*>(self);
  // A failed handler drops its message: the field keeps its form.
  return CallbackBarrier(
      "CMACAddrEdit: a message handler",
      [&] {
        // Last message of the window: Detach clears hwnd_, so the message is passed on with the
        // hwnd parameter and not through Default, which relies on hwnd_.
        if (msg == WM_NCDESTROY) {
          edit->Detach();
          return ::DefSubclassProc(hwnd, msg, wp, lp);
        }
        return edit->WindowProc(msg, wp, lp);
      },
      [] { return LRESULT{0}; });
}

LRESULT CMACAddrEdit::Default(UINT msg, WPARAM wp, LPARAM lp) { return ::DefSubclassProc(hwnd_, msg, wp, lp); }

// Editing messages answered with 0 here do not reach the control's own procedure, which knows
// nothing of the mask.
LRESULT CMACAddrEdit::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_CHAR: {
    mac_text::Field field = ReadField();
    const mac_text::Change change = mac_text::TypeChar(field, static_cast<wchar_t>(wp));
    Apply(field, change);
    return 0;
  }
  case WM_KEYDOWN:
    OnKeyDown(wp, lp);
    return 0;
  case WM_KEYUP:
    if (wp == VK_CONTROL) ctrlDown_ = false;
    return Default(msg, wp, lp);
  case WM_PASTE:
    OnPaste();
    return 0;
  case WM_CUT:
  case WM_CLEAR: {
    mac_text::Field field = ReadField();
    const mac_text::Change change = mac_text::Cut(field);
    Apply(field, change);
    return 0;
  }
  default:
    return Default(msg, wp, lp);
  }
}

// Shortcuts are sent as messages to the same window and so come back through WindowProc. The
// WM_CHAR that also follows Ctrl+X (code 24) matches no rule in TypeChar and changes nothing.
void CMACAddrEdit::OnKeyDown(WPARAM key, LPARAM lp) {
  switch (key) {
  case VK_INSERT:
    return;
  case VK_CONTROL:
    ctrlDown_ = true;
    break;
  // Delete works on a selection only: with a bare caret, Cut returns an empty Change.
  case VK_DELETE:
    ::SendMessageW(hwnd_, WM_CUT, 0, 0);
    return;
  case 'X':
    if (ctrlDown_) {
      ::SendMessageW(hwnd_, WM_CUT, 0, 0);
      return;
    }
    break;
  case 'C':
    if (ctrlDown_) {
      ::SendMessageW(hwnd_, WM_COPY, 0, 0);
      return;
    }
    break;
  case 'V':
    if (ctrlDown_) {
      ::SendMessageW(hwnd_, WM_PASTE, 0, 0);
      return;
    }
    break;
  default:
    break;
  }
  Default(WM_KEYDOWN, key, lp);
}

void CMACAddrEdit::OnPaste() {
  if (!::OpenClipboard(hwnd_)) return;
  std::wstring clip;
  // Tells an empty clipboard text, which still goes to Paste, from no text at all.
  bool haveText = false;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    // The text up to its terminating zero, never beyond the memory block.
    if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
      const SIZE_T chars = ::GlobalSize(data) / sizeof(wchar_t);
      clip.assign(text, std::find(text, text + chars, L'\0'));
      haveText = true;
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  if (!haveText) return;
  mac_text::Field field = ReadField();
  const mac_text::Change change = mac_text::Paste(field, clip);
  Apply(field, change);
}

mac_text::Field CMACAddrEdit::ReadField() const {
  mac_text::Field field;
  const int length = ::GetWindowTextLengthW(hwnd_);
  // One more for the terminating zero that GetWindowTextW writes: a full field of 17 needs 18,
  // then shrinks to the 17 copied.
  field.text.resize(static_cast<std::size_t>(length) + 1);
  const int copied = ::GetWindowTextW(hwnd_, field.text.data(), length + 1);
  field.text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  DWORD start = 0;
  DWORD end = 0;
  ::SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  field.start = static_cast<int>(start);
  field.end = static_cast<int>(end);
  return field;
}

void CMACAddrEdit::Apply(const mac_text::Field& field, const mac_text::Change& change) {
  // Text before selection: setting the text resets the caret, so a selection made earlier would be
  // lost.
  if (change.setText) ::SetWindowTextW(hwnd_, field.text.c_str());
  if (change.setSel) ::SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(change.selFrom), change.selTo);
  if (change.setText || change.setSel) ::SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
}
