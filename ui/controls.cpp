/*
 * Turns the longer control operations into window calls: most methods fill a structure, send it to
 * the wrapped handle and convert the answer. Sending is synchronous, so structures and texts need
 * to live only for the call. Texts lose their const because the structures declare writable
 * pointers; the insert and set messages only read them. InitCommonControlsForProgram has to run
 * before such controls are created.
 */
#include "ui/controls.h"

#include <vector>

namespace ui {

bool InitCommonControlsForProgram() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES | ICC_STANDARD_CLASSES};
  return ::InitCommonControlsEx(&icc) != FALSE;
}

std::wstring Window::Text() const {
  const int length = ::GetWindowTextLengthW(hwnd_);
  if (length <= 0) return {};
  // One character more for the terminator, cut off again by the resize: a text of 5 needs a buffer
  // of 6. The reported length can be larger than the text, so the copied count decides.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(hwnd_, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

int ListView::InsertColumn(int index, const std::wstring& title, int width, int format) const {
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.fmt = format;
  column.cx = width;
  column.pszText = const_cast<wchar_t*>(title.c_str());
  column.iSubItem = index;
  return static_cast<int>(Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
}

int ListView::InsertItem(int index, const std::wstring& text) const {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  return static_cast<int>(Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListView::SetItemText(int item, int column, const std::wstring& text) const {
  LVITEMW lv{};
  lv.iSubItem = column;
  lv.pszText = const_cast<wchar_t*>(text.c_str());
  Send(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
}

std::wstring ListView::ItemText(int item, int column) const {
  // Room for 255 characters and the terminator; a longer text comes back shortened.
  std::vector<wchar_t> buffer(256);
  LVITEMW lv{};
  lv.iSubItem = column;
  lv.pszText = buffer.data();
  lv.cchTextMax = static_cast<int>(buffer.size());
  const auto n = Send(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
  return std::wstring(buffer.data(), static_cast<std::size_t>(n));
}

void ListView::SetSelected(int item, bool selected) const {
  LVITEMW lv{};
  // The mask limits the change to these two bits, leaving the row's other states alone.
  lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  lv.state = selected ? (LVIS_SELECTED | LVIS_FOCUSED) : 0;
  Send(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
}

int Tab::InsertItem(int index, const std::wstring& text) const {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  return static_cast<int>(Send(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

RECT Tab::DisplayRect() const {
  RECT rect{};
  ::GetWindowRect(hwnd_, &rect);
  // FALSE asks for the display area inside the given window rectangle. It is still in screen
  // coordinates, hence the mapping that follows.
  Send(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
  ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

Ipv4Bytes IpAddress::Get() const {
  DWORD packed = 0;
  Send(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&packed));
  return {static_cast<std::uint8_t>(FIRST_IPADDRESS(packed)), static_cast<std::uint8_t>(SECOND_IPADDRESS(packed)),
          static_cast<std::uint8_t>(THIRD_IPADDRESS(packed)), static_cast<std::uint8_t>(FOURTH_IPADDRESS(packed))};
}

void IpAddress::Set(const Ipv4Bytes& ip) const {
  Send(IPM_SETADDRESS, 0, static_cast<LPARAM>(MAKEIPADDRESS(ip[0], ip[1], ip[2], ip[3])));
}

}  // namespace ui
