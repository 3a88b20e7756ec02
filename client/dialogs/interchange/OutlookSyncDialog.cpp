/*
 * Edits the options of a synchronisation with Outlook and runs it. The two parts share no object:
 * the dialog handler writes the options to the window's settings, and RunOutlookSync reads them
 * from there again. OK stores in two steps, before and after the check of the login's rights. The
 * run keeps the window's refresh suspended while its synchronisation object lives and shows the
 * outcome afterwards. Both parts are reached through the openers' table.
 */
#include "OutlookSyncDialog.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "ApplicationManager.h"
#include "ClientTexts.h"
#include "ComAutomation.h"
#include "DateTimeTexts.h"
#include "KalDialogThunks.h"
#include "KalRechtMask.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "OmbraLogin.h"
#include "OutlookSync.h"
#include "OutlookSyncGui.h"
#include "ResString.h"

namespace {

constexpr int kBegin = 1003, kEnd = 1004, kAppointments = 1025, kEvents = 1068, kTasks = 1024, kPrivate = 1122,
              kCalendar = 1050, kCreateTidora = 1026, kCreateOutlook = 1027, kDeleteTidora = 1028,
              kDeleteOutlook = 1029, kFirstOption = 1011, kLastOption = 1015;
constexpr int kNoteCaption = 293;

// No date is set with a record given all the same: some date pickers refuse the message
// without one.
void ShowDate(HWND dialog, int id, const XDatum& date)
{
    SYSTEMTIME st = {};
    GetLocalTime(&st);
    if (!date.IsValid()) {
        SendDlgItemMessageA(dialog, id, DTM_SETSYSTEMTIME, GDT_NONE, reinterpret_cast<LPARAM>(&st));
        return;
    }
    // Clears the local time taken above, so the picker gets the stored date without today's time
    // of day.
    st = SYSTEMTIME{};
    st.wDay = WORD(date.GetDay());
    st.wMonth = WORD(date.GetMonth());
    st.wYear = WORD(date.GetYear());
    SendDlgItemMessageA(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

// The counterpart of ShowDate: a picker without a date leaves the XDatum as constructed, the open
// end of the range.
XDatum PickedDate(HWND dialog, int id)
{
    SYSTEMTIME st = {};
    XDatum date;
    if (SendDlgItemMessageA(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == GDT_VALID)
        date.Set(st.wDay, st.wMonth, st.wYear);
    return date;
}

void Show(HWND dialog, int id, int32_t flag)
{
    CheckDlgButton(dialog, id, flag ? BST_CHECKED : BST_UNCHECKED);
}
int32_t Ticked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
}

// The string id of the first right the login lacks for the chosen kinds, 0 when it has them.
int MissingRight(const OutlookSyncOptions& o, int32_t rights)
{
    // All the bits asked for must be there: the view right alone does not satisfy a test for view
    // and change.
    auto has = [&](int32_t bits) { return (rights & bits) == bits; };
    if (o.tasks && !has(KalRechtViewAufgabe | KalRechtChangeAufgabe))
        return 290;
    if (o.appointments && !has(KalRechtViewTermin | KalRechtChangeTermin))
        return 291;
    if (o.events && !has(KalRechtViewEreignis | KalRechtChangeEreignis))
        return 292;
    if (o.privateEntries) {
        if (o.tasks && !has(KalRechtPrivateAufgabe))
            return 647;
        if (o.appointments && !has(KalRechtPrivateTermin))
            return 648;
        if (o.events && !has(KalRechtPrivateEreignis))
            return 646;
    }
    return 0;
}

}   // namespace

INT_PTR KalWindow::OutlookSyncOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    HWND combo = GetDlgItem(dialog, kCalendar);
    const OmbraBenutzer* own = m_kalender.GetAktBenutzer();
    const int32_t ownId = own ? own->GetId() : 0;
    if (message == WM_INITDIALOG) {
        const OutlookSyncOptions o = OutlookSyncOptions::FromSettings(m_settings);
        const std::string picture = DateTimeTexts::LocaleShortDatePicture();
        SendDlgItemMessageA(dialog, kBegin, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture.c_str()));
        SendDlgItemMessageA(dialog, kEnd, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture.c_str()));
        ShowDate(dialog, kBegin, o.rangeStart);
        ShowDate(dialog, kEnd, o.rangeEnd);
        Show(dialog, kAppointments, o.appointments);
        Show(dialog, kEvents, o.events);
        Show(dialog, kTasks, o.tasks);
        Show(dialog, kPrivate, o.privateEntries);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        // A stored id of 0 means no choice yet, and the own calendar is preselected.
        const int32_t wanted = o.kalId != 0 ? o.kalId : ownId;
        for (OmbraBenutzer* kal = m_kalender.GetBenutzer(); kal; kal = kal->GetNext()) {
            if (kal->GetServerName().Length() > 0)
                continue;
            // The returned place is used for the id and the selection because a sorted list may
            // put the entry anywhere.
            LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kal->GetText().GetS()));
            if (at < 0)
                continue;
            SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(kal->GetId()));
            if (kal->GetId() == wanted)
                SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
        }
        Show(dialog, kCreateTidora, o.createTidora);
        Show(dialog, kCreateOutlook, o.createOutlook);
        Show(dialog, kDeleteTidora, o.deleteTidora);
        Show(dialog, kDeleteOutlook, o.deleteOutlook);
        // CheckDlgButton changes just the one button, so the group is cleared before one is set.
        for (int id = kFirstOption; id <= kLastOption; ++id)
            CheckDlgButton(dialog, id, BST_UNCHECKED);
        // An option of 2 checks button 1013. The range test keeps a value outside 0 to 4 from
        // reaching a control that is not part of the group.
        if (o.conflictOption >= 0 && o.conflictOption <= 4)
            CheckDlgButton(dialog, kFirstOption + o.conflictOption, BST_CHECKED);
        return TRUE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    if (LOWORD(wParam) != IDOK)
        return FALSE;

    // Starts from the stored options because the first ToSettings below writes the whole set:
    // range, create and delete boxes and conflict option are not read yet and must keep their
    // stored values.
    OutlookSyncOptions o = OutlookSyncOptions::FromSettings(m_settings);
    o.appointments = Ticked(dialog, kAppointments);
    o.events = Ticked(dialog, kEvents);
    o.tasks = Ticked(dialog, kTasks);
    o.privateEntries = Ticked(dialog, kPrivate);
    // CB_GETCURSEL gives a negative value when nothing is selected.
    const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    o.kalId = selected >= 0 ? int32_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(selected), 0)) : ownId;
    // What has been read so far stays stored, also when a right is missing.
    o.ToSettings(m_settings);
    // The rights belong to the chosen calendar, so kalId must be settled first. Without a login
    // they are 0, and any chosen kind is refused; with no kind chosen there is nothing to refuse.
    const OmbraLogin* login = m_kalender.GetAktLogin();
    if (int missing = MissingRight(o, login ? login->GetKalRecht(o.kalId) : 0)) {
        HINSTANCE instance = Instance();
        MessageBoxA(dialog, LoadResString(instance, UINT(missing)).c_str(),
                    LoadResString(instance, kNoteCaption).c_str(), MB_ICONHAND);
        return TRUE;
    }
    o.rangeStart = PickedDate(dialog, kBegin);
    o.rangeEnd = PickedDate(dialog, kEnd);
    o.createTidora = Ticked(dialog, kCreateTidora);
    o.createOutlook = Ticked(dialog, kCreateOutlook);
    o.deleteTidora = Ticked(dialog, kDeleteTidora);
    o.deleteOutlook = Ticked(dialog, kDeleteOutlook);
    // Stays 0 when no button is checked; otherwise the first checked one counts, 1013 giving 2.
    o.conflictOption = 0;
    for (int id = kFirstOption; id <= kLastOption; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
            o.conflictOption = id - kFirstOption;
            break;
        }
    // The second store adds what was read after the rights check; RunOutlookSync sees only what is
    // in the settings.
    o.ToSettings(m_settings);
    EndDialog(dialog, 1);
    return TRUE;
}

