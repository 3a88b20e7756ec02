// The users dialog (136), the rights-schema dialog (200), the user table (201) and the
// display properties sheet under Wine, driven by messages on a logged-in calendar window, with
// real logins and the message boxes answered; then the tables read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "DialogTestData.h"
#include "KalCommandIds.h"
#include "KalPassword.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalSmallDialogs.h"
#include "KalUserDialogState.h"
#include "KalUserDialogs.h"
#include "KalWindowTestSupport.h"
#include "LoginAdministration.h"
#include "RecordingPanes.h"

using namespace kalwintest;

namespace {

// Acts on every new dialog window of each caption (the n-th window of a caption gets the n-th
// act), from a thread timer while the modal loops run.
struct DialogScript {
    // Caption searched for together with the window class. Several scripts may run side by side,
    // one for each kind of dialog a test opens.
    std::string caption;
    std::vector<std::function<void(HWND)>> acts;
    // Index of the act the next window gets. Drive compares it with acts.size() at the end, so an
    // act that never ran fails the test, while surplus windows are merely cancelled.
    size_t next = 0;
};
// A thread timer's callback gets no user data, so the scripts are reached through this pointer. It
// points at Drive's own parameter and is set only while Drive runs.
std::vector<DialogScript>* g_scripts = nullptr;

// Called by whichever message loop is dispatching, including the loop of a nested dialog that an
// act has opened. It is therefore re-entered while an outer act is still waiting inside Press.
VOID CALLBACK DriveScripts(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_scripts)
        return;
    for (DialogScript& script : *g_scripts) {
        HWND dialog = FindWindowA("QUKalDlg", script.caption.c_str());
        // A dialog disabled by a nested modal one is passed over until it is enabled again, and
        // the "driven" mark keeps a window from getting a second act.
        if (!dialog || !IsWindowVisible(dialog) || !IsWindowEnabled(dialog) || GetPropA(dialog, "driven"))
            continue;
        // Marked before the act runs: an act can open a modal loop in which this timer fires
        // again, and an unmarked dialog would then be driven twice.
        SetPropA(dialog, "driven", reinterpret_cast<HANDLE>(1));
        if (DWORD hold = ScreenshotHold())
            PumpFor(hold);
        // The index has moved on before the act is entered, so a window of the same caption opened
        // by that act gets the following one. A window beyond the script is cancelled, so that its
        // modal loop ends and the test does not hang.
        if (script.next < script.acts.size())
            script.acts[script.next++](dialog);
        else
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        // One dialog per tick. Other scripts get their turn at the next tick, which may already
        // come from inside the act just run.
        return;
    }
}

// Runs open while the scripts drive its dialogs and the boxes are answered.
void Drive(std::vector<DialogScript> scripts, BoxScript& boxes, const std::function<void()>& open)
{
    // Has to be set before open, which returns only when the modal dialogs have closed; by then
    // the acts must have run.
    g_scripts = &scripts;
    BoxAnswerer answerer(boxes);
    // Without a window, SetTimer ignores the id passed in and makes up its own, so KillTimer needs
    // the returned value.
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveScripts);
    open();
    KillTimer(nullptr, timer);
    g_scripts = nullptr;
    // The checks inside an act are skipped silently when its dialog never appears; this comparison
    // turns that into a failure.
    for (const DialogScript& script : scripts)
        EXPECT_EQ(script.next, script.acts.size()) << "\"" << script.caption << "\" showed too seldom";
}

