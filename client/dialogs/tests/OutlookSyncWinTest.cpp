// The Outlook synchronisation from a logged-in calendar window under Wine: its options dialog
// (144), the run through COM against our Outlook stand-in (the in-process server registered
// with regsvr32 under "Outlook.Application" in the test prefix), the wait window with its
// abort and the conflict dialog (145), all driven by messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ComAutomation.h"
#include "DialogDriver.h"
#include "KalCommandIds.h"
#include "KalPassword.h"
#include "KalRechtMask.h"
#include "KalWindowTestSupport.h"
#include "LocaleText.h"
#include "OmbraLogin.h"
#include "OmbraTermin.h"
#include "OutlookStore.h"
#include "OutlookSync.h"
#include "OutlookSyncDialog.h"
#include "OutlookSyncGui.h"

using namespace kalwintest;
using dialogtest::DriveDialog;

namespace {

namespace fs = std::filesystem;

// These captions are how the timers find the windows. FindWindowA compares the whole title, so the
// texts have to match the dialogs' titles in full, or the dialog is never found and the modal call
// that opened it gets no answer.
const char* const kOptions = "Synchronize with outlook";
const char* const kConflict = "Object has been changed in Tidora and in Outlook";
const char* const kWait = "Synchronizing with Outlook";

// Returns the configured path as it is when Windows can resolve it. Otherwise it goes through
// drive Z:, which Wine maps to the Unix root: /build/x.dll becomes Z:\build\x.dll. The second form
// is not probed; a wrong path shows up as a failed Register.
std::string DllPath()
{
    std::string path = OUTLOOK_STANDIN_DLL;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return path;
    std::string z = "Z:" + path;
    for (char& c : z)
        if (c == '/')
            c = '\\';
    return z;
}

bool Register(const std::string& dll)
{
    // The quotes keep a path with spaces one argument, and /s suppresses regsvr32's result box,
    // which nobody would answer here.
    std::string command = "regsvr32.exe /s \"" + dll + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, 60000);
    // The start value 1 makes an unreadable exit code count as a failure. A process still running
    // after the 60 seconds reports STILL_ACTIVE, which is not 0 either.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0;
}

// The store file of the whole process: the server, once loaded, keeps the file it opened.
std::string StorePath()
{
    static const std::string path =
        (fs::temp_directory_path() / ("tidora_outlook_win_" + std::to_string(GetCurrentProcessId()) + ".txt")).string();
    return path;
}

// "Outlook's" calendar items, read from the store file.
std::vector<outlook::Item> OutlookItems()
{
    outlook::OutlookStore& own = outlook::OutlookStore::Instance();
    std::string error;
    EXPECT_EQ(own.Open(StorePath(), error), 0) << error;
    // The items are held in a vector of their own before the second Open moves the store off this
    // file. Each call opens the file anew and so shows what has been written to it by then.
    std::vector<outlook::Item> items = own.Items(outlook::CalendarFolder);
    own.Open("", error);
    return items;
}

// rfind with start position 0 can match only at the beginning, so this is a "starts with" test. An
// empty prefix matches every item.
std::vector<outlook::Item> ItemsNamed(const std::string& prefix)
{
    std::vector<outlook::Item> found;
    for (outlook::Item& item : OutlookItems())
        if (item.Props["Subject"].text.rfind(prefix, 0) == 0)
            found.push_back(item);
    return found;
}

// Runs a script on Outlook as another program would change it (through the same server).
void ChangeOutlook(const std::string& body)
{
    OutlookSync other(nullptr, 1, CreateComAutomationProvider());
    // A fatal assertion leaves only this function; the calling test goes on.
    ASSERT_STREQ(other.OpenOutlook().GetS(), "");
    // The body has to set done before the appended quit, because reading that variable back is the
    // check that the script ran to its end.
    other.RunScript(body + "quit\n");
    int32_t done = 0;
    EXPECT_EQ(other.GetLong("done", done), 0) << body;
    other.CloseOutlook();
}

// Both arguments are pasted into quoted script strings as they are, so they must not contain a
// double quote.
void SetSubject(const std::string& entryId, const std::string& subject)
{
    ChangeOutlook("object:=invoke(namespace,\"GetItemFromId\",\"" + entryId +
                  "\",propget(calfolder,\"StoreID\"))\n"
                  "call propset,object,\"Subject\",\"" +
                  subject + "\"\ncall invoke,object,\"Save\"\ndone:=1\n");
}

