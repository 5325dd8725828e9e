// DlgSerial: line parameters, the three conditions for passing serial data
// to the network, and the hidden debug mode, serial configuration mode and
// trigger code.
#pragma once

#include "dialogs/colour_static.h"
#include "pages/settings_page.h"

class DlgSerial : public SettingsPage {
public:
  DlgSerial();

  void LoadSettings(DeviceEntry& entry) override;
  void EnableControls(bool enable) override;
  bool StoreSettings(DeviceEntry& entry, bool showMessages) override;
  void ApplyHiddenSettings() override;

protected:
  BOOL OnInitDialog() override;

private:
  CStaticEx timeRange_, sizeRange_, charRange_;
};