// Unlike Press, this acts on the control itself: an automatic check box or radio button changes
// its state and then notifies the dialog.
void Click(HWND dialog, int id)
{
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}
// Returns before the dialog handles the command, so the act is finished when the dialog closes.
// Use Press when the act has to go on after the button's work.
void Post(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, id, 0);
}
// Presses a button and waits for everything it opens (the nested dialogs and boxes are driven
// by the timers meanwhile).
void Press(HWND dialog, int id)
{
    // Only the notification is sent, so a check box pressed this way would keep its state; Click
    // is meant for those.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}
bool Ticked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
// Chooses the entry of that text in a combo box (or list box) as the user would.
void Choose(HWND dialog, int id, const char* text, bool combo = true)
{
    // A start index of -1 searches from the first entry. The whole text must match, though upper
    // and lower case count as equal.
    const LRESULT index =
        SendDlgItemMessageA(dialog, id, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    // A failing ASSERT leaves only this function; the calling act goes on with the old selection.
    ASSERT_GE(index, 0) << text;
    SendDlgItemMessageA(dialog, id, combo ? CB_SETCURSEL : LB_SETCURSEL, index, 0);
    // Setting a selection by message does not notify the parent, so the change notification is
    // sent by hand. The dialog may answer it by putting the old selection back, which is why tests
    // read Chosen afterwards.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                 LPARAM(GetDlgItem(dialog, id)));
}
std::string Chosen(HWND dialog, int id)
{
    const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    // Tests compare against this text too, for example to see that the schema choice was cleared.
    if (index < 0)
        return "(none)";
    char text[256] = {};
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, index, LPARAM(text));
    return text;
}

// Seen boxes are recorded as caption, a bar, then the text.
const char* const kBoxSaveChanges = "Question|Save changes?";

}   // namespace

// Gives each test a file set with the logins admin and anna and a calendar window opened as admin.
// The tests edit through the dialogs and then check with freshly built OmbraLogin objects, so they
// see what was stored and not what a dialog still holds.
class UserDialogsWinTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        // The setting is static and outlives the test, so TearDown has to put the default back. It
        // comes first so that it covers all later steps of the set-up.
        KalPassword::SetIterations(1000);   // the logins made here need no strong hashes
        KalWindowFixture::SetUp();
        KalWindowOpeners openers;
        InstallSmallDialogs(openers);
        InstallUserDialogs(openers);
        // Put in place before the window is opened, so that the commands the tests send find these
        // dialogs.
        SetKalWindowOpeners(openers);
        fs = engine->GetFileSet();
        annaId = dialogtest::AddLogin(*engine, "anna", {{kalId, 0x1ff}});
        OmbraLogin anna(fs, annaId);
        // Tests rely on this default calendar: a schema's rights for "the default calendar" land
        // on kalId for anna, and her calendar cell in the user table shows it.
        anna.SetDefaultKal(kalId);
        ASSERT_EQ(anna.Save(fs), 0);
        window = OpenAsAdmin();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // window is still null when an ASSERT in SetUp failed early, and has no handle once a test
        // has closed it.
        if (window && window->GetHwnd())
            DestroyWindow(window->GetHwnd());
        KalWindowFixture::TearDown();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
    }
    void Users(std::vector<DialogScript> scripts, BoxScript& boxes)
    {
        // Returns after the users dialog has closed, so what the acts captured by reference can be
        // checked right after the call.
        Drive(std::move(scripts), boxes, [&] { window->ExecuteCommand(IDM_USERS); });
    }
    bool LogsIn(const char* name, const char* password) { return OmbraLogin(fs, name, password).IsValid() != 0; }
    // Counts the rights rows of one login or schema. Column 1 holds the owner's id in both tables
    // this is used for.
    long RightsRows(long table, int32_t owner)
    {
        KalTransaction tx(1);
        TBed cond(1, TBed::Equal, long(owner));
        KalSelect select(fs, table, &cond);
        long count = 0;
        // The owner is compared again on each row, so the count does not depend on how exactly the
        // select applies the condition.
        for (long i = 0; i < select.Count(); ++i)
            if (select.Row(i).Long(1) == owner)
                ++count;
        return count;
    }

    KalWindow* window = nullptr;
    FileSet* fs = nullptr;
    int32_t annaId = 0;
};