// Gives "" for an id without an object and for an object of another kind, so a caller can scan a
// range of ids. The kind is tested before the cast because only then is the object known to be an
// OmbraTermin.
std::string TextOf(OmbraKalender& engine, int32_t id)
{
    int32_t kind = 0;
    std::unique_ptr<OmbraObject> object = engine.GetObjectById(id, &kind);
    return object && kind == KalObjectTermin ? static_cast<OmbraTermin*>(object.get())->GetText().GetS() : "";
}

std::unique_ptr<OmbraTermin> StoreTermin(OmbraKalender& engine, XDatum date, int fromH, int toH, int32_t kal,
                                         const std::string& text)
{
    std::unique_ptr<OmbraTermin> a = engine.CreateTermin();
    a->SetDatum(date);
    a->SetVon(XTime(fromH, 0));
    a->SetBis(XTime(toH, 0));
    a->SetText(text.c_str());
    // Emptying the list first makes kal its only id, whatever CreateTermin put there.
    a->GetIdList().ClearList();
    a->GetIdList().AddId(kal);
    // A failed save is noted but the object is still returned, so a non-null result alone does not
    // prove that it was stored.
    EXPECT_EQ(engine.SaveTermin(a.get()), 0);
    return a;
}

// Acts on every new dialog of each caption listed, from a thread timer, while open runs (the
// options dialog and then the conflict dialog). The count of dialogs acted on.
struct Act {
    const char* caption;
    std::function<void(HWND)> act;
};
// A timer callback gets no pointer of the caller's, so the list and the count reach DriveAll
// through these globals. They hold one run at a time; null means that none is active.
std::vector<Act>* g_acts = nullptr;
int g_acted = 0;

VOID CALLBACK DriveAll(HWND, UINT, UINT_PTR, DWORD)
{
    // KillTimer does not take back a WM_TIMER already queued. Such a late tick finds null here
    // instead of a list that is gone.
    if (!g_acts)
        return;
    for (const Act& a : *g_acts) {
        HWND dialog = FindWindowA("QUKalDlg", a.caption);
        // The timer goes on ticking while a dialog is open. The "driven" property limits each
        // window to one action, while a later dialog with the same caption is a new window without
        // it and is acted on again.
        if (!dialog || !IsWindowVisible(dialog) || GetPropA(dialog, "driven"))
            continue;
        // Marked before anything else, because PumpFor and the action can dispatch messages and so
        // let the next tick enter this function again.
        SetPropA(dialog, "driven", reinterpret_cast<HANDLE>(1));
        if (DWORD hold = ScreenshotHold())
            PumpFor(hold);
        ++g_acted;
        a.act(dialog);
    }
}

// Works only if open pumps messages on this thread, as a modal dialog does, since the ticks arrive
// through that loop. The list lives in the parameter acts, so g_acts is valid just until this
// function returns. Callers compare the result with the number of dialogs they expect, 0 meaning
// that nothing was asked.
int DriveAllOf(std::vector<Act> acts, const std::function<void()>& open)
{
    g_acts = &acts;
    g_acted = 0;
    // Without a window the system chooses the timer id and ignores the one passed, so the returned
    // value is the one KillTimer needs.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveAll);
    open();
    KillTimer(nullptr, timer);
    g_acts = nullptr;
    return g_acted;
}

// BM_CLICK acts like the user's mouse: the dialog gets its notification and an automatic radio
// button clears the others of its group. Tick only sets the state of the one button and notifies
// nobody.
void Click(HWND dialog, int id)
{
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}
void Tick(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}
bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

std::string ComboText(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, 1050);
    // CB_GETCURSEL gives -1 when nothing is selected, which becomes the empty text.
    LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return "";
    char text[256] = {};
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
}

}   // namespace

