// The synchronisation's questions and progress window, driven by messages: the conflict
// dialog's texts, its last choice and "for all", the login dialog's prompt and its 48
// characters, cancelling either, and Cancel of the progress window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "DesktopTest_win32.h"
#include "OmbraAufgabe.h"
#include "SyncWindowUi.h"
#include "SysWait.h"

namespace {

// Answers modal dialogs from inside their own message loops and checks what they show and return.
// WithScript puts a Script into g_script, starts a timer and asks the question, which blocks;
// Drive then finds the visible window by its caption and runs act on it once. The act must close
// the dialog, since the question returns only then. The progress window is not modal and is tested
// by direct calls, without a script.
struct Script {
    const char* caption;
    std::function<void(HWND)> act;
    bool done = false;
};
Script* g_script = nullptr;

VOID CALLBACK Drive(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_script || g_script->done)
        return;
    HWND dialog = FindWindowA("QUKalDlg", g_script->caption);
    if (!dialog || !IsWindowVisible(dialog))
        return;
    // Set before act runs: act can pump messages, as Shot does, and a further timer tick would
    // otherwise start it a second time.
    g_script->done = true;
    g_script->act(dialog);
}

// Runs the question while the script answers it.
template <class F>
auto WithScript(Script& script, F question)
{
    // The script must be in place before the question opens its dialog, because nothing after
    // question() runs until that dialog has closed.
    g_script = &script;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &Drive);
    auto result = question();
    KillTimer(nullptr, timer);
    g_script = nullptr;
    EXPECT_TRUE(script.done) << script.caption;
    return result;
}

std::string Item(HWND dialog, int id)
{
    // Zeroed, so a missing control reads as an empty string; longer texts are cut to 399
    // characters.
    char buffer[400] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
    return buffer;
}

// With TIDORA_SCREENSHOT=<seconds>: names the picture and holds the window that long, painted
// and with its messages pumped, for a screenshot from outside.
void Shot(HWND window, const char* what)
{
    const char* shot = getenv("TIDORA_SCREENSHOT");
    // Unset, empty or not a number gives 0 and no pause; "5" holds the window for 5000 ms.
    const DWORD hold = shot && *shot ? DWORD(atoi(shot)) * 1000 : 0;
    if (!hold)
        return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::printf("screenshot: %s\n", what);
    // Flushed at once, so that whoever takes the picture sees its name while the window is still
    // being held.
    std::fflush(stdout);
    const DWORD end = GetTickCount() + hold;
    while (GetTickCount() < end) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(20);
    }
}

