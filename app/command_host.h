// What a command of the main window may ask of the window. The window
// implements it and stays the only owner of its state (the list, the
// selection, the pages, the last search password); a command sees nothing
// else of it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "dialogs/progress_dialog.h"
#include "protocol/device_table.h"

class CommandHost {
public:
  // The window that owns the command's dialogs and message boxes.
  virtual HWND Owner() const = 0;

  // The unit the pages show; nullptr when no listed unit is selected.
  virtual DeviceEntry* SelectedUnit() = 0;
  // Stores the pages into `unit`, page by page. When a page refuses its
  // input (having said why), brings it to the front, puts the record back
  // as it was and returns false.
  virtual bool StorePages(DeviceEntry& unit) = 0;
  // Loads `unit` into the pages again and enables the unit controls.
  virtual void ShowUnit(DeviceEntry& unit) = 0;
  // The no-unit look; `disableFirmware` false leaves the firmware button.
  virtual void ShowNoUnit(bool disableFirmware) = 0;

  // A search replaces the list: when the pages hold edits the selected unit
  // was not sent, asks whether to drop them. True when there are none or
  // the user agrees.
  virtual bool MayDropEdits() = 0;

  // Empties the list and forgets the listed units (the rows keep their
  // records until the next search), disables the pages and clears the
  // selection label and the version.
  virtual void ClearUnitList() = 0;
  // Lists the units the search recorded and selects the first; false (the
  // list disabled) when there are none.
  virtual bool ListFoundUnits() = 0;
  // Forgets what a failed search recorded and the selection.
  virtual void DropFoundUnits() = 0;

  // Empty, or the 8 characters sent by the last search that listed units.
  virtual const std::string& LastSearchPassword() const = 0;
  virtual void RememberSearchPassword(const std::string& password) = 0;
  virtual void ForgetSearchPassword() = 0;

  // Runs `request` under the progress dialog, modal over the window, until
  // its worker ends.
  virtual ProcessOutcome RunProgress(const ProcessRequest& request, const ProcessTexts& texts) = 0;
  // The firmware image the user chooses (the open-file dialog); nothing
  // when the choice is cancelled.
  virtual std::optional<std::wstring> ChooseFirmwareImage() = 0;

protected:
  ~CommandHost() = default;
};

// The selected unit; when there is none, says so (message 120) and gives
// nullptr.
DeviceEntry* SelectedUnitOrWarn(CommandHost& host);
