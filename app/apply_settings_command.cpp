// The apply-settings command: stores the pages into the selected unit's
// record and writes it to the unit.
#include "app/main_window.h"
#include "app/record_snapshot.h"
#include "dialogs/progress_dialog.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

void LN48ConfigToolDlg::OnApplySettings() {
  DeviceEntry* entry = SelectedEntryOrWarn();
  if (!entry) return;

  {
    const RecordSnapshot before(*entry);
    int failedPage = 0;
    if (!StoreAllPages(*entry, true, &failedPage)) {
      ShowPage(failedPage);
      before.Restore(*entry);
      return;
    }
  }

  DlgProcess runner;
  runner.processKind = ProcessKind::WriteSettings;
  runner.msg1Text = ui::LoadResString(IDS_SETTINGS_WRITING);
  runner.msg2Text = ui::LoadResString(IDS_PLEASE_WAIT);
  runner.target = entry;
  const bool written = runner.DoModal(hwnd()) == IDOK && runner.result == 0;

  if (!written) {
    ui::ShowMessage(ui::LoadResString(IDS_SETTINGS_FAILED), MB_OK | MB_ICONWARNING);
  } else {
    ui::ShowMessage(ui::LoadResString(IDS_SETTINGS_WRITTEN), MB_OK | MB_ICONINFORMATION);
  }
  {
    ui::WaitCursor waitCursor;
    ::Sleep(written ? 500 : 1000);
  }
  ShowSelectedUnit(*entry);
}
