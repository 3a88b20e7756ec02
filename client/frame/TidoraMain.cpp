// The program entry of the desktop client: start-up, command line, message loop, shutdown.
#include "AMInst.h"
#include "AppObjectToolbar.h"
#include "ApplicationManager.h"
#include "CalendarAdminDialogs.h"
#include "ClientCommandLine.h"
#include "ClientEngineLink.h"
#include "ClientScripts.h"
#include "ClientStartup.h"
#include "ClientTexts.h"
#include "DataBase.h"
#include "ExportSelectionDialog.h"
#include "FileHandOver.h"
#include "FileManager.h"
#include "IOContext.h"
#include "KalAMInst.h"
#include "KalDayView.h"
#include "KalWeekView.h"
#include "KalTaskView.h"
#include "KalDialogThunks.h"
#include "KalMonthNavigator.h"
#include "KalTaskPane.h"
#include "KalPaneFactory.h"
#include "KalSmallDialogs.h"
#include "ObjectSheets.h"
#include "KalUserDialogs.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "SyncPartnerDialogs_win32.h"
#include "KalWindowSave.h"
#include "LinkedCalendarConnections.h"
#include "MReact.h"
#include "MemVerwalt.h"
#include "ObjectHookRelay.h"
#include "OutlookSyncDialog.h"
#include "ProgramFolder.h"
#include "ReminderDesktop.h"
#include "ReminderThread.h"
#include "ResString.h"
#include "SearchDialogs.h"
#include "TabscopeLibrary.h"
#include "ThreadManager.h"

#include <windows.h>

#include <cstdio>
#include <memory>

namespace {

// Starts the desktop client, carries out its command line and stays in the message loop only while
// the run flags ask for it. WinMain creates the services, connects them through process-wide
// pointers and hooks, then opens the database; if that fails, the user is told and both command
// line and loop are skipped. CommandRunner does the command-line work and can build the interface
// early, when a file needs a window of this process. Shutdown stops the reminder thread first and
// releases the database, memory and file managers last.
HINSTANCE g_instance = nullptr;
KalAMInst* g_kalInst = nullptr;

// The toolbar object of the client: one entry that opens a new calendar window.
class KalToolbarObject : public AppObjectToolbar {
public:
    explicit KalToolbarObject(MReact* reaction) { AddEntry("New Calendar-Window (Strg+F1)", VK_F1, reaction); }
    ~KalToolbarObject() override = default;
};

void OpenKalenderProc()
{
    KalenderEdit(nullptr);
}

void ShowObjectProc(XDatum date, long objectId)
{
    KalenderEditExisting(nullptr, date, objectId);
}

int AskRightProc(long objectId)
{
    return KalenderAskRight(objectId);
}

void ShowMessage(HWND owner, const std::string& text, UINT captionId, UINT icon)
{
    std::string caption = LoadResString(g_instance, captionId);
    MessageBoxA(owner, text.c_str(), caption.c_str(), icon | MB_OK);
}

void ReportScript(int textId, const std::string& first, const std::string& second)
{
    ShowMessage(ApplicationManager::mainwin, FormatResString(g_instance, UINT(textId), {first, second}),
                IDS_SCRIPT_CAPTION, MB_ICONHAND);
}

// The interactive console reads and writes a console window of its own.
class ConsoleIOContext : public StdioIOContext {
public:
    // Flushes while the console is still attached, since buffered output would have nowhere to go
    // after FreeConsole.
    ~ConsoleIOContext() override
    {
        std::fflush(stdout);
        FreeConsole();
    }
};

std::unique_ptr<IOContext> MakeConsole()
{
    // AllocConsole fails when the process already has a console; the caller then gets null.
    if (!AllocConsole())
        return nullptr;
    // The C streams do not follow a newly allocated console by themselves, so all three are
    // reopened on its devices. If one cannot be, the console is given back and the result is null.
    if (!std::freopen("CONIN$", "r", stdin) || !std::freopen("CONOUT$", "w", stdout) ||
        !std::freopen("CONOUT$", "w", stderr)) {
        FreeConsole();
        return nullptr;
    }
    SetConsoleTitleA("Tidora script console");
    return std::make_unique<ConsoleIOContext>();
}

class CommandRunner : public ClientCommandActions {
public:
    void RunScriptFile(const std::string& file) override { DataBase::execfile(file.c_str()); }
    void RunScriptConsole() override { DataBase::execinteraktiv(); }

