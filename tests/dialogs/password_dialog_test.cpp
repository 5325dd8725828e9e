// The search password dialog as a user meets it: typing, the length rule,
// the saved password (stored protected, read back, plain values still
// read), cancel and delete, and registry values of the wrong type.
#include "dialogs/password_dialog.h"

#include <gtest/gtest.h>

#include "dialogs/saved_password.h"
#include "platform/handles.h"
#include "tests/support/win/gui_driver.h"
#include "resources/resource.h"
#include "tests/support/win/program_setup.h"
#include "ui/controls.h"
#include "ui/profile.h"

namespace {

// Opens DlgPassword on a real message loop, works it from a second thread and checks both the
// password it hands back and what it leaves in the registry profile. Each test starts with the
// save flag, the saved password and the show flag deleted. It then lets Run open the dialog for a
// script, and afterwards reads enteredPassword, the stored values, or the field of another dialog
// opened on them. The stored values are the state that links one dialog to the next.
class PasswordDialogTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ln48r::test::SetUpLikeTheProgram(); }
  void SetUp() override {
    // Profile values outlive a test, so without this a password saved by one would fill the field
    // in the next.
    for (const wchar_t* name : {DlgPassword::kSaveFlag, DlgPassword::kSavePassword, DlgPassword::kPasswordShow}) {
      ui::ProfileDeleteValue(name);
    }
  }

  // Opens the dialog, lets `script` act on it, and returns DoModal's result.
  INT_PTR Run(DlgPassword& dialog, const std::function<void(HWND dialog, DWORD ui)>& script) {
    INT_PTR result = 0;
    gui::RunWithDriver([&] { result = dialog.DoModal(nullptr); },
                       [&](DWORD ui) {
                         const HWND window = gui::WaitForDialogWithItem(ui, IDC_PASSWORD_EDIT);
                         if (!window) {
                           ADD_FAILURE() << "the password dialog did not open";
                           return;
                         }
                         script(window, ui);
                         // Whatever the script left open goes.
                         if (HWND box = gui::FindMessageBox(ui)) gui::Answer(box, IDOK);
                         // Scripts that only look at the field can leave the dialog open; this
                         // cancel ends it, and it is also where the IDCANCEL results expected
                         // below come from.
                         if (::IsWindow(window)) gui::Click(window, IDCANCEL);
                         gui::WaitUntil([&] { return !::IsWindow(window); });
                       });
    return result;
  }

  // The marker tells a missing value from a stored empty string.
  static std::wstring StoredValue() { return ui::ProfileGetString(DlgPassword::kSavePassword, L"<none>"); }
};

}  // namespace

TEST_F(PasswordDialogTest, EnteredTextIsPaddedToEightBytes) {
  // Padding counts bytes after conversion: each accented letter becomes the single byte E9, so
  // three characters get five spaces, just as "abc" does. Empty input is accepted and gives eight
  // spaces.
  const struct {
    const wchar_t* typed;
    const char* entered;
  } cases[] = {{L"", "        "}, {L"abc", "abc     "}, {L"12345678", "12345678"}, {L"\u00e9t\u00e9", "\xe9t\xe9     "}};
  for (const auto& c : cases) {
    DlgPassword dialog;
    EXPECT_EQ(Run(dialog,
                  [&](HWND window, DWORD) {
                    gui::TypeText(window, IDC_PASSWORD_EDIT, c.typed);
                    gui::Click(window, IDOK);
                    gui::WaitUntil([&] { return !::IsWindow(window); });
                  }),
              IDOK);
    EXPECT_EQ(dialog.enteredPassword, c.entered);
  }
  // The default -1 would mean the flag was never written. OK without the save box writes 0 and
  // stores no password.
  EXPECT_EQ(ui::ProfileGetInt(DlgPassword::kSaveFlag, -1), 0);
  EXPECT_EQ(StoredValue(), L"<none>");
}

