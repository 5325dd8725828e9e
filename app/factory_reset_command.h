// The factory reset command of the main window's system menu: asks for the
// unit's MAC address, confirms, empties the list and resets the unit by
// broadcast under the progress dialog.
#pragma once

class LN48ConfigToolDlg;

void RunFactoryReset(LN48ConfigToolDlg& window);