// The registration and the store file serve the whole suite, while the calendar window is made
// anew for each test. Items left in Outlook by one test are therefore still there in the next,
// which is why the tests look for their own subjects or entry ids.
class OutlookSyncWinTest : public KalWindowFixture {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(Register(DllPath())) << DllPath();
        std::error_code ec;   // a store left by an earlier run (process ids repeat under Wine)
        fs::remove(StorePath(), ec);
        // The server is loaded into this process and shares its environment, so the variable has
        // to be set before the first test opens Outlook.
        SetEnvironmentVariableA("TIDORA_OUTLOOK_STORE", StorePath().c_str());
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;   // the server, still loaded, may keep the file open
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the suite.
        fs::remove(StorePath(), ec);
    }
    void SetUp() override
    {
        // Set before the base class's SetUp so that the low count already holds there and for the
        // login in OpenAsAdmin. TearDown puts the default back for the tests of other suites.
        KalPassword::SetIterations(1000);
        KalWindowFixture::SetUp();
        KalWindowOpeners openers;
        InstallOutlookSyncDialog(openers);
        SetKalWindowOpeners(openers);
        window = OpenAsAdmin();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when window may still be null. The
        // window goes before the base class takes down what it set up.
        if (window && window->GetHwnd())
            DestroyWindow(window->GetHwnd());
        KalWindowFixture::TearDown();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
    }
    OmbraKalender& K() { return window->GetKalender(); }
    // The command with dialog 144 answered OK; every message box noted in boxes.
    void RunCommand(std::vector<std::string>& boxes, std::function<void(HWND)> onOptions = nullptr)
    {
        BoxScript script;
        {
            // The answerer lives only in this block, which has to cover the whole command. Its
            // notes are copied to boxes afterwards and replace what an earlier run left there.
            BoxAnswerer answerer(script);
            DriveDialog(
                kOptions,
                [&] {
                    window->ExecuteCommand(IDM_SYNC_OUTLOOK);
                    return 0;
                },
                [&](HWND dialog) {
                    if (onOptions)
                        onOptions(dialog);
                    // Posted, not sent, so that the dialog handles OK from its own loop after this
                    // callback has returned.
                    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
                });
        }
        boxes = script.seen;
    }
    KalWindow* window = nullptr;
};

