/*
 * Gives the numbers that name the library's icons, menu, dialogs, controls, commands and private
 * messages. Toolbar buttons start at 100, child windows at 3000 and menu commands at 6000. From
 * 6020 on a dialog takes a multiple of ten and its controls the numbers after it, so IDD_SYMBOLS
 * is 6020 and its list 6021. No two values here are equal, so a new one has to keep out of the
 * ranges in use.
 */
#pragma once
// Resource and control ids of tabscope.dll and the library's private window messages.

// Icons and menu.
#define IDI_DBWORK 2
#define IDI_BROWSE 3
#define IDM_DBWORK 1

// Child windows of the command window.
#define IDC_DW_OUTPUT 3000
#define IDC_DW_INPUT 3001
#define IDC_DW_SPLITTER 3002

// Menu commands.
#define CMD_DW_FONT 6000
#define CMD_DW_SYMBOLS 6001
#define CMD_DW_VARIABLES 6002
#define CMD_DW_EXPRESSIONS 6003
#define CMD_DW_PROCEDURE 6004
#define CMD_DW_TRACEON 6005
#define CMD_DW_LINES 6006
#define CMD_DW_CANCEL 6007
#define CMD_DW_GLOBALBREAKS 6008

// Toolbar buttons.
#define TB_DW_TRACE 100
#define TB_DW_CANCEL 101
#define TB_DW_EXPRESSIONS 102
#define TB_DW_PROCEDURE 103

// Symbols.
#define IDD_SYMBOLS 6020
#define IDC_SY_LIST 6021
#define IDC_SY_UPDATE 6022
#define IDC_SY_STRINGS 6023
#define IDC_SY_VARIABLES 6024
#define IDC_SY_FUNCTIONS 6025
#define IDC_SY_AUTO 6026
#define IDC_SY_INTERVAL 6027

// Variabledisplay.
#define IDD_VARIABLE 6030
#define IDC_VA_LIST 6031
#define IDC_VA_AUTO 6032
#define IDC_VA_INTERVAL 6033
#define IDC_VA_SET 6034
#define IDC_VA_UPDATE 6035
#define IDC_VA_NEWVALUE 6036
#define IDC_VA_NAME 6037

// Expressions.
#define IDD_WATCH 6040
#define IDC_WA_LIST 6041
#define IDC_WA_NEW 6042
#define IDC_WA_INTERVAL 6043
#define IDC_WA_AUTO 6044
#define IDC_WA_EACH 6045
#define IDC_WA_UPDATE 6046
#define IDC_WA_DELETE 6047
#define IDC_WA_SHOW 6048

// Procedure.
#define IDD_PROCEDURE 6050
#define IDC_PR_NAME 6051
#define IDC_PR_ARGS 6052
#define IDC_PR_LIST 6053
#define IDC_PR_BREAK 6054
#define IDC_PR_PROFILE 6055
#define IDC_PR_EXPRBREAK 6056

// Trace.
#define IDD_TRACE 6060
#define IDC_TR_LIST 6061
#define IDC_TR_STEP 6062
#define IDC_TR_STEPOVER 6063
#define IDC_TR_GO 6064
#define IDC_TR_BREAK 6065
#define IDC_TR_GOHERE 6066
#define IDC_TR_COMMAND 6067
// This control lies past the ten numbers 6060 to 6069 of its dialog, so 6070 is taken and cannot
// be the base of another dialog.
#define IDC_TR_EXECUTE 6070

// Lines.
#define IDD_LINES 6080
#define IDC_LI_COUNT 6081

// Expressionbreakpoint.
#define IDD_EXPRBREAK 6090
#define IDC_EB_TEXT 6091

// Global Expression Breakpoints.
#define IDD_GLOBALBREAKS 6100
#define IDC_GB_LIST 6101
#define IDC_GB_DELETE 6102
#define IDC_GB_ADD 6103
#define IDC_GB_TEXT 6104

// Private messages (user messages).
#define DW_SUBMITLINE 1124
#define DW_FREEZEOUTPUT 1125
#define DW_REFRESH 1126
#define DW_SHOWBLOCK 1127
