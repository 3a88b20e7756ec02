#pragma once
// Resource numbers of TidoraDbServer.exe (strings, dialogs, controls, icon, menu commands).
// Shared by the resource script and the program's windows.

#define IDI_DBSERVER 1

// Strings.
#define IDS_PAGE_GENERAL 1
#define IDS_SHEET_CAPTION 2
#define IDS_LEVEL_FIRST 3   // 3 .. 11: "Nothing" .. "Info-Level 6"
#define IDS_TRAY_TIP 12
#define IDS_USAGE 13
#define IDS_USAGE_CAPTION 14
#define IDS_OPEN_MANAGER 15
#define IDS_INSTALL 16
#define IDS_ERROR_CAPTION 17
#define IDS_CREATE_KEY 18
#define IDS_SET_KEY 19
#define IDS_INSTALLED 20
#define IDS_OPEN_SERVICE 21
#define IDS_STOP 22
#define IDS_STOP_SENT 23
#define IDS_OK_CAPTION 24
#define IDS_START 25
#define IDS_STARTED 26
#define IDS_REMOVE 27
#define IDS_REMOVED 28
#define IDS_DISPATCHER 29
#define IDS_MENU_CONFIGURATION 30
#define IDS_MENU_STATISTICS 31
#define IDS_MENU_END 32
#define IDS_NO_SERVER 33
#define IDS_NO_SERVER_CAPTION 34
#define IDS_READ_LOST 35
#define IDS_READ_LOST_CAPTION 36
#define IDS_CLIENT_COLUMN_FIRST 37        // 37 .. 41
#define IDS_TRANSACTION_COLUMN_FIRST 42   // 42 .. 47
#define IDS_WRITE_LOST 48
#define IDS_WRITE_LOST_CAPTION 49

// The configuration page (dialog 2) and its controls.
#define IDD_GENERAL 2
#define IDC_TRAYICON 1000
#define IDC_EVENTLEVEL 1017
#define IDC_FILELEVEL 102
#define IDC_LOGDIR 1014
#define IDC_LOGSIZE 1015
#define IDC_LOGFILES 1016
#define IDC_FLUSH 1013
#define IDC_PORT 1020
#define IDC_MAXCLIENTS 1022

// The statistics window (dialog 102) and its controls.
#define IDD_STATISTICS 102
#define IDC_CLIENTS 1000
#define IDC_TRANSACTIONS 1001
#define IDC_DISCONNECT 3
#define IDC_REFRESH 4

// Tray menu commands.
#define IDM_CONFIGURATION 6000
#define IDM_END 6001
#define IDM_STATISTICS 6002
