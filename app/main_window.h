// LN48ConfigToolDlg: the main window. The unit list on the left mirrors the
// device table; the tab control on the right hosts the three settings pages
// showing the selected unit; the buttons along the bottom run the commands.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "app/command_host.h"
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

class LN48ConfigToolDlg : public ui::Dialog, public PageOwner, public CommandHost {
public:
  explicit LN48ConfigToolDlg(std::wstring titleText);
  ~LN48ConfigToolDlg() override;

  DlgOption* OptionPage() override {
    CompletePages();
    return &optionPage_;
  }

  // The list position of the unit the pages show; -1 when none.
  int SelectedPosition() const { return selectedIndex_; }
  // Brings a page to the front (0 network, 1 serial, 2 option), as a click
  // on its tab does.
  void ShowPage(int tab);

  // What the commands may ask (CommandHost).
  HWND Owner() const override { return hwnd(); }
  DeviceEntry* SelectedUnit() override { return g_DeviceTable.At(selectedIndex_); }
  bool StorePages(DeviceEntry& unit) override;
  void ShowUnit(DeviceEntry& unit) override { ShowSelectedUnit(unit); }
  void ShowNoUnit(bool disableFirmware) override;
  bool MayDropEdits() override;
  void ClearUnitList() override;
  bool ListFoundUnits() override;
  void DropFoundUnits() override;
  const std::string& LastSearchPassword() const override { return lastSearchPassword_; }
  void RememberSearchPassword(const std::string& password) override { lastSearchPassword_ = password; }
  void ForgetSearchPassword() override { lastSearchPassword_.clear(); }
  ProcessOutcome RunProgress(const ProcessRequest& request, const ProcessTexts& texts) override;
  std::optional<std::wstring> ChooseFirmwareImage() override;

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
  ui::ListView UnitList() const { return ui::ListView(hwnd(), IDC_MAIN_UNIT_LIST); }
  // The pages in tab order, all made: the window opens with the first page
  // only (without its hidden settings) and makes the rest after its first
  // frame (CompletePages), or here, as soon as anything needs them before
  // that.
  std::array<SettingsPage*, 3> Pages() {
    CompletePages();
    return {&networkPage_, &serialPage_, &optionPage_};
  }
  // Runs the command of a button or system menu item; false when `id` names
  // none.
  bool RunCommand(int id, bool fromSystemMenu);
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
  // Ends the window with `code` unless the pages hold edits the unit was
  // not sent and the user keeps them.
  void CloseIfConfirmed(INT_PTR code);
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
  // The serial and option pages and the network page's hidden settings are
  // made (see Pages).
  bool pagesComplete_ = false;
  // Inside OnInitDialog, which sets the first page's start state itself.
  bool opening_ = false;
  int selectedIndex_ = -1;
  std::string lastSearchPassword_;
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
