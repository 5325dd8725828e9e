// What the three settings pages have in common: the four operations the
// main window drives them with, the hidden-settings flag, and the way a
// page refuses a field (warning box with the page name, text selected,
// focus moved; nothing shown when messages are off).
#pragma once

#include <windows.h>

#include <string>

#include "protocol/device_table.h"
#include "ui/dialog.h"

// 0 at start; the main window's unmask gesture sets it to 1 for good.
// While it is 0 the pages hide their hidden settings and never write them.
extern int g_ShowHiddenSettings;

// The colour of the allowed-range hints beside the fields.
inline constexpr COLORREF kRangeColor = RGB(0xA7, 0x00, 0x2F);

class SettingsPage : public ui::Dialog {
public:
  SettingsPage(UINT templateId, UINT nameStringId);

  // Fills the controls from the entry's record.
  virtual void LoadSettings(DeviceEntry& entry) = 0;
  // Enables or disables the page's ordinary controls.
  virtual void EnableControls(bool enable) = 0;
  // Validates the controls and writes each valid field into the record at
  // once; false at the first invalid field (fields before it stay written).
  virtual bool StoreSettings(DeviceEntry& entry, bool showMessages) = 0;
  // Shows or hides the hidden settings as g_ShowHiddenSettings says.
  virtual void ApplyHiddenSettings() = 0;

  const std::wstring& pageName() const { return pageName_; }

protected:
  // Enter and Esc inside a page do nothing: a page never closes itself.
  void OnOK() override {}
  void OnCancel() override {}

  // Refuses a field: with showMessages, a warning box with `message` (its
  // "%s" replaced by the page name), then for an edit box its whole text
  // selected, then the focus on the control. Always returns false.
  bool Refuse(const wchar_t* message, int controlId, bool isEdit, bool showMessages) const;
  // Reads the decimal edit box `editId` (fields::ReadDecimalField) and, when
  // the record's word `field` accepts the number, writes it there; else
  // refuses the box with `message` (see Refuse) and writes nothing.
  bool StoreNumber(DeviceConfigBlock& record, const rec::Field& field, int editId, const wchar_t* message,
                   bool showMessages) const;

  // Puts a text field of the record into the edit box `editId` in its
  // printable form, without its padding (blanks at both ends of a text, at
  // the end of a password).
  void LoadText(const DeviceConfigBlock& record, const rec::Field& field, int editId) const;
  // Whether the edit box `editId` still shows the record's text field as
  // LoadText put it there. Such a field is left alone when the page stores,
  // so its bytes go back to the unit exactly as the unit sent them.
  bool TextUntouched(const DeviceConfigBlock& record, const rec::Field& field, int editId) const;

  // Check boxes and radio buttons of this page (the other item helpers are
  // ui::Dialog's).
  bool IsChecked(int id) const { return ::IsDlgButtonChecked(hwnd(), id) == BST_CHECKED; }
  void SetChecked(int id, bool on) const { ::CheckDlgButton(hwnd(), id, on ? BST_CHECKED : BST_UNCHECKED); }

private:
  std::wstring pageName_;
};
