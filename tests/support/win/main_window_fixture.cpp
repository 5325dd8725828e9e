/*
 * Puts up one simulated unit and a real modeless main window before a test, and takes the window
 * down afterwards. SetUp works from the outside in: network, box observer, window, then the
 * command host that refers to the window; TearDown undoes the last three in reverse. Paths
 * collected in files_ by WriteFile are deleted at the end.
 */
#include "tests/support/win/main_window_fixture.h"

#include <windows.h>

#include "platform/handles.h"
#include "protocol/device_table.h"
#include "tests/support/win/program_setup.h"

void MainWindowFixture::SetUpTestSuite() { ln48r::test::SetUpLikeTheProgram(); }

ln48r::test::SimUnit MainWindowFixture::Unit() const {
  ln48r::test::SimUnit unit;
  unit.mac = kUnitMac;
  unit.ip = net.UnitIp(0);
  unit.password = kUnitPassword;
  unit.fwMajor = 1;
  unit.fwMinor = 4;
  return unit;
}

void MainWindowFixture::SetUp() {
  ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
  ASSERT_TRUE(net.SetUnits({Unit()})) << net.LastError();
  // In place before the window exists, so a box opened while the window is being created is
  // already answered with Yes.
  boxes = std::make_unique<ln48r::test::MessageBoxObserver>(IDYES);
  window = std::make_unique<LN48ConfigToolDlg>(L"LN48R_ConfigTool test");
  ASSERT_NE(window->CreateModeless(nullptr), nullptr)
      << "creating the main window failed (GetLastError " << ::GetLastError() << ")";
  host.emplace(*window);
}

void MainWindowFixture::TearDown() {
  // Also runs after a failed ASSERT in SetUp, so host, window and boxes may still be empty here;
  // resetting an empty one does nothing.
  host.reset();
  window.reset();
  boxes.reset();
  ClearDeviceTable();
  for (const std::wstring& file : files_) ::DeleteFileW(file.c_str());
}

bool MainWindowFixture::SearchListsTheUnit() {
  std::string password = kUnitPassword;
  // Pads with spaces to eight characters: "pw" becomes "pw" and six spaces.
  password.resize(8, ' ');
  SearchWith(*window, password);
  return ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count() == 1 && window->SelectedPosition() == 0;
}

std::wstring MainWindowFixture::WriteFile(const std::wstring& name, const std::vector<std::uint8_t>& bytes) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + name;
  platform::FileHandle owned(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  const HANDLE file = owned.get();
  if (!owned) {
    ADD_FAILURE() << "CreateFileW of the test file failed (GetLastError " << ::GetLastError() << ")";
    return path;
  }
  DWORD written = 0;
  // Empty input skips the write and leaves an empty file. The leading :: is needed, since plain
  // WriteFile would name this member function.
  if (!bytes.empty() && (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                         written != bytes.size())) {
    ADD_FAILURE() << "WriteFile of the test file failed (GetLastError " << ::GetLastError() << ", " << written
                  << " of " << bytes.size() << " bytes)";
  }
  owned.Reset();  // closed before the test opens it
  files_.push_back(path);
  return path;
}

std::vector<std::wstring> MainWindowFixture::BoxTexts() const {
  std::vector<std::wstring> texts;
  for (const auto& box : boxes->boxes()) texts.push_back(box.text);
  return texts;
}
