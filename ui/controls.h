// Non-owning helpers over control windows: each wraps an HWND (usually a
// dialog item) and offers the few operations the program uses. They never
// destroy the window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <cstdint>
#include <string>

namespace ui {

// Initialises the common controls the program uses (list view, tab,
// IP address control among them).
bool InitCommonControlsForProgram();

class Window {
public:
  Window() = default;
  explicit Window(HWND hwnd) : hwnd_(hwnd) {}
  Window(HWND dialog, int id) : hwnd_(::GetDlgItem(dialog, id)) {}

  HWND hwnd() const { return hwnd_; }
  explicit operator bool() const { return hwnd_ != nullptr; }

  void Enable(bool on) const { ::EnableWindow(hwnd_, on ? TRUE : FALSE); }
  bool IsEnabled() const { return ::IsWindowEnabled(hwnd_) != FALSE; }
  void Show(bool on) const { ::ShowWindow(hwnd_, on ? SW_SHOW : SW_HIDE); }
  // Visible on the screen: its own style and every parent's.
  bool IsVisible() const { return ::IsWindowVisible(hwnd_) != FALSE; }
  void SetText(const std::wstring& text) const { ::SetWindowTextW(hwnd_, text.c_str()); }
  std::wstring Text() const;
  void Focus() const { ::SetFocus(hwnd_); }
  void SetFont(HFONT font, bool redraw = true) const {
    ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
  }
  LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageW(hwnd_, msg, wp, lp); }

protected:
  HWND hwnd_ = nullptr;
};

class Edit : public Window {
public:
  using Window::Window;
  void SetLimit(int chars) const { Send(EM_LIMITTEXT, chars); }
  // Selects the whole text and scrolls the caret into view.
  void SelectAll() const {
    Send(EM_SETSEL, 0, -1);
    Send(EM_SCROLLCARET);
  }
  void SetSel(int start, int end) const { Send(EM_SETSEL, start, end); }
  wchar_t PasswordChar() const { return static_cast<wchar_t>(Send(EM_GETPASSWORDCHAR)); }
  // 0 shows the characters in clear.
  void SetPasswordChar(wchar_t ch) const { Send(EM_SETPASSWORDCHAR, ch); }
};

class Button : public Window {
public:
  using Window::Window;
  bool IsChecked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
  void SetCheck(bool on) const { Send(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED); }
  void Click() const { Send(BM_CLICK); }
};

class ComboBox : public Window {
public:
  using Window::Window;
  int Count() const { return static_cast<int>(Send(CB_GETCOUNT)); }
  int AddString(const std::wstring& text) const {
    return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  }
  // -1 (CB_ERR) when nothing is selected.
  int CurSel() const { return static_cast<int>(Send(CB_GETCURSEL)); }
  void SetCurSel(int index) const { Send(CB_SETCURSEL, static_cast<WPARAM>(index)); }
  void Clear() const { Send(CB_RESETCONTENT); }
};

class Static : public Window {
public:
  using Window::Window;
  void SetIcon(HICON icon) const { Send(STM_SETICON, reinterpret_cast<WPARAM>(icon)); }
};

class ListView : public Window {
public:
  using Window::Window;
  int InsertColumn(int index, const std::wstring& title, int width, int format = LVCFMT_LEFT) const;
  void SetColumnWidth(int index, int width) const { Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), MAKELPARAM(width, 0)); }
  int ColumnWidth(int index) const { return static_cast<int>(Send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index))); }
  int InsertItem(int index, const std::wstring& text) const;
  void SetItemText(int item, int column, const std::wstring& text) const;
  std::wstring ItemText(int item, int column) const;
  int Count() const { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }
  void DeleteAll() const { Send(LVM_DELETEALLITEMS); }
  // Width in pixels of a text in the list's font.
  int StringWidth(const std::wstring& text) const {
    return static_cast<int>(Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
  }
  DWORD ExtendedStyle() const { return static_cast<DWORD>(Send(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  void SetExtendedStyle(DWORD style) const { Send(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style); }
  // Selects (and focuses) one row, or clears the selection of a row.
  void SetSelected(int item, bool selected) const;
  // First selected row or -1.
  int Selected() const { return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); }
  HWND Header() const { return reinterpret_cast<HWND>(Send(LVM_GETHEADER)); }
};

class Tab : public Window {
public:
  using Window::Window;
  int InsertItem(int index, const std::wstring& text) const;
  int CurSel() const { return static_cast<int>(Send(TCM_GETCURSEL)); }
  void SetCurSel(int index) const { Send(TCM_SETCURSEL, static_cast<WPARAM>(index)); }
  // The display area, in the tab control's client coordinates.
  RECT DisplayRect() const;
};

using Ipv4Bytes = std::array<std::uint8_t, 4>;

// IP address control. A blank field reads as 0.
class IpAddress : public Window {
public:
  using Window::Window;
  Ipv4Bytes Get() const;
  void Set(const Ipv4Bytes& ip) const;
  bool IsBlank() const { return Send(IPM_ISBLANK) != 0; }
  void Clear() const { Send(IPM_CLEARADDRESS); }
};

}  // namespace ui
