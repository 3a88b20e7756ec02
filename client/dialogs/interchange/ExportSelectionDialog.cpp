/*
 * Runs the dialog that collects what an export shall contain. Opening it fills the controls with
 * fixed starting values and lists the calendars without a server name, each entry carrying its
 * calendar id as item data. The buttons for all and for the current calendar change only the
 * list's selection. OK reads the controls into the window's m_exportOptions, where the export
 * finds them after the dialog has ended with 1.
 */
#include "ExportSelectionDialog.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "DateTimeTexts.h"
#include "KalDialogThunks.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"

namespace {

constexpr int kExportSelectionDialog = 142;
constexpr int kCalendars = 106, kAll = 103, kCurrent = 104, kTasks = 1024, kEvents = 1068, kAppointments = 1025,
              kPrivate = 1122, kBegin = 1003, kEnd = 1004;

// Selects only the entry of the current calendar (none when it is not listed).
void SelectCurrent(HWND list, OmbraKalender& engine)
{
    const OmbraBenutzer* current = engine.GetAktBenutzer();
    const int32_t currentId = current ? current->GetId() : 0;
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // Each entry is set or cleared explicitly, so an earlier "All" is undone as well.
    for (int i = 0; i < count; ++i)
        SendMessageA(list, LB_SETSEL, SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0) == currentId, LPARAM(i));
}

XDatum PickedDate(HWND dialog, int id)
{
    SYSTEMTIME st = {};
    XDatum date;
    // A picker without a date does not return GDT_VALID, and the date stays as constructed, which
    // stands for an open end.
    if (SendDlgItemMessageA(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == GDT_VALID)
        date.Set(st.wDay, st.wMonth, st.wYear);
    return date;
}

bool Ticked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

}   // namespace

INT_PTR KalWindow::ExportSelectionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    HWND list = GetDlgItem(dialog, kCalendars);
    if (message == WM_INITDIALOG) {
        const std::string picture = DateTimeTexts::LocaleShortDatePicture();
        for (int picker : {kBegin, kEnd}) {
            SendDlgItemMessageA(dialog, picker, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture.c_str()));
            // Both ends start open. GDT_NONE needs pickers with the DTS_SHOWNONE style.
            SendDlgItemMessageA(dialog, picker, DTM_SETSYSTEMTIME, GDT_NONE, 0);
        }
        // The starting values are fixed: the choices of an earlier export in m_exportOptions are
        // not shown again.
        for (int box : {kTasks, kEvents, kAppointments})
            CheckDlgButton(dialog, box, BST_CHECKED);
        CheckDlgButton(dialog, kPrivate, BST_UNCHECKED);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (OmbraBenutzer* kal = m_kalender.GetBenutzer(); kal; kal = kal->GetNext()) {
            if (kal->GetServerName().Length() > 0)
                continue;
            // The list box returns the place the entry got, which in a sorted list need not be the
            // last, so the id is attached there. A negative result means the entry was not added.
            LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kal->GetText().GetS()));
            if (at >= 0)
                SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(kal->GetId()));
        }
        SelectCurrent(list, m_kalender);
        return TRUE;
    }
    // BN_CLICKED is 0, the code that Enter and Esc also send with IDOK and IDCANCEL, so both keys
    // pass this test.
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    // With index -1 the message applies to the whole list.
    case kAll: SendMessageA(list, LB_SETSEL, TRUE, LPARAM(-1)); return TRUE;
    case kCurrent: SelectCurrent(list, m_kalender); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDOK: {
        KalExportOptions& options = m_exportOptions;
        options.from = PickedDate(dialog, kBegin);
        options.to = PickedDate(dialog, kEnd);
        options.tasks = Ticked(dialog, kTasks);
        options.events = Ticked(dialog, kEvents);
        options.appointments = Ticked(dialog, kAppointments);
        options.privateEntries = Ticked(dialog, kPrivate);
        // The options outlive the dialog, so without this the calendars of an earlier export would
        // be exported again.
        options.calendars.clear();
        const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0)
                options.calendars.push_back(int32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0)));
        EndDialog(dialog, 1);
        return TRUE;
    }
    default: return FALSE;
    }
}

void InstallExportSelectionDialog(KalWindowOpeners& openers)
{
    // The window travels as the dialog's init parameter to the thunk for its member handler. The
    // value given to EndDialog is what this call returns.
    openers.dialogs[kExportSelectionDialog] = [](KalWindow& window, HWND owner) {
        return DialogBoxParamA(window.Instance(), MAKEINTRESOURCEA(kExportSelectionDialog), owner,
                               &KalDialogThunk<KalWindow, &KalWindow::ExportSelectionDlgProc>,
                               reinterpret_cast<LPARAM>(&window));
    };
}