TEST_F(UserDialogsWinTest, OkWithAnUntouchedPasswordKeepsTheRecord)
{
    // The password box is filled with the stored record itself. OK must recognise that text as
    // untouched: were it hashed as a newly typed password, kPassword would no longer log in. The
    // empty box list shows that nothing was asked either.
    const std::string record = OmbraLogin(fs, adminId).GetPasswordRecord();
    std::string shownLogin, shownPassword;
    BoxScript boxes;
    Users({{"Users", {[&](HWND d) {
                shownLogin = Chosen(d, 1011);
                shownPassword = ItemText(d, 1002);
                Post(d, IDOK);
            }}}},
          boxes);
    EXPECT_EQ(shownLogin, "admin");   // the active login
    EXPECT_EQ(shownPassword, record);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(OmbraLogin(fs, adminId).GetPasswordRecord(), record);
    EXPECT_TRUE(LogsIn("admin", kPassword));
}

// OK is pressed three times, but only the last two open the confirmation. If the overlong password
// also opened it, the two confirmation acts would be used up one press too early.
TEST_F(UserDialogsWinTest, ANewPasswordIsConfirmedFirstAndThenAloneLogsIn)
{
    bool stayedAfterRefusals = false;
    BoxScript boxes;
    Users({{"Users", {[&](HWND d) {
                Choose(d, 1011, "anna");
                // One character over the limit: 49 where the message names 48.
                SetDlgItemTextA(d, 1002, std::string(kMaxTypedPassword + 1, 'p').c_str());
                Press(d, IDOK);   // refused: too long, nothing asked
                SetDlgItemTextA(d, 1002, "Fresh-1 ");
                Press(d, IDOK);   // retyped differently: 303
                // A refused OK must leave the dialog open and still on anna, or the third press
                // would store for another login.
                stayedAfterRefusals = IsWindow(d) && Chosen(d, 1011) == "anna";
                Press(d, IDOK);   // retyped alike: stored, closed
            }}},
           {"Confirm password",
            {[](HWND c) {
                 // Lacks the trailing blank of "Fresh-1 ". The refusal shows that blanks count, as
                 // do the two logins tried at the end.
                 SetDlgItemTextA(c, 1009, "Fresh-1");
                 Post(c, IDOK);
             },
             [](HWND c) {
                 SetDlgItemTextA(c, 1009, "Fresh-1 ");
                 Post(c, IDOK);
             }}}},
          boxes);
    EXPECT_TRUE(stayedAfterRefusals);
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0], "Attention|A password may have at most 48 characters!");
    EXPECT_EQ(boxes.seen[1], "Attention|Passwords are not identical!");
    EXPECT_TRUE(LogsIn("anna", "Fresh-1 "));
    EXPECT_FALSE(LogsIn("anna", "Fresh-1"));
    // The old password must stop working as well; the new one replaces it.
    EXPECT_FALSE(LogsIn("anna", dialogtest::kUserPassword));
}

TEST_F(UserDialogsWinTest, OnlyTheWebBoxChangedAsksBeforeAnotherLoginIsShown)
{
    BoxScript boxes;
    // Used in turn: the first attempt to leave anna is cancelled, the second one drops the change.
    boxes.answers = {IDCANCEL, IDNO};
    std::string afterCancel, afterNo;
    Users({{"Users", {[&](HWND d) {
                Choose(d, 1011, "anna");
                Click(d, 1021);
                Choose(d, 1011, "admin");   // Cancel: stays on anna
                // The combo box had already moved to admin when the question came, so Cancel has
                // to set it back to anna.
                afterCancel = Chosen(d, 1011);
                Choose(d, 1011, "admin");   // No: drops the change
                afterNo = Chosen(d, 1011);
                // After No nothing is pending, so closing must not ask again; a third box would
                // break the comparison of boxes.seen.
                Press(d, IDCANCEL);
            }}}},
          boxes);
    EXPECT_EQ(boxes.seen, (std::vector<std::string>{kBoxSaveChanges, kBoxSaveChanges}));
    EXPECT_EQ(afterCancel, "anna");
    EXPECT_EQ(afterNo, "admin");
    // Bit 0 of the stored rights stays clear, so the ticked web box was not written by either
    // answer.
    EXPECT_EQ(OmbraLogin(fs, annaId).GetRechte() & 1, 0);
}

