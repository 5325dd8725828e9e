// The pin monitor command: shows the selected unit's RS-232C line states in
// the progress dialog until the user closes it.
#include "app/commands.h"
#include "dialogs/progress_dialog.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

namespace {
constexpr DWORD kClosedPauseMs = 500;
constexpr DWORD kWatchFailedPauseMs = 1000;
}  // namespace

void OnPinMonitor(CommandHost& host) {
  DeviceEntry* entry = SelectedUnitOrWarn(host);
  if (!entry) return;

  // Closing the monitor leaves the result at 0; a watch that could not
  // start (socket, broadcast option, bind) closes it with its error.
  const ProcessOutcome outcome =
      host.RunProgress(request::PinStatus{entry}, {ui::LoadResString(IDS_PIN_MONITOR), L""});
  if (!outcome.Done()) {
    ui::ShowMessage(ui::LoadResString(IDS_ERROR_OCCURRED), MB_OK | MB_ICONERROR);
    ui::WaitCursor wait;
    ::Sleep(kWatchFailedPauseMs);
  } else {
    ui::WaitCursor wait;
    ::Sleep(kClosedPauseMs);
  }
}
