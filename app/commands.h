// The commands of the main window's buttons and system menu, each a
// function over what it may ask of the window (CommandHost).
#pragma once

#include <string>

#include "app/command_host.h"

// The search button: asks for the password, then searches.
void OnSearch(CommandHost& host);
// Searches with `password` (8 bytes, as sent) without asking for one.
void SearchWith(CommandHost& host, const std::string& password);
// Searches with the last search's password, or asks for one when there is
// none.
void SearchAgain(CommandHost& host);
void OnApplySettings(CommandHost& host);
void OnFirmwareUpdate(CommandHost& host);
void OnPinMonitor(CommandHost& host);
void OnFactoryReset(CommandHost& host);
