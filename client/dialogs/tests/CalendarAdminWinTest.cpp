// The calendar administration dialogs under Wine, each opened as the calendar window's command
// opens it, driven by messages through its cases, then what the engine stored read back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CalendarAdminDialogs.h"
#include "CalendarAdminTexts.h"
#include "DateTimeTexts.h"
#include "DialogDriver.h"
#include "DialogTestData.h"
#include "GridCellText.h"
#include "HolidayRules.h"
#include "KalCommandIds.h"
#include "KalPassword.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalSelections.h"
#include "KalWindowTestSupport.h"
#include "KalenderTableRows.h"
#include "SysGrid.h"

using namespace kalwintest;
using dialogtest::DriveDialog;

namespace {

// BM_CLICK is sent, so the dialog has dealt with the click, and with any box it opens, when this
// returns.
void Click(HWND dialog, int id)
{
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}
// Posted, not sent, so the act can finish and return before the dialog handles the command. The
// tests use it for commands that end the dialog.
void Command(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}
bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != 0;
}

// Reads all entries in the order shown. List boxes and combo boxes need different messages for the
// same thing, which combo selects. An entry has to fit into 255 characters.
std::vector<std::string> ListTexts(HWND dialog, int id, bool combo = false)
{
    std::vector<std::string> texts;
    HWND list = GetDlgItem(dialog, id);
    const LRESULT count = SendMessageA(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[256] = {};
        SendMessageA(list, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// Selects an entry as a user does: the selection, then the notification to the dialog.
void ChooseEntry(HWND dialog, int id, int index, bool combo = false)
{
    HWND list = GetDlgItem(dialog, id);
    SendMessageA(list, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(index), 0);
    // Setting a selection by message raises no notification, so without this line the dialog would
    // not react to the change.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, combo ? CBN_SELCHANGE : LBN_SELCHANGE), LPARAM(list));
}

void SetPickerDate(HWND dialog, int id, XDatum date)
{
    SYSTEMTIME t = {};
    t.wYear = WORD(date.GetYear());
    t.wMonth = WORD(date.GetMonth());
    t.wDay = WORD(date.GetDay());
    // GDT_VALID also ticks the box of a picker that may be without a date.
    SendDlgItemMessageA(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
}

// The grid over a dialog's placeholder (the first child of the grid's class).
SysGrid* GridOf(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = {};
        GetClassNameA(child, name, sizeof name);
        // The class name is searched for "Grid" and the window's object is then taken as a SysGrid
        // without a further check, so a dialog must have no other class with that word before its
        // grid. Callers assert that the result is not null.
        if (std::string(name).find("Grid") != std::string::npos)
            return static_cast<SysGrid*>(AppWindowObject::FromWindow(child));
    }
    return nullptr;
}

// Types a text into a grid cell as the user's input would arrive: cursor there, the commit.
void TypeIntoCell(HWND dialog, SysGrid& grid, int base, int column, int row, const char* text)
{
    grid.SetCursor(column, row);
    // The dialog is asked first, as it would be by the grid. If it refuses the cell, nothing is
    // typed and the test notices by the unchanged content.
    if (SendMessageA(dialog, UINT(base + sysgrid::SGN_MAYEDIT), WPARAM(column), LPARAM(row)) == 0)
        return;
    // Only a text the dialog accepts is put into the cell.
    if (SendMessageA(dialog, UINT(base + sysgrid::SGN_COMMIT), WPARAM(column), reinterpret_cast<LPARAM>(text)))
        grid.Input(column, row, text);
}

// Drives several dialogs at once (a dialog and the dialogs it opens): each new visible window
// of a caption gets that caption's act, once. Screenshot holds as DriveDialog.
struct Drives {
    // Pairs of a window caption and what to do with that dialog. The acts run when their dialogs
    // appear, whatever their order here; acted counts the runs by caption.
    std::vector<std::pair<std::string, std::function<void(HWND)>>> acts;
    std::map<std::string, int> acted;
};
// A timer procedure gets no argument of its own, so the running set is passed through this
// pointer. It is null outside DriveAll.
Drives* g_drives = nullptr;

// Looks for one new dialog per tick. An act that opens a further modal dialog blocks inside it,
// but that dialog's message loop goes on dispatching this timer, so the nested dialog gets its act
// while the outer act still waits.
VOID CALLBACK DrivesTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_drives)
        return;
    for (auto& [caption, act] : g_drives->acts) {
        HWND dialog = FindWindowA("QUKalDlg", caption.c_str());
        if (!dialog || !IsWindowVisible(dialog) || GetPropA(dialog, "driven"))
            continue;
        // Marked before anything else, since the hold and the act can both pump messages and bring
        // the next tick in here while this window is still visible.
        SetPropA(dialog, "driven", reinterpret_cast<HANDLE>(1));
        if (DWORD hold = ScreenshotHold())
            PumpFor(hold);
        // Counted before the act runs, so a dialog whose act stops at a failed assertion is not
        // also reported as never shown.
        ++g_drives->acted[caption];
        act(dialog);
        // An act may have closed or opened windows, so the remaining captions wait for the next
        // tick.
        return;
    }
}

// Runs open, which blocks until the dialogs are closed, with the timer driving them meanwhile. A
// caption whose dialog never came up fails the test.
template <class Open>
void DriveAll(Drives& drives, Open open)
{
    g_drives = &drives;
    // Without a window SetTimer chooses the id itself, and KillTimer needs the returned one.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DrivesTimer);
    open();
    KillTimer(nullptr, timer);
    g_drives = nullptr;
    for (auto& [caption, act] : drives.acts)
        EXPECT_GT(drives.acted[caption], 0) << caption << " never showed";
}

}   // namespace

class CalendarAdminWinTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        // Lowered before the fixture's own SetUp, so that whatever it hashes is quick already;
        // TearDown restores the default last.
        KalPassword::SetIterations(1000);
        KalWindowFixture::SetUp();
        KalWindowOpeners openers;
        // The commands reach the dialogs through these openers, so they are set before the window
        // is opened.
        InstallCalendarAdmin(openers);
        SetKalWindowOpeners(openers);
        window = OpenAsAdmin();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // A test may have closed the window itself, so its handle is checked. The window goes
        // before the fixture takes down what it uses.
        if (window && window->GetHwnd())
            DestroyWindow(window->GetHwnd());
        KalWindowFixture::TearDown();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
    }
    OmbraKalender& K() { return window->GetKalender(); }
    FileSet* Fs() { return K().GetFileSet(); }
    // Loads a calendar afresh from the file set, past the engine's list in memory. The result of
    // Load is not looked at: for a deleted calendar the record comes back with an empty name.
    OmbraBenutzer Stored(int32_t id)
    {
        OmbraBenutzer kal;
        kal.Load(Fs(), id);
        return kal;
    }
    KalWindow* window = nullptr;
};

// ---- 124: deleting old entries --------------------------------------------------------------------

TEST_F(CalendarAdminWinTest, DeleteOlderAsksAndOnlyYesDeletes)
{
    // One entry from 2020, older than the cut at the start of 2021, so a deletion would take it.
    auto old = dialogtest::StoreTermin(K(), XDatum(3, 2, 2020), 9, 0, 10, 0, {kalId});
    const XDatum cut(1, 1, 2021);
    // IDYES has to be last: it removes the entry the other two answers must leave in place.
    for (int answer : {IDNO, IDCANCEL, IDYES}) {
        // A new script for each round, so that seen holds the box of this round and nothing from
        // the one before.
        BoxScript boxes;
        boxes.answers = {answer};
        BoxAnswerer answerer(boxes);
        DriveDialog(
            "Delete all objects older than",
            [&] {
                window->ExecuteCommand(IDM_DELETE_OLD);
                return 0;
            },
            [&](HWND dialog) {
                SetPickerDate(dialog, 1084, cut);
                Command(dialog, IDOK);
            });
        ASSERT_EQ(boxes.seen.size(), 1u);
        // A seen box is recorded as its caption, a bar and its text.
        EXPECT_EQ(boxes.seen[0],
                  std::string("Attention!|") + FormatAdminText(347, {DateTimeTexts().GetDatumText(cut).GetS()}));
        auto stored = K().GetObjectById(old->GetId());
        // The entry is looked up by id again after each round: still there for No and Cancel, gone
        // for Yes.
        EXPECT_EQ(stored != nullptr, answer != IDYES) << answer;
    }
    // Cancel in the dialog asks nothing.
    BoxScript none;
    // The script has no answers; a box that appeared would show up in seen.
    BoxAnswerer answerer(none);
    DriveDialog(
        "Delete all objects older than",
        [&] {
            window->ExecuteCommand(IDM_DELETE_OLD);
            return 0;
        },
        [&](HWND dialog) { Command(dialog, IDCANCEL); });
    EXPECT_TRUE(none.seen.empty());
}

// ---- 127: the reminder calendar ------------------------------------------------------------------

TEST_F(CalendarAdminWinTest, ReminderCalendarWritesTheKeysOfTheWorkstationOrTheLogin)
{
    dialogtest::AddCalendar(K(), "Linked", "peer.example");
    const int32_t team = dialogtest::AddCalendar(K(), "Team");
    K().LoadBenutzerKal();
    // 0 is no calendar's id and not the -1 for no alarm, so the dialog opens with nothing
    // selected.
    KalAMInst::Current()->SetAlarmKal(0);
    DriveDialog(
        "Set calendar for reminder",
        [&] {
            window->ExecuteCommand(IDM_REMINDER_KAL);
            return 0;
        },
        [&](HWND dialog) {
            // The linked calendar is missing from the list, and the first entry is not a calendar,
            // which shifts the others by one: Office is 1 and Team is 2.
            EXPECT_EQ(ListTexts(dialog, 106), (std::vector<std::string>{"Don't trigger an alarm", "Office", "Team"}));
            EXPECT_EQ(SendDlgItemMessageA(dialog, 106, LB_GETCURSEL, 0, 0), -1);
            Click(dialog, 1031);
            ChooseEntry(dialog, 106, 2);
            Command(dialog, IDOK);
        });
    EXPECT_EQ(KalAMInst::Current()->GetAlarmKal(), team);
    // No login is chosen for saving yet, so the keys end in the workstation's number.
    EXPECT_EQ(Setting("Platz5"), std::to_string(team));
    // Box 1031 was ticked and gives "Ja"; box 1033 was left alone and gives "Nein" in the next
    // key.
    EXPECT_EQ(Setting("PlatzAlarmEMail5"), "Ja");
    EXPECT_EQ(Setting("PlatzAlarmErledigt5"), "Nein");

    // "Abbrechen" changes nothing; "Current" picks the current calendar; -1 for no alarm.
    DriveDialog(
        "Set calendar for reminder",
        [&] {
            window->ExecuteCommand(IDM_REMINDER_KAL);
            return 0;
        },
        [&](HWND dialog) {
            // The dialog opens on what was stored, Team, so the change to Office by button 104 can
            // be seen.
            EXPECT_EQ(SendDlgItemMessageA(dialog, 106, LB_GETCURSEL, 0, 0), 2);
            Click(dialog, 1033);
            Click(dialog, 104);
            EXPECT_EQ(SendDlgItemMessageA(dialog, 106, LB_GETCURSEL, 0, 0), 1);
            // After Cancel neither the box 1033 nor Office may have reached the settings, which
            // the two lines behind the dialog check.
            Command(dialog, IDCANCEL);
        });
    EXPECT_EQ(KalAMInst::Current()->GetAlarmErledigt(), 0);
    EXPECT_EQ(KalAMInst::Current()->GetAlarmKal(), team);
    // From here on settings are saved by login, and the same dialog writes its keys with "User"
    // and the login's id.
    window->ExecuteCommand(IDM_SAVE_PER_USER);
    ASSERT_EQ(window->GetSavePerUser(), 1);
    DriveDialog(
        "Set calendar for reminder",
        [&] {
            window->ExecuteCommand(IDM_REMINDER_KAL);
            return 0;
        },
        [&](HWND dialog) {
            ChooseEntry(dialog, 106, 0);
            Command(dialog, IDOK);
        });
    EXPECT_EQ(KalAMInst::Current()->GetAlarmKal(), -1);
    const std::string user = "User" + std::to_string(adminId);
    EXPECT_EQ(Setting(user), "-1");
    // The box ticked in the first round is still in force, so its "Ja" is written under the new
    // key too.
    EXPECT_EQ(Setting("PlatzAlarmEMail" + user), "Ja");
    EXPECT_EQ(Setting("PlatzAlarmErledigt" + user), "Nein");
}