// Both directions from the window's command, then a change on both sides asked with dialog
// 145 and answered by each of its buttons and by Escape.
TEST_F(OutlookSyncWinTest, TheCommandSynchronisesBothWaysAndAsksWithDialog145)
{
    std::unique_ptr<OmbraTermin> stored = StoreTermin(K(), XDatum(3, 5, 2024), 9, 10, kalId, "Window sync");
    ASSERT_NE(stored, nullptr);
    const int32_t objectId = stored->GetId();
    std::vector<std::string> boxes;
    RunCommand(boxes, [&](HWND dialog) {
        EXPECT_EQ(ComboText(dialog), "Office");   // calendar id 0: the own calendar
        for (int id : {1025, 1068, 1024, 1026, 1027, 1011})
            EXPECT_TRUE(Checked(dialog, id)) << id;
        for (int id : {1122, 1028, 1029, 1012, 1013, 1014, 1015})
            EXPECT_FALSE(Checked(dialog, id)) << id;
        // The radio buttons start at 1011 and the setting stores the offset: 1014 - 1011 = 3,
        // which is checked below.
        Click(dialog, 1014);   // ask me
    });
    // The message part is evaluated only when the expectation fails, so boxes[0] is not touched
    // while boxes is empty.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(window->GetSettings().Option("SyncKalId"), kalId);
    EXPECT_EQ(window->GetSettings().Option("SyncOption"), 3);
    std::vector<outlook::Item> items = ItemsNamed("Window sync");
    ASSERT_EQ(items.size(), 1u);
    const std::string entryId = items[0].EntryID;
    // Whatever suspended the window's refresh during the run has been released again.
    EXPECT_EQ(window->GetRefreshSuspend(), 0);

    struct Case {
        const char* name;
        int answerButton;   // 0: Escape
        const char* calendarAfter;
        const char* outlookAfter;
        const char* error;
    };
    // Button 103 carries the calendar's text to Outlook, 104 carries Outlook's to the calendar,
    // and 105 leaves both as they are. Escape also changes neither side but ends the run with an
    // error. Every case first changes both sides, so it does not depend on how the one before
    // ended.
    const Case cases[] = {
        {"103", 103, "Calendar 103", "Calendar 103", ""},
        {"104", 104, "Outlook 104", "Outlook 104", ""},
        {"105", 105, "Calendar 105", "Outlook 105", ""},
        {"Escape", 0, "Calendar Escape", "Outlook Escape", "Error during synchronizing|Abort from user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sleep(1100);   // the item's change time moves on from the last transfer
        std::unique_ptr<OmbraObject> object = K().GetObjectById(objectId);
        ASSERT_NE(object, nullptr);
        static_cast<OmbraTermin*>(object.get())->SetText((std::string("Calendar ") + c.name).c_str());
        ASSERT_EQ(K().SaveObject(object.get()), 0);
        SetSubject(entryId, std::string("Outlook ") + c.name);
        std::vector<std::string> texts;
        BoxScript script;
        {
            BoxAnswerer answerer(script);
            // The options dialog is just confirmed, since "ask me" is still stored from the first
            // run. The expected 2 is that dialog plus exactly one conflict dialog.
            EXPECT_EQ(DriveAllOf({{kOptions, [&](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); }},
                                  {kConflict,
                                   [&](HWND conflict) {
                                       // Read before answering, because the answer closes the
                                       // dialog. The order is the calendar's text and description,
                                       // then Outlook's text and description.
                                       for (int id : {1113, 1111, 1114, 1112})
                                           texts.push_back(ItemText(conflict, id));
                                       if (c.answerButton) {
                                           PostMessageA(conflict, WM_COMMAND, WPARAM(c.answerButton), 0);
                                       } else {
                                           // The key goes to the control with the focus, as from
                                           // the keyboard, so the test covers the dialog's own
                                           // handling of Escape and not just a cancel command.
                                           HWND focus = GetFocus();
                                           PostMessageA(focus ? focus : conflict, WM_KEYDOWN, VK_ESCAPE, 0);
                                       }
                                   }}},
                                 [&] { window->ExecuteCommand(IDM_SYNC_OUTLOOK); }),
                      2);
        }
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[0], std::string("Calendar ") + c.name);
        EXPECT_EQ(texts[1].rfind("Appointment on the ", 0), 0u) << texts[1];
        EXPECT_NE(texts[1].find("\nChanged on the "), std::string::npos) << texts[1];
        EXPECT_EQ(texts[2], std::string("Outlook ") + c.name);
        EXPECT_EQ(texts[3].rfind("Appointment on the ", 0), 0u) << texts[3];
        EXPECT_NE(texts[3].find(" from "), std::string::npos) << texts[3];
        EXPECT_NE(texts[3].find("\nChanged on the "), std::string::npos) << texts[3];
        if (*c.error) {
            ASSERT_EQ(script.seen.size(), 1u);
            // A noted box is its title, a bar and its text.
            EXPECT_EQ(script.seen[0], c.error);
        } else {
            EXPECT_TRUE(script.seen.empty()) << script.seen[0];
        }
        EXPECT_EQ(TextOf(K(), objectId), c.calendarAfter);
        // The subject differs from case to case, so the item is sought by its entry id among all
        // items. Finding it once shows that the run updated it in place.
        items = ItemsNamed("");
        std::vector<outlook::Item> mine;
        for (outlook::Item& item : items)
            if (item.EntryID == entryId)
                mine.push_back(item);
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(mine[0].Props["Subject"].text, c.outlookAfter);
    }

    // An item made in Outlook comes into the calendar; a further run writes nothing.
    ChangeOutlook("object:=invoke(propget(calfolder,\"Items\"),\"Add\")\n"
                  "call propset,object,\"Subject\",\"From Outlook\"\n"
                  "call propset,object,\"Start\",\"" +
                  std::string(OleDateText(XDateTime(4, 5, 2024, 14, 0), 0).GetS()) +
                  "\"\ncall propset,object,\"Duration\",45\ncall invoke,object,\"Save\"\ndone:=1\n");
    // After the Escape case the two sides still differ. RunCommand answers only the options
    // dialog, so with "ask me" left on a conflict dialog would wait for an answer.
    window->GetSettings().SetOption("SyncOption", 0);
    RunCommand(boxes);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    int found = 0;
    // The new object's id is not known, so all ids up to 49 above the first object's are tried.
    // Exactly one hit also rules out a second copy.
    for (int32_t id = 1; id < objectId + 50; ++id)
        if (TextOf(K(), id) == "From Outlook")
            ++found;
    EXPECT_EQ(found, 1);
    const std::vector<outlook::Item> before = OutlookItems();
    RunCommand(boxes);
    EXPECT_EQ(OutlookItems(), before);
}

