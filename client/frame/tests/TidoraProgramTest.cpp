// Tidora.exe as a program under Wine: start-up on a fresh data folder with the workstation
// numbers, the login of the calendar window, the hand-over of a file from a second start to
// the first, refused hand-overs, script files with /E, the week view's F10 opening the week
// printout's dialog, and the end through the main window with the calendar window's settings
// written back.
#include "ClientStartup.h"
#include "DataBase.h"
#include "FileHandOver.h"
#include "FileManager.h"
#include "KalAMInst.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kPassword = "program-test-password";
const char* const kInvalid = "Username and/or password are invalid. Please try again.";

// Wine maps drive Z: to the Unix root, so /build/Tidora.exe becomes Z:\build\Tidora.exe. A path
// that does not begin with a slash keeps its start and has just its slashes turned.
std::string WindowsPath(std::string path)
{
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string TempRoot()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The process id and the tick count keep runs apart. GetTempPathA ends its result with a
    // backslash, so none is added here.
    std::string root = std::string(temp) + "tidora_prog_" + std::to_string(GetCurrentProcessId()) + "_" +
                       std::to_string(GetTickCount());
    CreateDirectoryA(root.c_str(), nullptr);
    return root;
}

void WriteFileText(const std::string& path, const std::string& text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // ASSERT leaves this function alone: the caller goes on, with the failure recorded. It also
    // needs the function to return void.
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(h);
}

std::string ReadFileText(const std::string& path)
{
    // Sharing for writing lets the file be read even while another process has it open for
    // writing. A file that cannot be opened gives an empty string.
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    // A single read of at most 65536 bytes; the string is then cut to the number of bytes that
    // came.
    std::string text(65536, '\0');
    DWORD read = 0;
    ReadFile(h, text.data(), DWORD(text.size()), &read, nullptr);
    CloseHandle(h);
    text.resize(read);
    return text;
}

// Empties the folder depth first, because RemoveDirectoryA refuses a folder that still has
// entries.
void RemoveTree(const std::string& path)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            // Following these two entries would recurse into the same folder without end or climb
            // to the parent and delete there.
            if (name == "." || name == "..")
                continue;
            std::string full = path + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(find, &data));
        // The search handle is closed before the folder is removed, since an open one keeps the
        // folder in use.
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

// Owns the process and thread handles of one client. A test that leaves early through an ASSERT
// still ends its client here, before TearDown deletes the folder with the running program in it.
// The handles are touched only if started is set.
struct Running {
    PROCESS_INFORMATION pi = {};
    bool started = false;
    ~Running()
    {
        if (started) {
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(pi.hProcess, 99);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    // Gives the exit code, or STILL_ACTIVE when the time runs out. A test expecting 0 therefore
    // fails on a client that hangs, and a test can also ask that the client is still running.
    DWORD Wait(DWORD ms)
    {
        if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
};

bool Start(Running& run, const std::string& exe, const std::string& arguments)
{
    // The program path is quoted because the temporary folder may contain spaces. The arguments
    // are added as they are, so a caller quotes its own file names.
    std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    // CreateProcessA takes a non-const command line, so the text is copied into a buffer with its
    // own terminating null.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    // Started from another folder: the program makes its own folder the current one.
    run.started =
        CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &run.pi) != 0;
    return run.started;
}

// Carried through EnumWindows: pid goes in, the two window handles come out. Both are set together
// or stay null.
struct Found {
    DWORD pid;
    HWND main = nullptr;
    HWND calendar = nullptr;
};

// TRUE goes on to the next window, FALSE ends the enumeration. A main window without a calendar
// window yet is passed over, so WaitForWindows tries again. MDI children hang below the MDIClient
// window, hence the search in two steps.
BOOL CALLBACK FindMain(HWND window, LPARAM lParam)
{
    auto* found = reinterpret_cast<Found*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (pid != found->pid || lstrcmpA(name, "QuillaMain") != 0)
        return TRUE;
    HWND client = FindWindowExA(window, nullptr, "MDIClient", nullptr);
    HWND calendar = client ? FindWindowExA(client, nullptr, "QUKalWindow", nullptr) : nullptr;
    if (!calendar)
        return TRUE;
    found->main = window;
    found->calendar = calendar;
    return FALSE;
}

// The main window and calendar window of a started client, waiting up to 30 s.
Found WaitForWindows(Running& run)
{
    Found found{run.pi.dwProcessId};
    for (int i = 0; i < 300 && !found.calendar; ++i) {
        EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&found));
        if (!found.calendar) {
            // The wait on the process is also the 100 ms pause between two attempts. If the client
            // ends, the loop stops early and the calendar handle stays null.
            if (WaitForSingleObject(run.pi.hProcess, 100) == WAIT_OBJECT_0)
                break;
        }
    }
    return found;
}

