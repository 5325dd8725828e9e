// DlgNetwork: addressing (manual or DHCP), own port, operation mode with the
// server address and port, and the hidden UDP, DNS and domain settings. Its
// mode buttons switch the option page's connection-password controls,
// reached through the owner that holds the pages.
#pragma once

#include "pages/settings_page.h"
#include "ui/gdi.h"

class DlgOption;

// Whoever holds the three pages (the main window) lets the network page
// reach the option page.
class PageOwner {
public:
  virtual DlgOption* OptionPage() = 0;

protected:
  ~PageOwner() = default;
};

class DlgNetwork : public SettingsPage {
public:
  explicit DlgNetwork(PageOwner* owner = nullptr);

  void LoadSettings(DeviceEntry& entry) override;
  void EnableControls(bool enable) override;
  bool StoreSettings(DeviceEntry& entry, bool showMessages) override;
  void ApplyHiddenSettings() override;

  void SetOwner(PageOwner* owner) { owner_ = owner; }

  // The hidden settings' controls come from a template of their own. The
  // page makes them with the rest unless told before it is made to leave
  // them to MakeHiddenSettings (the main window does, so that it shows
  // sooner; they start hidden).
  void LeaveHiddenSettingsForLater() { hiddenSettingsLater_ = true; }
  // Makes the hidden settings' controls if they are not there yet.
  void MakeHiddenSettings();

protected:
  BOOL OnInitDialog() override;
  void OnDpiChanged() override { CreateFonts(); }
  bool OnButtonClicked(int id) override;
  void OnOK() override;
  void OnCancel() override;

private:
  void CreateFonts();
  void OnManual();
  void OnDhcp();
  // TCP Server (true) or one of the client modes; `modeId` is the button.
  void OnMode(int modeId);

  PageOwner* owner_;
  bool hiddenSettingsLater_ = false;
  bool hiddenSettingsMade_ = false;
  ui::Font font_;
};