TEST_F(UserDialogsWinTest, DeleteTakesTheRightsRowsButNeverTheLastAdministrator)
{
    BoxScript boxes;
    std::string afterDelete;
    Users({{"Users", {[&](HWND d) {
                // The dialog opens on the active login, so this press aims at admin without
                // choosing it first.
                Press(d, 1005);   // admin: the last administrator
                Choose(d, 1011, "anna");
                Press(d, 1005);
                afterDelete = Chosen(d, 1011);
                Press(d, IDCANCEL);
            }}}},
          boxes);
    // The refusal is the only box, so anna was deleted without a question.
    EXPECT_EQ(boxes.seen, (std::vector<std::string>{
                              "Note|This is the last user with administrator-rights. You can't remove this user."}));
    EXPECT_EQ(afterDelete, "admin");   // the active login again
    EXPECT_TRUE(OmbraLogin(fs, adminId).IsStored());
    EXPECT_FALSE(OmbraLogin(fs, annaId).IsStored());
    // SetUp gave anna rights on kalId, so a count of zero means that those rows went with her.
    EXPECT_EQ(RightsRows(KalTable::LoginRights, annaId), 0);
}

TEST_F(UserDialogsWinTest, ASchemaReplacesTheRightsAtOnceAndMarksTheLogin)
{
    OmbraLogin schema(fs, engine->GetNextId(1), 1);
    schema.SetName("Readers");
    // Key 1 stands for the default calendar and is replaced by the real one when a login takes the
    // schema; for anna that is kalId.
    schema.SetKalRecht(1, 0x7);   // the default calendar of whoever takes it
    ASSERT_EQ(schema.SaveRightSchema(fs), 0);
    BoxScript boxes;
    boxes.answers = {IDYES};
    // Both start with the opposite of the expected value, so they cannot pass unless the act has
    // set them.
    bool viewTicked = false, editTicked = true;
    std::string schemaAfterBox;
    Users({{"Users", {[&](HWND d) {
                Choose(d, 1011, "anna");
                Choose(d, 1007, "Office", false);
                Choose(d, 1008, "Readers");
                // Anna starts with 0x1ff. Taking over the schema must replace this, not add to it:
                // the three boxes of 0x7 are ticked and 1016, ticked before, is now clear.
                viewTicked = Ticked(d, 1013) && Ticked(d, 1014) && Ticked(d, 1015);
                editTicked = Ticked(d, 1016);
                Click(d, 1016);   // a rights box clears the schema choice
                schemaAfterBox = Chosen(d, 1008);
                Press(d, IDCANCEL);   // "Save changes?" Yes
            }}}},
          boxes);
    EXPECT_TRUE(viewTicked);
    EXPECT_FALSE(editTicked);
    EXPECT_EQ(schemaAfterBox, "(none)");
    EXPECT_EQ(boxes.seen, (std::vector<std::string>{kBoxSaveChanges}));
    // 0x7 came from the schema and 0x20 from the click on 1016, giving 0x27. The other bits of the
    // former 0x1ff are gone.
    EXPECT_EQ(OmbraLogin(fs, annaId).GetKalRecht(kalId), 0x7 | 0x20);
}

TEST_F(UserDialogsWinTest, RightsOfAnAdministratorShowTheNoteAndAreStored)
{
    const int32_t before = OmbraLogin(fs, adminId).GetKalRecht(kalId);
    BoxScript boxes;
    Users({{"Users", {[&](HWND d) {
                Choose(d, 1007, "Office", false);
                // Toggles a single right, which is why the check at the end flips 0x400 in the old
                // value and holds whichever way the box stood before.
                Click(d, 1123);
                Press(d, IDOK);
            }}}},
          boxes);
    ASSERT_EQ(boxes.seen.size(), 1u);
    // Compares just the first 20 characters, enough to tell this note from others without fixing
    // its whole wording.
    EXPECT_EQ(boxes.seen[0].substr(0, 20), "Note|The user has ad");
    EXPECT_EQ(OmbraLogin(fs, adminId).GetKalRecht(kalId), before ^ 0x400);
}

