#pragma once
// The searches of the calendar window: the search dialog (120) behind the plain and the
// confirmation searches, the free-time dialog (125), the result list (122) with its printout,
// the choice of confirmations (141) and the confirmation list (122 again). Their handlers are
// KalWindow members defined here (SearchDialog.cpp, ResultListDialogs.cpp); templates and texts
// in SearchDialogs.rc. Win32 only.
//
// KalWindow::Search(mode): the mode, dialog 120 with the refresh suspended; after OK the
// search is started, and when its hits go into a list the result list shows them and the focus
// goes afterwards where the list's OK put it. KalWindow::SearchFreeTime: dialog 125, then the
// first free time is shown (the output-into-list flag cleared).
//
// The confirmation list writes the criteria of its sections into the window's search record;
// the record and the output-into-list flag are put back as they were once it closes, so that
// "Search next" goes on with the user's own search. Its searches ask for any completion,
// private mark and note (-1, no note text), whatever the last search dialog set.
//
// The lists keep every hit: the grid grows beyond the 100 rows it is made with.
#include <windows.h>

class KalWindow;
struct KalWindowOpeners;

// Installs the search, the free-time search, and the dispatcher's dialogs 141 and 122 (the
// confirmation list) in the openers' table.
void InstallSearchDialogs(KalWindowOpeners& openers);

// The private message of the result list's "&Print" button: prints the list.
constexpr UINT kResultListPrint = 1912;
// The grid's first notification in both lists.
constexpr UINT kResultGridMessages = 1690;
// The grid's child id in both lists.
constexpr int kResultGridId = 1200;