TEST_F(PasswordDialogTest, NineCharactersBringTheLengthMessageAndNothingIsWritten) {
  DlgPassword dialog;
  std::wstring message;
  bool stillOpen = false;
  EXPECT_EQ(Run(dialog,
                [&](HWND window, DWORD ui) {
                  // Save is ticked first, so if the length check came after the write, the stored
                  // values below would show it.
                  gui::Click(window, IDC_PASSWORD_SAVE);
                  gui::TypeText(window, IDC_PASSWORD_EDIT, L"123456789");
                  gui::Click(window, IDOK);
                  if (HWND box = gui::WaitForMessageBox(ui)) {
                    message = gui::MessageBoxText(box);
                    gui::Answer(box, IDOK);
                  }
                  // Read after the box is answered: the refusal must leave the dialog up for
                  // another try. Run then cancels it.
                  stillOpen = ::IsWindow(window) != FALSE;
                }),
            IDCANCEL);
  EXPECT_EQ(message, L"指定可能な文字数は８文字までです。");
  EXPECT_TRUE(stillOpen);
  // Still the default, unlike the 0 that an accepted OK writes: the refused one did not touch even
  // the flag.
  EXPECT_EQ(ui::ProfileGetInt(DlgPassword::kSaveFlag, -1), -1);
  EXPECT_EQ(StoredValue(), L"<none>");
}

TEST_F(PasswordDialogTest, SavedPasswordIsStoredProtectedAndFillsTheFieldNextTime) {
  {
    DlgPassword dialog;
    Run(dialog, [&](HWND window, DWORD) {
      gui::TypeText(window, IDC_PASSWORD_EDIT, L"pw-A1");
      gui::Click(window, IDC_PASSWORD_SAVE);
      gui::Click(window, IDC_PASSWORD_SHOW);
      gui::Click(window, IDOK);
      gui::WaitUntil([&] { return !::IsWindow(window); });
    });
    EXPECT_EQ(dialog.enteredPassword, "pw-A1   ");
  }
  const std::wstring stored = StoredValue();
  EXPECT_EQ(stored.find(L"pw-A1"), std::wstring::npos) << "stored in the clear";
  // What is stored is well-formed Base64 text, though the password cannot be found in it.
  EXPECT_TRUE(DecodeBase64(stored).has_value());
  EXPECT_EQ(ui::ProfileGetInt(DlgPassword::kSaveFlag, 0), 1);
  EXPECT_EQ(ui::ProfileGetInt(DlgPassword::kPasswordShow, 0), 1);

  DlgPassword again;
  std::wstring field;
  bool saveChecked = false;
  // EM_GETPASSWORDCHAR gives 0 when no mask character is set, so the start value must be something
  // else for the check to mean anything.
  wchar_t mask = L'?';
  Run(again, [&](HWND window, DWORD) {
    field = gui::ItemText(window, IDC_PASSWORD_EDIT);
    saveChecked = ::IsDlgButtonChecked(window, IDC_PASSWORD_SAVE) == BST_CHECKED;
    mask = static_cast<wchar_t>(::SendDlgItemMessageW(window, IDC_PASSWORD_EDIT, EM_GETPASSWORDCHAR, 0, 0));
  });
  // The field gets the text as typed, without the spaces that pad enteredPassword.
  EXPECT_EQ(field, L"pw-A1");
  EXPECT_TRUE(saveChecked);
  EXPECT_EQ(mask, 0) << "characters shown in clear";
}

TEST_F(PasswordDialogTest, StoredValuesThatAreNotProtectedAreTakenAsTyped) {
  // "abcd1234" and "Zm9v" are well-formed Base64, so decoding alone cannot mark a value as
  // protected; the other two do not even decode. All four must reach the field unchanged.
  for (const wchar_t* stored : {L"plain", L"abcd1234", L"not base64!", L"Zm9v"}) {
    ui::ProfileSetInt(DlgPassword::kSaveFlag, 1);
    ui::ProfileSetString(DlgPassword::kSavePassword, stored);
    DlgPassword dialog;
    std::wstring field;
    Run(dialog, [&](HWND window, DWORD) { field = gui::ItemText(window, IDC_PASSWORD_EDIT); });
    EXPECT_EQ(field, stored);
  }
}