TEST_F(UserDialogsWinTest, NewStoresANeuThatCannotLogInWithoutAPassword)
{
    BoxScript boxes;
    std::string shown;
    Users({{"Users", {[&](HWND d) {
                // The login is stored by this press already; the Cancel further down does not take
                // it back.
                Press(d, 1004);
                shown = Chosen(d, 1011) + "|" + ItemText(d, 1009) + "|" + (Ticked(d, 1012) ? "admin" : "");
                Press(d, IDCANCEL);   // unchanged: closes without a question
            }}}},
          boxes);
    EXPECT_EQ(shown, "Neu|Neu|admin");
    EXPECT_TRUE(boxes.seen.empty());
    std::vector<LoginRow> rows = ReadLoginRows(fs);
    // admin, anna and the new one, which comes last.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].name, "Neu");
    // A login without a password must not be open to an empty one.
    EXPECT_FALSE(LogsIn("Neu", ""));
}

TEST_F(UserDialogsWinTest, RightSchemasAreMadeAtOnceAndKeepTheDefaultCalendarUnderOne)
{
    BoxScript boxes;
    std::string firstCalendar;
    Users({{"Users", {[&](HWND d) {
                // Returns only after the schema dialog has closed; its own script below runs
                // during this call.
                Press(d, 1010);
                Press(d, IDCANCEL);
            }}},
           {"Configure rights schema", {[&](HWND s) {
                Press(s, 1004);
                // Checked inside the act, before OK is pressed, since afterwards it would not show
                // when the row was written.
                EXPECT_EQ(ReadSchemaRows(fs).size(), 1u);   // stored at once
                char text[128] = {};
                SendDlgItemMessageA(s, 1007, LB_GETTEXT, 0, LPARAM(text));
                firstCalendar = text;
                // Selecting the first entry directs the following click on 1013 to the default
                // calendar's rights.
                Choose(s, 1007, text, false);
                Click(s, 1013);
                SetDlgItemTextA(s, 1009, "Team leads");
                Press(s, IDOK);
            }}}},
          boxes);
    EXPECT_EQ(firstCalendar, "-Default calendar of the user-");
    std::vector<LoginRow> schemas = ReadSchemaRows(fs);
    ASSERT_EQ(schemas.size(), 1u);
    EXPECT_EQ(schemas[0].name, "Team leads");
    // The rights of the first list entry are stored under calendar key 1, not under the id of a
    // real calendar; box 1013 is bit 0x4.
    EXPECT_EQ(OmbraLogin(fs, schemas[0].id, 1).GetKalRecht(1), 0x4);
}

TEST_F(UserDialogsWinTest, RightSchemaDeleteRemovesItsRows)
{
    OmbraLogin schema(fs, engine->GetNextId(1), 1);
    schema.SetName("Old");
    // Gives the schema a rights row of its own, so that the count after the deletion has something
    // to lose.
    schema.SetKalRecht(kalId, 0x1);
    ASSERT_EQ(schema.SaveRightSchema(fs), 0);
    BoxScript boxes;
    Users({{"Users", {[&](HWND d) {
                Press(d, 1010);
                Press(d, IDCANCEL);
            }}},
           {"Configure rights schema", {[&](HWND s) {
                Choose(s, 1011, "Old");
                Press(s, 1005);
                Press(s, IDOK);
            }}}},
          boxes);
    EXPECT_TRUE(ReadSchemaRows(fs).empty());
    EXPECT_EQ(RightsRows(KalTable::SchemaRights, schema.GetId()), 0);
}

