// Renders the tool windows into 24-bit BMP files in the folder given as
// argument: the firmware progress, the pin monitor, the factory reset
// dialog and the error information box (tools-*.bmp). The progress dialog
// runs with stand-in workers, so no network is needed. Convert to PNG with
// ImageMagick for docs/screenshots.
#include <windows.h>

#include <cstdio>
#include <string>

#include "diagnostics/error_information.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/progress_dialog.h"
#include "gui_driver.h"
#include "resources/resource.h"
#include "ui/controls.h"
#include "ui/strings.h"

namespace {

// Copies the window's area of the screen into a BMP file.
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
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  ::GdiFlush();
  const DWORD size = static_cast<DWORD>((w * 3 + 3) & ~3) * static_cast<DWORD>(h);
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

unsigned FirmwareWorker(RunnerParams* params) {
  params->report->OnProgress(30720, 61440);
  gui::WaitUntil([params] { return params->stop.Requested(); }, 30000);
  params->report->OnEnd(14);
  return 0;
}

unsigned PinWorker(RunnerParams* params) {
  params->report->OnLineStatus({{'1', '0', '1', '0'}, {13, 5, 42, 980}});
  gui::WaitUntil([params] { return params->stop.Requested(); }, 30000);
  ::Sleep(500);
  params->report->OnEnd(-1);
  return 0;
}

// Shows the window `find` waits for, saves it after `settleMs`, then posts
// `closeCommand` to it.
void Capture(const std::function<void()>& run, const std::function<HWND(DWORD)>& find, const std::wstring& path,
             int closeCommand, DWORD settleMs = 1500) {
  gui::RunWithDriver(run, [&](DWORD ui) {
    const HWND window = find(ui);
    if (!window) return;
    ::Sleep(settleMs);
    if (!SaveWindow(window, path)) std::fwprintf(stderr, L"not saved: %ls\n", path.c_str());
    ::PostMessageW(window, WM_COMMAND, closeCommand, 0);
  });
}

void RunProgress(ProcessKind kind, WorkerProcedure worker, UINT msg1, UINT msg2) {
  g_RunnerTestHooks.procedure = worker;
  DlgProcess dialog;
  dialog.processKind = kind;
  dialog.msg1Text = ui::LoadResString(msg1);
  if (msg2) dialog.msg2Text = ui::LoadResString(msg2);
  dialog.DoModal(nullptr);
  g_RunnerTestHooks = RunnerTestHooks{};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring folder = argc > 1 ? argv[1] : L".";
  ui::InitCommonControlsForProgram();

  Capture([] { RunProgress(ProcessKind::UpdateFirmware, FirmwareWorker, IDS_FIRMWARE_WRITING, IDS_FIRMWARE_NOTICE); },
          [](DWORD ui) { return gui::WaitForDialogWithItem(ui, IDC_PROCESS_BYTES, 20000); },
          folder + L"\\tools-firmware-progress.bmp", IDCANCEL, 2500);
  Capture([] { RunProgress(ProcessKind::PinStatus, PinWorker, IDS_PIN_MONITOR, 0); },
          [](DWORD ui) { return gui::WaitForDialogWithItem(ui, IDC_PROCESS_CTS, 20000); },
          folder + L"\\tools-pin-monitor.bmp", IDOK);
  Capture(
      [] {
        DlgFactoryReset dialog;
        dialog.targetMac = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x01};
        dialog.DoModal(nullptr);
      },
      [](DWORD ui) { return gui::WaitForDialogWithItem(ui, IDC_RESET_MAC, 20000); },
      folder + L"\\tools-factory-reset.bmp", IDCANCEL);
  Capture([] { ShowErrorInformation(ERROR_FILE_NOT_FOUND); },
          [](DWORD ui) { return gui::WaitForMessageBox(ui, 20000); }, folder + L"\\tools-error-information.bmp", IDOK);
  return 0;
}
