/*
 * Drives a Windows program from outside for a test: starts it as a child process, finds its
 * window, sends it messages and polls the service manager. Process holds the child's handles, and
 * WaitForWindow uses them both to recognise the child's windows and to stop early when it ends.
 * Text goes through Send, so a hanging window costs a time limit and not the whole run. The error
 * of the latest Send is kept in one variable for the process.
 */
#include "DesktopTest_win32.h"

#include <winsock2.h>

#include <cstdio>
#include <cstdlib>

namespace desktop {

namespace {
// Overwritten by each Send, also by the one inside Text, so LastSendError has to be asked directly
// after the call in question.
DWORD g_lastSendError = 0;

// Travels through EnumWindows as its LPARAM: criteria in, `found` out. A null className or title
// is not compared.
struct WindowSearch {
    DWORD pid;
    const char* className;
    const char* title;
    HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam)
{
    auto* s = reinterpret_cast<WindowSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[128] = {}, title[128] = {};
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, title, sizeof title);
    // TRUE asks EnumWindows for the next window, FALSE below ends the search at the first match.
    if (pid != s->pid || (s->className && lstrcmpA(name, s->className) != 0) ||
        (s->title && lstrcmpA(title, s->title) != 0))
        return TRUE;
    s->found = window;
    return FALSE;
}
}   // namespace

std::string WindowsPath(std::string path)
{
    // "/tmp/a" becomes "Z:\tmp\a", while "C:/x" just gets its slash turned.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string TempFolder(const std::string& prefix, const std::string& tag)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its path with a backslash, so none is added. Process id and tick count
    // keep runs apart.
    std::string root = std::string(temp) + prefix + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" +
                       std::to_string(GetTickCount());
    CreateDirectoryA(root.c_str(), nullptr);
    return root;
}

bool WriteText(const std::string& path, const std::string& text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(h);
    // A short write counts as a failure too.
    return ok && written == text.size();
}

int FreePort()
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address asks for port 0, so bind picks a free port and getsockname reads back
    // which one.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int length = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    closesocket(s);
    return ntohs(a.sin_port);
}

Process::~Process()
{
    if (!started)
        return;
    // A wait of 0 ms just asks for the state; a child that has ended keeps its own exit code.
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

bool Process::Start(const std::string& commandLine, const std::string& folder)
{
    // CreateProcessA takes a non-const command line, hence the zero-terminated copy.
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.empty() ? nullptr : folder.c_str(), &si, &pi) != 0;
    return started;
}

DWORD Process::Wait(DWORD ms)
{
    // STILL_ACTIVE is 259, so a child that exits with 259 looks like one still running.
    if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
}

HWND WaitForWindow(Process& p, const char* className, const char* title, int tenths)
{
    WindowSearch s{p.pi.dwProcessId, className, title};
    for (int i = 0; i < tenths && !s.found; ++i) {
        EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&s));
        // The wait on the process doubles as the 100 ms pause between two searches.
        if (!s.found && WaitForSingleObject(p.pi.hProcess, 100) == WAIT_OBJECT_0)
            break;
    }
    return s.found;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    // A window may itself answer -1; LastSendError is 0 in that case.
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result)) {
        g_lastSendError = GetLastError();
        return -1;
    }
    g_lastSendError = 0;
    return LRESULT(result);
}

DWORD LastSendError()
{
    return g_lastSendError;
}

std::string Text(HWND window)
{
    char buffer[512] = {};
    // The buffer is zeroed, so a failed Send gives an empty string.
    Send(window, WM_GETTEXT, sizeof buffer, LPARAM(buffer));
    return buffer;
}

bool WaitUntilShown(HWND window)
{
    for (int i = 0; i < 300; ++i) {
        if (IsWindowVisible(window))
            return true;
        Sleep(100);
    }
    return false;
}

const QUERY_SERVICE_CONFIGA* ServiceConfig(SC_HANDLE service, std::vector<char>& buffer)
{
    // The strings of the configuration lie in this buffer too, so it must outlive the returned
    // pointer.
    buffer.assign(8192, 0);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    DWORD needed = 0;
    return QueryServiceConfigA(service, config, DWORD(buffer.size()), &needed) ? config : nullptr;
}

DWORD ServiceState(SC_HANDLE service)
{
    SERVICE_STATUS st{};
    // A failed query leaves the state at 0, which is no service state.
    QueryServiceStatus(service, &st);
    return st.dwCurrentState;
}

DWORD WaitForServiceState(SC_HANDLE service, DWORD wanted)
{
    for (int i = 0; i < 300 && ServiceState(service) != wanted; ++i)
        Sleep(100);
    // After a timeout this is some other state, so the caller has to compare.
    return ServiceState(service);
}

bool ServiceExists(SC_HANDLE manager, const char* name)
{
    Sleep(500);
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
    if (service)
        CloseServiceHandle(service);
    return service != nullptr;
}

void PauseForScreenshot(const char* what)
{
    const char* shot = std::getenv("TIDORA_SCREENSHOT");
    if (shot && *shot) {
        std::printf("screenshot: %s\n", what);
        // Flushed before the pause, or a reader on a pipe would see the line too late.
        std::fflush(stdout);
        Sleep(DWORD(std::atoi(shot) * 1000));
    }
}

}   // namespace desktop
