// The `ln48r` commands. Each adds itself to the program's parser with its
// options and help text, and runs when it is chosen, leaving its exit
// status (cli/exit_status.h) in `status`.
#pragma once

#include "cli/parser_fwd.h"

void AddSearchCommand(CLI::App& app, int& status);
void AddGetCommand(CLI::App& app, int& status);
void AddSetCommand(CLI::App& app, int& status);
void AddResetCommand(CLI::App& app, int& status);
void AddFirmwareCommand(CLI::App& app, int& status);
void AddMonitorCommand(CLI::App& app, int& status);
void AddFieldsCommand(CLI::App& app, int& status);
void AddInventoryCommand(CLI::App& app, int& status);
void AddApplyCommand(CLI::App& app, int& status);
void AddHistoryCommand(CLI::App& app, int& status);
void AddUndoCommand(CLI::App& app, int& status);
void AddDoctorCommand(CLI::App& app, int& status);
void AddBackupCommand(CLI::App& app, int& status);
