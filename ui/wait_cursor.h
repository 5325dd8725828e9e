// The wait cursor for the lifetime of the object; the previous cursor comes
// back when it ends.
#pragma once

#include <windows.h>

namespace ui {

class WaitCursor {
public:
  WaitCursor() : previous_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(previous_ ? previous_ : ::LoadCursorW(nullptr, IDC_ARROW)); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

private:
  HCURSOR previous_;
};

}  // namespace ui