// Talks to the table dialog as its grid would: each ask sends message kBase + n and keeps the
// answer, while Input fills cells directly. Columns used are 2 name, 3 password, 4 password
// retyped, 5 default calendar, 8 schema and 9 id. Row 0 is the title and the last row stays empty
// for a new login.
TEST_F(UserDialogsWinTest, TheUserTableChecksThenStoresTypedPastedAndMarkedRows)
{
    // Carl is there to be marked for deletion; he sits in row 3, behind admin and anna.
    const int32_t carlId = dialogtest::AddLogin(*engine, "carl", {});
    constexpr UINT kBase = 1690;
    BoxScript boxes;
    std::vector<LRESULT> answers;
    int firstRows = 0, gridWidth = 0, clientWidth = 0, okLeft = 0, minWidth = 0, cursorColumn = 0, cursorRow = 0;
    std::string annaKalCell;
    Users({{"Users", {[&](HWND d) {
                Press(d, 3);
                Press(d, IDCANCEL);
            }}},
           {"Benutzer konfigurieren", {[&](HWND t) {
                KalUserDialogState& state = window->UserDialogs();
                ASSERT_NE(state.UserGrid, nullptr);
                SysGrid& grid = *state.UserGrid;
                firstRows = grid.GetExtentY();   // title, admin, anna, carl, the empty row
                // The cell holds the number of the list entry, not the calendar's name: "1" is
                // "Office", the value accepted by the check below.
                annaKalCell = grid.GetTextDirect(5, 2);
                auto ask = [&](int n, WPARAM w, LPARAM l) { answers.push_back(SendMessageA(t, kBase + n, w, l)); };
                ask(0, 1, 4);    // "Delete?" of the empty row: no
                ask(0, 0, 1);    // the title column: no
                ask(0, 2, 1);    // a name: yes
                ask(18, 3, 0);   // password columns
                ask(18, 5, 0);
                ask(19, 4, 0);   // no copying of passwords
                ask(19, 2, 0);
                ask(20, 5, LPARAM("1"));   // "Office"
                ask(20, 5, LPARAM("2"));   // no such calendar entry
                ask(20, 8, LPARAM("1"));   // no schemas exist
                ask(20, 2, LPARAM("any"));
                // Typing into the last row makes a new login and a fresh empty row.
                grid.SetCursor(2, 4);
                // The typed name turns row 4 into a login and adds an empty row 5, where the paste
                // then starts.
                ask(1, 2, LPARAM("dora"));
                grid.Input(3, 4, "Dora pw ");
                grid.Input(4, 4, "Dora pw ");
                // Two pasted lines at the new empty row become new logins.
                grid.SetCursor(2, 5);
                sysgrid::GridPasteRecord paste{grid.GetHwnd(), 9, 2};
                // Announces the paste before the cells arrive. Two lines from row 5 on need rows 5
                // and 6, with a new empty row 7 after them.
                ask(21, 0, LPARAM(&paste));
                grid.Input(2, 5, "emil");
                grid.Input(3, 5, "Emil-pw");
                grid.Input(4, 5, "Emil-pw");
                grid.Input(9, 5, "4711");   // an id pasted along is not taken
                grid.Input(2, 6, "fred");
                grid.Input(3, 6, "Fred-pw");
                grid.Input(4, 6, "Fred-pw");
                // The cursor goes back to the first pasted cell, so the end of the paste is
                // reported from the place where it began.
                grid.SetCursor(2, 5);
                ask(22, 0, LPARAM(&paste));
                // The Delete key: a stored login is marked, a new row goes, the last row stays.
                ask(24, 1, 3);
                // Row 6 is fred, not stored yet, so the answer is 2 and the row may go at once.
                // Carl in row 3 gets 0 and vanishes from the store only with OK.
                ask(24, 1, 6);
                ask(24, 1, grid.GetExtentY() - 1);
                grid.DeleteRows(6, 1);   // what the grid does with the answer 2
                // Anna's retyped password differs: refused, the cursor on her password cell.
                grid.Input(3, 2, "a");
                grid.Input(4, 2, "b");
                Press(t, IDOK);
                // The cursor was last set to column 2, row 5. Finding it at column 3, row 2 shows
                // that the refused OK moved it to the faulty cell.
                cursorColumn = grid.GetCursorX();
                cursorRow = grid.GetCursorY();
                // With both password cells empty again, anna keeps her old password and the second
                // OK can go through.
                grid.Input(3, 2, "");
                grid.Input(4, 2, "");
                // Resizing keeps the margins; the minimum track size holds.
                SetWindowPos(t, nullptr, 0, 0, 900, 560, SWP_NOMOVE | SWP_NOZORDER);
                RECT client, g;
                GetClientRect(t, &client);
                GetWindowRect(grid.GetHwnd(), &g);
                // The grid is to span the client area less the OK button's left margin on each
                // side, whatever width the window frame takes.
                gridWidth = g.right - g.left;
                clientWidth = client.right;
                okLeft = state.okLeft;
                MINMAXINFO info = {};
                SendMessageA(t, WM_GETMINMAXINFO, 0, LPARAM(&info));
                minWidth = info.ptMinTrackSize.x;
                EXPECT_EQ(minWidth, state.minWidth);
                Press(t, IDOK);
            }}}},
          boxes);
    EXPECT_EQ(firstRows, 5);
    EXPECT_EQ(annaKalCell, "1");
    // In the order of the asks: 0, 0, 1 for "Delete?"; 1, 0 for password columns; 0, 1 for
    // copying; 1, 0, 0, 1 for cell values; 0 for the typed name; 1, 0 around the paste; 0, 2, 0
    // for the Delete key.
    EXPECT_EQ(answers, (std::vector<LRESULT>{0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 2, 0}));
    EXPECT_EQ(boxes.seen, (std::vector<std::string>{"Note|The passwords are not identical!"}));
    EXPECT_EQ(cursorColumn, 3);
    EXPECT_EQ(cursorRow, 2);
    EXPECT_EQ(gridWidth, clientWidth - 2 * okLeft);
    EXPECT_GT(minWidth, 0);
    EXPECT_FALSE(OmbraLogin(fs, carlId).IsStored());
    EXPECT_TRUE(LogsIn("anna", dialogtest::kUserPassword));   // empty password cells: unchanged
    EXPECT_TRUE(LogsIn("dora", "Dora pw "));                  // trailing blanks kept
    EXPECT_TRUE(LogsIn("emil", "Emil-pw"));
    // Fred's row was removed before OK, so no login may come of it, although both his passwords
    // matched.
    EXPECT_FALSE(LogsIn("fred", "Fred-pw"));
    EXPECT_FALSE(OmbraLogin(fs, 4711).IsStored());
    EXPECT_TRUE(LogsIn("admin", kPassword));
}

