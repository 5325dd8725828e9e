// Ownership of GDI objects and fonts made from a dialog's font description.
#pragma once

#include <windows.h>

#include <utility>

namespace ui {

// Owns one GDI object (font, brush, pen, bitmap) and deletes it.
template <typename H>
class GdiObject {
public:
  GdiObject() = default;
  explicit GdiObject(H handle) : handle_(handle) {}
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  H get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset(H handle = nullptr) {
    if (handle_) ::DeleteObject(handle_);
    handle_ = handle;
  }

private:
  H handle_ = nullptr;
};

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

// The logical height (negative: character height) of a font of `points`
// points on the screen, with the screen's DPI.
LONG PointsToHeight(double points);

// Font made from a description.
inline Font MakeFont(const LOGFONTW& desc) { return Font(::CreateFontIndirectW(&desc)); }

// Gives a window a font it does not own, and repaints it.
inline void SetWindowFont(HWND window, HFONT font, bool redraw = true) {
  ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
}

}  // namespace ui
