// Renders the three settings pages with a sample record, hidden settings
// hidden and shown, into 24-bit BMP files in the folder given as argument
// (page-network.bmp, page-network-hidden.bmp, ...). Used by
// scripts/screenshots.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "page_host.h"
#include "sample_record.h"

namespace {

// Copies the window's place on the screen, not the window itself, so anything lying over it would
// be in the picture; wmain therefore makes the host topmost first. The result is false when the
// file can't be opened or any of the three writes falls short.
bool SaveWindow(HWND window, const std::wstring& path) {
  RECT r{};
  ::GetWindowRect(window, &r);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // A positive height makes the bitmap bottom-up, the usual row order of a BMP file, so the bits
  // can be written out as they are.
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  ::GdiFlush();
  // Each row is padded to a multiple of 4 bytes: 101 pixels take 303 bytes and get a stride of
  // 304.
  const DWORD stride = static_cast<DWORD>((w * 3 + 3) & ~3);
  const DWORD size = stride * static_cast<DWORD>(h);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + size;
  bool ok = false;
  if (FILE* out = _wfopen(path.c_str(), L"wb")) {
    ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
         std::fwrite(bits, size, 1, out) == 1;
    std::fclose(out);
  }
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return ok;
}

// Repaints at once, then handles messages for about half a second (10 rounds of 50 ms), so that
// late painting is done before the screen is copied.
void Settle(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  for (int i = 0; i < 10; ++i) {
    testing_ui::PumpMessages();
    ::Sleep(50);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring folder = argc > 1 ? argv[1] : L".";
  testing_ui::PageHost host;
  DeviceEntry entry = testing_ui::MakeSampleEntry();
  ::SetWindowPos(host.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  const wchar_t* names[] = {L"network", L"serial", L"option"};
  int failures = 0;
  for (bool hidden : {false, true}) {
    host.SetHiddenShown(hidden);
    host.ShowUnit(entry);
    for (int page = 0; page < 3; ++page) {
      host.ShowPage(page);
      ::SetFocus(nullptr);
      Settle(host.hwnd());
      const std::wstring path = folder + L"\\page-" + names[page] + (hidden ? L"-hidden" : L"") + L".bmp";
      // A picture that fails is counted and the run goes on; the exit code is then 1.
      if (!SaveWindow(host.hwnd(), path)) ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
