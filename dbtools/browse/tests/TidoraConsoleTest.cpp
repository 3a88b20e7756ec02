// Tidora.exe /I under Wine: the interactive script console is the command window of
// tabscope.dll, loaded by name from the program's folder; without the library the program
// says why and ends.
#include "WinTestSupport.h"

#include "TabscopeResources.h"

#include "ClientStartup.h"
#include "DataBase.h"
#include "FileManager.h"
#include "KalAMInst.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

using namespace wintest;

namespace {

// The process id and tick count in the folder name make a clash unlikely between test programs
// running at once and between tests run one after another. GetTempPathA ends its path with a
// backslash, so the name is appended directly.
std::string TempRoot()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string root = std::string(temp) + "tidora_console_" + std::to_string(GetCurrentProcessId()) + "_" +
                       std::to_string(GetTickCount());
    CreateDirectoryA(root.c_str(), nullptr);
    return root;
}

void WriteText(const std::string& path, const std::string& text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(h);
}

// Works depth first, because RemoveDirectoryA only removes a directory that is already empty.
void RemoveTree(const std::string& path)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            // Following these two entries would recurse into the same folder again or climb into
            // its parent.
            if (name == "." || name == "..")
                continue;
            std::string full = path + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(find, &data));
        // The search handle is closed before the directory is removed, since an open one keeps the
        // directory in use.
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

// Owns the child process and its two handles. A test's local Program is destroyed before TearDown
// runs, so a program left over by a failed ASSERT is terminated before its folder is deleted.
struct Program {
    PROCESS_INFORMATION pi = {};
    bool started = false;
    ~Program()
    {
        if (!started)
            return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(pi.hProcess, 99);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    bool Start(const std::string& exe, const std::string& arguments)
    {
        // With no separate application name, CreateProcessA takes the program from the command
        // line, so the quotes are needed for a path with blanks.
        std::string line = "\"" + exe + "\" " + arguments;
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back(0);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
        return started;
    }
    // Returns the exit code, or STILL_ACTIVE when the process has not ended in time, so a
    // comparison with 0 fails in that case too.
    DWORD Wait(DWORD ms)
    {
        if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
};

// In and out parameter of FindOfProcess: pid and cls say what to look for, found receives the
// result.
struct Search {
    DWORD pid;
    const char* cls;
    HWND found = nullptr;
};

BOOL CALLBACK FindOfProcess(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    // Hidden windows are passed over, so a window counts as found only once it is shown. Returning
    // TRUE goes on with the enumeration, FALSE ends it.
    if (pid != search->pid || lstrcmpA(name, search->cls) != 0 || !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

// Tries up to 300 times with pauses of 100 ms, about 30 seconds. The pause is a wait on the
// process handle, so a program that ends early stops the search at once; either way the answer is
// then null.
HWND WaitForWindow(Program& program, const char* cls)
{
    Search search{program.pi.dwProcessId, cls};
    for (int i = 0; i < 300 && !search.found; ++i) {
        EnumWindows(&FindOfProcess, reinterpret_cast<LPARAM>(&search));
        if (!search.found && WaitForSingleObject(program.pi.hProcess, 100) == WAIT_OBJECT_0)
            break;
    }
    return search.found;
}

// A message to the program's windows waits for its answer however busy the program is (a
// loaded machine can keep it from its message loop for seconds; a message given up on as
// "hung" would read as an empty window).
DWORD_PTR SendRemote(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    // Stays 0 when the message is not answered within 30 seconds, which RemoteText turns into an
    // empty string.
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 30000, &result);
    return result;
}

// Windows carries the WM_GETTEXT buffer across the process boundary, so a local address can be
// passed. The answer is the number of characters copied without the terminating zero, and the
// string is cut to it.
std::string RemoteText(HWND window)
{
    std::string text(65536, '\0');
    DWORD_PTR result = SendRemote(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(result));
    return text;
}

class TidoraConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = TempRoot();
        std::string data = root + "\\data";
        CreateDirectoryA(data.c_str(), nullptr);
        folder = root + "\\ws";
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(WindowsPath(TIDORA_EXE).c_str(), (folder + "\\Tidora.exe").c_str(), FALSE));
        WriteText(folder + "\\qu.ini", "[Pfade]\r\nDaten=" + data + "\r\n");
        {
            // The block destroys these objects before a test starts Tidora.exe on the same
            // database. The client database is opened before fileset 30 is asked for.
            FileManager files;
            MemVerwalt memory(2000000, 4000000, 8000000);
            DataBase database;
            KalAMInst instance((folder + "\\qu.ini").c_str());
            instance.ReadAllgemein();
            ASSERT_EQ(OpenClientDatabase(instance), 0);
            ASSERT_EQ(OmbraKalender::CreateDatabase(DataBase::GetFileset(30), "admin", "console-test"), 0);
        }
    }
    void TearDown() override { RemoveTree(root); }

