/*
 * Finds the DPI of a window and turns font points into pixel heights.
 */
#include "ui/dpi.h"

#include <cmath>

namespace ui {

UINT WindowDpi(HWND window) {
  const UINT dpi = window ? ::GetDpiForWindow(window) : 0;
  return dpi ? dpi : kBaseDpi;
}

// 9 points at 96 dpi give -12.
LONG PointsToHeight(double points, UINT dpi) { return -static_cast<LONG>(std::lround(points * dpi / 72.0)); }

}  // namespace ui
