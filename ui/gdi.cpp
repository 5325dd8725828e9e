#include "ui/gdi.h"

#include <cmath>

namespace ui {

LOGFONTW WindowFontDesc(HWND window) {
  LOGFONTW desc{};
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
  if (!font) font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  ::GetObjectW(font, sizeof desc, &desc);
  return desc;
}

LONG PointsToHeight(double points) {
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  return -static_cast<LONG>(std::lround(points * dpi / 72.0));
}

}  // namespace ui
