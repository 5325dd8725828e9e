/*
 * Makes fonts by changing chosen fields of a window's own font description, and answers a dialog's
 * colouring messages with one brush.
 */
#include "ui/gdi.h"

namespace ui {

namespace {

BYTE PitchAndFamily(BYTE window, FontPitch pitch) {
  switch (pitch) {
  // The high four bits are the family, the low ones the pitch: 0x22 (swiss, variable) becomes
  // 0x21.
  case FontPitch::Fixed: return static_cast<BYTE>((window & 0xF0) | FIXED_PITCH);
  case FontPitch::FixedModern: return FIXED_PITCH | FF_MODERN;
  case FontPitch::Window: break;
  }
  return window;
}

}  // namespace

LOGFONTW WindowFontDesc(HWND window) {
  LOGFONTW desc{};
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
  if (!font) font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  ::GetObjectW(font, sizeof desc, &desc);
  return desc;
}

Font DerivedFont(HWND window, const FontLook& look, UINT dpi) {
  LOGFONTW desc = WindowFontDesc(window);
  desc.lfHeight = PointsToHeight(look.points, dpi);
  desc.lfWidth = ScaleToDpi(look.width, dpi);
  desc.lfWeight = look.weight;
  desc.lfCharSet = DEFAULT_CHARSET;
  desc.lfPitchAndFamily = PitchAndFamily(desc.lfPitchAndFamily, look.pitch);
  if (look.face) wcscpy_s(desc.lfFaceName, look.face);
  return MakeFont(desc);
}

HBRUSH SolidBackground::OnCtlColor(UINT msg, HDC dc, HBRUSH brush) const {
  if (msg == WM_CTLCOLORDLG) return brush_.get();
  // Read-only and disabled edit controls send this message too, so they also get the background
  // brush.
  if (msg == WM_CTLCOLORSTATIC) {
    ::SetBkMode(dc, TRANSPARENT);
    return brush_.get();
  }
  return brush;
}

}  // namespace ui
