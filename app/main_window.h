// LN48ConfigToolDlg: the main window. The unit list on the left mirrors the
// device table; the tab control on the right hosts the three settings pages
// showing the selected unit; the buttons along the bottom run the commands.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/colour_static.h"
#include "pages/network_page.h"
#include "pages/option_page.h"
#include "pages/serial_page.h"
#include "protocol/device_table.h"
#include "resources/resource.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/gdi.h"
#include "ui/handles.h"

class LN48ConfigToolDlg : public ui::Dialog, public PageOwner {
public:
  explicit LN48ConfigToolDlg(std::wstring titleText);
  ~LN48ConfigToolDlg() override;

  // The list position of the unit the pages show; -1 when none.
  int selectedIndex = -1;
  // Empty, or the 8 characters sent by the last search that found units.
  std::string lastSearchPassword;
  // When set, the next search uses lastSearchPassword without asking.
  bool reuseLastPassword = false;
  // Right double-clicks counted for the gesture that reveals hidden settings.
  int unmaskClickCount = 0;
  // The image of a firmware update while one runs.
  std::vector<std::uint8_t> firmwareImage;

  DlgNetwork networkPage;
  DlgSerial serialPage;
  DlgOption optionPage;
  DlgOption* OptionPage() override { return &optionPage; }

  // Shows `entry` on the pages and enables the unit controls.
  void ShowSelectedUnit(DeviceEntry& entry);
  // The no-unit state; `disableFirmware` false leaves the firmware button.
  void ShowNoUnit(bool disableFirmware = true);
  // Whether the pages hold values that differ from the unit's record.
  bool IsUnitChanged(int position);
  // The selected entry, or nullptr (after message 120) when there is none.
  DeviceEntry* SelectedEntryOrWarn();

  // Commands of the buttons and the system menu.
  void OnSearch();
  void OnApplySettings();
  void OnFirmwareUpdate();
  void OnPinMonitor();
  void OnFactoryReset();

  ui::ListView UnitList() const { return ui::ListView(hwnd(), IDC_MAIN_UNIT_LIST); }
  void SetEnabled(int id, bool on) const { ::EnableWindow(Item(id), on ? TRUE : FALSE); }
  // Brings a page to the front (0 network, 1 serial, 2 option).
  void ShowPage(int tab);
  // The pages in tab order.
  std::array<SettingsPage*, 3> Pages() { return {&networkPage, &serialPage, &optionPage}; }

protected:
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  BOOL OnInitDialog() override;
  bool OnButtonClicked(int id) override;
  bool OnTimer(UINT_PTR id) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;

private:
  void CreateFonts();
  void InsertColumns();
  void CreatePages();
  void OnUnitSelected(int position);
  void OnReselectTimer();
  void CloseIfConfirmed();
  void OnRightDoubleClick();
  void SetUnitControlsEnabled(bool on);
  bool StoreAllPages(DeviceEntry& entry, bool showMessages, int* failedPage);
  // The page window that holds `window`, or nullptr.
  HWND PageHolding(HWND window);
  static LRESULT CALLBACK KeyFilter(int code, WPARAM wp, LPARAM lp);

  std::wstring titleText_;
  ui::Font boldButtonFont_;
  ui::Font applyButtonFont_;
  ui::Font listFont_;
  CStaticEx versionDisplay_;
  ui::Icon largeIcon_;
  ui::Icon smallIcon_;
  ui::Hook keyFilter_;
};
