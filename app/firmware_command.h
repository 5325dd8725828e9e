// The firmware update command's file choice and the cause number of a file
// that cannot be opened; the command itself is OnFirmwareUpdate
// (app/commands.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// The open-file dialog for the image; nothing when it is cancelled.
std::optional<std::wstring> ChooseFirmwareFile(HWND owner);

// The cause number shown when a file cannot be opened (2 = not found, 3 =
// bad path, 5 = access denied, 11 = sharing violation, ...; 1 = other).
int FileOpenCause(std::uint32_t systemError);