    int HandFileToRunningClients(const std::string& name) override
    {
        HWND sender = ApplicationManager::mainwin;
        if (!sender) {
            if (!m_sender)
                m_sender = std::make_unique<HandOverSenderWindow>(g_instance);
            sender = m_sender->GetHwnd();
        }
        return ::HandFileToRunningClients(name, sender);
    }

    void BuildUserInterface() override
    {
        // The frame registers its own "QuillaMain" class: the stand-in sender goes first.
        m_sender.reset();
        BuildClientUserInterface();
    }

    void ReportFileNotImported(const std::string&) override
    {
        ResMessageBox(ApplicationManager::mdiwin, g_instance, IDS_IMPORT_FAILED, IDS_IMPORT_FAILED_CAPTION,
                      MB_ICONHAND);
    }

    // Static, because WinMain calls it without a runner when the command line has not built the
    // interface. Panes and openers are collected in local objects and set as a whole before the
    // first calendar window opens.
    static void BuildClientUserInterface()
    {
        // The calendar windows' panes and dialogs: each part of the client installs its own
        // here as it lands (KalPaneFactory.h, KalWindowOpeners.h); the rest stay stand-ins.
        KalPaneFactory panes;
        panes.taskPane = [](OmbraKalender* k) -> KalObjectPane* { return new KalTaskPane(k); };
        panes.monthNavigator = [](OmbraKalender* k) -> KalNavigatorPane* { return new KalMonthNavigator(k); };
        panes.dayView = [](OmbraKalender* k) -> KalDayPane* { return new KalDayView(k); };
        panes.weekView = [](OmbraKalender* k) -> KalDayPane* { return new KalWeekView(k); };
        SetKalWeekPrinter(&KalPrintWeekView);
        panes.taskView = [](OmbraKalender* k) -> KalObjectPane* { return new KalTaskView(k); };
        SetKalPaneFactory(panes);
        KalWindowOpeners openers;
        InstallGuardedSave(openers);
        InstallSmallDialogs(openers);
        InstallCalendarAdmin(openers);
        InstallSearchDialogs(openers);
        InstallExportSelectionDialog(openers);
        InstallOutlookSyncDialog(openers);
        InstallObjectSheets(openers);
        InstallUserDialogs(openers);
        InstallSyncPartners(openers);
        SetKalWindowOpeners(openers);
        ApplicationManager::GetInstance()->BuildMainTools();
        // Comes last, when panes, openers and main tools are in place: opens the first calendar
        // window with a default date and object id 0.
        ShowObjectProc(XDatum(), 0);
    }

private:
    std::unique_ptr<HandOverSenderWindow> m_sender;
};

void MakeProgramFolderCurrent()
{
    std::string folder;
    // If the command line yields no folder, the current folder stays as it was.
    if (ProgramFolderFromCommandLine(GetCommandLineA(), folder))
        SetCurrentDirectoryA(folder.c_str());
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    // These managers come first and go last: at the end the database is released before the memory
    // and file managers.
    auto files = std::make_unique<FileManager>();
    auto memory = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    auto database = std::make_unique<DataBase>();
    auto manager = std::make_unique<ApplicationManager>("Tidora", IDI_TIDORA, instance);
    auto kalInst = std::make_unique<KalAMInst>("qu.ini");

    // Static, so the address given to the toolbar object stays valid through the whole shutdown.
    static MReactProc reaction(&OpenKalenderProc);
    *manager << new KalToolbarObject(&reaction);

    // Relative names depend on the current folder, so it is set before the settings are read and
    // the database is opened.
    MakeProgramFolderCurrent();

    g_instance = instance;
    kalInst->ReadAllgemein();
    ApplicationManager::SetAMInst(kalInst.get());
    KalAMInst::SetCurrent(kalInst.get());
    g_kalInst = kalInst.get();

    // The reminder dialogs live on the reminder thread: the hooks carry their calls to this one.
    ObjectHookRelay::Install(instance, &ShowObjectProc, &AskRightProc);

    manager->AboutDlgVersionString("Tidora Version 4.0i (%s)");
    manager->AboutDlgIcon(IDI_TIDORA);
    manager->AboutDlgInstance(instance);
    manager->AboutDlgResource(IDD_ABOUT);
    RegisterKalDialogClass(instance);

    ClientScriptSetup scripts;
    scripts.commandLine = GetCommandLineA();
    scripts.report = &ReportScript;
    scripts.makeConsole = &MakeConsole;
    scripts.runCommandWindow = &TabscopeLibrary::RunCommandWindow;
    // The hooks must be in place before the command line runs, because its scripts and console go
    // through DataBase::execfile and execinteraktiv.
    InstallClientScriptHooks(scripts);

    int rc = OpenClientDatabase(*kalInst);
    // The calendar engine's connection calls for calendars linked to another installation.
    auto linkedCalendars = std::make_unique<LinkedCalendarConnections>();
    OmbraKalender::SetLinkedConnections(linkedCalendars.get());
    if (rc == 0) {
        FileSet* calendarData = DataBase::GetFileset(ClientEngineLink::kCalendarFileSet);
        FixWorkstationNumber(*kalInst, calendarData);
    }
    if (rc != 0) {
        // There may be no stored error; the number itself is then the text, so an rc of -1 is
        // shown as "-1".
        std::unique_ptr<FileManagerError> error = FileManager::TakeError();
        std::string text = error ? error->GetShortText() : std::to_string(rc);
        ShowMessage(nullptr, FormatResString(instance, IDS_START_FAILED, {text}), IDS_START_CAPTION, MB_ICONHAND);
    }

    // Created before the reminder and released after it, because ReminderThread begins and ends
    // its thread through ThreadManager.
    auto threads = std::make_unique<ThreadManager>();
    ReminderDesktop reminderHost(instance);
    auto reminder = std::make_unique<ReminderThread>(*kalInst, reminderHost, GetCommandLineA());
    kalInst->SetReminderControl(reminder.get());

    ClientRunFlags flags;
    if (rc == 0) {
        CommandRunner runner;
        // An empty line leaves runOn set and the client stays; "/e start.scr" clears it, and the
        // program goes straight to shutdown.
        RunClientCommandLine(commandLine, runner, flags);
    } else {
        flags.runOn = false;
    }

    if (flags.runOn) {
        // A file that no running client took has already caused the build; building again would
        // open a second calendar window.
        if (!flags.userInterfaceBuilt)
            CommandRunner::BuildClientUserInterface();
        if (!kalInst->IsReminderRunning())
            kalInst->StartReminder();
        MSG msg;
        // GetMessageA returns 0 for WM_QUIT and -1 on an error, so "> 0" ends the loop in both
        // cases.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            // The application manager sees each message first; one it handles is neither
            // translated nor dispatched again.
            if (!ApplicationManager::AMTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        // Stops the reminder while this thread's windows and the hook relay still exist, since the
        // reminder thread may be waiting on them.
        kalInst->StopReminder();
    }

    // The reminder's destructor uses kalInst and may still have to stop the thread, so it goes
    // before the relay, the thread manager and kalInst.
    reminder.reset();
    ObjectHookRelay::Remove();
    threads.reset();
    ApplicationManager::SetAMInst(nullptr);
    KalAMInst::SetCurrent(nullptr);
    g_kalInst = nullptr;
    kalInst.reset();
    manager.reset();
    // The connections end before the database.
    OmbraKalender::SetLinkedConnections(nullptr);
    linkedCalendars.reset();
    database.reset();
    memory.reset();
    files.reset();
    return 0;
}
