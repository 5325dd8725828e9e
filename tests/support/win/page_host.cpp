/*
 * Builds a visible test window whose tab control is the parent of the network, serial and option
 * pages, and sizes it from the pages themselves. The constructor creates the pages first, because
 * their window sizes decide the size of the tab control and then of the frame. After that,
 * ShowPage switches between them, while SetHiddenShown, ShowUnit and StoreAll pass one request to
 * the three pages in the same order. PumpMessages and RepaintAndSettle let a test without its own
 * message loop get the windows painted.
 */
#include "tests/support/win/page_host.h"

#include <algorithm>

#include "ui/controls.h"

namespace ln48r::test {

namespace {

constexpr wchar_t kClassName[] = L"Ln48rTestPageHost";

void RegisterHostClass() {
  // A static local runs the registration once per process, however many hosts are created;
  // registering the same class name again would fail.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    return ::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

void PumpMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void RepaintAndSettle(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  // Ten rounds with a 50 ms pause, about half a second in all, so painting that is triggered late
  // is handled too.
  for (int i = 0; i < 10; ++i) {
    PumpMessages();
    ::Sleep(50);
  }
}

PageHost::PageHost() {
  ui::InitCommonControlsForProgram();
  RegisterHostClass();
  window_.Reset(::CreateWindowExW(0, kClassName, L"LN48R pages",
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 20, 20, 600, 600, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr));
  tab_ = ::CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 560, 560, hwnd(),
                           nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(tab_, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  const ui::Tab tab(tab_);
  tab.InsertItem(0, network.pageName());
  tab.InsertItem(1, serial.pageName());
  tab.InsertItem(2, option.pageName());
  network.CreateModeless(tab_);
  serial.CreateModeless(tab_);
  option.CreateModeless(tab_);

  // Size the tab control so that the largest page fits its display area.
  RECT need{0, 0, 0, 0};
  // Width and height are maximised separately: pages of 300x200 and 250x400 need 300x400.
  for (HWND page : {network.hwnd(), serial.hwnd(), option.hwnd()}) {
    RECT r{};
    ::GetWindowRect(page, &r);
    need.right = std::max(need.right, r.right - r.left);
    need.bottom = std::max(need.bottom, r.bottom - r.top);
  }
  // With TRUE, TCM_ADJUSTRECT goes from the display area to the whole control, adding room for the
  // tabs and borders.
  RECT outer = need;
  ::SendMessageW(tab_, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&outer));
  const int width = outer.right - outer.left + 8;
  const int height = outer.bottom - outer.top + 8;
  ::MoveWindow(tab_, 4, 4, width, height, FALSE);
  // The tab control sits at 4,4, so 8 more pixels each way leave a margin of 4 on all sides. A
  // control of 416x338 gives a client area of 424x346, which AdjustWindowRectEx then widens by
  // caption and borders.
  RECT frame{0, 0, width + 8, height + 8};
  ::AdjustWindowRectEx(&frame, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, FALSE, 0);
  ::SetWindowPos(hwnd(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  // Read only after the tab control has its final size, since the display area depends on it.
  const RECT display = tab.DisplayRect();
  for (HWND page : {network.hwnd(), serial.hwnd(), option.hwnd()})
    ::MoveWindow(page, display.left, display.top, display.right - display.left, display.bottom - display.top, FALSE);

  ::ShowWindow(hwnd(), SW_SHOW);
  ShowPage(0);
  ::UpdateWindow(hwnd());
  PumpMessages();
}

// An index other than 0, 1 or 2 hides all three pages.
void PageHost::ShowPage(int index) {
  ui::Tab(tab_).SetCurSel(index);
  ::ShowWindow(network.hwnd(), index == 0 ? SW_SHOW : SW_HIDE);
  ::ShowWindow(serial.hwnd(), index == 1 ? SW_SHOW : SW_HIDE);
  ::ShowWindow(option.hwnd(), index == 2 ? SW_SHOW : SW_HIDE);
  PumpMessages();
}

void PageHost::SetHiddenShown(bool shown) {
  g_ShowHiddenSettings = shown ? 1 : 0;
  network.ApplyHiddenSettings();
  serial.ApplyHiddenSettings();
  option.ApplyHiddenSettings();
}

void PageHost::ShowUnit(DeviceEntry& entry) {
  network.EnableControls(true);
  serial.EnableControls(true);
  option.EnableControls(true);
  network.LoadSettings(entry);
  serial.LoadSettings(entry);
  option.LoadSettings(entry);
}

bool PageHost::StoreAll(DeviceEntry& entry, bool showMessages) {
  // The && chain means that when the serial page refuses, the network page has already been asked
  // to store and the option page is not asked.
  return network.StoreSettings(entry, showMessages) && serial.StoreSettings(entry, showMessages) &&
         option.StoreSettings(entry, showMessages);
}

}  // namespace ln48r::test
