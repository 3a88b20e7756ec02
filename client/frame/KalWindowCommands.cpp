// KalWindow: the command dispatcher, the window's own answer to every command id that a pane
// passes on (menus, toolbar, keys, the refresh timer).
#include "KalWindow.h"

#include "ApplicationManager.h"
#include "ClientTexts.h"
#include "DataBase.h"
#include "FileSet.h"
#include "KalAMInst.h"
#include "KalCommandIds.h"
#include "KalCommandRules.h"
#include "KalWinWindow.h"
#include "KalWindowOpeners.h"
#include "ResString.h"
#include "Select.h"
#include "SubTransaction.h"
#include "TableInfo.h"
#include "Table.h"
#include "TableZugriff.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>

namespace {

constexpr long kTableDirectory = 99996;
constexpr int kFileBuffer = 299;

// A file of the program's folder (the folder of the running program, whatever the current
// directory).
std::string ProgramFolderFile(const char* relative)
{
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length < MAX_PATH ? length : 0);
    size_t cut = folder.find_last_of("\\/");
    folder = cut == std::string::npos ? std::string(".") : folder.substr(0, cut);
    return folder + "\\" + relative;
}

// The file dialog of the export and the import: iCalendar files first, then vCalendar files;
// a buffer of 299 characters; ".ics" added to a name without an extension.
struct CalendarFileDialog {
    std::string filter, title;
    char file[kFileBuffer + 1] = {};
    OPENFILENAMEA ofn = {};

    CalendarFileDialog(HWND owner, HINSTANCE instance, int titleId) : title(LoadResString(instance, titleId))
    {
        filter = LoadResString(instance, IDS_FILTER_ICALENDAR);
        filter.append(1, '\0').append("*.ics").append(1, '\0');
        filter += LoadResString(instance, IDS_FILTER_VCALENDAR);
        filter.append(1, '\0').append("*.vcs").append(1, '\0').append(1, '\0');
        ofn.lStructSize = sizeof(ofn);
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = kFileBuffer;
        ofn.lpstrTitle = title.c_str();
        ofn.lpstrDefExt = "ics";
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_NOTESTFILECREATE | OFN_EXPLORER |
                    OFN_LONGNAMES;
    }
};

void InitDateClasses()
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
}

}   // namespace

bool KalWindow::IsAdministrator() const
{
    OmbraLogin* login = m_kalender.GetAktLogin();
    return login && login->GetAdmin();
}

