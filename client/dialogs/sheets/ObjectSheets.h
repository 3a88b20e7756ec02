#pragma once
// The object property sheets of the calendar window (Win32): KalWindow::EditTermin and its five
// twins run a modal sheet on a working copy of the object (KalPropertySheet.h), its pages
// (ObjectPages.cpp, KalenderPage.cpp, ErinnerungPage.cpp, WiederkehrendPage.cpp) edit the
// copy, and OK hands it to the guarded save of its kind; the recurring sheets can instead turn
// the series into single entries (MultipleEntries.h).
//
// InstallObjectSheets puts the sheets into the openers' table. The refresh of the window stays
// suspended while a sheet is open and while it saves. Result: the external-calendar value of
// the save (0 after Cancel or a refused page).
#include <windows.h>

#include <string>

#include "DateTimeTexts.h"
#include "KalPropertySheet.h"

class OmbraObject;
class OmbraWiederkehrend;
class SysGrid;
class SysGridControlCombo;
struct KalWindowOpeners;

// The sheet open over a calendar window (KalWindow::GetObjectSheet).
struct KalObjectSheet {
    OmbraObject* EditObject = nullptr;                 // the working copy
    OmbraWiederkehrend* EditWiederkehrend = nullptr;   // its recurrence part (recurring sheets)
    int SheetApplied = 0;
    int CreateMultiple = 0;
    DateTimeTexts texts;   // the date and time pictures of the pickers
    // The calendars page.
    SysGrid* KalenderGrid = nullptr;
    SysGridControlCombo* AskLoginCombo = nullptr;
    // The reminder page.
    SysGrid* ErinnerungGrid = nullptr;
    bool reminderGridActive = false;
};

void InstallObjectSheets(KalWindowOpeners& openers);

// A page's refused apply: the sheet's applied flag cleared, the sheet kept open on the page.
INT_PTR RefuseObjectApply(KalObjectSheet& sheet, HWND page);

// WM_NOTIFY of a page: leaving it is always allowed, PSN_APPLY is answered by apply(); other
// notifications get FALSE.
template <class Apply>
INT_PTR AnswerPageNotify(HWND page, LPARAM lParam, Apply apply)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == UINT(PSN_KILLACTIVE))
        return AllowLeavingPage(page);
    if (header->code == UINT(PSN_APPLY))
        return apply();
    return FALSE;
}
