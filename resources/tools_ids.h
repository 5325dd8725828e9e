// Control ids of the factory reset dialog.
#pragma once

#define IDD_FACTORY_RESET 153

// Factory reset dialog (153). Buttons 1 (IDOK) and 2 (IDCANCEL).
#define IDC_RESET_MAC 1043
#define IDC_RESET_PROMPT 1044
#define IDC_RESET_ICON 1045
