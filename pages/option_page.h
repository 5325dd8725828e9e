// DlgOption: timers, the unit's search password and (hidden) the
// connection password of TCP Server mode.
#pragma once

#include "dialogs/colour_static.h"
#include "pages/settings_page.h"
#include "ui/gdi.h"

class DlgOption : public SettingsPage {
public:
  DlgOption();

  void LoadSettings(DeviceEntry& entry) override;
  void EnableControls(bool enable) override;
  bool StoreSettings(DeviceEntry& entry, bool showMessages) override;
  void ApplyHiddenSettings() override;

  // The network page's operation mode: in TCP Server mode "パスワード有効"
  // is enabled and its three controls follow its tick; otherwise all four
  // are disabled.
  void SetServerMode(bool tcpServer);

protected:
  BOOL OnInitDialog() override;
  void OnDpiChanged() override { CreateFonts(); }
  bool OnButtonClicked(int id) override;

private:
  void CreateFonts();
  void EnablePasswordControls(bool on);
  // Focuses the connection password only while it is on the screen.
  void FocusConnectPasswordIfShown();
  void ShowCharacters(int editId, int boxId, wchar_t maskChar);
  bool StorePassword(const rec::Field& field, int editId, const wchar_t* message, DeviceEntry& entry,
                     bool showMessages);

  wchar_t searchMaskChar_ = L'*';
  wchar_t connectMaskChar_ = L'*';
  ui::Font font_;
  CStaticEx disconnectRange_, keepAliveRange_, disconnectNote_, keepAliveNote_;
};