namespace {

// Drives the display properties sheet (a "#32770" window, not the client's dialog class): act
// gets the sheet once it shows.
std::function<void(HWND)>* g_sheetAct = nullptr;

// Does not close the sheet itself; the act has to press a button, or the modal loop goes on.
VOID CALLBACK DriveSheet(HWND, UINT, UINT_PTR, DWORD)
{
    HWND sheet = FindWindowA("#32770", "Display-properties");
    if (!g_sheetAct || !sheet || !IsWindowVisible(sheet) || GetPropA(sheet, "driven"))
        return;
    SetPropA(sheet, "driven", reinterpret_cast<HANDLE>(1));
    if (DWORD hold = ScreenshotHold())
        PumpFor(hold);
    (*g_sheetAct)(sheet);
}

// Shows page i and answers its window (pages are made when first shown).
HWND ShowPage(HWND sheet, int i)
{
    // A page that was never shown has no window and takes no part in OK, so a test must visit each
    // page it wants applied.
    PropSheet_SetCurSel(sheet, nullptr, i);
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    if (DWORD hold = ScreenshotHold())
        PumpFor(hold);
    return page;
}

}   // namespace

// Takes over the logins and the window set-up, then prepares settings that the pages cannot show
// or do not edit, to see whether they survive.
class ViewSettingsWinTest : public UserDialogsWinTest {
protected:
    void SetUp() override
    {
        UserDialogsWinTest::SetUp();
        // The recording panes are installed between the two windows, since the first one was
        // opened with the default panes.
        DestroyWindow(window->GetHwnd());   // again, with panes that record the reloads
        InstallRecordingPanes();
        window = OpenAsAdmin();
        ASSERT_NE(window, nullptr);
        KalWindowSettings& settings = window->GetSettings();
        // 45 is not in the minutes list, 7 lies above the last mode and TagShowMnr is on no page.
        // None of them may be changed by the sheet.
        settings.SetOption("TagEintragMinuten", 45);
        settings.SetOption("DayTabShowMode", 7);
        settings.SetOption("TagShowMnr", 0);
    }
    void TearDown() override
    {
        // The window is destroyed first, while its recording panes are still the installed ones.
        UserDialogsWinTest::TearDown();
        RestoreDefaultPanes();
    }
    // Opens the sheet, lets act edit it and press a button; true when the views were reloaded.
    bool RunSheet(std::function<void(HWND)> act)
    {
        g_sheetAct = &act;
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveSheet);
        // Cleared just before the command, so that a reload from opening the window is not taken
        // for one caused by the sheet.
        g_paneLog.clear();
        window->ExecuteCommand(IDM_VIEW_SETTINGS);
        KillTimer(nullptr, timer);
        g_sheetAct = nullptr;
        for (const std::string& line : g_paneLog)
            if (line == "day Reload 1 0")
                return true;
        return false;
    }
    int32_t Option(const char* key) { return window->GetSettings().Option(key); }
};

