/*
 * Answers the colouring messages reflected to a static control with its own text colour,
 * background colour and brush, and holds the font the control uses.
 */
#include "dialogs/colour_static.h"

CStaticEx::CStaticEx()
    : backColor(::GetSysColor(COLOR_BTNFACE)), brushColor(backColor), brush(ui::MakeSolidBrush(backColor)) {}

CStaticEx::~CStaticEx() { DetachReflection(hwnd_); }

void CStaticEx::Attach(HWND dialog, int id) {
  DetachReflection(hwnd_);
  hwnd_ = ::GetDlgItem(dialog, id);
  AttachReflection(hwnd_);
}

void CStaticEx::SetFont(ui::Font newFont, bool redraw) {
  // The control gets the new font before the old one is released.
  if (hwnd_) ui::SetWindowFont(hwnd_, newFont.get(), redraw);
  font = std::move(newFont);
}

HBRUSH CStaticEx::OnReflectedCtlColor(HDC dc) {
  ::SetTextColor(dc, textColor);
  ::SetBkColor(dc, backColor);
  // Rebuilt only when an owner has changed backColor; the object keeps ownership of the returned
  // brush.
  if (backColor != brushColor) {
    brush.Reset(::CreateSolidBrush(backColor));
    brushColor = backColor;
  }
  return brush.get();
}
