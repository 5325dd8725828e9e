// Renders the main window with three units listed (main-window.bmp) and
// the tool windows (tools-*.bmp: the firmware progress, the pin monitor,
// the factory reset dialog and the error information box) into 24-bit BMP
// files in the folder given as argument. The search and the progress dialog
// run with stand-in workers, so no network is needed. Convert to PNG with
// ImageMagick for docs/screenshots.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/main_window.h"
#include "diagnostics/error_information.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/progress_dialog.h"
#include "tests/support/win/gui_driver.h"
#include "resources/resource.h"
#include "tests/app/stand_in_workers.h"
#include "tests/support/win/page_host.h"
#include "tests/support/win/program_setup.h"
#include "tests/support/win/window_capture.h"
#include "ui/controls.h"
#include "ui/strings.h"

namespace {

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
    if (!window) {
      std::fwprintf(stderr, L"window not found: %ls\n", path.c_str());
      return;
    }
    ::Sleep(settleMs);
    if (!ln48r::test::SaveWindowBmp(window, path)) std::fwprintf(stderr, L"not saved: %ls\n", path.c_str());
    ::PostMessageW(window, WM_COMMAND, closeCommand, 0);
  });
}

// The main window after a search that found three units, unit 1 shown.
void CaptureMainWindow(const std::wstring& path) {
  LN48ConfigToolDlg window(BuildTitleText());
  if (!window.CreateModeless(nullptr)) {
    std::fwprintf(stderr, L"window not made: %ls\n", path.c_str());
    return;
  }
  SearchFindingThreeUnits(window);
  ::SetFocus(nullptr);
  ln48r::test::RepaintAndSettle(window.hwnd());
  if (!ln48r::test::SaveWindowBmp(window.hwnd(), path)) std::fwprintf(stderr, L"not saved: %ls\n", path.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring folder = argc > 1 ? argv[1] : L".";
  ln48r::test::SetUpLikeTheProgram();

  CaptureMainWindow(folder + L"\\main-window.bmp");

  Capture(
      [] { RunProgressDialog(request::Firmware{}, FirmwareWorker, IDS_FIRMWARE_WRITING, IDS_FIRMWARE_NOTICE); },
          [](DWORD ui) { return gui::WaitForDialogWithItem(ui, IDC_PROCESS_BYTES, 20000); },
          folder + L"\\tools-firmware-progress.bmp", IDCANCEL, 2500);
  Capture([] { RunProgressDialog(request::PinStatus{}, PinWorker, IDS_PIN_MONITOR, 0); },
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