// ---- 184: country and state ----------------------------------------------------------------------

namespace {

// Stores one row with the given text fields in a transaction of its own.
void AddRow(FileSet* fs, long table, const KalKey& key, std::vector<std::pair<short, std::string>> texts)
{
    KalTransaction tx(0);
    {
        // The inner block ends the row's life before the commit.
        KalRow row = KalRow::ByKey(fs, table, key.Data());
        for (auto& [field, text] : texts)
            row.SetText(field, text);
        ASSERT_EQ(row.Save(), 0);
    }
    ASSERT_EQ(tx.Commit(), 0);
}

}   // namespace

TEST_F(CalendarAdminWinTest, CountryAndStateAreStoredForTheProcess)
{
    // Country 10 gets two states and country 11 none, which is what the two attempts at OK below
    // depend on.
    AddRow(Fs(), KalTable::HolidayCountry, KalKey().Int(10), {{3, "Germany"}});
    AddRow(Fs(), KalTable::HolidayCountry, KalKey().Int(11), {{3, "Iceland"}});
    AddRow(Fs(), KalTable::HolidayState, KalKey().Int(10).Int(2), {{4, "Bavaria"}});
    AddRow(Fs(), KalTable::HolidayState, KalKey().Int(10).Int(3), {{4, "Berlin"}});
    // State 3 is Berlin, the second entry, so the list must open with index 1 selected.
    KalWindow::SetHolidayZone(10, 3);
    BoxScript boxes;
    BoxAnswerer answerer(boxes);
    int shown = 0;
    DriveDialog(
        "Set country + state",
        [&] {
            window->ExecuteCommand(IDM_COUNTRY);
            return 0;
        },
        [&](HWND dialog) {
            ++shown;
            // The steps belong to the first call of the act; the counter keeps them from running
            // again.
            if (shown == 1) {
                EXPECT_EQ(ListTexts(dialog, 1003), (std::vector<std::string>{"Germany", "Iceland"}));
                EXPECT_EQ(ListTexts(dialog, 1002), (std::vector<std::string>{"Bavaria", "Berlin"}));
                EXPECT_EQ(SendDlgItemMessageA(dialog, 1002, LB_GETCURSEL, 0, 0), 1);
                // -1 removes the selection, which a click could not do in this list.
                SendDlgItemMessageA(dialog, 1002, LB_SETCURSEL, WPARAM(-1), 0);
                // Sent rather than posted, so the box has been shown and answered before the next
                // step changes the country.
                SendMessageA(dialog, WM_COMMAND, IDOK, 0);   // a state is missing: 612, the dialog stays
                ChooseEntry(dialog, 1003, 1);
                EXPECT_TRUE(ListTexts(dialog, 1002).empty());
                // With no states to choose from, OK is accepted and state 0 is stored.
                Command(dialog, IDOK);
            }
        });
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Attention!|You have to select a state!");
    EXPECT_EQ(KalWindow::GetHolidayCountry(), 11);
    EXPECT_EQ(KalWindow::GetHolidayState(), 0);
    EXPECT_EQ(Setting("Zone"), "11");
    EXPECT_EQ(Setting("Bundesland"), "0");
    // The zone is static and would carry over into other tests, so it is set back to a known
    // value.
    KalWindow::SetHolidayZone(10, 0);
}

// ---- 199 and applying a selection ----------------------------------------------------------------