void RunOutlookSync(KalWindow& window, std::shared_ptr<AutomationProvider> automation)
{
    // The options are copied before the run, so it works with one fixed set.
    const OutlookSyncOptions options = OutlookSyncOptions::FromSettings(window.GetSettings());
    std::string error, log;
    // Must be paired with ResumeRefresh below. The block between them ends the life of sync before
    // the refresh resumes and before a message box opens.
    window.SuspendRefresh();
    {
        OutlookSyncGui sync(&window.GetKalender(), options.kalId, ApplicationManager::mainwin,
                            automation ? std::move(automation) : CreateComAutomationProvider());
        // The constructor got only the calendar id; the full options and the reference prefix have
        // to be set before Run.
        sync.Options() = options;
        sync.SetRefPrefix(OutlookSync::RefPrefix(KalWindow::GetPlatzNr() - 1));
        // Error and log are copied into strings outside the block, because they are shown after
        // sync is gone.
        error = sync.Run().GetS();
        log = sync.GetLog();
    }
    window.ResumeRefresh();
    HINSTANCE instance = window.Instance();
    // An error takes precedence: when there are warnings too, only the error is shown.
    if (!error.empty())
        MessageBoxA(window.GetHwnd(), error.c_str(), LoadResString(instance, IDS_SYNC_ERROR_CAPTION).c_str(),
                    MB_ICONHAND);
    else if (!log.empty())
        window.ShowWarnings(log);
}

void InstallOutlookSyncDialog(KalWindowOpeners& openers)
{
    openers.dialogs[KalWindow::kOutlookSyncOptionsDialog] = [](KalWindow& window, HWND owner) {
        return DialogBoxParamA(window.Instance(), MAKEINTRESOURCEA(KalWindow::kOutlookSyncOptionsDialog), owner,
                               &KalDialogThunk<KalWindow, &KalWindow::OutlookSyncOptionsDlgProc>,
                               reinterpret_cast<LPARAM>(&window));
    };
    // The wrapper leaves automation at its default null, so a run started from the table uses
    // CreateComAutomationProvider.
    openers.syncOutlook = [](KalWindow& window) { RunOutlookSync(window); };
}
