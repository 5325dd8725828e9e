// Renders the three settings pages with a sample record, hidden settings
// hidden and shown, into 24-bit BMP files in the folder given as argument
// (page-network.bmp, page-network-hidden.bmp, ...). Used by
// scripts/screenshots.
#include <windows.h>

#include <string>

#include "tests/support/sample_record.h"
#include "tests/support/win/page_host.h"
#include "tests/support/win/window_capture.h"

int wmain(int argc, wchar_t** argv) {
  const std::wstring folder = argc > 1 ? argv[1] : L".";
  ln48r::test::PageHost host;
  DeviceEntry entry = ln48r::test::MakeSampleEntry();
  ::SetWindowPos(host.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  const wchar_t* names[] = {L"network", L"serial", L"option"};
  int failures = 0;
  for (bool hidden : {false, true}) {
    host.SetHiddenShown(hidden);
    host.ShowUnit(entry);
    for (int page = 0; page < 3; ++page) {
      host.ShowPage(page);
      ::SetFocus(nullptr);
      ln48r::test::RepaintAndSettle(host.hwnd());
      const std::wstring path = folder + L"\\page-" + names[page] + (hidden ? L"-hidden" : L"") + L".bmp";
      if (!ln48r::test::SaveWindowBmp(host.hwnd(), path)) ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