void KalWindow::ExecuteCommand(int command)
{
    KalBusyScope busy(*this);
    XDatum date = m_kalender.GetDatum();
    if (command != IDM_REFRESH && command != IDM_AUTOREFRESH)
        CancelEditAll();

    if (command >= IDM_CURRENT_KAL_FIRST && command <= IDM_CURRENT_KAL_LAST)
        return SetCurrentCalendar(command - IDM_CURRENT_KAL_FIRST);
    if (command >= IDM_SHOW_KAL_FIRST && command <= IDM_SHOW_KAL_LAST)
        return ToggleShownCalendar(command - IDM_SHOW_KAL_FIRST);
    if (command >= IDM_KAL_SELECTION_FIRST && command <= IDM_KAL_SELECTION_LAST)
        return ApplySelectionAt(command - IDM_KAL_SELECTION_FIRST);
    if (int mode = KalConfirmationSearchOf(command))
        return Search(mode);
    if (KalKindOfNewObjectCommand(command))
        return NewObject(command);

    switch (command) {
    case IDM_USERS:
        if (IsAdministrator())
            RunDialog(136, "The users dialog");
        break;
    case IDM_CONFIGURE_SELECTIONS: EditKalSelections(); break;
    case IDM_HOLIDAYS:
        if (IsAdministrator())
            EditFeiertage();
        break;
    case IDM_WORKINGTIMES:
        if (IsAdministrator())
            EditArbeitszeit();
        break;
    case IDM_CALENDARS:
        if (IsAdministrator())
            EditKalender();
        break;
    case IDM_DAYVIEW: SwitchDisplayMode(0); break;
    case IDM_VIEW_SETTINGS: EditViewSettings(); break;
    case IDM_NEXT_DAY:
    case IDM_PREV_DAY:
    case IDM_NEXT_WEEK:
    case IDM_PREV_WEEK:
    case IDM_NEXT_MONTH:
    case IDM_PREV_MONTH: SetDatum(KalStepDate(date, command)); break;
    case IDM_END:
        if (m_hwnd)
            PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
        break;
    case IDM_WEEKVIEW: SwitchDisplayMode(1); break;
    case IDM_HORIZONTAL: ToggleArrangement(); break;
    case IDM_DELETE_OLD:
        if (IsAdministrator())
            DeleteOlder();
        break;
    case IDM_FREE_TIME: SearchFreeTime(); break;
    case IDM_TASKVIEW: SwitchDisplayMode(3); break;
    case IDM_REFRESH: ReloadPanes(1, 0); break;
    case IDM_SEARCH: Search(0); break;
    case IDM_SEARCH_NEXT:
        // The hits of "search next" are shown one by one, also after a result list left the
        // output-into-list flag set (else the hit would come back here and be lost).
        m_searchToList = 0;
        SearchNext();
        break;
    case IDM_TODAY:
        date.SetLocal();
        SetDatum(date);
        break;
    case IDM_TODAY_NOW: {
        date.SetLocal();
        SetDatum(date);
        KalDayPane* view = GetDayModePane();
        if (m_settings.displayMode > 1 || !view)
            break;
        XTime now;
        now.SetCurrent();
        if (view->GetWindow())
            SetFocus(view->GetWindow());
        OmbraBenutzer* current = m_kalender.GetAktBenutzer();
        view->SelectTime(current ? current->GetId() : 0, now);
        break;
    }
    case IDM_GENERAL_SETTINGS: RunDialog(140, "The general settings dialog"); break;
    case IDM_CONFIRMATIONS_FROM_NOW: ConfirmationsFromNow(); break;
    case IDM_COUNTRY:
        if (IsAdministrator())
            RunDialog(184, "The country and state dialog");
        break;
    case IDM_REMINDER_KAL:
        // Allowed as its menu item is enabled (KalCommandState).
        if (KalWindow::IsCommandEnabled(IDM_REMINDER_KAL))
            RunDialog(127, "The reminder calendar dialog");
        break;
    case IDM_REPAIR_DB: RepairDatabase(); break;
    case IDM_BACKUP_DB: BackupDatabase(); break;
    case IDM_HELP: OpenHelp(); break;
    case IDM_EXPORT_KAL: ExportCalendar(); break;
    case IDM_IMPORT: ImportCalendar(); break;
    case IDM_SYNC_OUTLOOK: SyncOutlook(); break;
    case IDM_RECONNECT: Reconnect(); break;
    case IDM_SYNC_INSTALLATION: SyncInstallation(); break;
    case IDM_SAVE_PER_USER:
        if (KalWindow::IsCommandEnabled(IDM_SAVE_PER_USER))
            m_savePerUser = !m_savePerUser;
        break;
    case IDM_AUTOREFRESH: ReloadPanes(0, 0); break;
    default: break;
    }
}

// ---- calendars ---------------------------------------------------------------------------------

void KalWindow::SetCurrentCalendar(int index)
{
    OmbraBenutzer* kal = m_kalender.GetBenutzer();
    for (int i = 0; kal && i < index; ++i)
        kal = kal->GetNext();
    if (!kal)
        return;
    m_kalender.SetAktBenutzer(kal->GetId());
    if (m_monthNavigator)
        m_monthNavigator->Reload(1, 0);
}

void KalWindow::ToggleShownCalendar(int index)
{
    OmbraBenutzer* kal = m_kalender.GetBenutzer();
    for (int i = 0; kal && i < index; ++i)
        kal = kal->GetNext();
    if (!kal)
        return;
    bool shown = !kal->GetShow();
    kal->SetShow(shown ? 1 : 0);
    KalReload reload = KalReloadAfterShowToggle(shown, kal->GetServerName().Length() > 0, kal->GetId());
    ReloadPanes(reload.mode, reload.kalId);
}

void KalWindow::ApplySelectionAt(int index)
{
    if (index < 0 || size_t(index) >= m_kalSelectionIds.size())
        return;
    ApplyKalSelection(m_kalSelectionIds[size_t(index)]);
}

