#pragma once
// Modal property sheets of the calendar window: the page descriptions and the sheet header
// filled in one place, and the answers a page gives to the sheet's notifications. Win32 only.
//
// Every sheet of the client has no Apply button; its caption and its pages' tab titles are
// string resources of the program, its icons icon resources. Each page's parameter is the
// sheet's owner, which a page procedure made with KalPageThunk (KalDialogThunks.h) keeps, so
// the page templates name the class "QUKalDlg" like the client's dialogs.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

// One page: its dialog template, the icon on its tab (0: none), the string id of its tab title
// and its page procedure.
struct KalSheetPage {
    int templateId = 0;
    int iconId = 0;
    int titleId = 0;
    DLGPROC procedure = nullptr;
};

// The sheet: the string id of its caption, its icon (0: none) and the page shown first.
struct KalSheetHeader {
    int captionId = 0;
    int iconId = 0;
    int startPage = 0;
};

// Shows a modal sheet of the module's resources over parent with pageCount pages, each page
// created with pageParameter as its PROPSHEETPAGE lParam. Registers "QUKalDlg" and the date and
// time picker classes first. Returns what PropertySheetA returns: a positive value after OK,
// 0 after Cancel (or closing the sheet), -1 when the sheet could not be made (no pages, a missing
// template).
INT_PTR ShowKalPropertySheet(HINSTANCE instance, HWND parent, const KalSheetHeader& header, const KalSheetPage* pages,
                             int pageCount, LPARAM pageParameter);

// ShowKalPropertySheet with the owner as every page's parameter, the owner's refresh suspended
// for the time of the sheet (SuspendRefresh, ResumeRefresh), as RunOwnedDialog runs a dialog.
template <class Owner>
INT_PTR RunOwnedPropertySheet(Owner& owner, HINSTANCE instance, HWND parent, const KalSheetHeader& header,
                              const KalSheetPage* pages, int pageCount)
{
    owner.SuspendRefresh();
    INT_PTR result = ShowKalPropertySheet(instance, parent, header, pages, pageCount, reinterpret_cast<LPARAM>(&owner));
    owner.ResumeRefresh();
    return result;
}

// A page's answer to a notification of its sheet: the value goes into the dialog result and
// the page procedure returns TRUE.
inline INT_PTR AnswerSheet(HWND page, LONG_PTR value)
{
    SetWindowLongPtrA(page, DWLP_MSGRESULT, value);
    return TRUE;
}

// PSN_KILLACTIVE: the page may always be left.
inline INT_PTR AllowLeavingPage(HWND page)
{
    return AnswerSheet(page, FALSE);
}

// PSN_APPLY refused: the sheet stays open and shows this page (the refusing page is made the
// current one here, since not every platform's sheet switches to it for this answer).
inline INT_PTR RefuseApply(HWND page)
{
    HWND sheet = GetParent(page);
    PropSheet_SetCurSel(sheet, nullptr, PropSheet_HwndToIndex(sheet, page));
    return AnswerSheet(page, PSNRET_INVALID_NOCHANGEPAGE);
}