// OK checks the rights of the login on the chosen calendar kind by kind; a missing right is
// told and keeps the dialog open with the kinds and the calendar already stored.
TEST_F(OutlookSyncWinTest, TheOptionsDialogTellsEachMissingRightAndKeepsWhatItRead)
{
    OmbraLogin* login = K().GetAktLogin();
    ASSERT_NE(login, nullptr);
    OmbraBenutzer* roomKal = AddCalendar(K(), "Room", "", 1);
    ASSERT_NE(roomKal, nullptr);
    const int32_t room = roomKal->GetId();
    AddCalendar(K(), "Branch", "branch.example.org", 0);
    KalWindowSettings& settings = window->GetSettings();
    settings.SetOption("SyncKalId", 999);    // names no calendar: nothing selected
    settings.SetOption("SyncOption", 7);     // no radio button
    settings.syncTo = XDatum(30, 6, 2024);   // cleared in the dialog: an open end
    struct Case {
        bool appointments, events, tasks, privateEntries;
        int32_t rights;
        const char* text;
    };
    const int32_t all = KalRechtAll;
    // Each row removes a single right and ticks only kinds that make this right matter, so just
    // one message can be due. The row for private tasks, for instance, ticks everything but leaves
    // all display and edit rights in place.
    const Case cases[] = {
        {false, false, true, false, all & ~KalRechtChangeAufgabe,
         "You need display and edit rights for tasks in the selected calendar to perform a task-sychronisation!"},
        {true, false, false, false, all & ~KalRechtViewTermin,
         "You need display and edit rights for appointments in the selected calendar to perform a "
         "appointment-sychronisation!"},
        {false, true, false, false, all & ~KalRechtChangeEreignis,
         "You need display and edit rights for events in the selected calendar to perform an event-sychronisation!"},
        {true, true, true, true, all & ~KalRechtPrivateAufgabe,
         "You need private rights for tasks in the selected calendar to perform a private-tasl-sychronisation!"},
        {true, true, false, true, all & ~KalRechtPrivateTermin,
         "You need private rights for appointments in the selected calendar to perform a "
         "private-appointment-sychronisation!"},
        {false, true, false, true, all & ~KalRechtPrivateEreignis,
         "You need private rights for events in the selected calendar to perform a private-event-sychronisation!"},
    };
    BoxScript script;
    INT_PTR result = 0;
    std::vector<std::string> combos;
    {
        BoxAnswerer answerer(script);
        result = DriveDialog(
            kOptions, [&] { return GetKalWindowOpeners().dialogs[144](*window, window->GetHwnd()); },
            [&](HWND dialog) {
                // Noted in a list so that the comparison at the end shows both that the callback
                // ran once and that nothing was selected at the start.
                combos.push_back(ComboText(dialog));
                for (int id = 1011; id <= 1015; ++id)
                    EXPECT_FALSE(Checked(dialog, id)) << id;
                HWND combo = GetDlgItem(dialog, 1050);
                EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);   // no linked calendar
                // The start index -1 makes the search begin at the top of the list.
                SendMessageA(combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("Room"));
                Tick(dialog, 1028, true);
                SYSTEMTIME none = {};
                GetLocalTime(&none);
                // GDT_NONE clears the date field; the time passed along only fills the parameter.
                SendDlgItemMessageA(dialog, 1004, DTM_SETSYSTEMTIME, GDT_NONE, LPARAM(&none));
                for (const Case& c : cases) {
                    login->SetKalRecht(room, c.rights);
                    Tick(dialog, 1025, c.appointments);
                    Tick(dialog, 1068, c.events);
                    Tick(dialog, 1024, c.tasks);
                    Tick(dialog, 1122, c.privateEntries);
                    const size_t seen = script.seen.size();
                    // Sent, so the call returns only after the check and its message box are
                    // through, and the box count can be compared at once.
                    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                    ASSERT_EQ(script.seen.size(), seen + 1) << c.text;
                    EXPECT_EQ(script.seen.back(), std::string("Note|") + c.text);
                    EXPECT_TRUE(IsWindowVisible(dialog));
                    EXPECT_EQ(settings.Option("SyncKalId"), room);
                    EXPECT_EQ(settings.Option("SyncTermine"), c.appointments ? 1 : 0);
                    EXPECT_EQ(settings.Option("SyncAufgaben"), c.tasks ? 1 : 0);
                    EXPECT_EQ(settings.Option("SyncDeleteTidora"), 0);   // not read yet
                }
                login->SetKalRecht(room, all);
                // With all rights restored this OK passes, and the dialog closes with 1.
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            });
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(combos, std::vector<std::string>{""});
    // Tick box 1028 was set from the beginning but is stored only by the OK that passed the rights
    // checks. With no radio button chosen, the invalid 7 becomes 0.
    EXPECT_EQ(settings.Option("SyncDeleteTidora"), 1);
    EXPECT_EQ(settings.Option("SyncOption"), 0);
    EXPECT_FALSE(settings.syncFrom.IsValid());
    EXPECT_FALSE(settings.syncTo.IsValid());

    // A stored date is shown; Cancel changes nothing.
    settings.SetOption("SyncKalId", 0);
    settings.syncFrom = XDatum(1, 2, 2024);
    result = DriveDialog(
        kOptions, [&] { return GetKalWindowOpeners().dialogs[144](*window, window->GetHwnd()); },
        [&](HWND dialog) {
            EXPECT_EQ(ComboText(dialog), "Office");
            SYSTEMTIME st = {};
            EXPECT_EQ(SendDlgItemMessageA(dialog, 1003, DTM_GETSYSTEMTIME, 0, LPARAM(&st)), GDT_VALID);
            // Day, month and two-digit year in one number: 1 * 10000 + 2 * 100 + 24 = 10224 for 1
            // February 2024.
            EXPECT_EQ(st.wDay * 10000 + st.wMonth * 100 + st.wYear % 100, 10224);
            EXPECT_EQ(SendDlgItemMessageA(dialog, 1004, DTM_GETSYSTEMTIME, 0, LPARAM(&st)), GDT_NONE);
            Tick(dialog, 1029, true);
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_EQ(result, 0);
    // Box 1029 was ticked before Cancel and must not be stored. The calendar id also stays 0,
    // although the dialog showed "Office" for it.
    EXPECT_EQ(settings.Option("SyncDeleteOutlook"), 0);
    EXPECT_EQ(settings.Option("SyncKalId"), 0);
}

// The wait window's abort ends the run with "Abort by user"; what was transferred stays, and
// the next run brings the rest over without a duplicate.
TEST_F(OutlookSyncWinTest, AnAbortInTheWaitWindowKeepsWhatWasTransferred)
{
    const int kCount = 120;
    // The days run from 1 to 28 and then start again, so i = 28 falls on 1 June like i = 0. Only
    // the number in the text tells such entries apart.
    for (int i = 0; i < kCount; ++i)
        ASSERT_NE(StoreTermin(K(), XDatum(1 + i % 28, 6, 2024), 8, 9, kalId, "Bulk " + std::to_string(i)), nullptr);
    struct Watch {
        int seenAt = -1;
        bool clicked = false;
    } watch;
    // A lambda used as a timer callback cannot capture anything, so it reaches watch through this
    // static pointer.
    static Watch* s_watch = nullptr;
    s_watch = &watch;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND wait = FindWindowA(nullptr, kWait);
        if (!wait || !IsWindowVisible(wait) || s_watch->clicked)
            return;
        HWND progress = FindWindowExA(wait, nullptr, "msctls_progress32", nullptr);
        char text[256] = {};
        GetWindowTextA(FindWindowExA(wait, nullptr, "Static", nullptr), text, sizeof text);
        const int at = progress ? int(SendMessageA(progress, PBM_GETPOS, 0, 0)) : 0;
        // Waits for the phase that writes calendar appointments to Outlook and for a position of
        // at least 3, so that the abort comes when something has already been transferred.
        if (std::string(text) != "Synchronizing appointments from Tidora" || at < 3)
            return;
        // Set before the pumping and the click, since both can let another tick in, which would
        // click a second time.
        s_watch->clicked = true;
        s_watch->seenAt = at;
        if (DWORD hold = ScreenshotHold())
            PumpFor(hold);
        SendMessageA(FindWindowExA(wait, nullptr, "Button", nullptr), BM_CLICK, 0, 0);
    });
    std::vector<std::string> boxes;
    RunCommand(boxes);
    KillTimer(nullptr, timer);
    s_watch = nullptr;
    ASSERT_TRUE(watch.clicked);
    ASSERT_EQ(boxes.size(), 1u);
    // The wording differs from the "Abort from user" that Escape in the conflict dialog gives; the
    // two texts are not interchangeable.
    EXPECT_EQ(boxes[0], "Error during synchronizing|Abort by user");
    EXPECT_EQ(FindWindowA(nullptr, kWait), nullptr);
    const size_t transferred = ItemsNamed("Bulk ").size();
    // More items may follow between reading the position and the abort, so the position is a lower
    // bound: seen at 3, anything from 3 to 119 passes.
    EXPECT_GE(transferred, size_t(watch.seenAt));
    EXPECT_LT(transferred, size_t(kCount));
    EXPECT_EQ(window->GetRefreshSuspend(), 0);

    RunCommand(boxes);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    std::set<std::string> subjects;
    for (outlook::Item& item : ItemsNamed("Bulk "))
        subjects.insert(item.Props["Subject"].text);
    // Both counts are needed. A missing entry together with a duplicate would still give 120
    // items, but only 119 different subjects.
    EXPECT_EQ(ItemsNamed("Bulk ").size(), size_t(kCount));
    EXPECT_EQ(subjects.size(), size_t(kCount));
}

