#include "app/pin_monitor_command.h"

#include "app/main_window.h"
#include "dialogs/progress_dialog.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

namespace {
constexpr DWORD kClosedPauseMs = 500;
constexpr DWORD kWatchFailedPauseMs = 1000;
}  // namespace

void RunPinMonitor(LN48ConfigToolDlg& window) {
  DeviceEntry* entry = window.SelectedEntryOrWarn();
  if (!entry) return;

  DlgProcess runner;
  runner.processKind = ProcessKind::PinStatus;
  runner.msg1Text = ui::LoadResString(IDS_PIN_MONITOR);
  runner.target = entry;
  const INT_PTR ended = runner.DoModal(window.hwnd());

  // Closing the monitor leaves the result at 0; a watch that could not
  // start (socket, broadcast option, bind) closes it with its error.
  if (ended != IDOK || runner.result != 0) {
    ui::ShowMessage(ui::LoadResString(IDS_ERROR_OCCURRED), MB_OK | MB_ICONERROR);
    ui::WaitCursor wait;
    ::Sleep(kWatchFailedPauseMs);
  } else {
    ui::WaitCursor wait;
    ::Sleep(kClosedPauseMs);
  }
}
