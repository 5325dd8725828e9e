// LN48ConfigToolDlg: the main window. The unit list on the left mirrors the
// device table; the tab control on the right hosts the three settings pages
// showing the selected unit; the buttons along the bottom run the commands.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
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

  DlgOption* OptionPage() override {
    CompletePages();
    return &optionPage_;
  }

  // The selected unit's row; nullptr when no listed unit is selected.
  DeviceEntry* SelectedEntry() { return g_DeviceTable.At(selectedIndex_); }
  // The same, after message 120 when there is none.
  DeviceEntry* SelectedEntryOrWarn();
  // The list position of the unit the pages show; -1 when none.
  int SelectedPosition() const { return selectedIndex_; }
  // The no-unit state; `disableFirmware` false leaves the firmware button.
  void ShowNoUnit(bool disableFirmware = true);
  // Empties the unit list and the table's count (the rows keep their
  // records until the next search), disables the pages and clears the
  // selection label and the version.
  void ClearUnitList();

  // The search button: asks for the password, then searches.
  void OnSearch();
  // Searches with `password` (8 bytes, as sent) without asking for one.
  void SearchWith(std::string password);
  // Searches with the password of the last search that listed units, or
  // asks for one when there is none.
  void SearchAgain();
  // Empty, or the 8 characters sent by the last search that listed units.
  const std::string& LastSearchPassword() const { return lastSearchPassword_; }
  // The next search asks for the password again.
  void ForgetSearchPassword() { lastSearchPassword_.clear(); }

  // The buffer a firmware update reads its image into; the update frees it
  // before it searches again and however it ends.
  std::vector<std::uint8_t>& FirmwareImage() { return firmwareImage_; }
  void FreeFirmwareImage() { std::vector<std::uint8_t>().swap(firmwareImage_); }
  // Whether the buffer still holds memory (for tests).
  bool HoldsFirmwareImage() const { return firmwareImage_.capacity() != 0; }

  // Commands of the other buttons and the system menu.
  void OnApplySettings();
  void OnFirmwareUpdate();
  void OnPinMonitor();
  void OnFactoryReset();

  ui::ListView UnitList() const { return ui::ListView(hwnd(), IDC_MAIN_UNIT_LIST); }
  void SetEnabled(int id, bool on) const { ::EnableWindow(Item(id), on ? TRUE : FALSE); }
  // Brings a page to the front (0 network, 1 serial, 2 option).
  void ShowPage(int tab);
  // The pages in tab order, all made: the window opens with the first page
  // only (without its hidden settings) and makes the rest after its first
  // frame (CompletePages), or here, as soon as anything needs them before
  // that.
  std::array<SettingsPage*, 3> Pages() {
    CompletePages();
    return {&networkPage_, &serialPage_, &optionPage_};
  }

protected:
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  BOOL OnInitDialog() override;
  bool OnButtonClicked(int id) override;
  bool OnTimer(UINT_PTR id) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;
  void OnDpiChanged() override;

private:
  void SetIcons();
  void CreateFonts();
  void InsertColumns();
  void SizeColumns();
  // Makes a page on the tab control, placed and in the no-unit state.
  void CreatePage(SettingsPage& page);
  // Makes what the pages still miss.
  void CompletePages();
  void PlacePage(SettingsPage& page);
  void PlacePages();
  void OnUnitSelected(int position);
  void OnReselectTimer();
  void CloseIfConfirmed();
  void OnRightDoubleClick();
  void SetUnitControlsEnabled(bool on);
  bool StoreAllPages(DeviceEntry& entry, bool showMessages, int* failedPage);
  // Shows `entry` on the pages and enables the unit controls.
  void ShowSelectedUnit(DeviceEntry& entry);
  // Whether the pages hold values that differ from the unit's record.
  bool IsUnitChanged(int position);
  // The page window that holds `window`, or nullptr.
  HWND PageHolding(HWND window);
  static LRESULT CALLBACK KeyFilter(int code, WPARAM wp, LPARAM lp);

  DlgNetwork networkPage_;
  DlgSerial serialPage_;
  DlgOption optionPage_;
  // The pages are whole: the serial and option pages and the network page's
  // hidden settings are made (see Pages); read by any thread.
  std::atomic<bool> pagesComplete_ = false;
  // Inside OnInitDialog, which sets the first page's start state itself.
  bool opening_ = false;
  int selectedIndex_ = -1;
  std::string lastSearchPassword_;
  std::vector<std::uint8_t> firmwareImage_;
  // Right double-clicks counted for the gesture that reveals hidden settings.
  int unmaskClickCount_ = 0;
  std::wstring titleText_;
  ui::Font boldButtonFont_;
  ui::Font applyButtonFont_;
  ui::Font listFont_;
  CStaticEx versionDisplay_;
  ui::Icon largeIcon_;
  ui::Icon smallIcon_;
  ui::Hook keyFilter_;
};
