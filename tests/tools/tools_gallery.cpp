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
