#include "ui/dialog_layout.h"

#include <commctrl.h>

#include <iterator>

#include "ui/dpi.h"
#include "ui/handles.h"

namespace ui {

namespace {

bool IsClass(HWND window, const wchar_t* name) {
  wchar_t className[32] = {};
  ::GetClassNameW(window, className, static_cast<int>(std::size(className)));
  return ::lstrcmpiW(className, name) == 0;
}

HFONT FontOf(HWND window) { return reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)); }

// The dialog base units a font gives (x: average character width, y:
// character height), measured the way the dialog manager measures them.
SIZE DialogBaseUnits(HWND dialog, HFONT font) {
  static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const WindowDc windowDc = GetWindowDc(dialog);
  const HDC dc = windowDc.get().dc;
  TEXTMETRICW metrics{};
  SIZE letters{};
  const SelectScope select(dc, font);
  ::GetTextMetricsW(dc, &metrics);
  ::GetTextExtentPoint32W(dc, kLetters, 52, &letters);
  return {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

// Asks the system to leave the dialog's DPI changes to the dialog; a system
// without the request (before Windows 10 1703, Wine) never scales dialogs on
// its own anyway.
void TakeOverDpiChanges(HWND dialog) {
  using SetBehavior = BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS);
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  const auto set = user32 ? reinterpret_cast<SetBehavior>(
                                reinterpret_cast<void*>(::GetProcAddress(user32, "SetDialogDpiChangeBehavior")))
                          : nullptr;
  if (set) set(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
}

}  // namespace

RECT PlaceInParent(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  if (IsClass(window, WC_COMBOBOXW)) {
    RECT dropped{};
    if (::SendMessageW(window, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)))
      rect.bottom = rect.top + (dropped.bottom - dropped.top);
  }
  ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void DialogLayout::Forget() {
  openX_ = openY_ = {1, 1};
  places_.clear();
  templateFont_.Reset();
}

// An IP address control does not lay its fields out again when it is
// resized: they move with it.
void DialogLayout::AddPlaces(HWND control, std::vector<ControlPlace>& places) {
  places.push_back({control, PlaceInParent(control)});
  if (!IsClass(control, WC_IPADDRESSW)) return;
  for (HWND field = ::GetWindow(control, GW_CHILD); field; field = ::GetWindow(field, GW_HWNDNEXT))
    places.push_back({field, PlaceInParent(field)});
}

void DialogLayout::Remember(HWND dialog, UINT dpi) {
  placesDpi_ = dpi;
  templateFontDesc_ = WindowFontDesc(dialog);
  places_.clear();
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    AddPlaces(child, places_);
}

void DialogLayout::Place(const std::vector<ControlPlace>& places, Ratio x, Ratio y) {
  for (const ControlPlace& c : places) {
    if (!::IsWindow(c.control)) continue;
    const RECT& p = c.place;
    ::SetWindowPos(c.control, nullptr, x(p.left), y(p.top), x(p.right) - x(p.left), y(p.bottom) - y(p.top),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void DialogLayout::PlaceAdded(HWND control) {
  std::vector<ControlPlace> added;
  AddPlaces(control, added);
  for (ControlPlace& c : added) {
    const RECT p = c.place;
    c.place = {openX_(p.left), openY_(p.top), openX_(p.right), openY_(p.bottom)};
  }
  if (places_.empty()) {
    // As Open placed the others (nothing to do at 96 dpi).
    if (openX_.num != openX_.den || openY_.num != openY_.den) Place(added, {1, 1}, {1, 1});
    return;
  }
  // Rescaled since: the places kept are those of the opening layout.
  places_.insert(places_.end(), added.begin(), added.end());
  const Ratio scale{static_cast<int>(dpi_), static_cast<int>(placesDpi_)};
  Place(added, scale, scale);
  if (templateFont_) SetWindowFont(control, templateFont_.get(), false);
}

void DialogLayout::Open(HWND dialog, UINT dpi) {
  Forget();
  TakeOverDpiChanges(dialog);
  const HFONT font = FontOf(dialog);
  if (!font || dpi == kBaseDpi) return;
  LOGFONTW desc = WindowFontDesc(dialog);
  desc.lfHeight = ::MulDiv(desc.lfHeight, static_cast<int>(kBaseDpi), static_cast<int>(dpi));
  const Font font96 = MakeFont(desc);
  const SIZE now = DialogBaseUnits(dialog, font);
  const SIZE at96 = DialogBaseUnits(dialog, font96.get());
  if (now.cx <= 0 || now.cy <= 0) return;
  const int scale = static_cast<int>(dpi);
  const int base = static_cast<int>(kBaseDpi);
  const Ratio x{at96.cx * scale, now.cx * base};
  const Ratio y{at96.cy * scale, now.cy * base};
  if (x.num == x.den && y.num == y.den) return;

  Remember(dialog, dpi);
  Place(places_, x, y);
  openX_ = x;
  openY_ = y;
  places_.clear();  // a later DPI change starts from this layout

  RECT client{}, frame{};
  ::GetClientRect(dialog, &client);
  ::GetWindowRect(dialog, &frame);
  const int growX = x(client.right) - client.right;
  const int growY = y(client.bottom) - client.bottom;
  POINT at{frame.left, frame.top};
  const LONG style = ::GetWindowLongW(dialog, GWL_STYLE);
  if (style & WS_CHILD) ::MapWindowPoints(nullptr, ::GetParent(dialog), &at, 1);
  if (style & DS_CENTER) at = {at.x - growX / 2, at.y - growY / 2};  // a centred dialog stays centred
  ::SetWindowPos(dialog, nullptr, at.x, at.y, frame.right - frame.left + growX, frame.bottom - frame.top + growY,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void DialogLayout::Rescale(HWND dialog, UINT from, UINT to) {
  if (places_.empty()) Remember(dialog, from);
  const HFONT oldFont = templateFont_ ? templateFont_.get() : FontOf(dialog);
  const Ratio scale{static_cast<int>(to), static_cast<int>(placesDpi_)};
  LOGFONTW desc = templateFontDesc_;
  desc.lfHeight = scale(desc.lfHeight);
  Font newFont = MakeFont(desc);
  for (const ControlPlace& c : places_) {
    if (oldFont && ::IsWindow(c.control) && FontOf(c.control) == oldFont) SetWindowFont(c.control, newFont.get(), false);
  }
  Place(places_, scale, scale);
  dpi_ = to;
  // The controls hold the new font before the one they had goes.
  templateFont_ = std::move(newFont);
}

}  // namespace ui
