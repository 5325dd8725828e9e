// Runs the real main window in the test program (its modal loop on the main
// thread) while a driver thread acts as the user, against the simulated
// units of the private LAN the test program runs in.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/app_state.h"
#include "app/main_window.h"
#include "tests/support/win/gui_driver.h"
#include "resources/resource.h"
#include "tests/support/sim_lan.h"
#include "ui/controls.h"
#include "ui/profile.h"

namespace e2e {

using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

// The user's view of the main window, for the driver thread.
struct MainWindowView {
  HWND window = nullptr;
  DWORD ui = 0;
  LN48ConfigToolDlg* dialog = nullptr;

  // Waits for the page: the window makes the serial and option pages after
  // its first frame, each in one message on the UI thread. This thread can
  // see a page while its controls are still being made, so the page is
  // complete only once the UI thread is back in its message loop.
  HWND Page(int tab) const {
    HWND page = nullptr;
    gui::WaitUntil([&] { return (page = gui::MainWindowPage(window, tab)) != nullptr; });
    return page && gui::Flush() ? page : nullptr;
  }
  int RowCount() const { return static_cast<int>(::SendDlgItemMessageW(window, IDC_MAIN_UNIT_LIST, LVM_GETITEMCOUNT, 0, 0)); }
  std::wstring Cell(int row, int column) const { return ui::ListView(window, IDC_MAIN_UNIT_LIST).ItemText(row, column); }
  int SelectedRow() const { return ui::ListView(window, IDC_MAIN_UNIT_LIST).Selected(); }
  int Tab() const { return static_cast<int>(::SendDlgItemMessageW(window, IDC_MAIN_TABS, TCM_GETCURSEL, 0, 0)); }
  // Clicks a row of the unit list (selects it as a click would). Posted:
  // the selection may open a question that the driver has to answer.
  void ClickRow(int row) const {
    static LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::PostMessageW(::GetDlgItem(window, IDC_MAIN_UNIT_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
  }

  // Presses "LN48R の検索", answers the password dialog with `password` and
  // waits until the search has ended (the progress dialog has gone).
  bool Search(const std::wstring& password) const;
  // Waits for a message box, returns its text and presses `button`.
  std::wstring AnswerBox(int button, int timeoutMs = 60000) const;
  // Closes the window, confirming a change question if one comes.
  void Close() const;
};

class MainWindowTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  void SetUp() override;

  // Runs the main window with `script` acting on it; the window is closed
  // afterwards whatever the script did.
  void RunMainWindow(const std::function<void(const MainWindowView&)>& script);

  SimNetwork netA{'A'};
  SimNetwork netB{'B'};
  std::unique_ptr<LN48ConfigToolDlg> dialog_;
};

// Fields of a unit's record as the sim stores it.
std::uint16_t RecordWord(const ln48r::test::Bytes& record, const rec::Field& field);

}  // namespace e2e