TEST_F(CalendarAdminWinTest, SelectionsAreDefinedStoredAndApplied)
{
    const int32_t team = dialogtest::AddCalendar(K(), "Team");
    K().LoadBenutzerKal();
    BoxScript boxes;
    // One answer is enough: storing the new selection in the first dialog must not ask anything,
    // and the size of seen proves that after the second.
    boxes.answers = {IDNO};
    BoxAnswerer answerer(boxes);
    int32_t created = 0;
    DriveDialog(
        "Predefined calendar selections",
        [&] {
            window->ExecuteCommand(IDM_CONFIGURE_SELECTIONS);
            return 0;
        },
        [&](HWND dialog) {
            // The name field opens once button 1004 has started a new selection.
            EXPECT_FALSE(Enabled(dialog, 1009));
            // The move buttons show the program's arrow icons.
            for (int button : {1061, 1062, 1063, 1064}) {
                HWND control = GetDlgItem(dialog, button);
                EXPECT_NE(GetWindowLongPtrA(control, GWL_STYLE) & BS_ICON, 0) << button;
                // BM_GETIMAGE returns 0 for a button with the icon style but no icon set, so the
                // style alone would not prove it.
                EXPECT_NE(SendMessageA(control, BM_GETIMAGE, IMAGE_ICON, 0), 0) << button;
            }
            // A disabled field is painted in the button face.
            HDC dc = GetDC(dialog);
            // The message is sent as the control itself would before painting. Both the returned
            // brush and the background colour set in the device context have to be the button
            // face, or the text would stand on a different ground.
            EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(GetDlgItem(dialog, 1009))),
                      reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
            EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
            ReleaseDC(dialog, dc);
            EXPECT_EQ(ListTexts(dialog, 1008, true),
                      (std::vector<std::string>{"Save for current workstation", "Save for current user",
                                                "Save for all users and workstations"}));
            Click(dialog, 1004);
            EXPECT_TRUE(Enabled(dialog, 1009));
            SetDlgItemTextA(dialog, 1009, "Both");
            EXPECT_EQ(
                ListTexts(dialog, 1066),
                (std::vector<std::string>{"-Current calendar-", "-Default calendar of the user-", "Office", "Team"}));
            // Team is selected before Office, but the two are moved in the order of the list, so
            // Office comes first on the other side.
            SendDlgItemMessageA(dialog, 1066, LB_SETSEL, TRUE, 3);
            SendDlgItemMessageA(dialog, 1066, LB_SETSEL, TRUE, 2);
            Click(dialog, 1061);
            EXPECT_EQ(ListTexts(dialog, 1010), (std::vector<std::string>{"Office", "Team"}));
            SendDlgItemMessageA(dialog, 1010, LB_SETSEL, FALSE, 0);   // the moved ones stay selected
            // Only Team is still selected after the line above, so it passes Office.
            Click(dialog, 1063);                                      // Team moves up
            EXPECT_EQ(ListTexts(dialog, 1010), (std::vector<std::string>{"Team", "Office"}));
            Click(dialog, 1);   // OK stores
        });
    std::vector<KalSelectionRow> rows = ReadKalSelectionRows(Fs());
    ASSERT_EQ(rows.size(), 1u);
    created = rows[0].id;
    KalSelectionRecord stored;
    ReadKalSelection(Fs(), created, stored);
    EXPECT_EQ(stored.name, "Both");
    // Saved for the current workstation by default, with the same key number 5 as in the reminder
    // settings.
    EXPECT_EQ(stored.platz, 5);
    // The members keep the order of the list box, Team before Office.
    EXPECT_EQ(stored.members, (std::vector<int32_t>{team, kalId}));

    // Apply after No at "Save changes?": the unsaved list is applied, the stored one stays.
    K().SetAktBenutzer(kalId);
    DriveDialog(
        "Predefined calendar selections",
        [&] {
            window->ExecuteCommand(IDM_CONFIGURE_SELECTIONS);
            return 0;
        },
        [&](HWND dialog) {
            // The stored selection is the first entry of the combo box; choosing it loads its
            // members.
            ChooseEntry(dialog, 1011, 0, true);
            EXPECT_EQ(ListTexts(dialog, 1010), (std::vector<std::string>{"Team", "Office"}));
            // Index 1 is Office in the stored order.
            SendDlgItemMessageA(dialog, 1010, LB_SETSEL, TRUE, 1);
            Click(dialog, 1062);   // Office back to the available ones
            // Button 3 applies the list. The removal above is not saved, so the question comes
            // first and gets the scripted No.
            Click(dialog, 3);
        });
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Question|Save changes?");
    EXPECT_EQ(K().GetSortKals()[0], team);
    EXPECT_EQ(K().GetSortKals()[1], kalId) << "the current calendar is appended";
    // Read again from the store: No must have left Office among the members.
    ReadKalSelection(Fs(), created, stored);
    EXPECT_EQ(stored.members, (std::vector<int32_t>{team, kalId}));

    // The View menu's command applies the stored one.
    window->ApplyKalSelection(created);
    EXPECT_EQ(K().GetSortKals()[0], team);
    EXPECT_TRUE(K().GetBenutzer(kalId)->GetShow());
}

// ---- 109: holidays -------------------------------------------------------------------------------

TEST_F(CalendarAdminWinTest, HolidaysAreRenamedSwitchedOffAndAdded)
{
    const XDatum may1(1, 5, 2026);
    {
        // A default holiday for country 10 on May 1: 99 makes it apply everywhere, and the five
        // other state fields get the filler 50.
        KalTransaction tx(0);
        KalRow row = KalRow::ByKey(Fs(), KalTable::HolidayDate, KalKey().Int(10).Int(2026).Int(5).Int(1).Int(0).Data());
        row.SetText(KalHolidayDateField::Name, "Labour Day");
        row.Set(KalHolidayDateField::State1, 99);
        for (short f : {KalHolidayDateField::State2, KalHolidayDateField::State3, KalHolidayDateField::Except1,
                        KalHolidayDateField::Except2, KalHolidayDateField::Except3})
            row.Set(f, 50);
        ASSERT_EQ(row.Save(), 0);
        // The row handle is emptied before the commit, so that it does not outlast the
        // transaction.
        row = KalRow();
        ASSERT_EQ(tx.Commit(), 0);
    }
    // The engine's date decides the year the dialog opens with, and 2026 is the year the holiday
    // was stored for.
    K().SetDatum(XDatum(10, 3, 2026));
    BoxScript boxes;
    // Two answers for the two clicks on New. The later steps must ask nothing, which the size of
    // seen checks.
    boxes.answers = {IDCANCEL, IDYES};
    BoxAnswerer answerer(boxes);
    DriveDialog(
        "Holiday",
        [&] {
            window->ExecuteCommand(IDM_HOLIDAYS);
            return 0;
        },
        [&](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, 101), "2026");
            EXPECT_EQ(ListTexts(dialog, 1051), (std::vector<std::string>{"Labour Day"}));
            EXPECT_EQ(ItemText(dialog, 1056), "A new user-holiday");
            ChooseEntry(dialog, 1051, 0);
            EXPECT_EQ(ItemText(dialog, 1056), "A default holiday ");
            EXPECT_TRUE(Enabled(dialog, 1055));
            SetDlgItemTextA(dialog, 1053, "May Day");
            // Setting the text by message clears the edit's modify flag, so it is set by hand to
            // look like typing. Without it New would have no change to ask about.
            SendDlgItemMessageA(dialog, 1053, EM_SETMODIFY, TRUE, 0);
            Click(dialog, 104);   // New: "Save changes?" Cancel keeps the holiday shown
            EXPECT_EQ(ItemText(dialog, 1053), "May Day");
            Click(dialog, 104);   // Yes stores it under the other name (field 3 = 2)
            EXPECT_EQ(FindUserHoliday(Fs(), may1).state, 2);
            // After the second click on New the dialog is empty again, and date and name make up a
            // new user holiday.
            SetPickerDate(dialog, 1054, XDatum(8, 8, 2026));
            SetDlgItemTextA(dialog, 1053, "Party");
            Click(dialog, 107);
            // The list is in order of date, May before August, and shows the user's name in place
            // of the default one.
            EXPECT_EQ(ListTexts(dialog, 1051), (std::vector<std::string>{"May Day", "Party"}));
            ChooseEntry(dialog, 1051, 0);
            Click(dialog, 103);   // Delete on a default holiday: switched off, still listed
            EXPECT_EQ(FindUserHoliday(Fs(), may1).state, 0);
            SetDlgItemTextA(dialog, 101, "1800");
            SendDlgItemMessageA(dialog, 101, EM_SETMODIFY, TRUE, 0);
            // The focus does not really move in a driven dialog, so the notification is sent by
            // hand. 1800 is outside the accepted years and falls back to 2026.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(101, EN_KILLFOCUS), LPARAM(GetDlgItem(dialog, 101)));
            EXPECT_EQ(ItemText(dialog, 101), "2026");
            Command(dialog, IDOK);
        });
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0], "Note|Do you wan't to save your changes concerning this holiday?");
    // Read back from the store after OK; the box list above shows that saving it needed no
    // question.
    EXPECT_EQ(FindUserHoliday(Fs(), XDatum(8, 8, 2026)).name, "Party");
}

