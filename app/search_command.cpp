// The search command: asks for the password (or takes the last search's),
// runs the discovery under the progress dialog and lists the units found.
#include "app/commands.h"
#include "dialogs/password_dialog.h"
#include "dialogs/progress_dialog.h"
#include "protocol/discovery.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

namespace {

constexpr COLORREF kPasswordBack = RGB(104, 120, 92);

std::string FormattedPassword(const std::string& text) {
  std::uint8_t bytes[kSearchPasswordLength];
  FormatSearchPassword(text.c_str(), bytes);
  return std::string(bytes, bytes + kSearchPasswordLength);
}

}  // namespace

void OnSearch(CommandHost& host) {
  if (!host.MayDropEdits()) return;
  host.ForgetSearchPassword();
  DlgPassword dialog;
  dialog.backColor = kPasswordBack;
  if (dialog.DoModal(host.Owner()) != IDOK) return;
  SearchWith(host, FormattedPassword(dialog.enteredPassword));
}

void SearchAgain(CommandHost& host) {
  const std::string password = host.LastSearchPassword();
  if (password.size() == kSearchPasswordLength) {
    SearchWith(host, password);
  } else {
    OnSearch(host);
  }
}

void SearchWith(CommandHost& host, const std::string& password) {
  host.ClearUnitList();

  ui::WaitCursor waitCursor;
  const ProcessOutcome outcome = RunProcess(host.Owner(), request::Search{password},
                                            {ui::LoadResString(IDS_SEARCHING), ui::LoadResString(IDS_PLEASE_WAIT)});
  // A scan that failed part-way may have recorded units; they are not
  // listed, so no command may reach them through an old selection. A
  // dialog that failed has no result to trust either.
  if (!outcome.Done()) {
    host.DropFoundUnits();
    host.ShowNoUnit(false);
    return;
  }
  if (!host.ListFoundUnits()) {
    ui::ShowMessage(L"デバイスは見つかりません", MB_OK);
    host.ShowNoUnit(true);
    return;
  }
  host.RememberSearchPassword(password);
}