// The conflict question's Outlook side: an item of 2880 minutes is described as an event
// (also with AllDayEvent 0), from its start date to the date of its end; a recurring task and
// an item that cannot be read are answered "do not synchronise" without the dialog.
TEST_F(OutlookSyncWinTest, TheConflictQuestionDescribesTheItemOrIsNotAsked)
{
    std::unique_ptr<OmbraTermin> object = StoreTermin(K(), XDatum(1, 3, 2024), 9, 10, kalId, "Two days");
    OutlookSyncGui gui(&K(), kalId, ApplicationManager::mainwin, CreateComAutomationProvider());
    ASSERT_STREQ(gui.OpenOutlook().GetS(), "");
    // The script leaves its variable object pointing at the new item, and that is the item
    // ResolveConflict describes. 2880 minutes are two days of 1440, so from 1 March 0:00 the end
    // is 3 March 0:00, the date expected below.
    gui.RunScript("object:=invoke(propget(calfolder,\"Items\"),\"Add\")\n"
                  "call propset,object,\"Subject\",\"Long one\"\n"
                  "call propset,object,\"Start\",\"" +
                  std::string(OleDateText(XDateTime(1, 3, 2024, 0, 0), 0).GetS()) +
                  "\"\ncall propset,object,\"Duration\",2880\ncall propset,object,\"AllDayEvent\",0\n"
                  "call invoke,object,\"Save\"\nquit\n");
    std::string description;
    int answer = -1;
    EXPECT_EQ(DriveAllOf({{kConflict,
                           [&](HWND conflict) {
                               description = ItemText(conflict, 1112);
                               PostMessageA(conflict, WM_COMMAND, 105, 0);
                           }}},
                         [&] { answer = gui.ResolveConflict(object.get(), KalObjectTermin); }),
              1);
    // Button 105 is reported as 2, the same answer that the cases without a dialog give.
    EXPECT_EQ(answer, 2);
    const std::string expected = std::string("Event from the ") + LocaleDatumText(XDatum(1, 3, 2024)).GetS() +
                                 " to the " + LocaleDatumText(XDatum(3, 3, 2024)).GetS() + "\nChanged on the ";
    // Only the beginning is compared, because the time of the change follows and is not known in
    // advance.
    EXPECT_EQ(description.substr(0, expected.size()), expected);

    // Not asked: the same object again in this run, a recurring task, an unreadable item.
    std::unique_ptr<OmbraTermin> other = StoreTermin(K(), XDatum(2, 3, 2024), 9, 10, kalId, "Other");
    // The action is there so that an unexpected dialog would be closed and counted instead of
    // blocking the test.
    EXPECT_EQ(DriveAllOf({{kConflict, [&](HWND conflict) { PostMessageA(conflict, WM_COMMAND, 103, 0); }}},
                         [&] {
                             EXPECT_EQ(gui.ResolveConflict(object.get(), KalObjectTermin), 2);
                             // The object passed is still an appointment; the kind given as the
                             // second argument is what makes this a recurring task.
                             EXPECT_EQ(gui.ResolveConflict(other.get(), KalObjectAufgabeW), 2);
                             // Replaces the item by a plain number, so nothing can be read from it
                             // any more.
                             gui.RunScript("object:=0\nquit\n");
                             EXPECT_EQ(gui.ResolveConflict(other.get(), KalObjectTermin), 2);
                         }),
              0);
    gui.CloseOutlook();
}
