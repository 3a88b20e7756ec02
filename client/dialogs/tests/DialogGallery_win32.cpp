// dialog_gallery: opens one dialog or property sheet of the client on demo data, for a look or
// a screenshot (scripts/dialog-gallery.sh), and as a check that each still opens.
//   dialog_gallery NAME [/close | /hold SECONDS]
//   dialog_gallery /list
// It makes a fresh data folder in the temporary folder (the calendars "Demo" and "Team", the
// administrator "admin" and the login "anna", appointments, an event and a task of today),
// opens a calendar window logged in as "admin" (for NAME "login": the login dialog itself)
// and opens the dialog NAME. When the dialog shows, "shown NAME" goes to the standard output.
// /close cancels it at once, /hold cancels it after SECONDS; otherwise it stays until it is
// closed by hand. Exit code 0 when the dialog showed, 1 when it did not within 30 seconds (or
// the data could not be made), 2 for a wrong command line. The data folder is removed at the end.
#include "ApplicationManager.h"
#include "CalendarAdminDialogs.h"
#include "ClientStartup.h"
#include "DataBase.h"
#include "DialogTestData.h"
#include "ExportSelectionDialog.h"
#include "FileManager.h"
#include "KalAMInst.h"
#include "KalCommandIds.h"
#include "KalDayView.h"
#include "KalDialogThunks.h"
#include "KalMonthNavigator.h"
#include "KalPaneFactory.h"
#include "KalPassword.h"
#include "KalSmallDialogs.h"
#include "KalTaskPane.h"
#include "KalUserDialogs.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "KalWindowSave.h"
#include "MemVerwalt.h"
#include "ObjectSheets.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraKalender.h"
#include "OmbraTerminW.h"
#include "SearchDialogs.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Used twice: CreateDatabase in Run gives it to "admin", and AnswerLogin types it into the login
// dialog. Both must have the same text, or the login is not accepted.
const char* const kAdminPassword = "Gallery-Admin-1";
constexpr DWORD kShowTimeout = 30000;

// One dialog that can be named on the command line. A null open stands for the login dialog, which
// needs no call of its own because KalWindow::Open shows it.
struct GalleryEntry {
    const char* name;
    const char* caption;                    // the dialog's or sheet's window text
    std::function<void(KalWindow&)> open;   // shows it (returns when it closes)
};

// The window being waited for and what to do with it.
struct Watch {
    std::string name, caption;
    bool close = false;
    DWORD hold = 0;   // milliseconds; 0 with close false: stays until closed by hand
    // GetTickCount values. They are compared by unsigned subtraction, so the wait stays right even
    // when the tick count wraps to 0.
    DWORD started = 0, shownAt = 0;
    HWND shown = nullptr;
    bool closing = false;
};
// Global because a timer callback gets no pointer of its own. main fills in the name, the caption
// and the closing mode, Run sets started, and WatchTimer does the rest.
Watch g_watch;

// The top-level window of this process with that caption, of the client's dialog class or a
// property sheet.
HWND FindShown(const std::string& caption)
{
    for (const char* cls : {"QUKalDlg", "#32770"}) {
        // Each search goes on after the window found last, so a window of another process with the
        // same caption, such as a second gallery, is passed over and does not end the search.
        for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, cls, caption.c_str()));) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == GetCurrentProcessId() && IsWindowVisible(w))
                return w;
        }
    }
    return nullptr;
}

// Cancels the window as its user would. A property sheet gets its own button message, a dialog the
// IDCANCEL command. Both are posted, so the timer callback returns before the window starts to
// close.
void CloseShown(HWND w)
{
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0 && PropSheet_GetTabControl(w))
        PropSheet_PressButton(w, PSBTN_CANCEL);
    else
        PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
}

