// The synchronisation partners' dialogs under Wine, driven by messages: the list 185 with its
// buttons, messages and the rights of a partner stored for everyone, the wizard 187 through
// every page forwards and back (188, the file-share page 197, 190, 191 with its pairs grid,
// 192, 193, 195) with Finish writing tables 30 and 31 and Cancel writing nothing, the server
// page 189, and runs from the list against a second installation (folder B reached as a file
// share) that ask for the login (137), show the warnings (143) and ask about a conflict (196).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "DataBase.h"
#include "DesktopTest_win32.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "KalRechtMask.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalSearch.h"
#include "LinkedCalendar.h"
#include "OmbraBenutzer.h"
#include "OmbraLogin.h"
#include "OmbraTermin.h"
#include "ServerCalendarPage.h"
#include "SyncPartnerDialogs_win32.h"
#include "SyncWindowUi.h"
#include "SysGrid.h"
#include "SysGridControl.h"

namespace {

// Windows are found by class and exact caption, so these texts must match the dialogs' titles to
// the letter.
constexpr char ListCaption[] = "Synchronize with other Tidora";
constexpr char WizardCaption[] = "Define Synchronization with other Tidora";
constexpr long OwnSetOfB = 126;

// ---- the driver: steps that each wait for their window, then act on it --------------------

struct Step {
    // Names the step in failures: on a time-out, when it was not reached, and as the trace around
    // its checks.
    std::string what;
    // Asked again on each tick until it returns a window. Null means "not yet", which covers a
    // wrong wizard page as well as a missing window.
    std::function<HWND()> find;
    // Runs once, inside the timer callback, with the window that find returned.
    std::function<void(HWND)> act;
};
// Steps are taken from the front and added at the back, so a running step may queue further ones.
std::deque<Step> g_steps;
// Set while Shot pumps messages, so that the ticks dispatched there do not start the next step.
bool g_holding = false;
// Start of the 60 seconds that RunSteps has for its steps together; Shot sets it anew after a
// hold.
DWORD g_started = 0;

HWND Visible(HWND w)
{
    return w && IsWindowVisible(w) ? w : nullptr;
}

// Set by the time-out. From then on the ticks close windows instead of running steps, so that the
// blocked dialog call returns and the test can end.
bool g_aborting = false;

// After a time-out: one open window per tick is ended (a message box, else a dialog), until
// the dialog under test has returned.
void CloseOneWindow()
{
    // The box is looked for first because it lies over the dialog that opened it; ending that
    // dialog underneath would leave the box's own message loop running.
    HWND box = Visible(FindWindowA("#32770", nullptr));
    HWND dialog = Visible(FindWindowA("QUKalDlg", nullptr));
    if (box)
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    else if (dialog)
        EndDialog(dialog, 0);
}

// Runs in the message loop of whichever dialog or box is open, since the test itself waits inside
// ShowPartnerDlg. A tick runs one step at most.
VOID CALLBACK Drive(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_aborting) {
        CloseOneWindow();
        return;
    }
    if (g_holding || g_steps.empty())
        return;
    // Unsigned subtraction stays right when the tick count wraps. The limit covers the whole
    // sequence, not a single step.
    if (GetTickCount() - g_started > 60000) {
        // The front step is the one whose window did not come. It stays queued, so RunSteps also
        // reports it, and those behind it, as not reached.
        ADD_FAILURE() << "timed out waiting for: " << g_steps.front().what;
        g_aborting = true;
        return;
    }
    HWND window = g_steps.front().find();
    if (!window)
        return;
    // Taken off the queue before it acts. An act that sends a message or takes a screenshot can
    // let another tick in, and that tick must not find the same step again.
    Step step = std::move(g_steps.front());
    g_steps.pop_front();
    SCOPED_TRACE(step.what);
    step.act(window);
}

// Only queues the step; nothing happens before RunSteps starts the timer. What a lambda captures
// by reference must therefore live until then.
void Then(std::string what, std::function<HWND()> find, std::function<void(HWND)> act)
{
    g_steps.push_back({std::move(what), std::move(find), std::move(act)});
}

// Runs body, normally the call that shows a modal dialog, while the timer works through the queued
// steps. It returns when the dialog has closed, not when the queue is empty.
template <class F>
void RunSteps(F body)
{
    g_started = GetTickCount();
    g_aborting = false;
    UINT_PTR timer = SetTimer(nullptr, 0, 40, &Drive);
    body();
    KillTimer(nullptr, timer);
    g_aborting = false;
    // A dialog that closed too early leaves steps behind, and each one counts as a failure.
    // Otherwise a test could pass without its later checks having run.
    for (const Step& s : g_steps)
        ADD_FAILURE() << "not reached: " << s.what;
    // The queue is global, so leftovers would run in the next test.
    g_steps.clear();
}

HWND Dialog(const char* caption)
{
    return Visible(FindWindowA("QUKalDlg", caption));
}
HWND NoteBox()
{
    // The caption tells a note from the file dialog of page 197, which has the same window class.
    return Visible(FindWindowA("#32770", "Note"));
}

std::string Item(HWND dialog, int id)
{
    // Texts longer than 1999 characters are cut. The buffer starts zeroed, so a missing control
    // gives an empty text.
    char buffer[2000] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
    return buffer;
}
// The text of a message box.
std::string BoxText(HWND box)
{
    // 0xFFFF is the id that Windows gives the text control of a message box.
    return Item(box, 0xFFFF);
}