    std::string root, folder;
};

TEST_F(TidoraConsole, SlashIOpensTheCommandWindow)
{
    // The fixture copies only the program; this test adds the library, and the other one relies on
    // its absence.
    ASSERT_TRUE(CopyFileA((WindowsPath(TABSCOPE_DLL_DIR) + "\\tabscope.dll").c_str(),
                          (folder + "\\tabscope.dll").c_str(), FALSE));
    Program tidora;
    ASSERT_TRUE(tidora.Start(folder + "\\Tidora.exe", "/I"));
    HWND window = WaitForWindow(tidora, "DBWORK");
    ASSERT_NE(window, nullptr) << "no command window appeared";
    HWND input = GetDlgItem(window, IDC_DW_INPUT);
    HWND output = GetDlgItem(window, IDC_DW_OUTPUT);
    EXPECT_EQ(RemoteText(output), "=>");
    SendRemote(input, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("print \"six times seven is \" + 6 * 7"));
    // SendRemote returns after the window has handled the message, so the output can be read
    // without polling.
    SendRemote(window, DW_SUBMITLINE);
    // The product is worked out before the joining: 6 * 7 gives 42, which is appended to the
    // string. A new prompt follows the result.
    EXPECT_EQ(RemoteText(output), "=>print \"six times seven is \" + 6 * 7\r\nsix times seven is 42\r\n=>");

    // The library's functions: a table's layout, and a browse window over it.
    SendRemote(input, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("showtableinfo(30, 4)\r\nbrowse(30, 4)"));
    SendRemote(window, DW_SUBMITLINE);
    std::string shown = RemoteText(output);
    // Only the start of the line is compared, so the test does not depend on the table's version
    // number.
    EXPECT_NE(shown.find("\r\nFileset 30 Table 4 Version "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\nNo.   Id    Type   Laenge  Bezeichnung\r\n"), std::string::npos) << shown;
    HWND browse = WaitForWindow(tidora, "TBSCMBrowse");
    ASSERT_NE(browse, nullptr) << "no browse window appeared";
    HoldForScreenshot("tidora-slash-i");
    // Sent rather than posted, so that the close has been handled when IsWindow is asked.
    SendRemote(browse, WM_CLOSE);
    EXPECT_FALSE(IsWindow(browse));
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(tidora.Wait(20000), 0u);   // the closed console ends the program
}

TEST_F(TidoraConsole, WithoutTheLibraryTheProgramSaysWhy)
{
    Program tidora;
    ASSERT_TRUE(tidora.Start(folder + "\\Tidora.exe", "/I"));
    // "#32770" is the window class Windows gives dialog boxes, message boxes included.
    HWND box = WaitForWindow(tidora, "#32770");
    ASSERT_NE(box, nullptr) << "no message appeared";
    // 0xFFFF is the control id of the text in a message box.
    std::string text = RemoteText(GetDlgItem(box, 0xFFFF));
    // rfind from position 0 matches only at the very start, which leaves the rest of the message
    // open.
    EXPECT_EQ(text.rfind("The script command window is not available: The library tabscope.dll could not be loaded", 0),
              0u)
        << text;
    // Has the effect of a click on OK; the program must then end by itself with code 0.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(tidora.Wait(20000), 0u);
}

}   // namespace
