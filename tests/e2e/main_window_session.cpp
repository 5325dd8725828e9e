#include "main_window_session.h"

#include "dialogs/password_dialog.h"
#include "protocol/device_table.h"
#include "tests/support/win/program_setup.h"
#include "tests/support/win/window_capture.h"

namespace e2e {

bool MainWindowView::Search(const std::wstring& password) const {
  gui::Click(window, IDC_MAIN_SEARCH);
  const HWND asking = gui::WaitForDialogWithItem(ui, IDC_PASSWORD_EDIT);
  if (!asking) return false;
  gui::TypeText(asking, IDC_PASSWORD_EDIT, password);
  ln48r::test::CaptureIfAsked(asking, L"password-dialog");
  gui::Click(asking, IDOK);
  // The progress dialog comes and goes; a full scan of three interfaces
  // takes about half a minute.
  // The dialog stays up for at least one round of polls, so waiting for it
  // to come before waiting for it to go cannot miss it.
  if (!gui::WaitUntil([&] { return !::IsWindow(asking); })) return false;
  const HWND progress = gui::WaitForDialogWithItem(ui, IDC_PROCESS_HEADLINE);
  if (!progress) return false;
  ln48r::test::CaptureIfAsked(progress, L"progress-dialog-search");
  return gui::WaitUntil([&] { return !::IsWindow(progress); }, 120000);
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
  gui::WaitUntil([&] {
    if (HWND box = gui::FindMessageBox(ui)) gui::Answer(box, IDYES);
    return !::IsWindow(window);
  });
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
                         ADD_FAILURE() << "main window did not open";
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
