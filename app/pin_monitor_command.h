// The pin monitor command: shows the selected unit's RS-232C line states in
// the progress dialog until the user closes it.
#pragma once

class LN48ConfigToolDlg;

void RunPinMonitor(LN48ConfigToolDlg& window);