// ---- 110 and 123: working times ---------------------------------------------------------------------

TEST_F(CalendarAdminWinTest, WorkingTimesAreStoredWhenARangeIsLeft)
{
    dialogtest::AddCalendar(K(), "Linked", "peer.example");
    K().LoadBenutzerKal();
    OmbraBenutzer* office = K().GetBenutzer(kalId);
    // A range with an end that is not a date stays open, which the list shows as the start and a
    // dash. It is saved, so that reading the stored data back brings it up again.
    ASSERT_EQ(office->CreateBereich(XDatum(1, 1, 2006), XDatum()), 0);
    ASSERT_EQ(K().SaveBenutzer(office), 0);
    const DateTimeTexts texts;
    BoxScript boxes;
    BoxAnswerer answerer(boxes);
    Drives drives;
    // How Monday is set at first is not assumed: the act notes it and the checks expect the
    // opposite.
    bool mondayWas = false;
    drives.acts.push_back({"Working-time", [&](HWND dialog) {
                               // The linked calendar is not offered for working times.
                               EXPECT_EQ(ListTexts(dialog, 1050, true), (std::vector<std::string>{"Office"}));
                               std::vector<std::string> ranges = ListTexts(dialog, 1091);
                               ASSERT_EQ(ranges.size(), 2u);
                               EXPECT_EQ(ranges[0], "Always");
                               EXPECT_EQ(ranges[1], std::string(texts.GetDatumText(XDatum(1, 1, 2006)).GetS()) + "-");
                               mondayWas = Checked(dialog, 1015);
                               Click(dialog,
                                     1015);   // Monday switched on "Always" (on: with the times the pickers show)
                               // The picker beside Monday is enabled together with its box.
                               EXPECT_EQ(Enabled(dialog, 1022), !mondayWas);
                               ChooseEntry(dialog, 1091, 1);   // leaving "Always" stores it
                               Click(dialog, 103);   // deletes the 2006 range (in memory until the next store)
                               Click(dialog, 104);   // New: 123 opens
                           }});
    drives.acts.push_back(
        {"New working-time date-range", [&](HWND dialog) {
             SYSTEMTIME none = {};
             GetLocalTime(&none);
             // Both pickers are set to no date; the time passed along is not used for GDT_NONE. A
             // range with neither end is refused and the dialog stays open.
             SendDlgItemMessageA(dialog, 1003, DTM_SETSYSTEMTIME, GDT_NONE, reinterpret_cast<LPARAM>(&none));
             SendDlgItemMessageA(dialog, 1004, DTM_SETSYSTEMTIME, GDT_NONE, reinterpret_cast<LPARAM>(&none));
             SendMessageA(dialog, WM_COMMAND, IDOK, 0);   // 194: stays open
             Command(dialog, IDCANCEL);
             // Closes the outer dialog too. The message waits in the queue behind this dialog's
             // own Cancel, so the inner one ends first.
             PostMessageA(GetParent(dialog), WM_COMMAND, IDCANCEL, 0);
         }});
    DriveAll(drives, [&] { window->ExecuteCommand(IDM_WORKINGTIMES); });
    // The script holds no answers, yet the box is recorded, so its text can be checked.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Note|You have to enter at least one valid date!");
    OmbraBenutzer stored = Stored(kalId);
    XTime b1, e1, b2, e2;
    // Two empty dates name the range "Always", and day 0 is Monday.
    stored.GetArbeitszeitByBereich(XDatum(), XDatum(), 0, b1, e1, b2, e2);
    EXPECT_EQ(b1.IsValid() != 0, !mondayWas) << "Monday of \"Always\" was stored when the range was left";
    // The 2006 range was shown and deleted: the deletion reached only memory, and Cancel
    // read the stored ranges back.
    XDatum von, bis;
    EXPECT_TRUE(K().GetBenutzer(kalId)->GetArbeitszeitBereich(1, von, bis));
}

// ---- 111 and 183: calendars and their link ------------------------------------------------------------

