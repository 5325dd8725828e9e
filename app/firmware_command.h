// The firmware update command of the main window: choose an image file,
// check it, confirm with the unit's MAC address, send it under the progress
// dialog, report the outcome and search again with the same password.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

class LN48ConfigToolDlg;

void RunFirmwareUpdate(LN48ConfigToolDlg& window);

// The open-file dialog for the image; nothing when it is cancelled.
std::optional<std::wstring> ChooseFirmwareFile(HWND owner);

// The cause number shown when a file cannot be opened (2 = not found, 3 =
// bad path, 5 = access denied, 11 = sharing violation, ...; 1 = other).
int FileOpenCause(std::uint32_t systemError);

// For tests: replaces the open-file dialog while set.
extern std::optional<std::wstring> (*g_FirmwareFileChooser)(HWND owner);
