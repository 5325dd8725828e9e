// CStaticEx: a static text control drawn in its owner's text colour on a
// background colour of its own, with a font the control holds. It answers
// the control colouring messages its parent dialog reflects to it; the
// parent's own colouring may then change the answer.
#pragma once

#include <windows.h>

#include "ui/dialog.h"
#include "ui/gdi.h"

class CStaticEx : public ui::ColorReflectTarget {
public:
  CStaticEx();
  ~CStaticEx();
  CStaticEx(const CStaticEx&) = delete;
  CStaticEx& operator=(const CStaticEx&) = delete;

  // Binds the object to a static control of a dialog.
  void Attach(HWND dialog, int id);
  HWND hwnd() const { return hwnd_; }

  // Takes the font and gives it to the control (set-font message).
  void SetFont(ui::Font newFont, bool redraw = true);
  HFONT Font() const { return font.get(); }

  // The brush of the last colouring and its colour.
  HBRUSH BackgroundBrush() const { return brush.get(); }
  COLORREF BrushColor() const { return brushColor; }

  HBRUSH OnReflectedCtlColor(HDC dc) override;

private:
  HWND hwnd_ = nullptr;
  ui::Font font;

public:
  // Owners set these directly; a change shows at the next repaint.
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF backColor;

private:
  COLORREF brushColor;
  ui::Brush brush;
};