TEST_F(CalendarAdminWinTest, CalendarsAreCreatedChangedAndDeleted)
{
    BoxScript boxes;
    // The answers are used in the order the boxes appear: Cancel and No for the two changes of
    // entry, Yes for the deletion.
    boxes.answers = {IDCANCEL, IDNO, IDYES};
    BoxAnswerer answerer(boxes);
    int32_t created = 0;
    DriveDialog(
        "Calendars",
        [&] {
            window->ExecuteCommand(IDM_CALENDARS);
            return 0;
        },
        [&](HWND dialog) {
            EXPECT_EQ(ListTexts(dialog, 106), (std::vector<std::string>{"Office"}));
            // The button for the link settings is closed as long as the calendar is not linked.
            EXPECT_FALSE(Enabled(dialog, 1060));
            Click(dialog, 104);   // New: "<New calendar>" in orange
            EXPECT_EQ(ItemText(dialog, 1009), "<New calendar>");
            // The chosen colour hangs on the colour field as a window property, red in the low
            // byte and green times 256.
            EXPECT_EQ(UINT_PTR(GetPropA(GetDlgItem(dialog, 1059), "KalColor")), UINT_PTR(255 + 128 * 256));
            SysGrid* grid = GridOf(dialog);
            ASSERT_NE(grid, nullptr);
            // The extent counts the header, so an empty grid has two rows: the header and the
            // empty row for input.
            EXPECT_EQ(grid->GetExtentY(), 2);
            TypeIntoCell(dialog, *grid, 1801, 0, 1, "a@x.example");
            EXPECT_EQ(grid->GetExtentY(), 3) << "a new empty last row";
            TypeIntoCell(dialog, *grid, 1801, 1, 1, "Team");
            TypeIntoCell(dialog, *grid, 1801, 0, 2, "b@x.example");
            // Before this the grid has four rows: header, two addresses and the empty one.
            // Clearing the first address takes its row out, so three remain and b@x moves up to
            // row 1.
            TypeIntoCell(dialog, *grid, 1801, 0, 1, "");   // clearing a middle address removes its row
            EXPECT_EQ(grid->GetExtentY(), 3);
            // Row 2 has no address yet, so its calendar name cannot be edited.
            EXPECT_EQ(SendMessageA(dialog, 1801, 1, 2), 0) << "the last row's calendar cell";
            Click(dialog, 107);   // Save
            EXPECT_EQ(ListTexts(dialog, 106), (std::vector<std::string>{"Office", "<New calendar>"}));
            // The list carries each calendar's id as item data; it is kept for the checks after
            // the dialog is gone.
            created = int32_t(SendDlgItemMessageA(dialog, 106, LB_GETITEMDATA, 1, 0));
            SetDlgItemTextA(dialog, 1009, "Changed");
            // The name was changed above, so leaving the entry asks. After Cancel the fields still
            // show the changed calendar.
            ChooseEntry(dialog, 106, 0);   // Cancel: stays
            EXPECT_EQ(ItemText(dialog, 1009), "Changed");
            ChooseEntry(dialog, 106, 0);   // No: the change dropped, Office loaded
            EXPECT_EQ(ItemText(dialog, 1009), "Office");
            ChooseEntry(dialog, 106, 1);
            Click(dialog, 1119);   // link ticked: grey grid, settings enabled
            EXPECT_TRUE(Enabled(dialog, 1060));
            // While the link is ticked the grid refuses to edit even the first address.
            EXPECT_EQ(SendMessageA(dialog, 1801, 0, 1), 0);
            // The tick above is an unsaved change too, but deleting asks only its own question, so
            // three boxes are seen in all.
            Click(dialog, 103);   // Delete: Yes
            EXPECT_EQ(ListTexts(dialog, 106), (std::vector<std::string>{"Office"}));
            Command(dialog, IDOK);
        });
    ASSERT_EQ(boxes.seen.size(), 3u);
    EXPECT_EQ(boxes.seen[0], "Note|Do you want to save your changes?");
    EXPECT_EQ(boxes.seen[2].rfind("Attention!|All appointments", 0), 0u);
    // The deleted calendar's record keeps the id it was loaded by and has no name; the engine's
    // list no longer has the calendar at all.
    EXPECT_EQ(Stored(created).GetId(), created);
    EXPECT_EQ(Stored(created).GetText().Length(), 0) << "deleted";
    EXPECT_EQ(K().GetBenutzer(created), nullptr);
}

TEST_F(CalendarAdminWinTest, TheLinkDialogEditsTheWorkingRecord)
{
    Drives drives;
    int linkShown = 0;
    drives.acts.push_back({"Calendars", [&](HWND dialog) {
                               Click(dialog, 1119);
                               // This click returns when the link dialog is closed. Meanwhile the
                               // timer runs the other act.
                               Click(dialog, 1060);   // the link dialog, run from here
                               // after it: OK stores the calendar with what the link dialog took
                               Command(dialog, IDOK);
                           }});
    drives.acts.push_back({"Link with other computer (Internet)", [&](HWND dialog) {
                               ++linkShown;
                               // The encryption strength is closed until box 1118 is ticked below,
                               // but it already shows the stored value.
                               EXPECT_FALSE(Enabled(dialog, 1026));
                               EXPECT_EQ(ItemText(dialog, 1026),
                                         std::to_string(Stored(kalId).GetMinEncryptionStrength()));
                               SetDlgItemTextA(dialog, 101, "peer.example");
                               Click(dialog, 1118);
                               SetDlgItemTextA(dialog, 1026, "100");
                               // A text that is not a number is taken as 0, as the stored key
                               // exchange shows.
                               SetDlgItemTextA(dialog, 1027, "abc");
                               // From here on the grid takes the addresses one below the other;
                               // the first one typed makes the new empty row for the second.
                               SysGrid* grid = GridOf(dialog);
                               ASSERT_NE(grid, nullptr);
                               TypeIntoCell(dialog, *grid, 1801, 0, 1, "10.0.0.1");
                               TypeIntoCell(dialog, *grid, 1801, 0, 2, "10.0.0.2");
                               PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);   // no cancel: nothing happens
                               Command(dialog, IDOK);
                           }});
    DriveAll(drives, [&] { window->ExecuteCommand(IDM_CALENDARS); });
    // The link dialog changes only the record the outer dialog works on, so finding these values
    // in the store proves that the outer OK saved them.
    OmbraBenutzer stored = Stored(kalId);
    EXPECT_STREQ(stored.GetServerName().GetS(), "peer.example");
    EXPECT_EQ(stored.GetFlags() & 1, 1);
    EXPECT_EQ(stored.GetMinEncryptionStrength(), 100);
    EXPECT_EQ(stored.GetMinKeyExchange(), 0);
    String ip;
    // The index starts at 0, so 1 is the second address typed.
    EXPECT_TRUE(stored.GetIp(1, ip));
    EXPECT_STREQ(ip.GetS(), "10.0.0.2");
}

// ---- 202: the table of all calendars ---------------------------------------------------------------

