// Ownership of GDI objects, fonts made from a dialog's font, and the
// colouring of a dialog with a solid background.
#pragma once

#include <windows.h>

#include "ui/dpi.h"
#include "platform/unique.h"

namespace ui {

using platform::Unique;

struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const noexcept { ::DeleteObject(object); }
};

// Owns one GDI object (font, brush, pen, bitmap); null owns nothing.
template <typename H>
using GdiObject = Unique<H, DeleteGdiObject>;

using Font = GdiObject<HFONT>;
using Brush = GdiObject<HBRUSH>;

inline Brush MakeSolidBrush(COLORREF color) { return Brush(::CreateSolidBrush(color)); }

// Selects an object into a device context for the scope's lifetime.
class SelectScope {
public:
  SelectScope(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~SelectScope() { ::SelectObject(dc_, previous_); }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;

private:
  HDC dc_;
  HGDIOBJ previous_;
};

// The description of the font a window (usually a dialog) uses; the system
// font's when it has none.
LOGFONTW WindowFontDesc(HWND window);

// Font made from a description.
inline Font MakeFont(const LOGFONTW& desc) { return Font(::CreateFontIndirectW(&desc)); }

// The pitch and family a derived font asks for.
enum class FontPitch {
  Window,       // the window font's
  Fixed,        // fixed pitch, the window font's family
  FixedModern,  // fixed pitch, modern family
};

// How a font differs from its window's: the rest of the description (its
// face unless named here) is the window font's; the character set is the
// default one.
struct FontLook {
  double points;
  LONG weight;
  const wchar_t* face = nullptr;
  FontPitch pitch = FontPitch::Fixed;
  LONG width = 0;  // average character width in 96-dpi pixels; 0 lets the face choose
};

// A font made from the font of `window` (see WindowFontDesc), at `dpi`.
Font DerivedFont(HWND window, const FontLook& look, UINT dpi);

// Gives a window a font it does not own, and repaints it.
inline void SetWindowFont(HWND window, HFONT font, bool redraw = true) {
  ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
}

// A dialog painted in one solid colour, its static texts drawn on it
// transparently. The dialog's OnCtlColor returns OnCtlColor of this.
class SolidBackground {
public:
  void SetColor(COLORREF color) { brush_ = MakeSolidBrush(color); }
  // The answer to a colouring message; `brush` stands for other controls.
  HBRUSH OnCtlColor(UINT msg, HDC dc, HBRUSH brush) const;

private:
  Brush brush_;
};

}  // namespace ui