void Click(HWND dialog, int id)
{
    // Sent, so the button's effect on the dialog is complete when the next check runs.
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

constexpr char ConflictCaption[] = "Object has been changed in both Tidora-Installations!";

// last and forAll go in and out of three questions in a row, so each call starts from what the one
// before left behind.
TEST(SyncWindowUi, TheConflictQuestion)
{
    SyncWindowUi ui(GetModuleHandleA(nullptr), nullptr);
    OmbraAufgabe mine, theirs;
    mine.SetText("Mine");
    theirs.SetText("Theirs");
    int last = 0, forAll = 0;
    Script pick{ConflictCaption, [](HWND d) {
                    EXPECT_EQ(Item(d, 1052), "Task\r\nMine");
                    EXPECT_EQ(Item(d, 1053), "Task\r\nTheirs");
                    EXPECT_EQ(Item(d, 1054), "Content");
                    // With last at 0 the first choice, 1055, is checked. The choices count up from
                    // there: 1057 gives 2 and 1058 gives 3.
                    EXPECT_EQ(IsDlgButtonChecked(d, 1055), BST_CHECKED);
                    Click(d, 1057);
                    Click(d, 1059);
                    Shot(d, "conflict dialog 196");
                    Click(d, IDOK);
                }};
    EXPECT_EQ(WithScript(pick, [&] { return ui.AskConflict(KalObjectAufgabe, &mine, &theirs, last, forAll); }), 0x800);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(forAll, 1);

    // The last choice is checked at the start; Cancel answers 0 and keeps it.
    Script cancel{ConflictCaption, [](HWND d) {
                      EXPECT_EQ(IsDlgButtonChecked(d, 1057), BST_CHECKED);
                      // A null object stands for a deleted one, and the difference field then says
                      // so as well.
                      EXPECT_EQ(Item(d, 1053), "Deleted");
                      EXPECT_EQ(Item(d, 1054), "Deleted");
                      Click(d, IDCANCEL);
                  }};
    EXPECT_EQ(WithScript(cancel, [&] { return ui.AskConflict(KalObjectAufgabe, &mine, nullptr, last, forAll); }), 0);
    EXPECT_EQ(last, 2);
    // forAll went in as 1 from the first question; a cancelled dialog sets it back to 0, while
    // last stays.
    EXPECT_EQ(forAll, 0);

    Script ignore{ConflictCaption, [](HWND d) {
                      Click(d, 1058);
                      Click(d, IDOK);
                  }};
    EXPECT_EQ(WithScript(ignore, [&] { return ui.AskConflict(KalObjectAufgabe, nullptr, &theirs, last, forAll); }),
              0x2000);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(forAll, 0);
}

TEST(SyncWindowUi, TheLoginQuestion)
{
    SyncWindowUi ui(GetModuleHandleA(nullptr), nullptr);
    String name("admin"), password;
    Script ok{"Login", [](HWND d) {
                  EXPECT_EQ(Item(d, 1008), "admin");
                  EXPECT_EQ(Item(d, 1010), "Please enter the username and password for the remote Tidora.");
                  // 60 characters are put in and 48 come back, so the answer is cut even when the
                  // text is set by message and not typed.
                  SetDlgItemTextA(d, 1008, std::string(60, 'n').c_str());
                  SetDlgItemTextA(d, 1009, "pw");
                  Shot(d, "login dialog 137");
                  Click(d, IDOK);
              }};
    EXPECT_EQ(WithScript(ok,
                         [&] {
                             return ui.AskLogin("Please enter the username and password for the remote Tidora.", name,
                                                password);
                         }),
              1);
    EXPECT_EQ(std::string(name.GetS()), std::string(48, 'n'));
    EXPECT_EQ(std::string(password.GetS()), "pw");

    Script cancel{"Login", [](HWND d) {
                      SetDlgItemTextA(d, 1008, "someone");
                      Click(d, IDCANCEL);
                  }};
    EXPECT_EQ(WithScript(cancel, [&] { return ui.AskLogin("", name, password); }), 0);
    // Cancel empties both strings, also the name and password that the first question had left in
    // them, and "someone" is not taken over.
    EXPECT_EQ(name.Length(), 0);
    EXPECT_EQ(password.Length(), 0);
}

TEST(SyncWindowUi, TheProgressWindowAndItsCancel)
{
    SyncWindowUi ui(GetModuleHandleA(nullptr), nullptr);
    ui.ProgressStart("Synchronizing with other Tidora: Branch", "Initializing");
    // The wait window exists between ProgressStart and ProgressEnd; GetWait returns null again at
    // the end.
    ASSERT_TRUE(ui.GetWait());
    EXPECT_EQ(desktop::Text(ui.GetWait()->GetMessageWindow()), "Initializing");
    ui.ProgressMessage("Scanning local appointments");
    ui.ProgressWorkload(10);
    ui.ProgressUpdate(4);
    EXPECT_EQ(desktop::Text(ui.GetWait()->GetMessageWindow()), "Scanning local appointments");
    EXPECT_EQ(ui.GetWait()->GetPosition(), 4);
    Shot(ui.GetWait()->GetMessageWindow(), "progress window");
    // Asked before and after the click, to show that Cancel alone turns the answer from 0 to 1.
    EXPECT_EQ(ui.ShallAbort(), 0);
    ASSERT_TRUE(ui.GetWait()->GetCancelButton());
    SendMessageA(ui.GetWait()->GetCancelButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(ui.ShallAbort(), 1);
    ui.ProgressEnd();
    EXPECT_FALSE(ui.GetWait());
}

}   // namespace
