// The display scale. The program's fixed lengths (paddings, margins, strip
// heights, a font's average width) are pixels at 96 dpi (100 %); this is the
// one place where they meet the DPI of the window that shows them. Font
// heights in points follow the same DPI.
#pragma once

#include <windows.h>

namespace ui {

inline constexpr UINT kBaseDpi = 96;

// The DPI a window is shown at; 96 when the system cannot tell.
UINT WindowDpi(HWND window);

// `length` pixels at 96 dpi, at `dpi` (rounded to the nearest pixel).
inline int ScaleToDpi(int length, UINT dpi) { return ::MulDiv(length, static_cast<int>(dpi), kBaseDpi); }

// The logical height (negative: character height) of a font of `points`
// points at `dpi`.
LONG PointsToHeight(double points, UINT dpi);

}  // namespace ui
