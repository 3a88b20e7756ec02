// The service frame on Windows: the switches with the service control manager, the service
// entry with its control handler, and the program mode with its hidden window and icon.
#include "ServiceFrame.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Runs the program as a Windows service, as a hidden-window program or as a one-shot service tool,
// as the parsed command line decides. ServiceFrame::Run must come first, because it fills the
// global state g that the other functions read. Install and Control talk to the service control
// manager and return, while RunService and RunAsProgram drive the cycle through ServiceProgram.
// Requests from outside reach the cycle as atomic flags, set by the control handler, the window
// procedure or the Request functions. In service mode the wake event goes with a stop or a reload
// and cuts the pause between ticks short.
struct FrameState {
    const ServiceFrameConfig* config = nullptr;
    ServiceProgram* program = nullptr;
    HINSTANCE module = nullptr;
    int instance = 0;
    std::string serviceName;
    std::string olderName;
    // The dispatcher table takes a writable char pointer, so RunService copies the service name
    // here; as part of g it outlives the dispatcher call.
    char nameBuffer[256] = {};

    SERVICE_STATUS status{};
    SERVICE_STATUS_HANDLE statusHandle = nullptr;
    // Guards status, which ServiceMain and the control handler change on different threads; Run
    // initialises it before a mode starts.
    CRITICAL_SECTION statusLock;
    HANDLE wake = nullptr;   // set by a stop or a reload

    std::atomic<int> reload{0};
    std::atomic<int> end{0};
    std::atomic<int> stopRequested{0};
    HWND window = nullptr;
};

FrameState g;