void KalWindow::Reconnect()
{
    m_kalender.LogoutAllConnections();
    m_kalender.ResetExternalArbeitszeit();
    m_kalender.ResetExternalIds();
    ReloadPanes(1, 0);
}

// ---- new objects -------------------------------------------------------------------------------

void KalWindow::NewObject(int command)
{
    KalObjectType kind = KalKindOfNewObjectCommand(command);
    std::unique_ptr<OmbraObject> object = m_kalender.CreateObject(kind);
    if (!object)
        return;
    KalPaneSelection selection;
    if (KalWinWindow* pane = GetFocusPane()) {
        selection.kalId = pane->GetCurrentKal();
        selection.von = pane->GetSelectedVon();
        selection.bis = pane->GetSelectedBis();
    }
    KalFillNewObject(*object, m_kalender.GetDatum(), selection);
    int32_t r = EditSheet(*object, nullptr, 0, 1);
    object.reset();
    if (!m_hwnd)
        return;
    KalReload reload = KalReloadAfterSheet(r);
    KalPaneList panes = KalPanesAfterNewObject(kind, m_settings.displayMode);
    for (int i = 0; i < panes.count; ++i) {
        switch (panes.roles[i]) {
        case KalPaneRole::DisplayModePane:
            if (KalObjectPane* pane = GetModePane())
                pane->Reload(reload.mode, reload.kalId);
            break;
        case KalPaneRole::TaskPane:
            if (m_taskPane)
                m_taskPane->Reload(reload.mode, reload.kalId);
            break;
        case KalPaneRole::TaskView:
            if (m_taskView)
                m_taskView->Reload(reload.mode, reload.kalId);
            break;
        case KalPaneRole::MonthNavigatorMarks:
            // The marks of the new object's kind (the reload pair names no kind, and for a save
            // of the own data it is 0, 0: the marks of the new object would stay unshown).
            if (m_monthNavigator) {
                const int event = kind == KalObjectEreignis || kind == KalObjectEreignisW;
                m_monthNavigator->MarksChanged(event, !event);
            }
            break;
        }
    }
}

// ---- dialogs the dispatcher opens itself (not bracketed by the refresh suspension) ------------

INT_PTR KalWindow::RunDialog(int dialogId, const char* what)
{
    const KalWindowOpeners& openers = GetKalWindowOpeners();
    auto found = openers.dialogs.find(dialogId);
    if (found == openers.dialogs.end() || !found->second) {
        ShowNotAvailable(what);
        return 0;
    }
    return found->second(*this, m_hwnd);
}

void KalWindow::ConfirmationsFromNow()
{
    if (!RunDialog(kConfirmationSearchDialog, "The search for confirmations") || !m_hwnd)
        return;
    m_focusAfterDialog = nullptr;
    m_confirmationMode = 1;
    RunDialog(kConfirmationResultDialog, "The list of confirmation requests");
    m_confirmationMode = 0;
    if (m_hwnd && m_focusAfterDialog)
        SetFocus(m_focusAfterDialog);
}

// ---- repair, backup, help ----------------------------------------------------------------------

// Every table of the calendar data (the rows of its table directory) is repaired, one after
// the other, with the refresh suspended and the reminder thread stopped. A table that fails
// is reported and the others are still repaired. The table numbers are read first, in a
// reading sub-transaction of their own, so that no selection stays open while a table is
// rebuilt.
void KalWindow::RepairDatabase()
{
    if (!KalWindow::IsCommandEnabled(IDM_REPAIR_DB))
        return;   // administrators, a local database
    FileSet* fs = DataBase::GetFileset(30);
    if (!fs)
        return;
    SuspendRefresh();
    KalAMInst* instance = KalAMInst::Current();
    if (instance)
        instance->StopReminder();
    std::vector<long> tables;
    {
        SubTransaction tx(1);
        std::unique_ptr<Select> rows(fs->SelectTables(kTableDirectory, static_cast<TBed*>(nullptr)));
        for (long i = 0; rows && i < rows->GetCount(); ++i) {
            Table* row = rows->GetTable(i);
            if (!row)
                continue;
            long table = 0;
            (*row)(0) >> table;
            fs->FreeTable(row);
            tables.push_back(table);
        }
    }
    for (long table : tables) {
        if (table <= 0 || table >= kTableDirectory)
            continue;
        TableInfo* info = fs->GetTableInfo(table);
        short repairInfo = info ? info->GetRepairInfo() : 0;
        if (DataBase::repair(30, table, repairInfo, nullptr, nullptr) == 0 && m_hwnd)
            MessageBoxA(m_hwnd, LoadResString(Instance(), IDS_REPAIR_FAILED).c_str(),
                        LoadResString(Instance(), IDS_NOTE).c_str(), MB_ICONHAND);
    }
    if (instance)
        instance->StartReminder();
    ResumeRefresh();
}

