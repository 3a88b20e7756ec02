#pragma once
// The table of all calendars (dialog 202, resizable), run from the Calendars dialog: every
// calendar in one grid row, a new row, deletion marks and the two colour buttons; nothing is
// stored until OK (KalenderTableRows.h holds the rules). Windows.
//
// Pasting lines inserts whole rows at the cursor (every column, the hidden id included), so a
// stored calendar's row keeps its own id below the pasted lines; the pasted lines become new
// calendars (id 0).
#include <windows.h>

class KalWindow;

// 1 after a successful OK, 0 after Cancel.
INT_PTR RunKalenderTable(KalWindow& window, HWND owner);
