/*
 * Asks for a password, starting from the profile's saved one, and hands it over as eight
 * single-byte characters. Opening the dialog loads the profile's flags into the check boxes and
 * the field; OK checks the text first and only then sets enteredPassword, updates the profile and
 * closes. The saved value passes through the encoding functions and the user data protector both
 * ways. The delete button changes the profile at once.
 */
#include "dialogs/password_dialog.h"

#include "dialogs/saved_password.h"
#include "resources/resource.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/profile.h"
#include "ui/strings.h"

namespace {

constexpr std::size_t kMaxLength = 8;
constexpr COLORREF kPromptColor = RGB(223, 216, 242);

// "%-8.8S": left-aligned, blank-padded, cut at 8; nothing when a character
// has no single-byte form.
bool ToSingleBytePassword(const std::wstring& text, std::string& out) {
  // Blanks come first, so "abc" ends up followed by five of them without a padding step. When the
  // result is false, out may be partly filled and must not be used.
  out.assign(kMaxLength, ' ');
  for (std::size_t i = 0; i < text.size() && i < kMaxLength; ++i) {
    if (text[i] > 0xFF) return false;
    out[i] = static_cast<char>(text[i]);
  }
  return true;
}

}  // namespace

std::wstring ReadSavedPassword() {
  return DecodeSavedPassword(ui::ProfileGetString(DlgPassword::kSavePassword), UserDataProtector());
}

void WriteSavedPassword(const std::wstring& password) {
  // Never stored in the clear: when protection fails, no password is kept.
  if (const auto stored = EncodeSavedPassword(password, UserDataProtector())) {
    ui::ProfileSetString(DlgPassword::kSavePassword, *stored);
  } else {
    // This also removes a password stored earlier.
    ui::ProfileDeleteValue(DlgPassword::kSavePassword);
  }
}

DlgPassword::DlgPassword() : ui::Dialog(IDD_PASSWORD) {}

BOOL DlgPassword::OnInitDialog() {
  enteredPassword.clear();
  background_.SetColor(backColor);

  // Bound before CreateFonts, because SetFont reaches the control only through its handle.
  prompt_.Attach(hwnd(), IDC_PASSWORD_PROMPT);
  CreateFonts();
  prompt_.textColor = kPromptColor;

  const bool saved = ui::ProfileGetInt(kSaveFlag, 0) != 0;
  const ui::Edit field(hwnd(), IDC_PASSWORD_EDIT);
  field.SetText(saved ? ReadSavedPassword() : std::wstring());
  ui::Button(hwnd(), IDC_PASSWORD_SAVE).SetCheck(saved);

  SetItemText(IDC_PASSWORD_PROMPT, ui::LoadResString(IDS_PASSWORD_PROMPT));
  SetItemText(IDOK, ui::LoadResString(IDS_SEARCH_RUN));

  // Read before ApplyMask can set the character to 0; otherwise there would be nothing to restore
  // when the box is cleared.
  maskChar_ = field.PasswordChar();
  ui::Button(hwnd(), IDC_PASSWORD_SHOW).SetCheck(ui::ProfileGetInt(kPasswordShow, 0) != 0);
  ApplyMask();

  field.Focus();
  // A caret at the start with nothing selected: typing inserts before a saved password instead of
  // replacing it.
  field.SetSel(0, 0);
  field.Send(EM_SCROLLCARET);
  field.Focus();
  return FALSE;  // the focus is set
}

// Runs at opening and again after a DPI change. The members own the fonts, as a control only uses
// the handle it is given.
void DlgPassword::CreateFonts() {
  const ui::FontLook bold{11, 600, nullptr, ui::FontPitch::Window};
  // Each control takes its new font before the old one is released.
  ui::Font ok = ui::DerivedFont(hwnd(), bold, Dpi());
  ui::SetWindowFont(Item(IDOK), ok.get());
  okFont_ = std::move(ok);
  ui::Font field = ui::DerivedFont(hwnd(), bold, Dpi());
  ui::SetWindowFont(Item(IDC_PASSWORD_EDIT), field.get());
  fieldFont_ = std::move(field);
  prompt_.SetFont(ui::DerivedFont(hwnd(), {10.5, 600, nullptr, ui::FontPitch::Window, 8}, Dpi()));
}

// Takes its choice from the check box, which must therefore be set before the call; character 0
// shows the text in clear.
void DlgPassword::ApplyMask() {
  const ui::Edit field(hwnd(), IDC_PASSWORD_EDIT);
  field.SetPasswordChar(ui::Button(hwnd(), IDC_PASSWORD_SHOW).IsChecked() ? 0 : maskChar_);
  ::RedrawWindow(field.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool DlgPassword::OnButtonClicked(int id) {
  switch (id) {
  case IDC_PASSWORD_SHOW: OnShowCharacters(); return true;
  case IDC_PASSWORD_DELETE: OnDelete(); return true;
  default: return false;
  }
}

void DlgPassword::OnShowCharacters() {
  ApplyMask();
  ::SetFocus(Item(IDC_PASSWORD_EDIT));
}

// Takes effect without waiting for OK, so cancelling does not bring the password back. The text in
// the field stays.
void DlgPassword::OnDelete() {
  ui::ProfileSetInt(kSaveFlag, 0);
  ui::ProfileDeleteValue(kSavePassword);
  ui::Button(hwnd(), IDC_PASSWORD_SAVE).SetCheck(false);
}

void DlgPassword::OnOK() {
  const ui::Edit field(hwnd(), IDC_PASSWORD_EDIT);
  std::wstring text = field.Text();
  // An empty field counts as eight blanks, which are also what gets saved if the box is ticked.
  if (text.empty()) text.assign(kMaxLength, L' ');
  // Refused here because ToSingleBytePassword would silently cut the text at eight.
  if (text.size() > kMaxLength) {
    ui::ShowMessage(L"指定可能な文字数は８文字までです。", MB_OK);
    field.Focus();
    return;
  }
  std::string password;
  if (!ToSingleBytePassword(text, password)) {
    ui::ShowMessage(L"パスワードに使用できない文字が含まれています。", MB_OK | MB_ICONERROR);
    field.Focus();
    return;
  }
  enteredPassword = password;
  if (ui::Button(hwnd(), IDC_PASSWORD_SAVE).IsChecked()) {
    ui::ProfileSetInt(kSaveFlag, 1);
    // Saves the text as typed, without padding: "abc" is kept as three characters while
    // enteredPassword has eight.
    WriteSavedPassword(text);
  } else {
    ui::ProfileSetInt(kSaveFlag, 0);
  }
  ui::ProfileSetInt(kPasswordShow, ui::Button(hwnd(), IDC_PASSWORD_SHOW).IsChecked() ? 1 : 0);
  EndDialog(IDOK);
}

HBRUSH DlgPassword::OnCtlColor(UINT msg, HDC dc, HWND control, HBRUSH brush) {
  (void)control;
  return background_.OnCtlColor(msg, dc, brush);
}