TEST_F(PasswordDialogTest, CancelWritesNothingAndDeleteForgetsAtOnce) {
  WriteSavedPassword(L"keep");
  ui::ProfileSetInt(DlgPassword::kSaveFlag, 1);
  {
    DlgPassword dialog;
    EXPECT_EQ(Run(dialog,
                  [&](HWND window, DWORD) {
                    // The stored flag of 1 has ticked this box, so the click clears it. None of
                    // the three changes made here may reach the registry.
                    gui::Click(window, IDC_PASSWORD_SAVE);
                    gui::Click(window, IDC_PASSWORD_SHOW);
                    gui::TypeText(window, IDC_PASSWORD_EDIT, L"other");
                  }),
              IDCANCEL);
  }
  EXPECT_EQ(ReadSavedPassword(), L"keep");
  EXPECT_EQ(ui::ProfileGetInt(DlgPassword::kSaveFlag, 0), 1);
  // SetUp deleted this value, so -1 shows that the click on the show box was not saved.
  EXPECT_EQ(ui::ProfileGetInt(DlgPassword::kPasswordShow, -1), -1);

  DlgPassword dialog;
  std::wstring field;
  bool saveChecked = true;
  Run(dialog, [&](HWND window, DWORD) {
    gui::Click(window, IDC_PASSWORD_DELETE);
    // The box losing its tick is the visible sign that the delete was handled; the field is read
    // only after that.
    gui::WaitUntil([&] { return ::IsDlgButtonChecked(window, IDC_PASSWORD_SAVE) != BST_CHECKED; });
    saveChecked = ::IsDlgButtonChecked(window, IDC_PASSWORD_SAVE) == BST_CHECKED;
    field = gui::ItemText(window, IDC_PASSWORD_EDIT);
  });
  EXPECT_FALSE(saveChecked);
  EXPECT_EQ(field, L"keep");
  // The dialog was closed by Run's cancel, not by OK, so the flag of 0 and the missing password
  // are the work of the delete button itself. The text in the field stays.
  EXPECT_EQ(ui::ProfileGetInt(DlgPassword::kSaveFlag, -1), 0);
  EXPECT_EQ(StoredValue(), L"<none>");
}

TEST_F(PasswordDialogTest, RegistryValuesOfTheWrongTypeReadAsDefaults) {
  HKEY created = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, ui::ProfileKeyPath().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &created, nullptr),
            ERROR_SUCCESS);
  // Takes over the handle, so the key is closed even if the test leaves early.
  platform::RegKey owned(created);
  const HKEY key = owned.get();
  // An array, so that sizeof counts the terminator that a REG_SZ value should include.
  const wchar_t text[] = L"1";
  ::RegSetValueExW(key, DlgPassword::kSaveFlag, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  ::RegSetValueExW(key, DlgPassword::kPasswordShow, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  // The types are swapped on purpose: the flags are stored as strings and the password as a
  // number. A flag string of "1" must not be read as set, nor the 7 appear as text.
  const DWORD number = 7;
  ::RegSetValueExW(key, DlgPassword::kSavePassword, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  owned.Reset();

  DlgPassword dialog;
  // Both start values are the opposite of what is expected, so a script that never ran cannot
  // pass.
  std::wstring field = L"?";
  bool saveChecked = true;
  Run(dialog, [&](HWND window, DWORD) {
    field = gui::ItemText(window, IDC_PASSWORD_EDIT);
    saveChecked = ::IsDlgButtonChecked(window, IDC_PASSWORD_SAVE) == BST_CHECKED;
  });
  EXPECT_EQ(field, L"");
  EXPECT_FALSE(saveChecked);
}