TEST_F(ViewSettingsWinTest, OkTakesEveryPageByItsRules)
{
    int minutesShown = 0, modeButtons = -1;
    const bool reloaded = RunSheet([&](HWND sheet) {
        HWND day = ShowPage(sheet, 0);
        minutesShown = int(SendDlgItemMessageA(day, 1060, CB_GETCURSEL, 0, 0));
        SetDlgItemTextA(day, 102, "3");
        // Only hour and minute matter for the setting: 7 * 60 + 30 = 450, the value expected for
        // TagStartAt.
        SYSTEMTIME t = {1990, 1, 1, 1, 7, 30, 0, 0};
        SendDlgItemMessageA(day, 1085, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&t));
        CheckDlgButton(day, 1090, BST_UNCHECKED);
        HWND week = ShowPage(sheet, 1);
        SetDlgItemTextA(week, 102, "3");
        SetDlgItemTextA(week, 103, "0");
        // A real click, so that the other button of the pair is cleared as well.
        SendDlgItemMessageA(week, 1012, BM_CLICK, 0, 0);
        HWND tasks = ShowPage(sheet, 2);
        SetDlgItemTextA(tasks, 102, "25");
        SendDlgItemMessageA(tasks, 1006, BM_CLICK, 0, 0);
        HWND calendar = ShowPage(sheet, 3);
        // Adds up how many of the three mode buttons are checked. The start value -1 would reveal
        // an act that never got here.
        modeButtons = Ticked(calendar, 1011) + Ticked(calendar, 1014) + Ticked(calendar, 1116);
        // The button press is posted, so the act returns before the sheet handles it and closes.
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(minutesShown, -1);   // 45 is no entry of the list
    EXPECT_EQ(modeButtons, 0);     // a mode above 3 shows no button
    EXPECT_EQ(Option("TagEintragMinuten"), 45);
    // The typed 3 was raised to the lower bound 8. In the same way the week page's 3 becomes 4 and
    // its 0 becomes 1, while 25 on the tasks page is lowered to 20.
    EXPECT_EQ(Option("TagEntrySize"), 8);
    EXPECT_EQ(Option("TagStartAt"), 450);
    EXPECT_EQ(Option("TagShowPrivat"), 0);
    EXPECT_EQ(Option("WochEntrySize"), 4);
    EXPECT_EQ(Option("WochEreignisZeilen"), 1);
    EXPECT_EQ(Option("WochAnsichtZeile1"), 1);   // two lines
    EXPECT_EQ(Option("VollAufSpalten"), 20);
    EXPECT_EQ(Option("AufErledigtDisplay"), 3);
    EXPECT_EQ(Option("DayTabShowMode"), 7);
    EXPECT_EQ(Option("TagShowMnr"), 0);   // no page edits it
}

TEST_F(ViewSettingsWinTest, CancelKeepsEveryValueAndStillReloadsTheViews)
{
    const int32_t before = Option("TagEntrySize");
    const bool reloaded = RunSheet([&](HWND sheet) {
        HWND day = ShowPage(sheet, 0);
        SetDlgItemTextA(day, 102, "55");
        // Leaving the edited page must not store its value either; only OK may do that.
        ShowPage(sheet, 2);
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(Option("TagEntrySize"), before);
    EXPECT_EQ(Option("TagEintragMinuten"), 45);
}
