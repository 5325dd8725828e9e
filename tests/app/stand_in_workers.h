// Test helpers that run the program's windows with stand-in workers in
// place of the exchanges, so no network is needed: a search that finds
// three sample units, and the progress dialog in one of its looks.
#pragma once

#include <windows.h>

#include "app/commands.h"
#include "app/main_window.h"
#include "dialogs/progress_dialog.h"
#include "protocol/runner.h"

// Searches in `window` as the search button does after the password; the
// stand-in finds three units (MACs 02:00:00:00:00:01 to :03, firmware 1.4),
// which the window lists, unit 1 selected.
void SearchFindingThreeUnits(LN48ConfigToolDlg& window);

// Runs the progress dialog modally in the look of `request`'s kind with its
// texts (string ids; 0 for none) while `worker` stands in for the exchange.
void RunProgressDialog(const ProcessRequest& request, WorkerProcedure worker, UINT msg1, UINT msg2);