// The window in skip is passed over by FindLogin, which lets a caller ask for a dialog other than
// the one just answered; null skips nothing.
struct DialogSearch {
    DWORD pid;
    HWND skip;
    HWND dialog = nullptr;
};

// Visibility is required so that a dialog still being built is not answered. The skipped window
// matters after a wrong password, when the old dialog may not be gone yet.
BOOL CALLBACK FindLogin(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<DialogSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[64] = {}, title[64] = {};
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, title, sizeof title);
    if (pid != search->pid || window == search->skip || !IsWindowVisible(window) || lstrcmpA(name, "QUKalDlg") != 0 ||
        lstrcmpA(title, "Login") != 0)
        return TRUE;
    search->dialog = window;
    return FALSE;
}

std::string ItemText(HWND dialog, int id)
{
    char buffer[256] = {};
    DWORD_PTR result = 0;
    // GetWindowTextA cannot read a control of another process, but a sent WM_GETTEXT can, as
    // Windows carries the buffer across. If the client hangs or the item is missing, the buffer
    // stays empty and so does the result.
    SendMessageTimeoutA(GetDlgItem(dialog, id), WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, 10000, &result);
    return buffer;
}

// Waits (up to 30 s) for the client's login dialog other than `previous`, notes the message it
// shows and answers it with a name and a password. The dialog, or null.
HWND AnswerLogin(const PROCESS_INFORMATION& pi, HWND previous, const char* name, const char* password,
                 std::string& shownMessage)
{
    DialogSearch search{pi.dwProcessId, previous};
    for (int i = 0; i < 300 && !search.dialog; ++i) {
        EnumWindows(&FindLogin, reinterpret_cast<LPARAM>(&search));
        if (!search.dialog && WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0)
            break;
    }
    if (!search.dialog)
        return nullptr;
    // Read before the answer, since OK may take the dialog and its text away.
    shownMessage = ItemText(search.dialog, 1010);
    DWORD_PTR result = 0;
    // Sent as WM_SETTEXT because SetWindowTextA does not change a control's text in another
    // process.
    SendMessageTimeoutA(GetDlgItem(search.dialog, 1008), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name),
                        SMTO_ABORTIFHUNG, 10000, &result);
    SendMessageTimeoutA(GetDlgItem(search.dialog, 1009), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password),
                        SMTO_ABORTIFHUNG, 10000, &result);
    // Posted, so the test does not wait inside the client's handling of OK; the loop below gives
    // the dialog about 5 s to close.
    PostMessageA(search.dialog, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 100 && IsWindow(search.dialog); ++i)
        Sleep(50);
    // The window may be destroyed by now. The handle still tells the caller that a dialog was
    // answered, and serves as `previous` for the next call.
    return search.dialog;
}

// The calendar data of a data folder, opened in this process for the time of the object.
class DataFolder {
public:
    // The file manager, the memory and the database are built before the instance reads qu.ini and
    // opens the data. If opening fails, m_fs stays null, which callers check through Fs().
    explicit DataFolder(const std::string& ini)
    {
        m_files = std::make_unique<FileManager>();
        m_memory = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
        m_database = std::make_unique<DataBase>();
        m_instance = std::make_unique<KalAMInst>(ini.c_str());
        m_instance->ReadAllgemein();
        if (OpenClientDatabase(*m_instance) == 0)
            m_fs = DataBase::GetFileset(30);
    }
    // Takes the database down first, then the memory and the files, the reverse of their
    // construction. The instance goes after them; left to the member order, it would go first.
    ~DataFolder()
    {
        m_database.reset();
        m_memory.reset();
        m_files.reset();
    }
    FileSet* Fs() const { return m_fs; }

private:
    std::unique_ptr<FileManager> m_files;
    std::unique_ptr<MemVerwalt> m_memory;
    std::unique_ptr<DataBase> m_database;
    std::unique_ptr<KalAMInst> m_instance;
    FileSet* m_fs = nullptr;
};

// WM_COPYDATA must be sent, not posted, because the data is valid only during the call. A result
// of -1 means that no answer came within 10 s or the send failed, which keeps it apart from the
// client's own 0 (refused) and 1 (accepted).
LRESULT SendCopyData(HWND target, HWND sender, ULONG_PTR kind, const void* data, DWORD length)
{
    COPYDATASTRUCT cds = {kind, length, const_cast<void*>(data)};
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds),
                             SMTO_ABORTIFHUNG, 10000, &result))
        return -1;
    return LRESULT(result);
}

class TidoraProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = TempRoot();
        data = root + "\\data";
        CreateDirectoryA(data.c_str(), nullptr);
        for (const char* ws : {"ws1", "ws2"}) {
            std::string folder = root + "\\" + ws;
            CreateDirectoryA(folder.c_str(), nullptr);
            // Each workstation has its own copy of the program beside its own qu.ini, so each can
            // keep its own number while the data is shared.
            ASSERT_TRUE(CopyFileA(WindowsPath(TIDORA_EXE).c_str(), (folder + "\\Tidora.exe").c_str(), FALSE))
                << WindowsPath(TIDORA_EXE);
            WriteFileText(folder + "\\qu.ini", "[Pfade]\r\nDaten=" + data + "\r\n");
        }
        // The calendar data with its administrator; the workstation counter stays untouched.
        DataFolder folder(root + "\\ws1\\qu.ini");
        ASSERT_NE(folder.Fs(), nullptr);
        // The local DataFolder closes the data again when SetUp ends, before a test starts its
        // first client.
        ASSERT_EQ(OmbraKalender::CreateDatabase(folder.Fs(), "admin", kPassword), 0);
    }
    void TearDown() override { RemoveTree(root); }
    std::string Exe(const char* ws) { return root + "\\" + ws + "\\Tidora.exe"; }
    // Reads the number from the workstation's qu.ini; -99 means there is none, a value no test
    // expects. The full path matters, as a bare file name would be looked for in the Windows
    // folder.
    int Platz(const char* ws)
    {
        return int(GetPrivateProfileIntA("Allgemein", "UnserPlatz", -99, (root + "\\" + ws + "\\qu.ini").c_str()));
    }

    std::string root, data;
};

