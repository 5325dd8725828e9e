// DlgPassword: asks for the search password (up to 8 characters), can show
// it in clear and can keep it, protected, in the per-user registry.
#pragma once

#include <windows.h>

#include <string>

#include "dialogs/colour_static.h"
#include "ui/dialog.h"
#include "ui/gdi.h"

class DlgPassword : public ui::Dialog {
public:
  DlgPassword();

  // Set by the creator before DoModal.
  COLORREF backColor = RGB(255, 255, 255);
  // After IDOK: exactly 8 single-byte characters (blank-padded).
  std::string enteredPassword;

  // Registry value names (section Setting).
  static constexpr wchar_t kSaveFlag[] = L"SaveFlag";
  static constexpr wchar_t kSavePassword[] = L"SavePassword";
  static constexpr wchar_t kPasswordShow[] = L"PasswordShow";

protected:
  BOOL OnInitDialog() override;
  bool OnButtonClicked(int id) override;
  void OnOK() override;
  HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control, HBRUSH brush) override;
  void OnDpiChanged() override { CreateFonts(); }

private:
  void CreateFonts();
  void ApplyMask();
  void OnShowCharacters();
  void OnDelete();

  CStaticEx prompt_;
  wchar_t maskChar_ = 0;
  ui::Font fieldFont_;
  ui::Font okFont_;
  ui::SolidBackground background_;
};

// Reads and writes the saved password's registry value.
std::wstring ReadSavedPassword();
void WriteSavedPassword(const std::wstring& password);
