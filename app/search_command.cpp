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

// Once after a search: the units the list could not show, and the MACs
// that answered from two places (the list shows one of each).
void SayWhatTheListLeavesOut(const SearchTally& tally) {
  const int heard = static_cast<int>(tally.Units());
  const int shared = static_cast<int>(tally.SharedMacs());
  std::wstring text;
  if (heard > g_DeviceTable.Count())
    text += ui::Format(ui::LoadResString(IDS_SEARCH_MORE_UNITS).c_str(), heard, kMaxUnits) + L"\n";
  if (shared > 0) text += ui::Format(ui::LoadResString(IDS_SEARCH_SAME_MAC).c_str(), shared) + L"\n";
  if (text.empty()) return;
  ui::ShowMessage(text + ui::LoadResString(IDS_SEARCH_LIST_ALL), MB_OK | MB_ICONINFORMATION);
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
  SearchTally tally;
  const ProcessOutcome outcome = host.RunProgress(request::Search{password, &tally},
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
  SayWhatTheListLeavesOut(tally);
}
