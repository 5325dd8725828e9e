// How a dialog follows the display scale. Opened at a DPI other than 96, its
// controls are placed as at 96 dpi and scaled (the dialog manager's own
// placing, in whole pixels of the template font's character size, grows less
// evenly than the fonts drawn in it). When its DPI changes, the controls are
// placed again from that layout, scaled, and those using the template's font
// get it re-made at the new scale.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/gdi.h"

namespace ui {

class DialogLayout {
public:
  // At WM_INITDIALOG of `dialog`, shown at `dpi`.
  void Open(HWND dialog, UINT dpi);
  // Lays `dialog` out for `to`; `from` is the DPI it is laid out for now.
  void Rescale(HWND dialog, UINT from, UINT to);
  // A control made after Open where the dialog manager would have put it
  // then: laid out from there as the template's own, at the DPI of the
  // last Rescale (and in the template's font at it).
  void PlaceAdded(HWND control);
  // The window is gone.
  void Forget();

private:
  struct ControlPlace {
    HWND control;
    RECT place;
  };
  struct Ratio {
    int num;
    int den;
    LONG operator()(LONG length) const { return ::MulDiv(length, num, den); }
  };
  void Remember(HWND dialog, UINT dpi);
  // A control and, for an IP address control, its fields.
  static void AddPlaces(HWND control, std::vector<ControlPlace>& places);
  static void Place(const std::vector<ControlPlace>& places, Ratio x, Ratio y);

  // How Open scaled the dialog manager's places.
  Ratio openX_{1, 1};
  Ratio openY_{1, 1};
  // The layout scaled from, its DPI and its template font, kept from the
  // first DPI change on.
  std::vector<ControlPlace> places_;
  UINT placesDpi_ = 0;
  UINT dpi_ = 0;  // of the last Rescale
  LOGFONTW templateFontDesc_{};
  Font templateFont_;  // the template's font at the current DPI, once it changed
};

// Where a window sits in its parent's client area. A combo box counts with
// its drop-down list, as a template gives it.
RECT PlaceInParent(HWND window);

}  // namespace ui