TEST_F(TidoraProgram, StartsTakesNumbersAndHandsFilesToTheFirst)
{
    Running first;
    ASSERT_TRUE(Start(first, Exe("ws1"), ""));
    // The calendar window asks for the login; a wrong password brings the dialog back with
    // the reason, the right one opens the window.
    std::string message;
    HWND dialog = AnswerLogin(first.pi, nullptr, "admin", "wrong", message);
    ASSERT_NE(dialog, nullptr) << "no login dialog appeared";
    EXPECT_EQ(message, "");
    // The first dialog is passed as `previous`, so the second answer goes to the new dialog and
    // not to the old one while it closes.
    ASSERT_NE(AnswerLogin(first.pi, dialog, "admin", kPassword, message), nullptr);
    EXPECT_EQ(message, kInvalid);
    Found windows = WaitForWindows(first);
    ASSERT_NE(windows.calendar, nullptr) << "no calendar window appeared";
    EXPECT_EQ(Platz("ws1"), 0);
    char title[128] = {};
    GetWindowTextA(windows.calendar, title, sizeof title);
    EXPECT_STREQ(title, "Calendar (admin)");

    // A second client on the same data folder with a file to import: it hands the file to
    // the first client's calendar window and ends without a window of its own.
    std::string ics = root + "\\meeting one.ics";
    WriteFileText(ics, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    Running second;
    // The file name contains a space, so it has to be quoted to arrive as one argument.
    ASSERT_TRUE(Start(second, Exe("ws2"), "/Fskipped \"" + ics + "\""));
    EXPECT_EQ(second.Wait(30000), 0u);
    EXPECT_EQ(Platz("ws2"), 1);

    // Hand-overs that the calendar window refuses: from a window that is no main window, and
    // from a main window of the same user with an unterminated or an oversized name.
    HWND stranger = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The same well-formed name is used for the refused stranger and for the accepted sender
    // below, so the sender alone makes the difference.
    const char good[] = "C:\\accepted.ics";
    EXPECT_EQ(SendCopyData(windows.calendar, stranger, 666, good, sizeof good), 0);
    DestroyWindow(stranger);
    {
        HandOverSenderWindow sender(GetModuleHandleA(nullptr));
        ASSERT_NE(sender.GetHwnd(), nullptr);
        // An array of exactly six characters; a string literal would have added the terminating
        // null.
        const char unterminated[6] = {'C', ':', '\\', 'x', 'y', 'z'};
        EXPECT_EQ(SendCopyData(windows.calendar, sender.GetHwnd(), 666, unterminated, sizeof unterminated), 0);
        // One byte over the limit but properly terminated, so the length is the reason for the
        // refusal.
        std::vector<char> oversized(kMaxHandOverBytes + 1, 'o');
        oversized.back() = 0;
        EXPECT_EQ(SendCopyData(windows.calendar, sender.GetHwnd(), 666, oversized.data(), DWORD(oversized.size())), 0);
        // The counterpart to the two refusals: the same sender with a proper name is accepted, so
        // they were not due to the sender.
        EXPECT_EQ(SendCopyData(windows.calendar, sender.GetHwnd(), 666, good, sizeof good), 1);
    }

    // Closing the main window closes the calendar window, which writes its settings back,
    // and ends the program.
    PostMessageA(windows.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.Wait(30000), 0u);
    DataFolder folder(root + "\\ws1\\qu.ini");
    ASSERT_NE(folder.Fs(), nullptr);
    OmbraKalender engine(folder.Fs());
    // The setting names end in 1 although the workstation number is 0: the suffix is the number
    // plus one.
    EXPECT_STREQ(engine.GetSetting("AktLoginPlatz1").GetS(), "admin");
    EXPECT_STREQ(engine.GetSetting("StartAnsichtPlatz1").GetS(), "0");
    // Just its presence is checked, since the window's position can differ from one desktop to
    // another.
    EXPECT_NE(std::string(engine.GetSetting("KalPosPlatz1").GetS()), "");
}

TEST_F(TidoraProgram, FirstStartWithAFileOpensItsOwnWindowAndStays)
{
    std::string ics = root + "\\first.ics";
    WriteFileText(ics, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    Running run;
    ASSERT_TRUE(Start(run, Exe("ws1"), ics));
    std::string message;
    ASSERT_NE(AnswerLogin(run.pi, nullptr, "admin", kPassword, message), nullptr);
    Found windows = WaitForWindows(run);
    ASSERT_NE(windows.calendar, nullptr);
    // Nothing ends the client within half a second, so the wait has to run out.
    EXPECT_EQ(run.Wait(500), DWORD(STILL_ACTIVE));   // it stays open
    PostMessageA(windows.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.Wait(30000), 0u);
}

// Like FindLogin, but for the week printout's title, and it does not look at skip.
BOOL CALLBACK FindWeekPrintDialog(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<DialogSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[64] = {}, title[64] = {};
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, title, sizeof title);
    if (pid != search->pid || !IsWindowVisible(window) || lstrcmpA(name, "QUKalDlg") != 0 ||
        lstrcmpA(title, "Print the week-display") != 0)
        return TRUE;
    search->dialog = window;
    return FALSE;
}

TEST_F(TidoraProgram, TheWeekViewsF10OpensTheWeekPrintout)
{
    Running run;
    ASSERT_TRUE(Start(run, Exe("ws1"), ""));
    std::string message;
    ASSERT_NE(AnswerLogin(run.pi, nullptr, "admin", kPassword, message), nullptr);
    Found windows = WaitForWindows(run);
    ASSERT_NE(windows.calendar, nullptr);
    PostMessageA(windows.calendar, WM_COMMAND, 15044, 0);   // the week view
    HWND week = nullptr;
    // The command was posted, so the view may not be there or visible yet. It is looked up anew in
    // every round, for about 5 s.
    for (int i = 0; i < 100 && !(week && IsWindowVisible(week)); ++i) {
        week = GetDlgItem(windows.calendar, 104);
        Sleep(50);
    }
    ASSERT_NE(week, nullptr);
    ASSERT_TRUE(IsWindowVisible(week));
    // Windows delivers F10 as a system key, hence WM_SYSKEYDOWN. It is posted because a modal
    // dialog opened by the key would hold a sender until it closes.
    PostMessageA(week, WM_SYSKEYDOWN, VK_F10, 0);
    DialogSearch search{run.pi.dwProcessId, nullptr};
    for (int i = 0; i < 200 && !search.dialog; ++i) {
        EnumWindows(&FindWeekPrintDialog, reinterpret_cast<LPARAM>(&search));
        if (!search.dialog)
            Sleep(50);
    }
    ASSERT_NE(search.dialog, nullptr) << "F10 in the week view showed no dialog 135";
    PostMessageA(search.dialog, WM_COMMAND, IDCANCEL, 0);
    for (int i = 0; i < 100 && IsWindow(search.dialog); ++i)
        Sleep(50);
    EXPECT_FALSE(IsWindow(search.dialog));
    PostMessageA(windows.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.Wait(30000), 0u);
}

TEST_F(TidoraProgram, ScriptFileRunsAndEnds)
{
    std::string out = root + "\\script-out.txt";
    std::string script = root + "\\run.scr";
    // The sum is left to the script, so "ran 42" in the file shows that the client evaluated it
    // and did not just copy a text.
    WriteFileText(script, "writefile(\"" + out + "\", \"ran \" + (20 + 22))\r\n");
    Running run;
    ASSERT_TRUE(Start(run, Exe("ws1"), "/e " + script));
    // No login is answered here: the client has to run the script and end by itself. The file is
    // read after that, when it is complete.
    EXPECT_EQ(run.Wait(30000), 0u);
    EXPECT_EQ(ReadFileText(out), "ran 42");
    // The start-up before the command line took the workstation number all the same.
    EXPECT_EQ(Platz("ws1"), 0);
}

}   // namespace