TEST_F(CalendarAdminWinTest, TheTableChecksEveryRowAndStoresThemTogether)
{
    const int32_t team = dialogtest::AddCalendar(K(), "Team");
    K().LoadBenutzerKal();
    BoxScript boxes;
    // One answer for each expected box: the duplicate name, the deletion declined, the deletion
    // accepted, the wrong number, and the deletion accepted again, as the question returns with
    // each OK that gets that far.
    boxes.answers = {IDOK, IDNO, IDYES, IDOK, IDYES};
    BoxAnswerer answerer(boxes);
    Drives drives;
    drives.acts.push_back({"Calendars", [&](HWND dialog) { Click(dialog, 3); }});
    drives.acts.push_back(
        {"Edit calendars", [&](HWND dialog) {
             SysGrid* grid = GridOf(dialog);
             ASSERT_NE(grid, nullptr);
             const int base = 1690;
             ASSERT_EQ(grid->GetExtentY(), 4);   // header, Office, Team, the new row
             EXPECT_EQ(std::string(grid->GetTextDirect(kaltable::kColour, 3)), "255,128,0");
             // Column 13 is to be shown masked.
             EXPECT_EQ(SendMessageA(dialog, UINT(base + sysgrid::SGN_ISPASSWORD), 13, 0), 1);
             // A name typed into the new row adds another new row.
             TypeIntoCell(dialog, *grid, base, kaltable::kName, 3, "Fresh");
             EXPECT_EQ(grid->GetExtentY(), 5);
             // The typed row has no calendar in the store yet, so its id is still "0".
             EXPECT_EQ(std::string(grid->GetTextDirect(kaltable::kId, 3)), "0");
             // Pasting two lines at row 1: room is made, the stored rows keep their ids below them.
             sysgrid::GridPasteRecord paste{grid->hwnd, 3, 2};
             // The paste starts at the cursor's row. It takes three steps as in the grid itself:
             // the dialog makes room, the cells are filled, and the dialog is told that the rows
             // are in.
             grid->SetCursor(kaltable::kName, 1);
             EXPECT_EQ(SendMessageA(dialog, UINT(base + sysgrid::SGN_PASTEROWS), 0, reinterpret_cast<LPARAM>(&paste)),
                       1);
             grid->Input(kaltable::kName, 1, "PastedA");
             grid->Input(kaltable::kName, 2, "PastedB");
             SendMessageA(dialog, UINT(base + sysgrid::SGN_ROWSPASTED), 0, reinterpret_cast<LPARAM>(&paste));
             // Five rows and the two pasted ones.
             EXPECT_EQ(grid->GetExtentY(), 7);
             EXPECT_EQ(std::string(grid->GetTextDirect(kaltable::kId, 1)), "0");
             // Office has moved from row 1 to row 3 together with its id; the pasted names must
             // not end up on stored calendars.
             EXPECT_EQ(std::string(grid->GetTextDirect(kaltable::kName, 3)), "Office");
             EXPECT_EQ(std::string(grid->GetTextDirect(kaltable::kId, 3)), std::to_string(kalId));
             // Delete on a new row removes it; on a stored one it ticks "Delete?".
             EXPECT_EQ(SendMessageA(dialog, UINT(base + sysgrid::SGN_DELETELINE), 7, 2), 2);
             grid->DeleteRows(2, 1);   // rows: PastedA, Office, Team, Fresh, the new row
             EXPECT_EQ(SendMessageA(dialog, UINT(base + sysgrid::SGN_DELETELINE), 6, 2), 0);
             EXPECT_TRUE(gridtext::IsChecked(grid->GetTextDirect(kaltable::kDelete, 2)));
             // OK failures, each with the cursor on its cell: a duplicate name; the deletion
             // question declined; a letter in a channel; then everything stored.
             grid->Input(kaltable::kName, 1, "Team");
             Click(dialog, IDOK);
             EXPECT_EQ(grid->GetCursorY(), 1);
             EXPECT_EQ(grid->GetCursorX(), kaltable::kName);
             grid->Input(kaltable::kName, 1, "PastedA");
             // Put in together with the correction above, but row 2 is marked and comes first, so
             // the letter in row 3 is found only after the deletion has been accepted.
             grid->Input(kaltable::kGreen, 3, "x");
             Click(dialog, IDOK);   // 780: No
             EXPECT_EQ(grid->GetCursorY(), 2);
             EXPECT_EQ(grid->GetCursorX(), kaltable::kName);
             Click(dialog, IDOK);   // 780: Yes, then 779
             EXPECT_EQ(grid->GetCursorY(), 3);
             EXPECT_EQ(grid->GetCursorX(), kaltable::kGreen);
             // Accepted as a number and stored by its low byte, 300 - 256 = 44.
             grid->Input(kaltable::kGreen, 3, "300");
             Click(dialog, IDOK);   // 780: Yes, stored
         }});
    DriveAll(drives, [&] { window->ExecuteCommand(IDM_CALENDARS); });
    ASSERT_EQ(boxes.seen.size(), 5u);
    EXPECT_EQ(boxes.seen[0], "Note|The calendar-name appears a second time!");
    EXPECT_EQ(boxes.seen[1].rfind("Note|You have marked at least one calendar", 0), 0u);
    // Index 3, as the two deletion questions lie between the duplicate name and this message.
    EXPECT_EQ(boxes.seen[3], "Note|You have to enter a number!");
    K().LoadBenutzerKal();
    EXPECT_EQ(K().GetBenutzer(kalId), nullptr) << "Office was marked";
    ASSERT_NE(K().GetBenutzer(team), nullptr);
    EXPECT_EQ((K().GetBenutzer(team)->GetFarbe() >> 8) & 0xFF, 44);
    std::vector<std::string> names;
    for (OmbraBenutzer* kal = K().GetBenutzer(); kal; kal = kal->GetNext())
        names.push_back(kal->GetText().GetS());
    // Sorted, so the check does not depend on the order in which the engine lists the calendars.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Fresh", "PastedA", "Team"}));
}

