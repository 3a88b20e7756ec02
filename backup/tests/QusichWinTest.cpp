// Under Wine: the progress dialog driven by messages, and qusich.exe run as a program (a backup
// and a restore of a file tree, a damaged archive with its error box, OK pressed at the end).
#include "SichTestSupport.h"

#include "SichArchive.h"
#include "SichCallbackWin.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

namespace {

std::string WindowText(HWND w)
{
    char buffer[512] = {};
    GetWindowTextA(w, buffer, int(sizeof buffer));
    return buffer;
}

std::vector<std::string> ListLines(HWND dialog)
{
    HWND list = GetDlgItem(dialog, SichCallbackWin::ListId);
    std::vector<std::string> lines;
    LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char buffer[1024] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
        lines.push_back(buffer);
    }
    return lines;
}

class Progress : public SichCallbackWin {
public:
    Progress() : SichCallbackWin(GetModuleHandleA(nullptr)) {}
    using SichCallbackWin::PumpMessages;
};

TEST(QusichWinTest, TheProgressDialogListsFollowsAndAborts)
{
    Progress p;
    HWND dialog = p.GetDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(dialog), "Datensicherung");
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetPropA(dialog, "QuSichCallbackDlg"), static_cast<HANDLE>(&p));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDCANCEL)), "Abbrechen");

    for (int i = 0; i < 30; ++i)
        p.List("Datei c:\\daten\\" + std::to_string(i) + ".txt");
    std::vector<std::string> lines = ListLines(dialog);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[29], "Datei c:\\daten\\29.txt");
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, SichCallbackWin::ListId), LB_GETCURSEL, 0, 0), 29);

    // Abbrechen counts at the next look, not before.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_FALSE(p.IsAborted());
    EXPECT_EQ(p.MayContinue(nullptr), 0);
    EXPECT_TRUE(p.IsAborted());

    // The end of the run: OK available, Abbrechen not; the wait ends with OK.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    p.EndOfRun();
    EXPECT_TRUE(p.IsDone());
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
}

// Runs qusich.exe with a command line; a helper thread answers the windows it is told about.
struct ProgramRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::vector<std::string> seen;   // captions of the boxes that were closed
};

ProgramRun RunQusich(const std::string& arguments, bool pressOk)
{
    ProgramRun run;
    std::string line = "\"";
    line += QUSICH_EXE;
    line += "\" ";
    line += arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return run;
    std::atomic<bool> finished{false};
    std::set<HWND> answered;
    const std::string partly = "Operation partly not complete!";
    std::thread answer([&] {
        while (!finished) {
            if (HWND box = FindWindowA(nullptr, partly.c_str())) {
                // A loaded machine may not close the box before the next look: count each
                // box once, however often it is seen.
                if (answered.insert(box).second)
                    run.seen.push_back(partly);
                PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
            } else if (pressOk) {
                HWND dialog = FindWindowA(nullptr, "Datensicherung");
                if (dialog && IsWindowEnabled(GetDlgItem(dialog, IDOK)))
                    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
            }
            Sleep(100);
        }
    });
    WaitForSingleObject(pi.hProcess, 60000);
    finished = true;
    answer.join();
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return run;
}

TEST(QusichWinTest, TheProgramBacksUpAndRestoresATree)
{
    ScratchFolder scratch("qusich_exe");
    std::string src = scratch / "src\\", out = scratch / "out\\", x = scratch / "tree.qus";
    WriteFile(src + "a.txt", "alpha\r\n");
    WriteFile(src + "sub\\b.doc", std::string(70000, 'b'));
    WriteFile(src + "sub\\deep\\c.bin", std::string("\0\1\2", 3));

    ProgramRun backup = RunQusich("/nowait compress " + x + " recursive " + src + "*.*", false);
    EXPECT_EQ(backup.exitCode, 0u);
    EXPECT_TRUE(backup.seen.empty());
    ProgramRun view = RunQusich("/nowait view " + x, false);
    EXPECT_EQ(view.exitCode, 0u);

    // Without /nowait the program waits for OK, which the helper presses.
    ProgramRun restore = RunQusich("decompress " + x + " recursiveto " + src + "*.* " + out + "*.*", true);
    EXPECT_EQ(restore.exitCode, 0u);
    EXPECT_EQ(TreeOf(out), TreeOf(src));

    // A damaged archive: one error box, and a non-zero exit code.
    std::string bad = scratch / "bad.qus";
    WriteFile(bad, "no archive at all, only text");
    ProgramRun damaged = RunQusich("/nowait decompress " + bad + " all", false);
    EXPECT_EQ(damaged.exitCode, 1u);
    EXPECT_EQ(damaged.seen, std::vector<std::string>{"Operation partly not complete!"});
}

}   // namespace
