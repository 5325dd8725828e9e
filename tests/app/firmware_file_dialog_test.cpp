// The open-file dialog of the firmware update, as the system shows it.
#include "app/firmware_command.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/handles.h"
#include "tests/support/win/gui_driver.h"
#include "resources/resource.h"
#include "ui/strings.h"

namespace {

// Opens the real system file dialog through ChooseFirmwareFile and reads or fills its controls by
// the ids below, from a driver callback, because the call blocks until the dialog closes. The
// fixture makes a folder with one matching file and sets it as the process's current directory,
// where the dialog starts; that directory is shared by the whole process, so it is put back after
// each test. A separate test checks how FileOpenCause translates system errors.
constexpr int kFileNameBox = 0x47C;   // cmb13
constexpr int kFileTypeBox = 0x470;   // cmb1
constexpr int kReadOnlyCheck = 0x410; // chx1

class FirmwareFileDialogTest : public testing::Test {
protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"ln48r-pick";
    ::CreateDirectoryW(folder_.c_str(), nullptr);
    file_ = folder_ + L"\\ln48R_pick.bin";
    // The file stays empty, since it only has to exist for the dialog to accept its name.
    ASSERT_TRUE(platform::FileHandle(::CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)));
    ::GetCurrentDirectoryW(MAX_PATH, previous_);
    ASSERT_TRUE(::SetCurrentDirectoryW(folder_.c_str()));  // the dialog starts in "."
  }
  // The order matters: Windows does not remove a folder that is the process's current directory,
  // nor one that still holds a file.
  void TearDown() override {
    ::SetCurrentDirectoryW(previous_);
    ::DeleteFileW(file_.c_str());
    ::RemoveDirectoryW(folder_.c_str());
  }

  std::wstring folder_, file_;
  wchar_t previous_[MAX_PATH] = {};
};

TEST_F(FirmwareFileDialogTest, ShowsTitleNameAndTypeAndReturnsThePickedFile) {
  std::optional<std::wstring> picked;
  std::wstring title, name, type;
  // Starts as true so that the check below fails if the driver never got as far as reading the
  // control.
  bool readOnlyShown = true;
  gui::RunWithDriver([&] { picked = ChooseFirmwareFile(nullptr); },
                     [&](DWORD ui) {
                       const HWND dialog = gui::WaitForDialogWithItem(ui, kFileNameBox, 30000);
                       if (!dialog) {
                         ADD_FAILURE() << "the open-file dialog did not open";
                         return;
                       }
                       title = gui::Text(dialog);
                       // Read before WM_SETTEXT below replaces the initial pattern with the file's
                       // name.
                       name = gui::ItemText(dialog, kFileNameBox);
                       type = gui::ItemText(dialog, kFileTypeBox);
                       readOnlyShown = gui::IsShown(dialog, kReadOnlyCheck);
                       ::SendMessageW(::GetDlgItem(dialog, kFileNameBox), WM_SETTEXT, 0,
                                      reinterpret_cast<LPARAM>(L"ln48R_pick.bin"));
                       ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                       // If OK did not close the dialog, cancelling it lets ChooseFirmwareFile
                       // return, so the test fails instead of hanging.
                       if (!gui::WaitUntil([&] { return !::IsWindow(dialog); })) {
                         ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                       }
                     });
  EXPECT_EQ(title, L"LN48R に書き込むファームファイルを選択してください。");
  EXPECT_EQ(name, L"ln48R_*.bin");
  EXPECT_EQ(type, L"LN48 firm data file (ln48R_*.bin)");
  EXPECT_FALSE(readOnlyShown);
  ASSERT_TRUE(picked.has_value());
  // Only the bare name was entered, but the full path must come back. Case is ignored, as in
  // Windows file names.
  EXPECT_EQ(::lstrcmpiW(picked->c_str(), file_.c_str()), 0) << std::string(picked->begin(), picked->end());
}

TEST_F(FirmwareFileDialogTest, CancelGivesNothing) {
  // Starts with a value, so an empty result can only come from the call.
  std::optional<std::wstring> picked = L"unchanged";
  gui::RunWithDriver([&] { picked = ChooseFirmwareFile(nullptr); },
                     [&](DWORD ui) {
                       if (const HWND dialog = gui::WaitForDialogWithItem(ui, kFileNameBox, 30000)) {
                         ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                       }
                     });
  EXPECT_FALSE(picked.has_value());
}

TEST(FirmwareFileOpenCause, SystemErrorsGiveTheirCauseNumbers) {
  const struct {
    DWORD error;
    int cause;
  } cases[] = {{ERROR_FILE_NOT_FOUND, 2}, {ERROR_PATH_NOT_FOUND, 3},   {ERROR_ACCESS_DENIED, 5},
               {ERROR_SHARING_VIOLATION, 11}, {ERROR_LOCK_VIOLATION, 12}, {ERROR_NOT_ENOUGH_MEMORY, 1}};
  // The causes are not simply the system's numbers: 2, 3 and 5 stay the same, but sharing
  // violation 32 becomes 11, lock violation 33 becomes 12 and not enough memory 8 becomes 1. The
  // error is printed to show which row failed.
  for (const auto& c : cases) EXPECT_EQ(FileOpenCause(c.error), c.cause) << c.error;
}

}  // namespace
