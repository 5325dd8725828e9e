// Test helper: finds the texts a window cuts. Every visible static text,
// push button, check box, radio button, group box, tab and list column of a
// window (and of the windows inside it) is measured in its own font against
// the room the control leaves for it; each text that does not fit wholly is
// one finding that names the window, the control id, the text and both
// widths (for a wrapping text, the heights too). `dpi` is the scale the
// window is laid out for (the controls' margins follow it).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ln48r::test {

struct CutText {
  int controlId;
  std::string message;  // window, control, text and the widths
  int pixels = 0;       // how far it is cut: the most it is wider or (wrapped) higher than its room
};

std::vector<CutText> CutTexts(HWND window, const std::string& windowName, UINT dpi);

}  // namespace ln48r::test
