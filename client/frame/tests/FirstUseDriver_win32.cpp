// Plays the new user of `make run`: waits for the client's login dialog, logs in as admin with
// the password given on the command line, waits for the calendar window and closes the
// client's main window. Exit code 0 when all of that happened; otherwise the step that failed
// is printed and the code is 1.
#include <windows.h>

#include <cstdio>

namespace {

struct Search {
    const char* cls;
    const char* title;   // null: any
    DWORD pid;           // 0: any process
    HWND found = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<Search*>(lParam);
    char cls[64] = {}, title[128] = {};
    GetClassNameA(window, cls, sizeof cls);
    GetWindowTextA(window, title, sizeof title);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (!IsWindowVisible(window) || lstrcmpA(cls, search->cls) != 0 ||
        (search->title && lstrcmpA(title, search->title)) || (search->pid && pid != search->pid))
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND WaitFor(Search search, int seconds)
{
    for (int i = 0; i < seconds * 10 && !search.found; ++i) {
        EnumWindows(&FindTopLevel, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(100);
    }
    return search.found;
}

// The calendar window "Calendar (admin)" in the main window's MDI client.
bool HasCalendarWindow(HWND main)
{
    HWND client = FindWindowExA(main, nullptr, "MDIClient", nullptr);
    HWND calendar = client ? FindWindowExA(client, nullptr, "QUKalWindow", nullptr) : nullptr;
    char title[128] = {};
    if (calendar)
        GetWindowTextA(calendar, title, sizeof title);
    return lstrcmpA(title, "Calendar (admin)") == 0;
}

void SetItemText(HWND dialog, int id, const char* text)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 30000,
                        &result);
}

int Fail(const char* step)
{
    std::printf("first use: %s\n", step);
    std::fflush(stdout);
    return 1;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return Fail("usage: FirstUseDriver <password>");
    HWND login = WaitFor({"QUKalDlg", "Login", 0}, 120);
    if (!login)
        return Fail("no login dialog appeared");
    DWORD pid = 0;
    GetWindowThreadProcessId(login, &pid);
    SetItemText(login, 1008, "admin");
    SetItemText(login, 1009, argv[1]);
    PostMessageA(login, WM_COMMAND, IDOK, 0);
    HWND main = WaitFor({"QuillaMain", nullptr, pid}, 60);
    for (int i = 0; i < 600 && main && !HasCalendarWindow(main); ++i)
        Sleep(100);
    if (!main || !HasCalendarWindow(main))
        return Fail("no calendar window after the login");
    std::printf("first use: logged in\n");
    std::fflush(stdout);
    PostMessageA(main, WM_CLOSE, 0, 0);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    bool ended = process && WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
    if (process)
        CloseHandle(process);
    return ended ? 0 : Fail("the client did not end after its main window was closed");
}
