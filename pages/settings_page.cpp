/*
 * Carries text and numbers between a device record and a page's edit boxes. LoadText and
 * TextUntouched both go through ShownText, so a box is compared with the very form that was put
 * into it. Refuse's constant false travels up through StoreNumber and ends a page's storing.
 */
#include "pages/settings_page.h"

#include "pages/field_reading.h"
#include "protocol/address_text.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/strings.h"

int g_ShowHiddenSettings = 0;

SettingsPage::SettingsPage(UINT templateId, UINT nameStringId)
    : ui::Dialog(templateId), pageName_(ui::LoadResString(nameStringId)) {}

bool SettingsPage::StoreNumber(DeviceConfigBlock& record, const rec::Field& field, int editId, const wchar_t* message,
                               bool showMessages) const {
  const std::uint32_t value = fields::ReadDecimalField(ItemText(editId));
  // Checked at full width before the cast: cutting 65537 to 16 bits first would turn it into 1.
  if (!rec::AcceptsNumber(field, value)) return Refuse(message, editId, true, showMessages);
  record.SetWord(field, static_cast<std::uint16_t>(value));
  return true;
}

namespace {

std::wstring ShownText(const DeviceConfigBlock& record, const rec::Field& field) {
  const std::string text = record.PrintableText(field);
  // Leading blanks count in a password: " ab " becomes " ab" under the Password rule and "ab"
  // under the others.
  return fields::FromAscii(field.rule == rec::Rule::Password ? TrimmedRight(text) : Trimmed(text));
}

}  // namespace

void SettingsPage::LoadText(const DeviceConfigBlock& record, const rec::Field& field, int editId) const {
  SetItemText(editId, ShownText(record, field));
}

bool SettingsPage::TextUntouched(const DeviceConfigBlock& record, const rec::Field& field, int editId) const {
  return ItemText(editId) == ShownText(record, field);
}

bool SettingsPage::Refuse(const wchar_t* message, int controlId, bool isEdit, bool showMessages) const {
  if (!showMessages) return false;
  ui::ShowMessage(ui::ReplacePercentS(message, pageName_), MB_OK | MB_ICONEXCLAMATION);
  const ui::Edit control(hwnd(), controlId);
  if (isEdit) control.SelectAll();
  control.Focus();
  return false;
}
