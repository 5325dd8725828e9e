// The real main window, created in the test program (modeless, on the test's
// thread), next to the simulated units of a private LAN. Commands run on the
// test's thread as they do in the program; message boxes are recorded and
// answered by an observer; a driver thread (gui_driver.h) works the dialogs
// that need a user.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "tests/support/sim_lan.h"
#include "tests/support/win/message_box_observer.h"
#include "tests/support/win/test_command_host.h"

inline constexpr char kUnitMac[] = "02:00:00:00:00:01";
inline constexpr char kUnitPassword[] = "pw";

class MainWindowFixture : public testing::Test {
protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The simulated unit the tests work with; `configure` may change it.
  ln48r::test::SimUnit Unit() const;
  // Searches with the unit's password, without the password dialog; true
  // when the unit is listed and selected.
  bool SearchListsTheUnit();
  // A file in the test's temporary folder with these bytes; its path.
  std::wstring WriteFile(const std::wstring& name, const std::vector<std::uint8_t>& bytes);

  bool ListEnabled() const { return ::IsWindowEnabled(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).hwnd()) != FALSE; }
  // The texts of the boxes seen so far.
  std::vector<std::wstring> BoxTexts() const;

  ln48r::test::SimNetwork net{'A'};
  std::unique_ptr<ln48r::test::MessageBoxObserver> boxes;
  std::unique_ptr<LN48ConfigToolDlg> window;
  // The window as the host of the commands a test runs with stand-ins.
  std::optional<TestCommandHost> host;
  std::vector<std::wstring> files_;
};