// A missing or empty resource gives an empty string, and a text too long for the buffer is cut.
std::string LoadText(UINT id)
{
    char buffer[2048];
    int n = LoadStringA(g.module, id, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// A failure box (text with GetLastError in place of "%ld"); returns 1.
int Failure(const ServiceCommand& c, UINT textId, DWORD error)
{
    // A quiet run skips the box but still returns 1, so a calling script learns of the failure
    // from the exit code.
    if (!c.quiet) {
        char text[2048];
        std::snprintf(text, sizeof text, LoadText(textId).c_str(), long(error));
        MessageBoxA(nullptr, text, LoadText(g.config->strings.errorCaption).c_str(), MB_OK | MB_ICONERROR);
    }
    return 1;
}

int Success(const ServiceCommand& c, UINT textId)
{
    if (!c.quiet && !c.noSuccessBox)
        MessageBoxA(nullptr, LoadText(textId).c_str(), LoadText(g.config->strings.okCaption).c_str(),
                    MB_OK | MB_ICONINFORMATION);
    return 0;
}

// Full access to the manager normally needs administrator rights; without them this returns null
// and the callers read GetLastError.
SC_HANDLE OpenManager()
{
    return OpenSCManagerA(nullptr, "ServicesActive", SC_MANAGER_ALL_ACCESS);
}

// The service by its two names, the older one first when asked; null when neither opens.
SC_HANDLE OpenOurService(SC_HANDLE manager, bool olderFirst)
{
    const std::string& first = olderFirst ? g.olderName : g.serviceName;
    const std::string& second = olderFirst ? g.serviceName : g.olderName;
    SC_HANDLE s = OpenServiceA(manager, first.c_str(), SERVICE_ALL_ACCESS);
    // An empty second name means there is no other name to try. After two failed attempts
    // GetLastError belongs to the second one, and that is the code Control shows.
    if (!s && !second.empty())
        s = OpenServiceA(manager, second.c_str(), SERVICE_ALL_ACCESS);
    return s;
}

std::string ProcessCommandLine()
{
    const char* line = GetCommandLineA();
    return line ? line : "";
}

int Install(const ServiceCommand& c)
{
    const ServiceFrameConfig& cfg = *g.config;
    SC_HANDLE manager = OpenManager();
    if (!manager)
        return Failure(c, cfg.strings.openManager, GetLastError());
    // An installation under either name is removed first, because CreateService fails while a
    // service of the same name exists.
    if (SC_HANDLE old = OpenOurService(manager, g.config->olderNameFirst)) {
        SERVICE_STATUS st;
        // The half second gives a running service time to stop; when it was not running,
        // ControlService fails and the wait is left out.
        if (ControlService(old, SERVICE_CONTROL_STOP, &st))
            Sleep(500);
        DeleteService(old);
        // The manager removes a deleted service only when its handles are closed, so this one must
        // be closed before CreateService below.
        CloseServiceHandle(old);
    }
    std::string commandLine = ProcessCommandLine();
    std::string binary = ServiceText::ServiceBinaryPath(commandLine.c_str(), g.instance);
    // The list has zeros inside it; std::string keeps them, so CreateService reads through c_str()
    // up to the double zero. An empty list is passed as null, which means no dependencies.
    std::string deps = cfg.dependencies ? cfg.dependencies(g.instance, c.dependencies) : std::string();
    // The path carries the instance, so the service later starts with the same instance and
    // computes the same name. A null account makes it run as LocalSystem, the one account Windows
    // lets combine with the interactive flag.
    SC_HANDLE service = CreateServiceA(manager, g.serviceName.c_str(), g.serviceName.c_str(), SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS | (c.Interactive() ? SERVICE_INTERACTIVE_PROCESS : 0),
                                       c.autoStart ? SERVICE_AUTO_START : SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       binary.c_str(), nullptr, nullptr, deps.empty() ? nullptr : deps.c_str(),
                                       c.account ? c.user.c_str() : nullptr, c.account ? c.password.c_str() : nullptr);
    if (!service) {
        // The code is fetched before the handle is closed, since that call may replace the last
        // error.
        DWORD e = GetLastError();
        CloseServiceHandle(manager);
        return Failure(c, cfg.strings.install, e);
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);

    std::string keyName = std::string("SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\") + cfg.eventSource;
    HKEY key;
    // The registry functions return their error code directly instead of through GetLastError.
    // From here on a failure returns 1 although the service is already installed.
    LONG rc = RegCreateKeyA(HKEY_LOCAL_MACHINE, keyName.c_str(), &key);
    if (rc != ERROR_SUCCESS)
        return Failure(c, cfg.strings.createKey, DWORD(rc));
    std::string messageFile = ServiceText::MessageFilePath(commandLine.c_str());
    // A bit mask of the event types the source may write: 1 error + 2 warning + 4 information = 7.
    DWORD types = 7;
    // The size of a string value in the registry includes its terminating zero, hence the + 1.
    rc = RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(messageFile.c_str()),
                        DWORD(messageFile.size() + 1));
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(key, "TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types), sizeof types);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return Failure(c, cfg.strings.setKey, DWORD(rc));
    return Success(c, cfg.strings.installed);
}

// /e, /s, /d with the manager and the service open.
int Control(const ServiceCommand& c)
{
    const ServiceFrameConfig& cfg = *g.config;
    int programsEnded = 0;
    if (c.action == ServiceCommand::End) {
        HWND after = nullptr;
        // Passing the last window found as the start of the next search walks through the windows
        // of this class, so several running programs are ended by one /e. SendMessage returns once
        // the window procedure has set its flag, not once the program is gone.
        while (HWND w = FindWindowExA(nullptr, after, cfg.windowClass, nullptr)) {
            SendMessageA(w, SM_END, 0, 0);
            after = w;
            ++programsEnded;
        }
    }
    // "/e" that ended a program-mode run has done its job: that no service is installed or
    // running besides is no failure then.
    ServiceCommand serviceStep = c;
    // Example: /e with one program window found and no service installed shows no failure box and
    // returns 0. With no window found, the same missing service shows the box and returns 1.
    if (programsEnded > 0)
        serviceStep.quiet = true;
    auto failure = [&](UINT textId, DWORD error) {
        int result = Failure(serviceStep, textId, error);
        return programsEnded > 0 ? 0 : result;
    };
    SC_HANDLE manager = OpenManager();
    if (!manager)
        return failure(cfg.strings.openManager, GetLastError());
    SC_HANDLE service = OpenOurService(manager, cfg.olderNameFirst);
    if (!service) {
        DWORD e = GetLastError();
        CloseServiceHandle(manager);
        return failure(cfg.strings.openService, e);
    }
    int result = 0;
    SERVICE_STATUS st;
    switch (c.action) {
    case ServiceCommand::End:
        result = ControlService(service, SERVICE_CONTROL_STOP, &st) ? Success(c, cfg.strings.stopSent)
                                                                    : failure(cfg.strings.stop, GetLastError());
        break;
    case ServiceCommand::Start:
        result = StartServiceA(service, 0, nullptr) ? Success(c, cfg.strings.started)
                                                    : Failure(c, cfg.strings.start, GetLastError());
        break;
    default:
        // The result is ignored because a service that is not running can be deleted as well. A
        // running one is marked by DeleteService and disappears once it has stopped and its
        // handles are closed.
        ControlService(service, SERVICE_CONTROL_STOP, &st);
        result =
            DeleteService(service) ? Success(c, cfg.strings.removed) : Failure(c, cfg.strings.remove, GetLastError());
        break;
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return result;
}

// Sends the stored status as it stands. It gives FALSE without a status handle, which ServiceMain
// takes as a reason to end.
BOOL ReportStatus()
{
    EnterCriticalSection(&g.statusLock);
    BOOL ok = g.statusHandle ? SetServiceStatus(g.statusHandle, &g.status) : FALSE;
    LeaveCriticalSection(&g.statusLock);
    return ok;
}

// Changes the stored status only; ReportStatus must follow for the manager to see it. Both exit
// codes are reset to 0, so a specific code has to be written after this call.
void SetState(DWORD state, DWORD waitHint)
{
    EnterCriticalSection(&g.statusLock);
    g.status.dwCurrentState = state;
    g.status.dwWin32ExitCode = 0;
    g.status.dwServiceSpecificExitCode = 0;
    g.status.dwCheckPoint = 0;
    g.status.dwWaitHint = waitHint;
    LeaveCriticalSection(&g.statusLock);
}

// Runs on the dispatcher's thread while ServiceMain works on its own, so it just sets flags, wakes
// the cycle and reports. Codes from 128 to 255 are user-defined and need no bit in
// dwControlsAccepted, so 166 arrives without one.
void WINAPI ServiceCtrlHandler(DWORD code)
{
    if (code == SERVICE_CONTROL_STOP) {
        // Stopped is reported once the cycle has torn its context down.
        g.stopRequested = 1;
        // The hint of 30000 ms tells the manager how long CycleEnd may take before the stop counts
        // as hanging.
        SetState(SERVICE_STOP_PENDING, 30000);
        ReportStatus();
        SetEvent(g.wake);
        return;
    }
    if (code == SERVICE_CONTROL_RELOAD) {
        g.reload = 1;
        SetEvent(g.wake);
    }
    // Answers the reload code and the remaining ones, such as an interrogation, with the current
    // state.
    ReportStatus();
}

void WINAPI ServiceMain(DWORD, LPSTR*)
{
    // The status is filled before the handler is registered, because from then on a control code
    // may report it.
    g.status = SERVICE_STATUS{};
    g.status.dwServiceType = SERVICE_WIN32;
    g.status.dwCurrentState = SERVICE_START_PENDING;
    g.status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
    g.statusHandle = RegisterServiceCtrlHandlerA(g.serviceName.c_str(), ServiceCtrlHandler);
    if (!g.statusHandle)
        return;
    for (;;) {
        g.program->CycleStart(true);
        g.reload = 0;
        // The event is manual-reset and stays set after a wake, so without this the pauses of the
        // new cycle would return at once. A stop is not lost by it, since stopRequested is tested
        // separately and is not cleared here.
        ResetEvent(g.wake);
        if (int error = g.program->StartupError()) {
            g.program->CycleEnd();
            SetState(SERVICE_STOPPED, 0);
            // Written after SetState, which has just zeroed both fields, and before the report
            // that carries them to the manager.
            EnterCriticalSection(&g.statusLock);
            g.status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
            g.status.dwServiceSpecificExitCode = DWORD(error);
            LeaveCriticalSection(&g.statusLock);
            ReportStatus();
            return;
        }
        // A stop that came during CycleStart has already reported "stop pending"; "running" must
        // not overwrite it. The loop below is then skipped and the context torn down.
        if (!g.stopRequested) {
            SetState(SERVICE_RUNNING, 0);
            if (!ReportStatus()) {
                g.program->CycleEnd();
                return;
            }
        }
        bool ended = false;
        while (!g.stopRequested && !g.reload) {
            if (!g.program->CycleTick()) {
                ended = true;
                break;
            }
            // Ends early when a stop or reload sets the event, also when it was set during the
            // tick; otherwise the next tick follows after pauseServiceMs.
            WaitForSingleObject(g.wake, DWORD(g.config->pauseServiceMs));
        }
        g.program->CycleEnd();
        // With neither a stop nor a failed tick, the reason was a reload, and the loop starts a
        // new context.
        if (ended || g.stopRequested)
            break;
    }
    SetState(SERVICE_STOPPED, 0);
    ReportStatus();
}

// Writes the text to the process's standard error when it has one (a console or a file).
bool WriteStandardError(const std::string& text)
{
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE when
    // the call fails.
    if (!error || error == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    return WriteFile(error, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
}

int RunService()
{
    // Windows starts services in its system directory; moving to the program's folder makes
    // relative paths resolve there.
    std::string folder = ServiceText::ProgramFolder(ProcessCommandLine().c_str());
    if (!folder.empty())
        SetCurrentDirectoryA(folder.c_str());
    std::snprintf(g.nameBuffer, sizeof g.nameBuffer, "%s", g.serviceName.c_str());
    SERVICE_TABLE_ENTRYA table[2] = {{g.nameBuffer, ServiceMain}, {nullptr, nullptr}};
    // Blocks until the service has stopped and runs ServiceMain on another thread in the meantime.
    // It fails at once when the process was not started by the manager.
    if (!StartServiceCtrlDispatcherA(table)) {
        const DWORD error = GetLastError();
        char text[2048];
        std::snprintf(text, sizeof text, LoadText(g.config->strings.dispatcher).c_str(), long(error));
        std::string message = text;
        if (error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
            message += "\r\nThe program was not started by the service manager: start the service, or run it as a "
                       "program with /r.";
        // Started from a console or with its output redirected, the program says so there and
        // ends at once; a box would wait for a click that may never come.
        if (!WriteStandardError(message + "\r\n"))
            MessageBoxA(nullptr, message.c_str(), LoadText(g.config->strings.errorCaption).c_str(),
                        MB_OK | MB_ICONERROR);
        return 1;
    }
    return 0;
}

LRESULT CALLBACK TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ENDSESSION: g.end = 1; return DefWindowProcA(window, message, wParam, lParam);
    case WM_COMMAND:
        // A high word of 0 marks a menu choice. Ids that are not in the configured menu fall
        // through to the default handling.
        if (HIWORD(wParam) == 0) {
            int id = LOWORD(wParam);
            if (id == 6001) {
                g.end = 1;
                return 0;
            }
            for (const ServiceFrameConfig::MenuItem& item : g.config->menu)
                if (item.id == id) {
                    g.program->MenuCommand(id);
                    return 0;
                }
        }
        break;
    case SM_TRAYICON:
        if (UINT(lParam) == g.config->trayMouseMessage) {
            HMENU menu = CreatePopupMenu();
            UINT position = 0;
            for (const ServiceFrameConfig::MenuItem& item : g.config->menu)
                InsertMenuA(menu, position++, MF_BYPOSITION | MF_STRING, UINT_PTR(item.id),
                            LoadText(item.text).c_str());
            POINT at;
            GetCursorPos(&at);
            SetForegroundWindow(window);
            // The menu runs its own message loop, so no tick happens on this thread while it is
            // open. The choice comes back to this window as WM_COMMAND.
            TrackPopupMenu(menu, 0, at.x, at.y, 0, window, nullptr);
            // With the window in front and a message after it, Escape and a click elsewhere
            // close the menu.
            PostMessageA(window, WM_NULL, 0, 0);
            DestroyMenu(menu);
        }
        return 0;
    case SM_RELOAD: g.reload = 1; return 0;
    case SM_END: g.end = 1; return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunAsProgram()
{
    const ServiceFrameConfig& cfg = *g.config;
    g.end = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = TrayWndProc;
    wc.cbWndExtra = 4;
    wc.hInstance = g.module;
    wc.hIcon = LoadIconA(g.module, MAKEINTRESOURCEA(1));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = cfg.windowClass;
    RegisterClassA(&wc);
    // Created without the visible style, but as a top-level window, so FindWindowExA in Control
    // and NotifyReload can find it. It outlives the single cycles and is destroyed after the last
    // one.
    g.window = CreateWindowA(cfg.windowClass, cfg.windowClass, 0, 0, 0, 1, 1, nullptr, nullptr, g.module, nullptr);
    while (!g.end) {
        g.program->CycleStart(false);
        if (g.program->StartupError()) {
            g.program->CycleEnd();
            break;
        }
        NOTIFYICONDATAA icon{};
        bool shown = false;
        // Asked anew in each cycle, so a reload can show or hide the icon according to the new
        // settings.
        if (g.program->WantsTrayIcon()) {
            icon.cbSize = sizeof icon;
            icon.hWnd = g.window;
            icon.uID = 1;
            icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
            icon.uCallbackMessage = SM_TRAYICON;
            icon.hIcon = LoadIconA(g.module, MAKEINTRESOURCEA(1));
            std::snprintf(icon.szTip, sizeof icon.szTip, "%s", LoadText(cfg.strings.trayTip).c_str());
            shown = Shell_NotifyIconA(NIM_ADD, &icon) != FALSE;
        }
        g.reload = 0;
        while (!g.end && !g.reload) {
            // Messages sent by another process are also handled in here, which is how SM_END and
            // SM_RELOAD set their flags. After an end the tick is skipped; after a reload one more
            // tick and pause pass before the loop ends.
            ServiceFrame::PumpMessages();
            if (!g.end && !g.program->CycleTick())
                g.end = 1;
            if (g.end)
                break;
            Sleep(DWORD(cfg.pauseProgramMs));
        }
        if (shown)
            Shell_NotifyIconA(NIM_DELETE, &icon);
        g.program->CycleEnd();
    }
    DestroyWindow(g.window);
    g.window = nullptr;
    return 0;
}

}   // namespace

int ServiceFrame::Run(const ServiceFrameConfig& config, ServiceProgram& program, void* moduleInstance,
                      const char* commandLine)
{
    // Kept as pointers, so config and program must live as long as the frame is used.
    g.config = &config;
    g.program = &program;
    g.module = HINSTANCE(moduleInstance);
    // A critical section may be initialised just once, so a repeated Run keeps the first one.
    static bool lockMade = false;
    if (!lockMade) {
        InitializeCriticalSection(&g.statusLock);
        lockMade = true;
    }
    if (!g.wake)
        g.wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ServiceCommand c = ServiceCommand::Parse(commandLine, config.style);
    g.instance = c.instance;
    g.serviceName = ServiceText::InstanceName(config.serviceName, config.serviceNameFormat, c.instance);
    g.olderName = ServiceText::InstanceName(config.olderName, config.olderNameFormat, c.instance);
    switch (c.action) {
    case ServiceCommand::Usage:
        MessageBoxA(nullptr, LoadText(config.strings.usage).c_str(), LoadText(config.strings.usageCaption).c_str(),
                    MB_OK | MB_ICONINFORMATION);
        return 0;
    case ServiceCommand::Install: return Install(c);
    case ServiceCommand::End:
    case ServiceCommand::Start:
    case ServiceCommand::Delete: return Control(c);
    case ServiceCommand::RunProgram: return RunAsProgram();
    case ServiceCommand::Configure: return program.Configure();
    case ServiceCommand::Other: return program.OtherSwitch(c);
    case ServiceCommand::RunService:
    default: return RunService();
    }
}

int ServiceFrame::GetInstanceNumber()
{
    return g.instance;
}

// The pointer goes into g.serviceName and stays valid until Run assigns a new name.
const char* ServiceFrame::GetServiceName()
{
    return g.serviceName.c_str();
}

void* ServiceFrame::GetModuleInstance()
{
    return g.module;
}

void ServiceFrame::RequestReload()
{
    g.reload = 1;
    // Before the first Run there is no event yet; the flag alone is set then.
    if (g.wake)
        SetEvent(g.wake);
}

void ServiceFrame::RequestEnd()
{
    g.end = 1;
}

void ServiceFrame::PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void ServiceFrame::NotifyReload()
{
    if (!g.config)
        return;
    HWND after = nullptr;
    // When the caller is itself in program mode, its own window is among those found, and the
    // message just sets its reload flag.
    while (HWND w = FindWindowExA(nullptr, after, g.config->windowClass, nullptr)) {
        SendMessageA(w, SM_RELOAD, 0, 0);
        after = w;
    }
    SC_HANDLE manager = OpenManager();
    if (!manager)
        return;
    if (SC_HANDLE service = OpenOurService(manager, g.config->olderNameFirstOnReload)) {
        SERVICE_STATUS st;
        // The result is ignored: a service that is not running reads the stored settings at its
        // next start anyway.
        ControlService(service, SERVICE_CONTROL_RELOAD, &st);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}