// Posted because the button may open a modal box or start a run. A sent message would stay inside
// the step until that ends.
void Press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// Sent, unlike Press: the page has handled the click when this returns, so the next line can
// already check which controls became enabled. For buttons that open no window.
void Click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}
int IsChecked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
std::string ComboText(HWND dialog, int id)
{
    HWND combo = GetDlgItem(dialog, id);
    LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // With nothing selected the text is empty, which then fails the caller's comparison.
    if (i == CB_ERR)
        return "";
    char buffer[200] = {};
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// With TIDORA_SCREENSHOT=<seconds>: names the picture and holds the screen that long, painted
// and with its messages pumped, for a screenshot from outside.
void Shot(HWND window, const char* what)
{
    const char* shot = getenv("TIDORA_SCREENSHOT");
    // Seconds to milliseconds: "3" holds for 3000. Unset, empty or non-numeric gives 0 and no
    // hold.
    const DWORD hold = shot && *shot ? DWORD(atoi(shot)) * 1000 : 0;
    if (!hold)
        return;
    g_holding = true;
    // Paints the window and its children at once, before the picture is announced on the output.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::printf("screenshot: %s\n", what);
    // Flushed so that a program reading the output learns of the picture while the window is still
    // held.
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
    g_holding = false;
    // The hold must not use up the steps' 60 seconds.
    g_started = GetTickCount();
}

// ---- the fixture: folder A here, folder B the other installation --------------------------

class SyncPartnerDialogsTest : public ::testing::Test {
protected:
    // B is created and closed again before A is opened; tests that need B's contents open it later
    // through EngineB. The last three objects build on each other: the manager uses the engine and
    // the ui, the dialogs use the manager.
    void SetUp() override
    {
        KalPassword::SetIterations(1000);
        folderB = NewFolder("b");
        {
            KalDataFolder b;
            ASSERT_EQ(b.Open(folderB, "REMOTE0000000002"), "");
        }
        // Gives the secret key file a place in a folder of this test, set before A is opened.
        _putenv_s("TIDORA_SECRET_KEY_FILE", (NewFolder("key") + "\\key").c_str());
        ASSERT_EQ(data.Open(NewFolder("a"), "LOCAL00000000001"), "");
        // Any calendar not called Office is taken as team, which works because a new folder has
        // just the two calendars Office and Team. With a third, the last one walked would win.
        for (OmbraBenutzer* b = Engine().GetBenutzer(); b; b = b->GetNext())
            (b->GetText() == String("Office") ? office : team) = b->GetId();
        ui = std::make_unique<SyncWindowUi>(GetModuleHandleA(nullptr), nullptr);
        manager = std::make_unique<SyncPartnerManager>(&Engine(), ui.get());
        // The 3 is this workstation's number. Partners stored with Platz 3 belong to it, those
        // with another number except 0 stay out of its list.
        dialogs = std::make_unique<SyncPartnerDialogs>(*manager, GetModuleHandleA(nullptr), 3, nullptr);
    }
    // Reverse order of SetUp, so that no object outlives what it points to. B's engine goes before
    // its file set is detached, and A is closed before the folders are deleted.
    void TearDown() override
    {
        dialogs.reset();
        manager.reset();
        ui.reset();
        engineB.reset();
        if (attachedB)
            DataBase::RemovedLinkedFileSet(OwnSetOfB);
        data.Close();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
        for (const std::string& dir : dirs) {
            // With an error code a file that cannot be deleted is passed over; the throwing form
            // would turn it into a test failure.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
    std::string NewFolder(const char* tag)
    {
        // Keeps names apart even when two calls read the same clock value, as in "b-<ticks>-0" and
        // "key-<ticks>-1".
        static int counter = 0;
        auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::string dir =
            (std::filesystem::temp_directory_path() /
             ("tidora-partners-" + std::string(tag) + "-" + std::to_string(now) + "-" + std::to_string(counter++)))
                .string();
        dirs.push_back(dir);
        std::filesystem::create_directories(dir);
        return dir;
    }
    OmbraKalender& Engine() { return data.Engine(); }
    // B's own engine, on its files beside the connection's.
    OmbraKalender& EngineB()
    {
        // Opened on first use and kept, so tests that do not look into B never attach its files.
        if (!engineB) {
            EXPECT_EQ(DataBase::AddLinkedFileSet(OwnSetOfB, 30, 0, 50, 1000, 300, folderB.c_str()), 1);
            // Tells TearDown that there is a file set to detach.
            attachedB = true;
            engineB = std::make_unique<OmbraKalender>(DataBase::GetFileset(OwnSetOfB));
            EXPECT_TRUE(engineB->Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword));
        }
        return *engineB;
    }
    int32_t CalendarOfB(const char* name)
    {
        for (OmbraBenutzer* c = EngineB().GetBenutzer(); c; c = c->GetNext())
            if (c->GetText() == String(name))
                return c->GetId();
        // 0 stands for "no such calendar".
        return 0;
    }
    // Stores a partner without the wizard. Platz 0 with login 0 means for everyone, Platz 3 this
    // workstation. The default 511 sets the nine low option bits. UserChoice 1 with no user name
    // makes a run ask for the login.
    int32_t StorePartner(const char* name, int32_t platz, int32_t login, int32_t options = 511)
    {
        SyncPartnerSettings p = SyncNewPartner(Engine().GetNextId(1));
        p.Name = name;
        p.Kind = 1;
        p.Connection = (folderB + "\\").c_str();
        p.UserChoice = 1;
        p.Platz = platz;
        p.LoginId = login;
        p.Options = options;
        p.DateRange = 1;
        // An empty answer means stored; the empty braces pass no calendar pairs.
        EXPECT_EQ(SyncFinishPartner(*manager, p, {}), "");
        return p.Id;
    }
    // Counts the stored rows, including partners that the list hides from this workstation, so it
    // can differ from the number of list items.
    long PartnerRows()
    {
        KalTransaction tx(1);
        KalSelect sel(Engine().GetFileSet(), KalTable::SyncPartner, nullptr);
        return sel.Count();
    }
    std::vector<std::string> ListTexts(HWND list)
    {
        std::vector<std::string> texts;
        HWND box = GetDlgItem(list, 1034);
        for (int i = 0; i < SendMessageA(box, LB_GETCOUNT, 0, 0); ++i) {
            char buffer[100] = {};
            SendMessageA(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
            texts.push_back(buffer);
        }
        return texts;
    }
    void Select(HWND list, int index)
    {
        HWND box = GetDlgItem(list, 1034);
        // Index -1 addresses all items, so the old selection is cleared first. A negative index
        // then leaves nothing selected, which is also what a failed IndexOf leads to.
        SendMessageA(box, LB_SETSEL, FALSE, -1);
        if (index >= 0)
            SendMessageA(box, LB_SETSEL, TRUE, index);
    }
    // The wizard on page i.
    std::function<HWND()> WizardAt(int page)
    {
        // The wizard keeps one window and caption for all its pages, so the page number must match
        // too. The number is read on each tick, not when the step is queued.
        return [this, page]() -> HWND {
            HWND w = Dialog(WizardCaption);
            return w && dialogs->GetCurrentPage() == page ? w : nullptr;
        };
    }
    // A note with the text, answered with the button.
    void ExpectNote(const char* text, int button = IDOK)
    {
        // Copied into a string that the step owns, because the step runs long after this call has
        // returned.
        std::string expected = text;
        Then("note: " + expected, NoteBox, [expected, button](HWND box) {
            EXPECT_EQ(BoxText(box), expected);
            SendMessageA(box, WM_COMMAND, button, 0);
        });
    }
    // What the grid does with an entered cell text: the page's answer to the notification,
    // stored by the grid when it answers 1.
    static void Enter(HWND page, SysGrid* grid, int column, int row, const char* text)
    {
        // Mirrors the grid's own order: cursor on the cell, 1912 asks whether it may be edited,
        // 1913 hands over the text, and the grid stores it only if both answers are 1. Row 0 is
        // the header, so data starts at row 1.
        grid->SetCursor(column, row);
        if (SendMessageA(page, 1912, column, row) != 1) {
            ADD_FAILURE() << "the cell may not be edited: " << column << "," << row;
            return;
        }
        if (SendMessageA(page, 1913, column, reinterpret_cast<LPARAM>(text)) == 1)
            grid->Input(column, row, text);
    }

    KalDataFolder data;
    std::string folderB;
    std::vector<std::string> dirs;
    // Ids of A's two calendars, filled by SetUp.
    int32_t office = 0, team = 0;
    std::unique_ptr<OmbraKalender> engineB;
    bool attachedB = false;
    std::unique_ptr<SyncWindowUi> ui;
    std::unique_ptr<SyncPartnerManager> manager;
    std::unique_ptr<SyncPartnerDialogs> dialogs;
};

TEST_F(SyncPartnerDialogsTest, TheServerPageStaysUntilItConnectsAndCancelWritesNothing)
{
    Then(
        "the empty list", [] { return Dialog(ListCaption); },
        [](HWND list) {
            EXPECT_EQ(SendDlgItemMessageA(list, 1034, LB_GETCOUNT, 0, 0), 0);
            // With no partner to choose, the focus is on New; a filled list takes the focus
            // itself.
            EXPECT_EQ(GetFocus(), GetDlgItem(list, 3));
            Shot(list, "185 partner list, empty");
            // Button ids of the list: 3 New, 4 Delete, 5 Properties, 1035 runs the selected
            // partners, 2 closes.
            Press(list, 3);
        });
    Then("page 188", WizardAt(0), [this](HWND wizard) {
        HWND page = dialogs->GetPage(0);
        // The wizard uses the same ids for other buttons: 5 Back, 4 Next, 3 Finish, 2 Cancel. The
        // first page has no way back, and Finish stays closed until the connection page is done.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(wizard, 5)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(wizard, 4)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(wizard, 3)));
        EXPECT_EQ(Item(page, 1043), "");
        EXPECT_EQ(ComboText(page, 1044), "Tidora Database Server over TCP/IP");
        EXPECT_EQ(SendDlgItemMessageA(page, 1044, CB_GETCOUNT, 0, 0), 3);   // server, share, internet
        EXPECT_EQ(SendDlgItemMessageA(page, 1045, CB_GETCOUNT, 0, 0), 3);   // the administrator's three
        EXPECT_EQ(ComboText(page, 1045), "Save for all users and workstations");
        SetDlgItemTextA(page, 1043, "Head office");
        Shot(wizard, "187 wizard, page 188");
        Press(wizard, 4);
    });
    Then("page 189 of a new partner", WizardAt(1), [this](HWND wizard) {
        HWND page = dialogs->GetPage(1);
        ASSERT_TRUE(page);
        EXPECT_TRUE(IsWindowVisible(page));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(wizard, 5)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(wizard, 3)));
        EXPECT_EQ(Item(page, 1046), "");
        EXPECT_EQ(Item(page, 1044), "1970");
        SetDlgItemTextA(page, 1046, "127.0.0.1");
        SetDlgItemTextA(page, 1044, "1");   // nobody serves there
        Shot(wizard, "187 wizard, page 189");
        Press(wizard, 4);
    });
    ExpectNote("Couldn't connect to the server!");
    Then("Back stores the page first and fails the same way", WizardAt(1), [](HWND wizard) { Press(wizard, 5); });
    ExpectNote("Couldn't connect to the server!");
    // No note is queued after this. If Cancel tried to store the page, the connection error would
    // come up and the step for the list would time out.
    Then("still on page 189: Cancel", WizardAt(1), [](HWND wizard) { Press(wizard, 2); });
    Then(
        "the list again", [] { return Dialog(ListCaption); },
        [this](HWND list) {
            EXPECT_EQ(SendDlgItemMessageA(list, 1034, LB_GETCOUNT, 0, 0), 0);
            // Checked in the table as well as in the list, since a row could exist without being
            // shown.
            EXPECT_EQ(PartnerRows(), 0);
            Press(list, 2);
        });
    RunSteps([&] { EXPECT_EQ(dialogs->ShowPartnerDlg(), 0); });
    EXPECT_EQ(PartnerRows(), 0);
}

TEST_F(SyncPartnerDialogsTest, ANewPartnerThroughEveryPageForwardsAndBack)
{
    // Read before the wizard opens. This also opens B's engine, which stays open beside the
    // wizard's own connection to the same files.
    const int32_t officeB = CalendarOfB("Office"), teamB = CalendarOfB("Team");
    Then(
        "the list", [] { return Dialog(ListCaption); }, [](HWND list) { Press(list, 3); });
    Then("page 188: the file share", WizardAt(0), [this](HWND wizard) {
        HWND page = dialogs->GetPage(0);
        SetDlgItemTextA(page, 1043, "Branch office");
        SendDlgItemMessageA(page, 1044, CB_SETCURSEL, 1, 0);
        EXPECT_EQ(ComboText(page, 1044), "Tidora using filesharing");
        Press(wizard, 4);
    });
    Then("page 197 with a folder without database files", WizardAt(1), [this](HWND wizard) {
        HWND page = dialogs->GetPage(1);
        ASSERT_TRUE(page);
        EXPECT_EQ(Item(page, 1060), "");
        SetDlgItemTextA(page, 1060, (folderB + "\\missing").c_str());
        Press(wizard, 4);
    });
    ExpectNote("Couldn't find the Tidora database-files in the specified directory!");
    Then("Browse on page 197", WizardAt(1), [this](HWND) {
        // A marker text: if the cancelled file dialog wrote anything into the field, the next step
        // would see it.
        SetDlgItemTextA(dialogs->GetPage(1), 1060, "unchanged");
        // Browse is a button of the page, not of the wizard frame, so the page gets the press.
        Press(dialogs->GetPage(1), 1061);
    });
    Then(
        "the file dialog: cancelled", [] { return Visible(FindWindowA("#32770", "Tidora database-files")); },
        [](HWND box) { SendMessageA(box, WM_COMMAND, IDCANCEL, 0); });
    Then("page 197 unchanged: Browse again", WizardAt(1), [this](HWND) {
        EXPECT_EQ(Item(dialogs->GetPage(1), 1060), "unchanged");
        Press(dialogs->GetPage(1), 1061);
    });
    Then(
        "the file dialog: a file in folder B", [] { return Visible(FindWindowA("#32770", "Tidora database-files")); },
        [this](HWND box) {
            Shot(box, "197 Browse");
            // Only the folder of the chosen file is taken over: "<B>\x.qdb" leaves "<B>" in field
            // 1060.
            std::string file = folderB + "\\x.qdb";
            // Depending on its style, the common file dialog has the name box as combo 1148 or as
            // edit field 1152. Setting a control that does not exist has no effect, so both are
            // tried.
            SetDlgItemTextA(box, 1148, file.c_str());   // the file name box
            SetDlgItemTextA(box, 1152, file.c_str());
            SendMessageA(box, WM_COMMAND, IDOK, 0);
        });
    Then("page 197 with folder B", WizardAt(1), [this](HWND wizard) {
        EXPECT_EQ(Item(dialogs->GetPage(1), 1060), folderB);
        Shot(wizard, "187 wizard, page 197");
        Press(wizard, 4);
    });
    Then("page 190", WizardAt(2), [this](HWND wizard) {
        // Next has added the trailing backslash and read B's id from the folder.
        EXPECT_EQ(dialogs->GetPartnerRow().Connection, String((folderB + "\\").c_str()));
        EXPECT_EQ(dialogs->GetPartnerRow().UniqueId, String("REMOTE0000000002"));
        HWND page = dialogs->GetPage(2);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(wizard, 3)));
        EXPECT_TRUE(IsChecked(page, 1036));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1047)));
        // 1036 stands for the current user and 1037 for a user typed in, which opens the name
        // field.
        Click(page, 1037);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1047)));
        SetDlgItemTextA(page, 1047, KalDataFolder::AdminName);
        SetDlgItemTextA(page, 1002, KalDataFolder::AdminPassword);
        Shot(wizard, "187 wizard, page 190");
        Press(wizard, 4);
    });
    Then("the password question: Cancel keeps the page", NoteBox, [](HWND box) {
        // rfind with position 0 compares at the beginning only, so this checks how the text starts
        // and leaves the rest open.
        EXPECT_EQ(BoxText(box).rfind("It can be a security risk to enter a password here.", 0), 0u);
        SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
    });
    Then("page 190 still: back to page 197", WizardAt(2), [](HWND wizard) { Press(wizard, 5); });
    // Back stores the page just as Next does, so it asks about the password too.
    Then("the password question on Back: Yes", NoteBox, [](HWND box) { SendMessageA(box, WM_COMMAND, IDYES, 0); });
    Then("page 197 shows the stored folder", WizardAt(1), [this](HWND wizard) {
        // Reloaded from the partner row, hence the backslash that the field did not have before.
        EXPECT_EQ(Item(dialogs->GetPage(1), 1060), folderB + "\\");
        Press(wizard, 4);
    });
    Then("page 190 shows the user", WizardAt(2), [this](HWND wizard) {
        HWND page = dialogs->GetPage(2);
        EXPECT_TRUE(IsChecked(page, 1037));
        EXPECT_EQ(Item(page, 1047), KalDataFolder::AdminName);
        Press(wizard, 4);
    });
    Then("the password question: Yes", NoteBox, [](HWND box) { SendMessageA(box, WM_COMMAND, IDYES, 0); });
    Then("page 191", WizardAt(3), [this, officeB, teamB](HWND wizard) {
        HWND page = dialogs->GetPage(3);
        SysGrid* grid = dialogs->GetPairsGrid();
        ASSERT_TRUE(grid);
        EXPECT_TRUE(IsChecked(page, 1049));
        // Answer 0 to 1912 refuses editing while 1049, the pairing by equal names, is chosen.
        EXPECT_EQ(SendMessageA(page, 1912, 0, 1), 0);   // no editing with identical names
        // The header row and one empty trailing row.
        EXPECT_EQ(grid->GetExtentY(), 2);
        EXPECT_STREQ(grid->GetTextDirect(0, 0), "Local calendar");
        EXPECT_STREQ(grid->GetTextDirect(1, 0), "Remove calendar");
        EXPECT_EQ(grid->GetOptionBackgroundColor(), GetSysColor(COLOR_BTNFACE));
        Click(page, 1050);
        // After 1050 allows editing, the cells get the window colour in place of the grey checked
        // above.
        EXPECT_EQ(SendMessageA(page, 1921, 0, 1), LRESULT(GetSysColor(COLOR_WINDOW)));
        // Local calendars in the engine's order, B's through the connection.
        auto* local = static_cast<SysGridControlCombo*>(grid->GetControlObject(1));
        // Control object 1 serves grid column 0 and object 2 serves column 1.
        auto* remote = static_cast<SysGridControlCombo*>(grid->GetControlObject(2));
        ASSERT_TRUE(local && remote);
        ASSERT_EQ(remote->GetCount(), 2);
        // The order of the entries is not assumed. Each calendar is looked up by the id stored as
        // its item data.
        int officeAt = -1, teamBAt = -1, officeBAt = -1, teamAt = -1;
        for (int i = 0; i < 2; ++i) {
            if (SendMessageA(local->GetWindow(), CB_GETITEMDATA, i, 0) == office)
                officeAt = i;
            if (SendMessageA(local->GetWindow(), CB_GETITEMDATA, i, 0) == team)
                teamAt = i;
            if (SendMessageA(remote->GetWindow(), CB_GETITEMDATA, i, 0) == officeB)
                officeBAt = i;
            if (SendMessageA(remote->GetWindow(), CB_GETITEMDATA, i, 0) == teamB)
                teamBAt = i;
        }
        ASSERT_TRUE(officeAt >= 0 && teamAt >= 0 && officeBAt >= 0 && teamBAt >= 0);
        // The cells take a combo index as text: an entry at index 1 is typed as "1".
        std::string o = std::to_string(officeAt), t = std::to_string(teamAt), ob = std::to_string(officeBAt),
                    tb = std::to_string(teamBAt);
        Enter(page, grid, 0, 1, o.c_str());   // the trailing row grows the grid
        EXPECT_EQ(grid->GetExtentY(), 3);
        // Paired crosswise, Office with B's Team and Team with B's Office, so that a pairing by
        // name could not give the same result.
        Enter(page, grid, 1, 1, tb.c_str());
        Enter(page, grid, 0, 2, t.c_str());
        Enter(page, grid, 1, 2, ob.c_str());
        Enter(page, grid, 0, 3, o.c_str());
        // Header, three rows begun and the empty trailing row make 5; filling rows 1 to 3 took the
        // grid from 2 to 3, 4 and 5.
        EXPECT_EQ(grid->GetExtentY(), 5);
        // Row 3 emptied again disappears; then a fourth row is only half filled.
        Enter(page, grid, 0, 3, "");
        EXPECT_EQ(grid->GetExtentY(), 4);
        // Only the local side is filled, which Next must refuse.
        Enter(page, grid, 0, 3, o.c_str());
        Shot(wizard, "187 wizard, page 191");
        Press(wizard, 4);
    });
    ExpectNote("You have to fill in both calendars!");
    Then("page 191: Delete removes the half row", WizardAt(3), [this](HWND wizard) {
        HWND page = dialogs->GetPage(3);
        SysGrid* grid = dialogs->GetPairsGrid();
        SetFocus(grid->hwnd);
        grid->SetCursor(0, 3);
        // 1914 passes a key to the page, and 1 means it was used: the half row goes and the extent
        // falls from 5 to 4.
        EXPECT_EQ(SendMessageA(page, 1914, VK_DELETE, 0), 1);
        EXPECT_EQ(grid->GetExtentY(), 4);
        grid->SetCursor(0, 3);   // the trailing row stays
        // Row 3 is now the empty trailing row. Without it no new pair could be entered, so Delete
        // leaves it alone.
        EXPECT_EQ(SendMessageA(page, 1914, VK_DELETE, 0), 0);
        Press(wizard, 4);
    });
    Then("page 192", WizardAt(4), [this](HWND wizard) {
        HWND page = dialogs->GetPage(4);
        EXPECT_TRUE(IsChecked(page, 1051));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1003)));
        // The start date field opens only with this choice.
        Click(page, 1053);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1003)));
        SYSTEMTIME st = {};
        st.wYear = 2024;
        st.wMonth = 2;
        st.wDay = 1;
        SendDlgItemMessageA(page, 1003, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
        Shot(wizard, "187 wizard, page 192");
        Press(wizard, 4);
    });
    Then("page 193", WizardAt(5), [this](HWND wizard) {
        HWND page = dialogs->GetPage(5);
        for (int id : SyncDirectionBoxes)
            EXPECT_TRUE(IsChecked(page, id)) << id;
        // This box accounts for the bit 0x4 missing from the stored options.
        Click(page, 1024);   // no tasks
        Shot(wizard, "187 wizard, page 193");
        Press(wizard, 4);
    });
    Then("page 195", WizardAt(6), [this](HWND wizard) {
        HWND page = dialogs->GetPage(6);
        // The last page has no Next, only Finish.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(wizard, 4)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(wizard, 3)));
        EXPECT_TRUE(IsChecked(page, 1066));
        // 1066 and 1076 exclude each other: checking one clears the other.
        Click(page, 1076);
        EXPECT_FALSE(IsChecked(page, 1066));
        Shot(wizard, "187 wizard, page 195");
        // Goes back once before finishing, to show that both pages keep their changes when left
        // and loaded again.
        Press(wizard, 5);
    });
    Then("back on page 193", WizardAt(5), [this](HWND wizard) {
        EXPECT_FALSE(IsChecked(dialogs->GetPage(5), 1024));
        Press(wizard, 4);
    });
    Then("page 195 again: Finish", WizardAt(6), [this](HWND wizard) {
        EXPECT_TRUE(IsChecked(dialogs->GetPage(6), 1076));
        Press(wizard, 3);
    });
    Then(
        "the list with the partner", [] { return Dialog(ListCaption); },
        [this](HWND list) {
            EXPECT_EQ(ListTexts(list), std::vector<std::string>{"Branch office"});
            Select(list, 0);
            Shot(list, "185 partner list");
            Press(list, 2);
        });
    RunSteps([&] { dialogs->ShowPartnerDlg(); });

    ASSERT_EQ(PartnerRows(), 1);
    // The new partner's id was given out inside the wizard, so it is taken from the list.
    std::vector<SyncPartnerListItem> items = SyncVisiblePartners(*manager, 3, Engine().GetAktLogin()->GetId());
    ASSERT_EQ(items.size(), 1u);
    SyncPartnerSettings p;
    ASSERT_EQ(manager->ReadPartner(items[0].Id, p), 1);
    EXPECT_EQ(p.Name, String("Branch office"));
    EXPECT_EQ(p.Kind, 1);
    // The preset "Save for all users and workstations" was left alone, so neither a workstation
    // nor a login is stored.
    EXPECT_EQ(p.Platz, 0);
    EXPECT_EQ(p.LoginId, 0);
    EXPECT_EQ(p.Connection, String((folderB + "\\").c_str()));
    EXPECT_EQ(p.UserChoice, 1);
    EXPECT_EQ(p.UserName, String(KalDataFolder::AdminName));
    EXPECT_EQ(p.Password, String(KalDataFolder::AdminPassword));
    EXPECT_EQ(p.KalChoice, 1);
    EXPECT_EQ(p.UniqueId, String("REMOTE0000000002"));
    // 511 is 0x1FF. Box 1024 takes away 0x4, and the choice on page 195 trades 0x100 for 0x1000,
    // which leaves 0x10FB.
    EXPECT_EQ(p.Options, (511 & ~0x4 & ~0x100) | 0x1000);
    EXPECT_EQ(p.DateRange, 2);
    // XDatum takes day, month, year, so this is the 1 February 2024 set on page 192. An end of 0
    // means no end date.
    EXPECT_EQ(p.StartDatum, XDatum(1, 2, 2024).GetValue());
    EXPECT_EQ(p.EndDatum, 0u);
    SyncCalendarPairs pairs;
    manager->ReadPairs(p.Id, pairs);
    ASSERT_EQ(pairs.size(), 2u);
    // The pairs come back in the order of the grid rows, and the deleted half row left no third
    // pair.
    EXPECT_EQ(pairs[0].LocalKal, office);
    EXPECT_EQ(pairs[0].RemoteKal, teamB);
    EXPECT_EQ(pairs[1].LocalKal, team);
    EXPECT_EQ(pairs[1].RemoteKal, officeB);
}

