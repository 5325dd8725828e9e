#include "tests/support/win/main_window_session.h"

#include "dialogs/password_dialog.h"
#include "protocol/device_table.h"
#include "tests/support/win/program_setup.h"
#include "tests/support/win/window_capture.h"

namespace e2e {

namespace {

// A step of a session that did not come about, named for the failure.
bool Missed(const char* step) {
  ADD_FAILURE() << "main window session: " << step;
  return false;
}

}  // namespace

bool MainWindowView::Search(const std::wstring& password) const {
  gui::Click(window, IDC_MAIN_SEARCH);
  const HWND asking = gui::WaitForDialogWithItem(ui, IDC_PASSWORD_EDIT);
  if (!asking) return Missed("no password dialog within 60 s of clicking Search");
  gui::TypeText(asking, IDC_PASSWORD_EDIT, password);
  ln48r::test::CaptureIfAsked(asking, L"password-dialog");
  gui::Click(asking, IDOK);
  // The progress dialog comes and goes; a full scan of three interfaces
  // takes about half a minute.
  // The dialog stays up for at least one round of polls, so waiting for it
  // to come before waiting for it to go cannot miss it.
  if (!gui::WaitUntil([&] { return !::IsWindow(asking); })) return Missed("the password dialog stayed open 60 s after OK");
  const HWND progress = gui::WaitForDialogWithItem(ui, IDC_PROCESS_HEADLINE);
  if (!progress) return Missed("no progress dialog within 60 s of the password's OK");
  ln48r::test::CaptureIfAsked(progress, L"progress-dialog-search");
  if (!gui::WaitUntil([&] { return !::IsWindow(progress); }, 120000)) {
    return Missed("the search's progress dialog stayed open for 120 s");
  }
  return true;
}

std::wstring MainWindowView::AnswerBox(int button, int timeoutMs) const {
  const HWND box = gui::WaitForMessageBox(ui, timeoutMs);
  if (!box) return L"<no message box>";
  std::wstring text = gui::MessageBoxText(box);
  // Back from the box, the window goes on with the command: wait for it.
  if (!gui::Answer(box, button) || !gui::Flush()) return L"<message box not answered>";
  return text;
}

void MainWindowView::Close() const {
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  const bool closed = gui::WaitUntil([&] {
    if (HWND box = gui::FindMessageBox(ui)) gui::Answer(box, IDYES);
    return !::IsWindow(window);
  });
  if (!closed) Missed("the main window stayed open 60 s after WM_CLOSE");
}

void MainWindowTest::SetUpTestSuite() { ln48r::test::SetUpLikeTheProgram(); }

void MainWindowTest::SetUp() {
  ASSERT_TRUE(netA.Available()) << "runs inside scripts/lan";
  ui::ProfileSetInt(DlgPassword::kSaveFlag, 0);
  ui::ProfileSetInt(DlgPassword::kPasswordShow, 1);
  g_MaskSetting = false;
}

void MainWindowTest::RunMainWindow(const std::function<void(const MainWindowView&)>& script) {
  dialog_ = std::make_unique<LN48ConfigToolDlg>(L"LN48R test window");
  gui::RunWithDriver([&] { dialog_->DoModal(nullptr); },
                     [&](DWORD ui) {
                       MainWindowView view;
                       view.ui = ui;
                       view.dialog = dialog_.get();
                       view.window = gui::WaitForDialogWithItem(ui, IDC_MAIN_UNIT_LIST);
                       if (!view.window) {
                         ADD_FAILURE() << "main window did not open: no dialog with the unit list on the UI "
                                          "thread within 60 s";
                         return;
                       }
                       // Seen while its first frame is still being made: the
                       // window is complete once the UI thread is back in its loop.
                       if (!gui::Flush()) {
                         ADD_FAILURE() << "main window: the UI thread did not come back to its message loop";
                         return;
                       }
                       script(view);
                       // Anything left open by a failed check goes too.
                       while (HWND box = gui::FindMessageBox(ui)) gui::Answer(box, IDOK);
                       view.Close();
                     });
  ClearDeviceTable();
}

std::uint16_t RecordWord(const ln48r::test::Bytes& record, const rec::Field& field) {
  if (record.size() < rec::kRecordSize) return 0xFFFF;
  return static_cast<std::uint16_t>(record[field.offset] << 8 | record[field.offset + 1]);
}

}  // namespace e2e
