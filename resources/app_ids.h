// Control ids of the main window, the password dialog and the progress dialog.
#pragma once

// Dialog templates.
#define IDD_MAIN_WINDOW 102
#define IDD_PASSWORD 130
#define IDD_PROCESS 143

// System menu command of the main window (factory reset).
#define IDM_FACTORY_RESET 1111

// Main window (102). Button 1 (IDOK) is "終了".
#define IDC_MAIN_UNIT_LIST 1000
#define IDC_MAIN_SEARCH 1013
#define IDC_MAIN_APPLY 1014
#define IDC_MAIN_FIRMWARE 1015
#define IDC_MAIN_PIN_MONITOR 1016
#define IDC_MAIN_VERSION_LABEL 1021
#define IDC_MAIN_SELECTION_LABEL 1023
#define IDC_MAIN_VERSION 1024
#define IDC_MAIN_TABS 1033
#define IDC_MAIN_LIST_GROUP 1034
#define IDC_MAIN_VERSION_FRAME 1036
#define IDC_MAIN_SEPARATOR_1 1038
#define IDC_MAIN_SEPARATOR_2 1039

// Search password dialog (130). Buttons 1 (IDOK) and 2 (IDCANCEL).
#define IDC_PASSWORD_PROMPT 1012
#define IDC_PASSWORD_EDIT 1022
#define IDC_PASSWORD_SHOW 1023
#define IDC_PASSWORD_SAVE 1024
#define IDC_PASSWORD_DELETE 1041

// Progress dialog (143). Button 1 (IDOK) is the pin monitor's "閉じる".
#define IDC_PROCESS_NOTICE 1025
#define IDC_PROCESS_TIME 1026
#define IDC_PROCESS_HEADLINE 1037
#define IDC_PROCESS_DOTS 1038
#define IDC_PROCESS_PERCENT 1039
#define IDC_PROCESS_BYTES 1040
#define IDC_PROCESS_CTS 1041
#define IDC_PROCESS_DSR 1042
#define IDC_PROCESS_RI 1043
#define IDC_PROCESS_DCD 1044