int IndexOf(HWND list, const char* text)
{
    // Start index -1 searches from the top. Without a match the result is LB_ERR, which is -1.
    return int(SendDlgItemMessageA(list, 1034, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text)));
}

TEST_F(SyncPartnerDialogsTest, TheListsButtonsAndTheRightsOfAPartnerForEveryone)
{
    int32_t forAll = StorePartner("For all", 0, 0);
    // Platz 3 is the workstation the dialogs were made for and 4 is another, so two of the three
    // partners are listed.
    StorePartner("This workstation", 3, 0);
    StorePartner("Another workstation", 4, 0);
    OmbraLogin clerk(Engine().GetFileSet(), Engine().GetNextId(1));
    clerk.SetName("clerk");
    ASSERT_EQ(clerk.SetPassWort("Clerk-pass1"), 0);
    clerk.SetAdmin(0);
    ASSERT_EQ(clerk.Save(Engine().GetFileSet()), 0);
    // The engine changes its user here. The dialogs work on the same engine and so apply the
    // clerk's rights from now on.
    ASSERT_TRUE(Engine().Login("clerk", "Clerk-pass1"));
    ASSERT_FALSE(Engine().IsAdmin());

    Then(
        "the list of this workstation", [] { return Dialog(ListCaption); },
        [this](HWND list) {
            EXPECT_EQ(ListTexts(list).size(), 2u);
            EXPECT_GE(IndexOf(list, "For all"), 0);
            EXPECT_GE(IndexOf(list, "This workstation"), 0);
            // The first item is preselected, so it has to be cleared to reach the message about an
            // empty selection.
            EXPECT_EQ(SendDlgItemMessageA(list, 1034, LB_GETSEL, 0, 0), 1);   // the first item selected
            EXPECT_EQ(GetFocus(), GetDlgItem(list, 1034));
            Select(list, -1);
            Press(list, 1035);
        });
    ExpectNote("You have to select at least one item!");
    Then(
        "Properties with none", [] { return Dialog(ListCaption); }, [](HWND list) { Press(list, 5); });
    ExpectNote("You have to select exactly one item in the list!");
    Then(
        "Properties with two", [] { return Dialog(ListCaption); },
        [](HWND list) {
            // Index -1 selects all the items, here two.
            SendDlgItemMessageA(list, 1034, LB_SETSEL, TRUE, -1);
            Press(list, 5);
        });
    ExpectNote("You have to select exactly one item in the list!");
    Then(
        "Properties of the partner for all", [] { return Dialog(ListCaption); },
        [this](HWND list) {
            Select(list, IndexOf(list, "For all"));
            Press(list, 5);
        });
    ExpectNote("You have no rights to modify these settings!");
    Then(
        "Delete of the partner for all", [] { return Dialog(ListCaption); },
        [this](HWND list) {
            Select(list, IndexOf(list, "For all"));
            Press(list, 4);
        });
    ExpectNote("You have no rights to modify these settings!");
    Then(
        "Properties of this workstation's partner", [] { return Dialog(ListCaption); },
        [this](HWND list) {
            EXPECT_EQ(ListTexts(list).size(), 2u);
            // The refused Delete and its note did not cost the list its selection.
            EXPECT_EQ(SendDlgItemMessageA(list, 1034, LB_GETSEL, IndexOf(list, "For all"), 0), 1);   // kept selected
            Select(list, IndexOf(list, "This workstation"));
            Press(list, 5);
        });
    Then("its page 188", WizardAt(0), [this](HWND wizard) {
        HWND page = dialogs->GetPage(0);
        EXPECT_EQ(Item(page, 1043), "This workstation");
        EXPECT_EQ(ComboText(page, 1044), "Tidora using filesharing");
        // One choice fewer than the administrator has: saving for all users is not offered to the
        // clerk.
        EXPECT_EQ(SendDlgItemMessageA(page, 1045, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(ComboText(page, 1045), "Save for current workstation");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1045)));
        // Another kind: its page starts without the share's folder.
        SendDlgItemMessageA(page, 1044, CB_SETCURSEL, 0, 0);
        Press(wizard, 4);
    });
    Then("the server page of the changed kind", WizardAt(1), [this](HWND wizard) {
        // Changing the kind on page 188 empties the connection, because a folder path means
        // nothing to the server page.
        EXPECT_EQ(dialogs->GetPartnerRow().Connection.Length(), 0);
        EXPECT_EQ(dialogs->GetPartnerRow().Kind, 0);
        EXPECT_EQ(Item(dialogs->GetPage(1), 1046), "");
        EXPECT_EQ(Item(dialogs->GetPage(1), 1044), "1970");
        // Cancel drops the changed kind along with the emptied connection.
        Press(wizard, 2);
    });
    Then(
        "New as no administrator", [] { return Dialog(ListCaption); }, [](HWND list) { Press(list, 3); });
    Then("the new partner's page 188", WizardAt(0), [this](HWND wizard) {
        HWND page = dialogs->GetPage(0);
        EXPECT_EQ(SendDlgItemMessageA(page, 1045, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(ComboText(page, 1045), "Save for current workstation");
        Press(wizard, 2);
    });
    Then(
        "Delete of this workstation's partner", [] { return Dialog(ListCaption); },
        [this](HWND list) {
            Select(list, IndexOf(list, "This workstation"));
            Press(list, 4);
            // Queued from inside the running step. That step has already left the queue and was
            // the last one, so this becomes the next.
            Then(
                "the list after the delete", [] { return Dialog(ListCaption); },
                [this](HWND l) {
                    EXPECT_EQ(ListTexts(l), std::vector<std::string>{"For all"});
                    Press(l, 2);
                });
        });
    RunSteps([&] { dialogs->ShowPartnerDlg(); });
    // Three were stored and one deleted; the hidden one of the other workstation still counts.
    EXPECT_EQ(PartnerRows(), 2);
    SyncPartnerSettings p;
    EXPECT_EQ(manager->ReadPartner(forAll, p), 1);
    // The refused Properties and Delete left the partner for everyone as it was stored.
    EXPECT_EQ(p.Kind, 1);
    EXPECT_EQ(p.Connection, String((folderB + "\\").c_str()));
}

// A kind of another connection: its own page (here on the template of page 189) takes the
// place of page 1 and writes fields 6 and 11.
class OtherKind : public SharedFolderCalendar {
public:
    using SharedFolderCalendar::SharedFolderCalendar;
    String GetKindName() override { return "Another kind"; }
    // Stored in the partner row and used to find this kind again.
    int GetKind() override { return 2; }
    SyncWindowHandle CreatePage(SyncWindowHandle parent) override
    {
        // Uses template 189 with its own procedure, so field 1046 exists but none of the server
        // page's behaviour does.
        return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(189), static_cast<HWND>(parent), &Proc,
                                  reinterpret_cast<LPARAM>(this));
    }
    static INT_PTR CALLBACK Proc(HWND page, UINT message, WPARAM, LPARAM lParam)
    {
        // Holds a partner row only for the two KM_ messages. In WM_INITDIALOG the same parameter
        // is the kind object given to CreateDialogParamA, so row must not be used there.
        auto* row = reinterpret_cast<SyncPartnerSettings*>(lParam);
        if (message == WM_INITDIALOG)
            return TRUE;
        if (message == KM_LOADPAGE) {
            SetDlgItemTextA(page, 1046, row->Connection.GetS());
            // A dialog procedure's return value only says that the message was handled; the actual
            // answer travels in DWLP_MSGRESULT.
            SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        if (message == KM_STOREPAGE) {
            row->Connection = Item(page, 1046).c_str();
            row->UniqueId = "OTHER000000000003";
            // 0 keeps the wizard on this page, 1 lets it go on. Here an empty connection is
            // refused.
            SetWindowLongPtrA(page, DWLP_MSGRESULT, row->Connection.Length() ? 1 : 0);
            return TRUE;
        }
        return FALSE;
    }
};

TEST_F(SyncPartnerDialogsTest, AnyKindsPageServesAsTheConnectionPage)
{
    manager->AddKind(std::make_unique<OtherKind>(manager.get()));
    Then(
        "the list", [] { return Dialog(ListCaption); }, [](HWND list) { Press(list, 3); });
    Then("page 188: the other kind", WizardAt(0), [this](HWND wizard) {
        HWND page = dialogs->GetPage(0);
        SetDlgItemTextA(page, 1043, "Other");
        // Still three entries: the added kind has number 2 and takes the third place instead of
        // becoming a fourth.
        ASSERT_EQ(SendDlgItemMessageA(page, 1044, CB_GETCOUNT, 0, 0), 3);
        SendDlgItemMessageA(page, 1044, CB_SETCURSEL, 2, 0);
        EXPECT_EQ(ComboText(page, 1044), "Another kind");
        Press(wizard, 4);
    });
    // This page refuses without a message, so no note is queued between the two steps.
    Then("its page: empty stays", WizardAt(1), [](HWND wizard) { Press(wizard, 4); });
    Then("its page: filled", WizardAt(1), [this](HWND wizard) {
        EXPECT_TRUE(IsWindowVisible(dialogs->GetPage(1)));
        SetDlgItemTextA(dialogs->GetPage(1), 1046, "somewhere:1");
        Press(wizard, 4);
    });
    // Finishes early. The pages after this one are not visited, and the checks below see the
    // defaults they would have changed.
    Then("page 190: Finish", WizardAt(2), [](HWND wizard) { Press(wizard, 3); });
    Then(
        "the list", [] { return Dialog(ListCaption); }, [](HWND list) { Press(list, 2); });
    RunSteps([&] { dialogs->ShowPartnerDlg(); });
    auto items = SyncVisiblePartners(*manager, 3, Engine().GetAktLogin()->GetId());
    ASSERT_EQ(items.size(), 1u);
    SyncPartnerSettings p;
    ASSERT_EQ(manager->ReadPartner(items[0].Id, p), 1);
    EXPECT_EQ(p.Kind, 2);
    EXPECT_EQ(p.Connection, String("somewhere:1"));
    EXPECT_EQ(p.UniqueId, String("OTHER000000000003"));
    EXPECT_EQ(p.UserChoice, 0);
    EXPECT_EQ(p.KalChoice, 0);
    EXPECT_EQ(p.DateRange, 0);
    EXPECT_EQ(p.Options, 511);
}

std::vector<std::string> TextsIn(OmbraKalender& e, int32_t kal)
{
    // Gathers the texts of one calendar in the order in which the search returns them; a null hit
    // ends the search.
    std::vector<std::string> texts;
    KalSearch search(10, 0, 0);
    search.What = 0;
    search.From.SetValue(10);
    search.Kals.AddId(kal);
    e.StartSearch(search);
    while (auto hit = e.WeiterSuchen(search))
        texts.push_back(static_cast<OmbraTermin*>(hit.get())->GetText().GetS());
    return texts;
}

void ChangeTermin(OmbraKalender& e, int32_t kal, const char* text)
{
    KalSearch search(10, 0, 0);
    search.What = 0;
    search.From.SetValue(10);
    search.Kals.AddId(kal);
    e.StartSearch(search);
    auto hit = e.WeiterSuchen(search);
    // A failed assertion leaves only this helper, not the calling test.
    ASSERT_TRUE(hit);
    // The hit supplies just the id; the object that is changed and saved is loaded separately.
    std::unique_ptr<OmbraObject> o = e.GetObjectById(hit->GetId());
    static_cast<OmbraTermin*>(o.get())->SetText(text);
    ASSERT_EQ(e.SaveObject(o.get()), 0);
}

TEST_F(SyncPartnerDialogsTest, RunsFromTheListAskForTheLoginShowWarningsAndAskAboutConflicts)
{
    // No rights on the local Team: its pair by name is left out with a warning.
    Engine().GetAktLogin()->SetKalRecht(team, 0);
    ASSERT_EQ(Engine().GetAktLogin()->Save(Engine().GetFileSet()), 0);
    {
        std::unique_ptr<OmbraObject> o = Engine().CreateObject(KalObjectTermin);
        o->GetIdList().ClearList();
        o->GetIdList().AddId(office);
        static_cast<OmbraTermin*>(o.get())->SetText("Shared entry");
        ASSERT_EQ(Engine().SaveObject(o.get()), 0);
    }
    // The options are 0x10FF: 0x1000 is the choice of 1076 on page 195, which makes a run ask
    // about conflicts, and 0x100 is left out.
    StorePartner("Branch", 0, 0, 0xFF | 0x1000);   // no user name: asked at each run
    const int32_t officeB = CalendarOfB("Office");

    auto login = [](const char* what) {
        Then(
            what, [] { return Dialog("Login"); },
            [](HWND d) {
                EXPECT_EQ(Item(d, 1010), "Please enter the username and password for the remote Tidora.");
                // Empty in the second run too: the name typed for a run is not written into the
                // partner.
                EXPECT_EQ(Item(d, 1008), "");
                SetDlgItemTextA(d, 1008, KalDataFolder::AdminName);
                SetDlgItemTextA(d, 1009, KalDataFolder::AdminPassword);
                Shot(d, "137 login of the run");
                Press(d, IDOK);
            });
    };
    auto warnings = [](const char* what) {
        Then(
            what, [] { return Dialog("Warnings occured!"); },
            [](HWND d) {
                std::string text = Item(d, 1026);
                // Only the line about Team is looked for, so further warnings would not fail the
                // test.
                EXPECT_NE(text.find("The following calendar will not be synchronized because of this reason: Team\r\n"),
                          std::string::npos)
                    << text;
                Shot(d, "143 warnings of the run");
                Press(d, IDOK);
            });
    };
    // The single partner is preselected, so the run can start at once.
    Then(
        "the list", [] { return Dialog(ListCaption); }, [](HWND list) { Press(list, 1035); });
    login("the first run's login");
    warnings("the first run's warnings");
    Then(
        "the list after the first run", [] { return Dialog(ListCaption); },
        [this, officeB](HWND list) {
            // The pairing by name has put the entry into B's Office.
            EXPECT_EQ(TextsIn(EngineB(), officeB), std::vector<std::string>{"Shared entry"});
            ChangeTermin(Engine(), office, "Changed here");
            // The same entry now differs from the last run on both sides, which makes the second
            // run a conflict.
            ChangeTermin(EngineB(), officeB, "Changed there");
            Press(list, 1035);
        });
    login("the second run's login");
    Then(
        "the conflict", [] { return Dialog("Object has been changed in both Tidora-Installations!"); },
        [](HWND d) {
            EXPECT_NE(Item(d, 1052).find("Changed here"), std::string::npos);
            EXPECT_NE(Item(d, 1053).find("Changed there"), std::string::npos);
            // 1057 keeps B's version; the text "Changed there" on both sides at the end shows it.
            Click(d, 1057);
            Shot(d, "196 conflict of the run");
            Press(d, IDOK);
        });
    // The warnings come after the conflict, at the end of the run, and the list returns once they
    // are closed.
    warnings("the second run's warnings");
    Then(
        "the list after the second run", [] { return Dialog(ListCaption); }, [](HWND list) { Press(list, 2); });
    RunSteps([&] { dialogs->ShowPartnerDlg(); });
    EXPECT_EQ(TextsIn(Engine(), office), std::vector<std::string>{"Changed there"});
    EXPECT_EQ(TextsIn(EngineB(), officeB), std::vector<std::string>{"Changed there"});
}

TEST_F(SyncPartnerDialogsTest, ARunsErrorIsShownAndStopsThePress)
{
    StorePartner("Broken", 0, 0);
    {
        // A partner whose folder is gone.
        SyncPartnerSettings p;
        // Reads the stored row back to change it. Saved under the same id it replaces the partner,
        // which is why the list later shows one item.
        auto items = SyncVisiblePartners(*manager, 3, Engine().GetAktLogin()->GetId());
        ASSERT_EQ(items.size(), 1u);
        ASSERT_EQ(manager->ReadPartner(items[0].Id, p), 1);
        p.Connection = (folderB + "\\missing\\").c_str();
        // Storing does not check the folder as page 197 does, so a partner with a vanished folder
        // can be made this way.
        ASSERT_EQ(SyncFinishPartner(*manager, p, {}), "");
    }
    Then(
        "the list", [] { return Dialog(ListCaption); }, [](HWND list) { Press(list, 1035); });
    // The folder is checked before the login is asked for: the partner has no user name, yet no
    // login step is queued here.
    ExpectNote("Couldn't find the Tidora database-files in the specified directory!");
    Then(
        "the list stays", [] { return Dialog(ListCaption); },
        [this](HWND list) {
            EXPECT_EQ(ListTexts(list), std::vector<std::string>{"Broken"});
            // The error appears in its own note and is not added to the warnings.
            EXPECT_EQ(dialogs->GetWarnings().Length(), 0);
            Press(list, 2);
        });
    RunSteps([&] { dialogs->ShowPartnerDlg(); });
}

}   // namespace
