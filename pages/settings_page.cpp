#include "pages/settings_page.h"

#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/strings.h"

int g_ShowHiddenSettings = 0;

SettingsPage::SettingsPage(UINT templateId, UINT nameStringId)
    : ui::Dialog(templateId), pageName_(ui::LoadResString(nameStringId)) {}

std::wstring SettingsPage::Text(int id) const { return ui::Window(hwnd(), id).Text(); }

bool SettingsPage::Refuse(const wchar_t* message, int controlId, bool isEdit, bool showMessages) const {
  if (!showMessages) return false;
  ui::ShowMessage(ui::ReplacePercentS(message, pageName_), MB_OK | MB_ICONEXCLAMATION);
  const ui::Edit control(hwnd(), controlId);
  if (isEdit) control.SelectAll();
  control.Focus();
  return false;
}