// The backup tool "qusich.exe" of the program's folder, by its full path (never one found
// through the search path); the client does not wait for it. A tool that cannot be started
// is reported.
void KalWindow::BackupDatabase()
{
    std::string program = ProgramFolderFile("qusich.exe");
    std::string commandLine = "\"" + program + "\" /dataini compress ask fileset 30";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return;
    }
    if (m_hwnd)
        MessageBoxA(m_hwnd, FormatResString(Instance(), IDS_BACKUP_FAILED, {program}).c_str(),
                    LoadResString(Instance(), IDS_ATTENTION).c_str(), MB_ICONHAND);
}

// The help page "Help\Tidora.htm" of the program's folder.
void KalWindow::OpenHelp()
{
    std::string page = ProgramFolderFile("Help\\Tidora.htm");
    auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", page.c_str(), nullptr, nullptr, SW_SHOW));
    if (result <= 32 && m_hwnd)
        MessageBoxA(m_hwnd, FormatResString(Instance(), IDS_HELP_FAILED, {page}).c_str(),
                    LoadResString(Instance(), IDS_ATTENTION).c_str(), MB_ICONHAND);
}

// ---- export and import -------------------------------------------------------------------------

void KalWindow::ExportCalendar()
{
    HINSTANCE instance = Instance();
    CalendarFileDialog dialog(m_hwnd, instance, IDS_EXPORT_TITLE);
    if (!GetSaveFileNameA(&dialog.ofn) || !m_hwnd)
        return;
    InitDateClasses();
    if (!RunDialog(kExportSelectionDialog, "The choice of what to export") || !m_hwnd)
        return;
    HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    int format = dialog.ofn.nFilterIndex == 1 ? 2 : 1;
    int done = KalExportCalendar(m_kalender, m_exportOptions, dialog.file, format);
    SetCursor(before ? before : LoadCursor(nullptr, IDC_ARROW));
    if (!done && m_hwnd)
        MessageBoxA(m_hwnd, LoadResString(instance, IDS_EXPORT_FAILED).c_str(),
                    LoadResString(instance, IDS_ATTENTION).c_str(), MB_ICONHAND);
}

// The panes are not refreshed after an import from the menu: the next refresh shows it.
void KalWindow::ImportCalendar()
{
    CalendarFileDialog dialog(m_hwnd, Instance(), IDS_IMPORT_TITLE);
    if (!GetOpenFileNameA(&dialog.ofn) || !m_hwnd)
        return;
    ImportFile(dialog.file, IDS_IMPORT_MENU_ERROR_CAPTION);
}

// ---- synchronisations --------------------------------------------------------------------------

void KalWindow::SyncOutlook()
{
    InitDateClasses();
    if (!RunDialog(kOutlookSyncOptionsDialog, "The Outlook synchronisation") || !m_hwnd)
        return;
    const KalWindowOpeners& openers = GetKalWindowOpeners();
    if (openers.syncOutlook)
        openers.syncOutlook(*this);
    else
        ShowNotAvailable("The Outlook synchronisation");
    if (m_hwnd)
        ExecuteCommand(IDM_AUTOREFRESH);
}

void KalWindow::SyncInstallation()
{
    InitDateClasses();
    const KalWindowOpeners& openers = GetKalWindowOpeners();
    if (openers.syncInstallation)
        openers.syncInstallation(*this);
    else
        ShowNotAvailable("The synchronisation with other installations");
    if (m_hwnd)
        ExecuteCommand(IDM_AUTOREFRESH);
}