// The table's colour buttons work on the lines selected in the header column: "&Arrange colors
// evenly" steps from the first line's colour to the last one's (at least three lines, else 777),
// "&Random Color" gives each selected line a colour of its own; the cells and the colour cell
// show it and OK stores it.
TEST_F(CalendarAdminWinTest, TheTableColoursSelectedLinesEvenlyOrAtRandom)
{
    const int32_t team = dialogtest::AddCalendar(K(), "Team");
    const int32_t zeta = dialogtest::AddCalendar(K(), "Zeta");
    K().LoadBenutzerKal();
    BoxScript boxes;
    boxes.answers = {IDOK};
    BoxAnswerer answerer(boxes);
    // Copies of a line's colour cells as strings, since the grid is gone when they are compared.
    struct Shown {
        std::string red, green, blue, colour;
    };
    std::vector<Shown> arranged, randomised;
    std::vector<std::string> untouched;
    Drives drives;
    drives.acts.push_back({"Calendars", [&](HWND dialog) { Click(dialog, 3); }});
    drives.acts.push_back(
        {"Edit calendars", [&](HWND dialog) {
             SysGrid* grid = GridOf(dialog);
             ASSERT_NE(grid, nullptr);
             ASSERT_EQ(grid->GetExtentY(), 5);   // header, Office, Team, Zeta, the new row
             ASSERT_EQ(std::string(grid->GetTextDirect(kaltable::kName, 3)), "Zeta");
             // Lines selected as the user drags over the header column, from line first to line last.
             auto selectLines = [&](int first, int last) {
                 RECT from = {}, to = {};
                 // The selection column takes the mouse. Two pixels inside the top left corner of
                 // a cell is enough to hit it, and pressing, moving and releasing are sent
                 // straight to the grid.
                 ASSERT_TRUE(grid->GetCellRect(kaltable::kSelect, first, from));
                 ASSERT_TRUE(grid->GetCellRect(kaltable::kSelect, last, to));
                 SendMessageA(grid->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.left + 2, from.top + 2));
                 SendMessageA(grid->hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.left + 2, to.top + 2));
                 SendMessageA(grid->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(to.left + 2, to.top + 2));
             };
             auto shown = [&](int row) {
                 return Shown{grid->GetTextDirect(kaltable::kRed, row), grid->GetTextDirect(kaltable::kGreen, row),
                              grid->GetTextDirect(kaltable::kBlue, row), grid->GetTextDirect(kaltable::kColour, row)};
             };
             const char* first[3] = {"0", "200", "10"};
             const char* last[3] = {"200", "0", "255"};
             for (int c = 0; c < 3; ++c) {
                 TypeIntoCell(dialog, *grid, 1690, kaltable::kRed + c, 1, first[c]);
                 TypeIntoCell(dialog, *grid, 1690, kaltable::kRed + c, 3, last[c]);
             }
             // Two lines are too few: 777, nothing changes.
             selectLines(1, 2);
             ASSERT_EQ(grid->GetLineSelectFrom(), 1);
             ASSERT_EQ(grid->GetLineSelectTo(), 2);
             // Kept to show that button 4 leaves the middle line alone when two lines are
             // selected.
             const Shown before = shown(2);
             Click(dialog, 4);
             EXPECT_EQ(shown(2).colour, before.colour);
             // Three lines: the middle one halfway (truncating steps).
             selectLines(1, 3);
             Click(dialog, 4);
             for (int r = 1; r <= 3; ++r)
                 arranged.push_back(shown(r));
             // Random over the first two lines, dragged upwards; Zeta keeps its colour.
             untouched = {grid->GetTextDirect(kaltable::kRed, 3), grid->GetTextDirect(kaltable::kGreen, 3),
                          grid->GetTextDirect(kaltable::kBlue, 3)};
             selectLines(2, 1);
             Click(dialog, 3);
             for (int r = 1; r <= 3; ++r)
                 randomised.push_back(shown(r));
             Click(dialog, IDOK);
         }});
    DriveAll(drives, [&] { window->ExecuteCommand(IDM_CALENDARS); });
    // The one box is the refusal of two lines; three lines and the random colours ask nothing.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].rfind("Note|You have to select at least 3 lines in the table.", 0), 0u);
    ASSERT_EQ(arranged.size(), 3u);
    EXPECT_EQ(arranged[1].red, "100");
    EXPECT_EQ(arranged[1].green, "100");
    EXPECT_EQ(arranged[1].blue, "132");   // 10 + (255 - 10) / 2
    EXPECT_EQ(arranged[1].colour, "100,100,132");
    // The first and last lines are the ends of the range and keep the colours that were typed.
    EXPECT_EQ(arranged[0].colour, "0,200,10");
    EXPECT_EQ(arranged[2].colour, "200,0,255");
    ASSERT_EQ(randomised.size(), 3u);
    for (int r = 0; r < 2; ++r) {
        const Shown& line = randomised[size_t(r)];
        for (const std::string* channel : {&line.red, &line.green, &line.blue}) {
            // Checked before stoi, which would throw on a text that is not a number.
            ASSERT_TRUE(kaltable::IsDigitString(*channel)) << *channel;
            EXPECT_LE(std::stoi(*channel), 255);
        }
        EXPECT_EQ(line.colour, line.red + "," + line.green + "," + line.blue);
    }
    // Both lines are compared together, so that an accidental match would need all six channels to
    // agree.
    EXPECT_NE(randomised[0].colour + randomised[1].colour, arranged[0].colour + arranged[1].colour);
    EXPECT_EQ(randomised[2].colour, untouched[0] + "," + untouched[1] + "," + untouched[2]);
    // OK stored what the cells show.
    K().LoadBenutzerKal();
    // In the order of the table's rows, Office, Team, Zeta, so that index r fits both the ids and
    // the recorded lines.
    const int32_t ids[3] = {kalId, team, zeta};
    for (int r = 0; r < 3; ++r) {
        const Shown& line = randomised[size_t(r)];
        ASSERT_NE(K().GetBenutzer(ids[r]), nullptr);
        const uint32_t farbe = uint32_t(K().GetBenutzer(ids[r])->GetFarbe());
        // The colour holds red in the low byte, green in the second and blue in the third.
        EXPECT_EQ(farbe & 0xFF, uint32_t(std::stoi(line.red))) << r;
        EXPECT_EQ((farbe >> 8) & 0xFF, uint32_t(std::stoi(line.green))) << r;
        EXPECT_EQ((farbe >> 16) & 0xFF, uint32_t(std::stoi(line.blue))) << r;
    }
}