// Answers the login dialog with the administrator, unless the login dialog is what is shown.
VOID CALLBACK AnswerLogin(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = FindWindowA("QUKalDlg", "Login");
    if (!dialog || GetPropA(dialog, "answered"))
        return;
    // The mark keeps the next ticks, 30 ms apart, from filling in the same dialog again while the
    // posted IDOK is still waiting. It belongs to the window, so a new login dialog would be
    // answered anew.
    SetPropA(dialog, "answered", reinterpret_cast<HANDLE>(1));
    SetDlgItemTextA(dialog, KalWindow::kLoginName, "admin");
    SetDlgItemTextA(dialog, KalWindow::kLoginPassword, kAdminPassword);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// The timer has no window, so whichever message loop runs on the thread dispatches it, also the
// modal loop of the dialog being watched. First it waits for the window, with the 30 second limit;
// once that is found, later ticks only decide when to cancel it.
VOID CALLBACK WatchTimer(HWND, UINT, UINT_PTR, DWORD)
{
    Watch& w = g_watch;
    const DWORD now = GetTickCount();
    if (!w.shown) {
        if (HWND found = FindShown(w.caption)) {
            w.shown = found;
            w.shownAt = now;
            // Paints the window and its controls at once, before the line below is written, so a
            // script that takes its screenshot on "shown" does not catch an empty frame.
            RedrawWindow(found, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            std::printf("shown %s\n", w.name.c_str());
            // Output to a pipe is buffered until the buffer fills or the program ends. Without the
            // flush a waiting script would not see the line while the dialog is open.
            std::fflush(stdout);
        } else if (now - w.started > kShowTimeout) {
            std::fprintf(stderr, "dialog_gallery: \"%s\" did not show\n", w.caption.c_str());
            std::fflush(stderr);
            // Run may be stuck inside a modal call that does not return, so the process is ended
            // from here instead of handing back an exit code.
            ExitProcess(1);
        }
        return;
    }
    // Closed: give it a moment to paint first, also with /close.
    const DWORD wait = w.close ? 300 : w.hold;
    // With neither option both close and hold are 0 and nothing is cancelled. With "/hold 5" hold
    // is 5000, so the cancel goes out on the first tick at least 5000 ms after shownAt. closing
    // makes sure it is sent once.
    if (!w.closing && (w.close || w.hold) && now - w.shownAt >= wait) {
        w.closing = true;
        CloseShown(w.shown);
    }
}

// The demo data: a second calendar, a login, and something to see today.
bool Seed(FileSet* fs, int32_t demo)
{
    // A separate engine on the same file set, used for seeding only; the calendar window opened
    // later has its own. Returns false at the first calendar, login, event or task that cannot be
    // stored.
    OmbraKalender engine(fs);
    if (!engine.IsReady())
        return false;
    const int32_t team = dialogtest::AddCalendar(engine, "Team");
    // A team id of 0 means that the calendar was not saved. The test comes first, so no login is
    // made with rights on calendar 0.
    if (!team || !dialogtest::AddLogin(engine, "anna", {{demo, 0x1ff}, {team, 0x1ff}}))
        return false;
    SYSTEMTIME st;
    GetLocalTime(&st);
    const XDatum today(st.wDay, st.wMonth, st.wYear);
    dialogtest::StoreTermin(engine, today, 9, 0, 10, 0, {demo}, "Project meeting");
    dialogtest::StoreTermin(engine, today, 11, 30, 12, 15, {demo, team}, "Lunch with Anna");
    dialogtest::StoreTermin(engine, today, 14, 0, 15, 30, {team}, "Customer visit");
    auto event = engine.CreateEreignis();
    event->SetVon(today);
    event->SetBis(today);
    event->SetText("Trade fair");
    // Emptied first, so that the event belongs to the demo calendar alone, whatever the new
    // object's list held.
    event->GetIdList().ClearList();
    event->GetIdList().AddId(demo);
    auto task = engine.CreateAufgabe();
    task->SetVon(today);
    task->SetBis(today);
    task->SetText("Write the quarterly report");
    task->GetIdList().ClearList();
    task->GetIdList().AddId(demo);
    return engine.SaveObject(event.get()) == 0 && engine.SaveObject(task.get()) == 0;
}

// Builds the table for /list and for the lookup by name. Each caption must be the window's real
// text, since WatchTimer finds the dialog by it; with a wrong one the run ends after 30 seconds
// with exit code 1.
std::vector<GalleryEntry> Entries()
{
    // The inner lambda copies id, because it is kept in the table and called long after this
    // helper has returned.
    auto command = [](int id) { return [id](KalWindow& w) { w.ExecuteCommand(id); }; };
    // The opener is looked up when the entry is run, not here: main builds this table before Run
    // has installed the openers.
    auto dialog = [](int id) { return [id](KalWindow& w) { GetKalWindowOpeners().dialogs[id](w, w.GetHwnd()); }; };
    return {
        {"login", "Login", nullptr},
        {"general-settings", "General Settings", command(IDM_GENERAL_SETTINGS)},
        {"confirm-password", "Confirm password", [](KalWindow& w) { ConfirmPassword(w, w.GetHwnd(), kAdminPassword); }},
        {"no-access-rights", "No access-rights",
         [](KalWindow& w) { AskNoAccessRights(w, "You have no right to change this appointment.", 0); }},
        {"no-access-rights-mark", "No access-rights",
         [](KalWindow& w) { AskNoAccessRights(w, "You may only set your confirmation mark.", 1); }},
        {"calendars", "Calendars", command(IDM_CALENDARS)},
        {"holidays", "Holiday", command(IDM_HOLIDAYS)},
        {"working-time", "Working-time", command(IDM_WORKINGTIMES)},
        {"country", "Set country + state", command(IDM_COUNTRY)},
        {"reminder-calendar", "Set calendar for reminder", command(IDM_REMINDER_KAL)},
        {"delete-old", "Delete all objects older than", command(IDM_DELETE_OLD)},
        {"selections", "Predefined calendar selections", command(IDM_CONFIGURE_SELECTIONS)},
        {"users", "Users", command(IDM_USERS)},
        {"display-properties", "Display-properties", command(IDM_VIEW_SETTINGS)},
        {"search", "Search", command(IDM_SEARCH)},
        {"free-time", "Search for the next free time", command(IDM_FREE_TIME)},
        {"confirmations", "Search for confirmations after the current date", command(IDM_CONFIRMATIONS_FROM_NOW)},
        {"export-selection", "What shall be exported?", dialog(142)},
        {"appointment", "Appointment-properties",
         [](KalWindow& w) {
             // A new appointment that is not stored beforehand. 16:00 to 17:00 lies clear of the
             // seeded ones, the last of which ends at 15:30. It lives until the lambda returns, so
             // it outlasts the sheet.
             auto t = w.GetKalender().CreateTermin();
             SYSTEMTIME st;
             GetLocalTime(&st);
             t->SetDatum(XDatum(st.wDay, st.wMonth, st.wYear));
             t->SetVon(XTime(16, 0));
             t->SetBis(XTime(17, 0));
             t->SetText("Planning");
             w.EditTermin(t.get(), nullptr, 0, 1);
         }},
        {"recurring-appointment", "Recurring appointment properties",
         [](KalWindow& w) {
             auto t = w.GetKalender().CreateTerminW();
             SYSTEMTIME st;
             GetLocalTime(&st);
             t->SetBeginW(XDatum(st.wDay, st.wMonth, st.wYear));
             w.EditTerminW(t.get(), 1);
         }},
        {"event", "Event-properties",
         [](KalWindow& w) {
             auto e = w.GetKalender().CreateEreignis();
             SYSTEMTIME st;
             GetLocalTime(&st);
             e->SetVon(XDatum(st.wDay, st.wMonth, st.wYear));
             e->SetBis(XDatum(st.wDay, st.wMonth, st.wYear));
             w.EditEreignis(e.get(), 1);
         }},
        {"recurring-event", "Recurring event properties",
         [](KalWindow& w) {
             auto e = w.GetKalender().CreateEreignisW();
             SYSTEMTIME st;
             GetLocalTime(&st);
             e->SetBeginW(XDatum(st.wDay, st.wMonth, st.wYear));
             w.EditEreignisW(e.get(), 1);
         }},
        {"task", "Task-properties",
         [](KalWindow& w) {
             // Unlike the event above, the task is given no dates, so the sheet shows what a fresh
             // task starts with.
             auto a = w.GetKalender().CreateAufgabe();
             w.EditAufgabe(a.get(), 1);
         }},
        {"recurring-task", "Recurring task properties",
         [](KalWindow& w) {
             auto a = w.GetKalender().CreateAufgabeW();
             SYSTEMTIME st;
             GetLocalTime(&st);
             a->SetBeginW(XDatum(st.wDay, st.wMonth, st.wYear));
             w.EditAufgabeW(a.get(), 1);
         }},
    };
}

// Connects the window with the panes and dialogs it opens. The Install calls fill one local table,
// which takes effect with SetKalWindowOpeners at the end. Run calls this before it creates the
// calendar window.
void InstallClientParts()
{
    KalPaneFactory panes;
    panes.taskPane = [](OmbraKalender* k) -> KalObjectPane* { return new KalTaskPane(k); };
    panes.monthNavigator = [](OmbraKalender* k) -> KalNavigatorPane* { return new KalMonthNavigator(k); };
    panes.dayView = [](OmbraKalender* k) -> KalDayPane* { return new KalDayView(k); };
    SetKalPaneFactory(panes);
    KalWindowOpeners openers;
    InstallGuardedSave(openers);
    InstallSmallDialogs(openers);
    InstallCalendarAdmin(openers);
    InstallSearchDialogs(openers);
    InstallExportSelectionDialog(openers);
    InstallObjectSheets(openers);
    InstallUserDialogs(openers);
    SetKalWindowOpeners(openers);
}

int Usage()
{
    std::fprintf(stderr, "usage: dialog_gallery NAME [/close | /hold SECONDS]\n       dialog_gallery /list\n");
    return 2;
}

// Builds the client's global objects by hand, seeds the folder, shows the dialog and takes
// everything down again in reverse order. Returns 0 only if WatchTimer saw the window.
int Run(const GalleryEntry& entry, const std::filesystem::path& folder)
{
    auto files = std::make_unique<FileManager>();
    auto memory = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    auto database = std::make_unique<DataBase>();
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    auto manager = std::make_unique<ApplicationManager>("Tidora", 12, instance);
    std::filesystem::create_directories(folder / "data");
    const std::string ini = (folder / "qu.ini").string();
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before KalAMInst is given its path.
    std::ofstream(ini) << "[Pfade]\r\nDaten=" << (folder / "data").string() << "\r\n";
    auto kalInst = std::make_unique<KalAMInst>(ini.c_str());
    kalInst->ReadAllgemein();
    // The two setters hand out a bare pointer to kalInst, so both are set back to null below
    // before the object is destroyed.
    ApplicationManager::SetAMInst(kalInst.get());
    KalAMInst::SetCurrent(kalInst.get());
    RegisterKalDialogClass(instance);
    // A throwaway folder: its passwords need no strong hashes.
    KalPassword::SetIterations(1000);

    int rc = 1;
    int32_t adminId = 0, demo = 0;
    // The conditions run in order, each needing the one before: the file set is fetched only once
    // the database is open, and Seed runs only when CreateDatabase has returned 0 and filled in
    // demo.
    if (OpenClientDatabase(*kalInst) != 0) {
        std::fprintf(stderr, "dialog_gallery: the data folder %s could not be opened\n", folder.string().c_str());
    } else if (FileSet* fs = DataBase::GetFileset(30);
               OmbraKalender::CreateDatabase(fs, "admin", kAdminPassword, "Demo", &adminId, &demo) != 0 ||
               !Seed(fs, demo)) {
        std::fprintf(stderr, "dialog_gallery: the demo data could not be made\n");
    } else {
        FixWorkstationNumber(*kalInst, fs);
        InstallClientParts();
        manager->BuildMainTools();
        // Must be set before the timer starts. With started still 0, a machine that has been up
        // for an hour would give 3600000 ms, far over the limit, and the first tick would end the
        // program.
        g_watch.started = GetTickCount();
        UINT_PTR watch = SetTimer(nullptr, 0, 30, &WatchTimer);
        // For the entry "login" this timer stays off. The dialog is then left unanswered and
        // WatchTimer can show and cancel it like the others.
        UINT_PTR login = entry.open ? SetTimer(nullptr, 0, 30, &AnswerLogin) : 0;
        auto* window = new KalWindow(nullptr, 12);
        // Does not return until the login dialog is done. That dialog's own loop dispatches both
        // timers, which is how it gets answered from this same thread.
        window->Open();
        if (login)
            KillTimer(nullptr, login);
        // There is no handle when the login was cancelled, as happens for the entry "login"; then
        // there is no window to open a dialog on.
        if (window->GetHwnd() && entry.open) {
            ApplicationManager::ShowWindow(window->GetHwnd(), 3);
            entry.open(*window);
        }
        KillTimer(nullptr, watch);
        // A window with a handle is ended through DestroyWindow and not deleted here. One that
        // never got a handle has to be deleted directly.
        if (window->GetHwnd())
            DestroyWindow(window->GetHwnd());
        else
            delete window;
        // shown is not cleared when the dialog closes, so it still tells here whether the dialog
        // was ever seen.
        rc = g_watch.shown ? 0 : 1;
        if (!g_watch.shown)
            std::fprintf(stderr, "dialog_gallery: \"%s\" did not show\n", entry.caption);
    }
    if (ApplicationManager::mainwin)
        DestroyWindow(ApplicationManager::mainwin);
    // Empty tables replace the installed ones before the objects behind the client go away.
    SetKalPaneFactory(KalPaneFactory{});
    SetKalWindowOpeners(KalWindowOpeners{});
    // Taken down explicitly, in the reverse of the order in which they were made: the manager
    // first, then the settings once nothing points to them, then the database, the memory and the
    // files.
    manager.reset();
    ApplicationManager::SetAMInst(nullptr);
    KalAMInst::SetCurrent(nullptr);
    kalInst.reset();
    database.reset();
    memory.reset();
    files.reset();
    return rc;
}

}   // namespace

// Checks the whole command line before anything is created, so a wrong call returns 2 and leaves
// no folder behind.
int main(int argc, char** argv)
{
    const std::vector<GalleryEntry> entries = Entries();
    if (argc == 2 && std::strcmp(argv[1], "/list") == 0) {
        for (const GalleryEntry& e : entries)
            std::printf("%-24s %s\n", e.name, e.caption);
        return 0;
    }
    if (argc < 2)
        return Usage();
    const GalleryEntry* entry = nullptr;
    for (const GalleryEntry& e : entries)
        if (std::strcmp(e.name, argv[1]) == 0)
            entry = &e;
    if (!entry) {
        std::fprintf(stderr, "dialog_gallery: no dialog \"%s\" (dialog_gallery /list names them)\n", argv[1]);
        return 2;
    }
    // The timer reads these copies in g_watch, so they must be set before Run starts it.
    g_watch.name = entry->name;
    g_watch.caption = entry->caption;
    if (argc == 3 && std::strcmp(argv[2], "/close") == 0) {
        g_watch.close = true;
    } else if (argc == 4 && std::strcmp(argv[2], "/hold") == 0) {
        char* end = nullptr;
        const long seconds = std::strtol(argv[3], &end, 10);
        // The number must fill the whole argument: "10x" leaves end at the x and is refused, and
        // an empty argument gives 0, which is below 1. The upper limit of one hour makes at most
        // 3600000 ms, which fits a DWORD.
        if (!end || *end || seconds < 1 || seconds > 3600)
            return Usage();
        g_watch.hold = DWORD(seconds) * 1000;
    } else if (argc != 2) {
        return Usage();
    }
    InitCommonControls();
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The process id in the name keeps galleries that run at the same time in separate folders.
    const std::filesystem::path folder =
        std::filesystem::path(temp) / ("tidora-gallery-" + std::to_string(GetCurrentProcessId()));
    const int rc = Run(*entry, folder);
    std::error_code error;
    // This form reports a failure in error instead of throwing, so a file that cannot be deleted
    // does not change the exit code.
    std::filesystem::remove_all(folder, error);
    return rc;
}
