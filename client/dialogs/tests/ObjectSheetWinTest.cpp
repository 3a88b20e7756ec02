// The object property sheets under Wine on a logged-in calendar window with the real guarded
// save: each sheet driven by messages to its pages, then the stored entry read back from the
// engine. TIDORA_SCREENSHOT=<seconds> holds every page of every sheet for a screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestData.h"
#include "KalPassword.h"
#include "KalWindowSave.h"
#include "KalWindowTestSupport.h"
#include "ObjectSheetIds.h"
#include "ObjectSheets.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "SysGrid.h"
#include "SysGridControl.h"

using namespace kalwintest;

namespace {

// Drives a sheet from a thread timer while its loop runs: message boxes of the process are
// noted ("<caption>|<text>") and answered OK; otherwise the next step runs on the sheet, one a
// tick, so that a button pressed by message has taken effect before the next step looks.
struct SheetDrive {
    // The caption has two jobs: DriveSheet finds the sheet's window by it, and AnswerBoxes uses it
    // to leave that same window alone.
    explicit SheetDrive(std::string shownCaption) : caption(std::move(shownCaption)) {}
    std::string caption;
    // Steps mostly capture locals of the test by reference, so those locals have to live until
    // RunSheet returns.
    std::vector<std::function<void(HWND)>> steps;
    // Index of the next step to run. It is raised before the step's body starts, so a step that
    // leaves early through a failed ASSERT still counts as run and is not repeated.
    size_t next = 0;
    std::vector<std::string> boxes;
    bool held = false;
};
// A timer callback without a window gets no user pointer, so the running drive is handed over
// here. While it is null, ticks do nothing.
SheetDrive* g_sheet = nullptr;

// Walks the top-level dialog windows and presses OK on each message box not yet handled. A true
// result makes the caller skip its step for this tick, so no step runs while a box is still
// waiting to close.
bool AnswerBoxes(SheetDrive& drive)
{
    bool answered = false;
    // Passing the previous window as the start makes the search continue behind it, and null after
    // the last one ends the loop.
    for (HWND box = nullptr; (box = FindWindowExA(nullptr, box, "#32770", nullptr)) != nullptr;) {
        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        char caption[256] = {}, text[1024] = {};
        GetWindowTextA(box, caption, sizeof caption);
        // A property sheet has the same window class as a message box, hence the caption check.
        // Control 0xFFFF is the static text of a message box, so dialogs without one are passed
        // over, as are windows of other processes.
        if (pid != GetCurrentProcessId() || !IsWindowVisible(box) || drive.caption == caption ||
            !GetDlgItem(box, 0xFFFF) || GetPropA(box, "answered"))
            continue;
        // The box is still there until it has handled the posted command. The mark keeps a later
        // tick from noting the same box twice.
        SetPropA(box, "answered", reinterpret_cast<HANDLE>(1));
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        drive.boxes.push_back(std::string(caption) + "|" + text);
        // Posted, so the box closes from its own message loop after this callback has returned.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        answered = true;
    }
    return answered;
}

// Runs inside whichever modal loop the thread is in at the moment, the sheet's or a message box's,
// which is why one timer can serve both.
VOID CALLBACK DriveSheet(HWND, UINT, UINT_PTR, DWORD)
{
    SheetDrive* drive = g_sheet;
    if (!drive || AnswerBoxes(*drive))
        return;
    // Before the sheet appears and after it has closed there is nothing to drive. The tick passes
    // without using up a step.
    HWND sheet = FindWindowA("#32770", drive->caption.c_str());
    if (!sheet || !IsWindowVisible(sheet) || drive->next >= drive->steps.size())
        return;
    g_sheet = nullptr;   // no re-entry while a step runs a modal loop
    drive->steps[drive->next++](sheet);
    g_sheet = drive;
}

// Opens a sheet through the given call, which blocks in the sheet's modal loop while the timer
// works through the steps, and returns that call's result. The timer and the global are in place
// before the call, because nothing after it runs until the sheet has closed.
template <class Open>
int32_t RunSheet(SheetDrive& drive, Open open)
{
    g_sheet = &drive;
    // With no window given, the id passed in is ignored and the returned one is what KillTimer
    // needs.
    UINT_PTR timer = SetTimer(nullptr, 0, 40, &DriveSheet);
    int32_t result = open();
    KillTimer(nullptr, timer);
    g_sheet = nullptr;
    // Checks inside steps that never ran would otherwise be missed without a trace.
    EXPECT_EQ(drive.next, drive.steps.size()) << "\"" << drive.caption << "\" closed before its last step";
    return result;
}

// Asked for anew in each step, since another page means another window handle.
HWND Page(HWND sheet)
{
    return PropSheet_GetCurrentPageHwnd(sheet);
}
// This message is sent, not posted, so the page has changed by the time the call returns and Page
// already gives the new one. With a null page handle the index decides.
void Go(HWND sheet, int index)
{
    PropSheet_SetCurSel(sheet, nullptr, index);
}
// The macro posts the press, so the rest of the step still runs first. Timer messages come after
// posted ones, so the sheet has begun handling OK before the next tick, and a refusal box it opens
// is met by AnswerBoxes before any further step.
void Ok(HWND sheet)
{
    PropSheet_PressButton(sheet, PSBTN_OK);
}
void Cancel(HWND sheet)
{
    PropSheet_PressButton(sheet, PSBTN_CANCEL);
}
// A simulated click sends the page its notification as a user's click would, which merely setting
// the check state does not.
void Click(HWND page, int id)
{
    SendDlgItemMessageA(page, id, BM_CLICK, 0, 0);
}
int CurrentIndex(HWND sheet)
{
    return int(PropSheet_HwndToIndex(sheet, Page(sheet)));
}

// The control takes only a complete, valid date and time, so a fixed day is filled in although
// just the time matters. The focus does not move, so no leaving of the picker is reported.
void SetPickerTime(HWND page, int id, int hour, int minute)
{
    SYSTEMTIME st = {};
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = WORD(hour);
    st.wMinute = WORD(minute);
    SendDlgItemMessageA(page, id, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
}
void SetPickerDate(HWND page, int id, XDatum date)
{
    SYSTEMTIME st = {};
    int d, m, y;
    date.Get(&d, &m, &y);
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    SendDlgItemMessageA(page, id, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
}

// Gives the text as displayed, in the format of the locale, not the value the picker holds.
std::string PickerText(HWND page, int id)
{
    return ItemText(page, id);
}

// A key message carries no Shift state; the receiver looks it up in the thread's key table. Only
// the Shift entry is changed, 0x80 meaning down, and it stays until set again, so each use has to
// release it.
void SetKeys(bool shift)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
}

}   // namespace

class ObjectSheetWinTest : public KalWindowFixture {
protected:
    // The iteration count is a static setting that outlives the test, so TearDown puts the default
    // back. Both installers fill the same openers object before it is registered, and the window
    // is opened last.
    void SetUp() override
    {
        KalPassword::SetIterations(1000);
        KalWindowFixture::SetUp();
        KalWindowOpeners openers;
        InstallGuardedSave(openers);
        InstallObjectSheets(openers);
        SetKalWindowOpeners(openers);
        window = OpenAsAdmin();
        // A failure here skips the test body but not TearDown, which therefore checks the pointer.
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The window goes before the base fixture is taken down, as it works on that fixture's
        // calendar.
        if (window && window->GetHwnd())
            DestroyWindow(window->GetHwnd());
        KalWindowFixture::TearDown();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
    }
    OmbraKalender& K() { return window->GetKalender(); }
    // An unsaved appointment on 20.12.2030 from 10:00 to 11:00, owned by the caller. It has no
    // text and no calendar is added here.
    std::unique_ptr<OmbraTermin> NewTermin()
    {
        auto t = K().CreateTermin();
        t->SetDatum(XDatum(20, 12, 2030));
        t->SetVon(XTime(10, 0));
        t->SetBis(XTime(11, 0));
        return t;
    }
    // Reads the entry back by id from the engine's files, so the checks see what was saved and not
    // what the sheet or the caller's object still holds. Load returns 0 on success.
    template <class T>
    bool Stored(int32_t id, T& into)
    {
        return into.Load(K().GetFileSet(), id) == 0;
    }
    KalWindow* window = nullptr;
};

TEST_F(ObjectSheetWinTest, ANewAppointmentIsSavedAsNewAndAChangeWithCorrectedTimes)
{
    auto termin = NewTermin();
    SheetDrive drive{"Appointment-properties"};
    std::string shownEnd;
    drive.steps = {[&](HWND sheet) {
        HWND page = Page(sheet);
        // The refresh is suspended once while the sheet is open, and the count has to be back at 0
        // after it closes.
        EXPECT_EQ(window->GetRefreshSuspend(), 1);
        SetDlgItemTextA(page, IDC_OBJ_TEXT, "Budget review");
        // The trailing blanks are there to be cut off: the stored note is expected without them.
        SetDlgItemTextA(page, IDC_OBJ_NOTE, "Bring figures   ");
        SendDlgItemMessageA(page, IDC_OBJ_TYPE, CB_SETCURSEL, 2, 0);   // "Information"
        Ok(sheet);
    }};
    // The last argument is 1 for a new entry and 0 for a change to a stored one.
    EXPECT_EQ(RunSheet(drive, [&] { return window->EditTermin(termin.get(), nullptr, 0, 1); }), 0);
    EXPECT_EQ(window->GetRefreshSuspend(), 0);
    OmbraTermin stored;
    // Saving gives the caller's object the id of the new entry, although its text stays empty.
    ASSERT_TRUE(Stored(termin->GetId(), stored));
    EXPECT_STREQ(stored.GetText().GetS(), "Budget review");
    EXPECT_STREQ(stored.GetNotiz(), "Bring figures");
    EXPECT_EQ(stored.GetTyp(), 2);
    EXPECT_TRUE(stored.GetIdList().IsIdIn(kalId));
    EXPECT_STREQ(termin->GetText().GetS(), "");   // the caller's object is not changed

    // A change: 10:00 to 09:00 stores the end half an hour after the begin; 23:59 shows for 24:00.
    stored.SetBis(XTime(24, 0));
    // Saved directly and not through the sheet, because a time picker cannot hold 24:00.
    ASSERT_EQ(K().SaveTermin(&stored), 0);
    SheetDrive change{"Appointment-properties"};
    change.steps = {[&](HWND sheet) {
        HWND page = Page(sheet);
        // Read before the two pickers are overwritten below.
        shownEnd = PickerText(page, IDC_OBJ_END);
        SetPickerTime(page, IDC_OBJ_BEGIN, 10, 0);
        SetPickerTime(page, IDC_OBJ_END, 9, 0);
        Ok(sheet);
    }};
    RunSheet(change, [&] { return window->EditTermin(&stored, nullptr, 0, 0); });
    // This is 23:59 in the 12-hour format, so the check depends on the locale showing times that
    // way.
    EXPECT_NE(shownEnd.find("11:59"), std::string::npos) << shownEnd;
    OmbraTermin again;
    ASSERT_TRUE(Stored(stored.GetId(), again));
    EXPECT_EQ(again.GetVon(), XTime(10, 0));
    // Compared by raw value: 1800000 for the half hour, plus 1.
    EXPECT_EQ(again.GetBis().GetValue(), XTime(10, 0).GetValue() + 1800001);
}

TEST_F(ObjectSheetWinTest, AnEmptyCalendarListIsRefusedOnItsPageAndAllStoresEveryCalendar)
{
    // Added before the sheet opens, so that the grid lists it: one header row and two calendars
    // give the extent of 3 checked below.
    const int32_t second = dialogtest::AddCalendar(K(), "Workshop");
    auto termin = NewTermin();
    SheetDrive drive{"Appointment-properties"};
    int pageAfterRefusal = -1;
    drive.steps = {
        [&](HWND sheet) { Go(sheet, 1); },
        [&](HWND sheet) {
            // The grid is fetched one step after the page was selected, when the page and its grid
            // exist.
            SysGrid* grid = window->GetObjectSheet()->KalenderGrid;
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->GetExtentY(), 3);
            EXPECT_STREQ(grid->GetTextDirect(1, 0), "Calendar");
            // Row 0 is the header, so the loop starts at 1. Afterwards no calendar is chosen,
            // which is what the refusal needs.
            for (int row = 1; row < grid->GetExtentY(); ++row)
                grid->Input(0, row, "\x01 ");
            // The name column and the header cannot be edited.
            EXPECT_EQ(SendMessageA(Page(sheet), 1690, 1, 1), 0);
            EXPECT_EQ(SendMessageA(Page(sheet), 1690, 2, 0), 0);
            // The message takes the column first and the row second. Of the three cells asked,
            // only column 2 of the first calendar answers 1.
            EXPECT_EQ(SendMessageA(Page(sheet), 1690, 2, 1), 1);
            // OK is pressed from the first page, so finding page 1 afterwards proves that the
            // refusal itself brought the calendars page back.
            Go(sheet, 0);
            Ok(sheet);
        },
        [&](HWND sheet) {
            pageAfterRefusal = CurrentIndex(sheet);
            // One click chooses both calendars again, including the one added by this test, so the
            // second OK goes through.
            Click(Page(sheet), IDC_KAL_ALL);
            Ok(sheet);
        },
    };
    RunSheet(drive, [&] { return window->EditTermin(termin.get(), nullptr, 0, 1); });
    ASSERT_EQ(drive.boxes.size(), 1u);
    EXPECT_EQ(drive.boxes[0], "Note|You have to select at least one calendar!");
    EXPECT_EQ(pageAfterRefusal, 1);
    OmbraTermin stored;
    ASSERT_TRUE(Stored(termin->GetId(), stored));
    EXPECT_TRUE(stored.GetIdList().IsIdIn(kalId));
    EXPECT_TRUE(stored.GetIdList().IsIdIn(second));
}

// Two rounds of OK: the first is refused for a malformed address, the second only warns about the
// past date and saves. In between, the mail-only box has to follow whether the list holds an
// address.
TEST_F(ObjectSheetWinTest, ReminderAddressesFixedReminderInThePastAndRefusals)
{
    auto termin = NewTermin();
    SheetDrive drive{"Appointment-properties"};
    bool mailOnlyBefore = true, mailOnlyAfterAdd = false, mailOnlyAfterDelete = true;
    int pageAfterBadAddress = -1;
    drive.steps = {
        [&](HWND sheet) { Go(sheet, 2); },
        [&](HWND sheet) {
            HWND page = Page(sheet);
            Click(page, IDC_REM_FIXED);
            // Long past, so that the warning appears on the second OK.
            SetPickerDate(page, IDC_REM_DATE, XDatum(1, 1, 2020));
            SetPickerTime(page, IDC_REM_TIME, 10, 0);
            SysGrid* grid = window->GetObjectSheet()->ErinnerungGrid;
            ASSERT_NE(grid, nullptr);
            mailOnlyBefore = IsWindowEnabled(GetDlgItem(page, IDC_REM_MAIL_ONLY));
            // Typing into the empty last row adds an address and a new empty row.
            grid->SetCursor(0, 1);
            // The text goes into the cell under the grid's cursor, so each of these messages needs
            // the cursor set first.
            SendMessageA(page, 1802, 0, LPARAM("first@example.org"));
            grid->SetCursor(0, 2);
            SendMessageA(page, 1802, 0, LPARAM("second@example.org"));
            mailOnlyAfterAdd = IsWindowEnabled(GetDlgItem(page, IDC_REM_MAIL_ONLY));
            // The header, two addresses and the empty last row.
            EXPECT_EQ(grid->GetExtentY(), 4);
            grid->SetCursor(0, 2);
            SendMessageA(page, 1802, 0, LPARAM(""));   // emptied: the row goes
            EXPECT_EQ(grid->GetExtentY(), 3);
            // After the removal row 2 is the empty last row again, and the address typed into it
            // is malformed by a control character.
            grid->SetCursor(0, 2);
            SendMessageA(page, 1802, 0, LPARAM("bad\x07@example.org"));
            Go(sheet, 0);
            Ok(sheet);
        },
        [&](HWND sheet) {
            pageAfterBadAddress = CurrentIndex(sheet);
            HWND page = Page(sheet);
            SysGrid* grid = window->GetObjectSheet()->ErinnerungGrid;
            // Row 2 still holds the refused address. Emptying it leaves the first address alone in
            // row 1.
            grid->SetCursor(0, 2);
            SendMessageA(page, 1802, 0, LPARAM(""));
            grid->SetCursor(0, 1);
            SetFocus(grid->hwnd);
            SendMessageA(page, 1803, VK_DELETE, 0);   // Delete on the last address
            mailOnlyAfterDelete = IsWindowEnabled(GetDlgItem(page, IDC_REM_MAIL_ONLY));
            // With no address left, row 1 is the empty row, so this adds the only address that is
            // stored in the end.
            grid->SetCursor(0, 1);
            SendMessageA(page, 1802, 0, LPARAM("kept@example.org"));
            Ok(sheet);
        },
    };
    RunSheet(drive, [&] { return window->EditTermin(termin.get(), nullptr, 0, 1); });
    EXPECT_FALSE(mailOnlyBefore);
    EXPECT_TRUE(mailOnlyAfterAdd);
    EXPECT_FALSE(mailOnlyAfterDelete);
    EXPECT_EQ(pageAfterBadAddress, 2);
    // The boxes stand in the order of the two OK presses: the refusal, then the warning.
    ASSERT_EQ(drive.boxes.size(), 2u);
    EXPECT_NE(drive.boxes[0].find("bad"), std::string::npos) << drive.boxes[0];
    EXPECT_EQ(drive.boxes[1], "Note|The reminder lies in the past and won't be activated probably!");
    OmbraTermin stored;
    ASSERT_TRUE(Stored(termin->GetId(), stored));
    const OmbraErinnerung& reminder = stored.GetErinnerung();
    // The warning does not drop the reminder: it is stored as valid with its past date.
    EXPECT_EQ(reminder.GetValid(), 1);
    EXPECT_EQ(reminder.GetTyp(), 1);
    EXPECT_EQ(reminder.GetDatum(), XDatum(1, 1, 2020));
    ASSERT_EQ(reminder.GetEMailCount(), 1);
    String address;
    reminder.GetEMail(0, address);
    EXPECT_STREQ(address.GetS(), "kept@example.org");
}

TEST_F(ObjectSheetWinTest, ARelativeReminderOfATaskWithoutDatesIsRefused)
{
    auto task = K().CreateAufgabe();
    // Both dates are emptied explicitly, so the test does not depend on what a new task starts
    // with.
    task->SetVon(XDatum());
    task->SetBis(XDatum());
    SheetDrive drive{"Task-properties"};
    int pageAfterRefusal = -1;
    drive.steps = {
        [&](HWND sheet) { Go(sheet, 2); },
        [&](HWND sheet) {
            HWND page = Page(sheet);
            Click(page, IDC_REM_RELATIVE);
            SetDlgItemTextA(page, IDC_REM_NUMBER, "2");
            // A task's reminder offers three units.
            EXPECT_EQ(SendDlgItemMessageA(page, IDC_REM_UNIT, CB_GETCOUNT, 0, 0), 3);
            Ok(sheet);
        },
        [&](HWND sheet) {
            pageAfterRefusal = CurrentIndex(sheet);
            // The reminder still has no date to count from, so another OK would be refused again.
            // Cancel ends the sheet.
            Cancel(sheet);
        },
    };
    // A cancelled sheet returns 0 just as a saved one does, so only the failed load below shows
    // that nothing was stored.
    EXPECT_EQ(RunSheet(drive, [&] { return window->EditAufgabe(task.get(), 1); }), 0);
    ASSERT_EQ(drive.boxes.size(), 1u);
    EXPECT_EQ(drive.boxes[0], "Note|You have to enter a base-date for the reminder!");
    EXPECT_EQ(pageAfterRefusal, 2);
    OmbraAufgabe stored;
    EXPECT_FALSE(Stored(task->GetId(), stored));
}

TEST_F(ObjectSheetWinTest, EnterInTheNotePressesOkAndShiftEnterMakesANewLine)
{
    auto termin = NewTermin();
    SheetDrive drive{"Appointment-properties"};
    std::string note;
    drive.steps = {
        [&](HWND sheet) {
            HWND edit = GetDlgItem(Page(sheet), IDC_OBJ_NOTE);
            SetFocus(edit);
            SetDlgItemTextA(Page(sheet), IDC_OBJ_NOTE, "one");
            // Puts the caret behind the three letters, so the new line is added at the end and the
            // note becomes "one" plus a line break.
            SendMessageA(edit, EM_SETSEL, 3, 3);
            SetKeys(true);
            // Posted so that the key passes through the sheet's message loop like a real one.
            // Shift has to stay down beyond this step, since the key is handled only after it.
            PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
        },
        [&](HWND sheet) {
            SetKeys(false);
            HWND edit = GetDlgItem(Page(sheet), IDC_OBJ_NOTE);
            // Read before the plain Enter is posted, because that one closes the sheet.
            note = ItemText(Page(sheet), IDC_OBJ_NOTE);
            SetFocus(edit);
            PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
        },
    };
    RunSheet(drive, [&] { return window->EditTermin(termin.get(), nullptr, 0, 1); });
    // Released once more in case the sheet closed before its second step. A Shift left down would
    // carry over into later tests of the same thread.
    SetKeys(false);
    EXPECT_EQ(note, "one\r\n");
    OmbraTermin stored;
    ASSERT_TRUE(Stored(termin->GetId(), stored));   // Enter pressed OK
}

TEST_F(ObjectSheetWinTest, ARecurringAppointmentBecomesThreeSingleEntries)
{
    auto series = K().CreateTerminW();
    series->SetText("Course");
    series->SetVon(XTime(9, 0));
    series->SetBis(XTime(10, 0));
    series->SetTypW(0);
    series->SetParamW(0, 1);
    series->SetBeginW(XDatum(1, 6, 2030));
    // An end by count: this is what makes the page show entry 2 of the end list and the number 3.
    series->SetMaxZahlW(3);
    // The series has to exist in the files first, so that its deletion can be checked.
    ASSERT_EQ(K().SaveTermin(series.get()), 0);
    SheetDrive drive{"Recurring appointment properties"};
    drive.steps = {
        [&](HWND sheet) { Go(sheet, 1); },
        [&](HWND sheet) {
            HWND page = Page(sheet);
            EXPECT_EQ(SendDlgItemMessageA(page, IDC_REC_END_LIST, CB_GETCURSEL, 0, 0), 2);
            EXPECT_EQ(ItemText(page, IDC_REC_COUNT), "3");
            // The fields follow the recurrence kind: for kind 0 control 101 is enabled and 102 is
            // not.
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 101)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 102)));
            Click(page, IDC_REC_MULTIPLE);
            Ok(sheet);
        },
    };
    RunSheet(drive, [&] { return window->EditTerminW(series.get(), 0); });
    OmbraTerminW gone;
    EXPECT_FALSE(Stored(series->GetId(), gone)) << "the series is deleted";
    int singles = 0;
    // The three singles carry new ids after the series' own.
    for (int32_t id = series->GetId() + 1; id < series->GetId() + 10; ++id) {
        OmbraTermin single;
        // The ids after the series could belong to other entries, so the text is compared too.
        if (Stored(id, single) && std::string(single.GetText().GetS()) == "Course") {
            ++singles;
            EXPECT_EQ(single.GetKalObjectType(), KalObjectTermin);
            EXPECT_EQ(single.GetVon(), XTime(9, 0));
        }
    }
    EXPECT_EQ(singles, 3);
}

// The series starts without an end. Asking for single entries has to set one at once, and a date
// too far off is refused until it is brought closer.
TEST_F(ObjectSheetWinTest, MultipleEntriesForceAnEndAndASeriesTooLongIsRefusedOnItsPage)
{
    auto series = K().CreateTerminW();
    series->SetText("Shift");
    series->SetVon(XTime(7, 0));
    series->SetBis(XTime(8, 0));
    series->SetTypW(0);
    series->SetParamW(0, 1);
    series->SetBeginW(XDatum(1, 6, 2030));
    SheetDrive drive{"Recurring appointment properties"};
    int endAfterTick = -1, pageAfterRefusal = -1;
    bool endDateShown = false;
    drive.steps = {
        [&](HWND sheet) { Go(sheet, 1); },
        [&](HWND sheet) {
            HWND page = Page(sheet);
            Click(page, IDC_REC_MULTIPLE);
            // Read right after the click, before anything else could change the list.
            endAfterTick = int(SendDlgItemMessageA(page, IDC_REC_END_LIST, CB_GETCURSEL, 0, 0));
            endDateShown = IsWindowVisible(GetDlgItem(page, IDC_REC_END_DATE));
            // From 1.6.2030 to this day there are 2040 days counting both ends, far above the
            // limit of 500 occurrences.
            SetPickerDate(page, IDC_REC_END_DATE, XDatum(31, 12, 2035));
            // Leaves the recurrence page, so that the refusal has to bring it back.
            Go(sheet, 0);
            Ok(sheet);
        },
        [&](HWND sheet) {
            pageAfterRefusal = CurrentIndex(sheet);
            // Two days remain, 1.6. and 2.6., which gives the two single entries counted at the
            // end.
            SetPickerDate(Page(sheet), IDC_REC_END_DATE, XDatum(2, 6, 2030));
            Ok(sheet);
        },
    };
    RunSheet(drive, [&] { return window->EditTerminW(series.get(), 1); });
    EXPECT_EQ(endAfterTick, 1);   // "At the:"
    EXPECT_TRUE(endDateShown);
    EXPECT_EQ(pageAfterRefusal, 1);
    ASSERT_EQ(drive.boxes.size(), 1u);
    EXPECT_NE(drive.boxes[0].find("at most 500 occurrences"), std::string::npos) << drive.boxes[0];
    int singles = 0;
    for (int32_t id = series->GetId() + 1; id < series->GetId() + 10; ++id) {
        OmbraTermin single;
        if (Stored(id, single) && std::string(single.GetText().GetS()) == "Shift")
            ++singles;
    }
    EXPECT_EQ(singles, 2);
}

TEST_F(ObjectSheetWinTest, RecurrenceKindsAreStoredFromThePageControls)
{
    auto series = K().CreateEreignisW();
    series->SetText("Board");
    series->SetBeginW(XDatum(1, 3, 2030));
    ASSERT_EQ(K().SaveEreignis(series.get()), 0);
    SheetDrive drive{"Recurring event properties"};
    drive.steps = {
        [&](HWND sheet) {
            // An emptied duration does not keep the series from being saved, as the changed kind
            // read back below shows.
            SetDlgItemTextA(Page(sheet), IDC_OBJ_DURATION, "");
            Go(sheet, 1);
        },
        [&](HWND sheet) {
            HWND page = Page(sheet);
            Click(page, IDC_REC_YEAR_WEEKDAY);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1070)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 101)));
            // The list indexes count from 0 and are stored unchanged as parameters 0 to 2: 1 for
            // the second, 6 for Sunday, 2 for March.
            SendDlgItemMessageA(page, 1070, CB_SETCURSEL, 1, 0);   // second
            SendDlgItemMessageA(page, 1071, CB_SETCURSEL, 6, 0);   // sunday
            SendDlgItemMessageA(page, 1072, CB_SETCURSEL, 2, 0);   // march
            Ok(sheet);
        },
    };
    RunSheet(drive, [&] { return window->EditEreignisW(series.get(), 0); });
    OmbraEreignisW stored;
    ASSERT_TRUE(Stored(series->GetId(), stored));
    EXPECT_EQ(stored.GetTypW(), 6);
    EXPECT_EQ(stored.GetParamW(0), 1);
    EXPECT_EQ(stored.GetParamW(1), 6);
    EXPECT_EQ(stored.GetParamW(2), 2);
}

// Every page of the six sheets, held for a screenshot when TIDORA_SCREENSHOT is set (else shown
// and cancelled at once): each sheet opens and shows its pages in turn.
TEST_F(ObjectSheetWinTest, EverySheetShowsItsPages)
{
    // Zero when no screenshot is wanted; the steps then go through the pages without waiting.
    const DWORD hold = ScreenshotHold();
    auto termin = NewTermin();
    termin->SetText("Budget review");
    auto terminW = K().CreateTerminW();
    terminW->SetText("Course");
    terminW->SetBeginW(XDatum(1, 6, 2030));
    terminW->SetTypW(2);
    terminW->SetParamW(0, 1);
    terminW->SetParamW(1, 4 | 16);
    auto ereignis = K().CreateEreignis();
    ereignis->SetVon(XDatum(1, 6, 2030));
    ereignis->SetBis(XDatum(3, 6, 2030));
    auto ereignisW = K().CreateEreignisW();
    ereignisW->SetBeginW(XDatum(1, 6, 2030));
    auto aufgabe = K().CreateAufgabe();
    auto aufgabeW = K().CreateAufgabeW();
    aufgabeW->SetBeginW(XDatum(1, 6, 2030));
    // Each lambda has a type of its own, so std::function is needed to keep them in one table.
    struct Shown {
        const char* caption;
        int pages;
        std::function<int32_t()> open;
    };
    // The recurring kinds have one page more than the plain ones, 4 instead of 3.
    const Shown sheets[] = {
        {"Appointment-properties", 3, [&] { return window->EditTermin(termin.get(), nullptr, 0, 1); }},
        {"Recurring appointment properties", 4, [&] { return window->EditTerminW(terminW.get(), 1); }},
        {"Event-properties", 3, [&] { return window->EditEreignis(ereignis.get(), 1); }},
        {"Recurring event properties", 4, [&] { return window->EditEreignisW(ereignisW.get(), 1); }},
        {"Task-properties", 3, [&] { return window->EditAufgabe(aufgabe.get(), 1); }},
        {"Recurring task properties", 4, [&] { return window->EditAufgabeW(aufgabeW.get(), 1); }},
    };
    for (const Shown& s : sheets) {
        SheetDrive drive{s.caption};
        int tabs = 0;
        // The index is captured by value, because the loop has finished before the first step
        // runs. The other captures are references to locals that outlive RunSheet.
        for (int i = 0; i < s.pages; ++i)
            drive.steps.push_back([&, i](HWND sheet) {
                if (i == 0)
                    tabs = int(SendMessageA(PropSheet_GetTabControl(sheet), TCM_GETITEMCOUNT, 0, 0));
                Go(sheet, i);
                // Messages are pumped inside the step, while DriveSheet has cleared the global, so
                // the ticks that arrive meanwhile cannot move on to the next page.
                if (hold)
                    PumpFor(hold);
            });
        drive.steps.push_back([](HWND sheet) { Cancel(sheet); });
        EXPECT_EQ(RunSheet(drive, s.open), 0) << s.caption;
        EXPECT_EQ(tabs, s.pages) << s.caption;
    }
}

// Leaving a picker corrects the other one at once (unit: the day view's 30 minutes a row): an
// appointment's end before its begin follows the begin, its begin follows the end; an event's
// days follow the day left. The focus really moves, so the picker reports leaving itself.
TEST_F(ObjectSheetWinTest, LeavingAPickerCorrectsTheOtherOne)
{
    // The expected times below assume the 30-minute unit of this display mode.
    ASSERT_EQ(window->GetDisplayMode(), 0);
    struct TimeCase {
        int beginH, beginM, endH, endM;
        int left;                   // the picker the focus leaves
        int shownBegin, shownEnd;   // minutes of the day the pickers show then
    };
    // With the 30-minute unit, leaving the end at 13:00 moves the begin to 12:30. An end of 0:15
    // would put the begin before midnight, so it stops at 0:00, and a begin of 23:50 would put the
    // end at 24:20, so it stops at 23:59.
    const TimeCase times[] = {
        {14, 0, 13, 0, IDC_OBJ_BEGIN, 14 * 60, 14 * 60 + 30},         // the end follows the begin
        {14, 0, 13, 0, IDC_OBJ_END, 12 * 60 + 30, 13 * 60},           // the begin follows the end
        {10, 0, 0, 15, IDC_OBJ_END, 0, 15},                           // not below midnight
        {23, 50, 10, 0, IDC_OBJ_BEGIN, 23 * 60 + 50, 23 * 60 + 59},   // not past the day
        {9, 0, 10, 0, IDC_OBJ_BEGIN, 9 * 60, 10 * 60},                // in order: nothing moves
    };
    auto pickerMinutes = [](HWND page, int id) {
        SYSTEMTIME st = {};
        SendDlgItemMessageA(page, id, DTM_GETSYSTEMTIME, 0, LPARAM(&st));
        return st.wHour * 60 + st.wMinute;
    };
    auto termin = NewTermin();
    SheetDrive drive{"Appointment-properties"};
    std::vector<std::pair<int, int>> shown;
    drive.steps = {[&](HWND sheet) {
        HWND page = Page(sheet);
        // Both pickers are set in every case, so no case depends on what the one before left
        // behind and a single sheet serves them all.
        for (const TimeCase& c : times) {
            SetPickerTime(page, IDC_OBJ_BEGIN, c.beginH, c.beginM);
            SetPickerTime(page, IDC_OBJ_END, c.endH, c.endM);
            // The picker must have the focus before it can lose it. SetFocus works synchronously,
            // so the correction is done when the times are read.
            SetFocus(GetDlgItem(page, c.left));
            SetFocus(GetDlgItem(page, IDC_OBJ_TEXT));
            shown.emplace_back(pickerMinutes(page, IDC_OBJ_BEGIN), pickerMinutes(page, IDC_OBJ_END));
        }
        Cancel(sheet);
    }};
    RunSheet(drive, [&] { return window->EditTermin(termin.get(), nullptr, 0, 1); });
    // Guards the indexing of both lists in the loop below.
    ASSERT_EQ(shown.size(), std::size(times));
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, times[i].shownBegin) << i;
        EXPECT_EQ(shown[i].second, times[i].shownEnd) << i;
    }

    // An event: the day left last wins.
    auto event = K().CreateEreignis();
    event->SetVon(XDatum(10, 6, 2030));
    event->SetBis(XDatum(12, 6, 2030));
    event->GetIdList().AddId(kalId);
    SheetDrive days{"Event-properties"};
    std::vector<std::pair<XDatum, XDatum>> dates;
    auto pickerDate = [](HWND page, int id) {
        SYSTEMTIME st = {};
        SendDlgItemMessageA(page, id, DTM_GETSYSTEMTIME, 0, LPARAM(&st));
        return XDatum(st.wDay, st.wMonth, st.wYear);
    };
    days.steps = {[&](HWND sheet) {
        HWND page = Page(sheet);
        // The end still shows 12.6., so leaving the begin has to pull it to 20.6.
        SetPickerDate(page, IDC_OBJ_BEGIN, XDatum(20, 6, 2030));   // after the last day
        SetFocus(GetDlgItem(page, IDC_OBJ_BEGIN));
        SetFocus(GetDlgItem(page, IDC_OBJ_TEXT));
        dates.emplace_back(pickerDate(page, IDC_OBJ_BEGIN), pickerDate(page, IDC_OBJ_END));
        // Now the begin is at 20.6. from the first correction and has to come back to 5.6.
        SetPickerDate(page, IDC_OBJ_END, XDatum(5, 6, 2030));   // before the first day
        SetFocus(GetDlgItem(page, IDC_OBJ_END));
        SetFocus(GetDlgItem(page, IDC_OBJ_TEXT));
        dates.emplace_back(pickerDate(page, IDC_OBJ_BEGIN), pickerDate(page, IDC_OBJ_END));
        Cancel(sheet);
    }};
    RunSheet(days, [&] { return window->EditEreignis(event.get(), 1); });
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0].first, XDatum(20, 6, 2030));
    EXPECT_EQ(dates[0].second, XDatum(20, 6, 2030));
    EXPECT_EQ(dates[1].first, XDatum(5, 6, 2030));
    EXPECT_EQ(dates[1].second, XDatum(5, 6, 2030));
}

// The calendars page's "Set from" cells choose among the logins of the installation through the
// grid's combo: the login chosen is stored with the calendar's state, and shown again.
TEST_F(ObjectSheetWinTest, TheSetFromComboStoresTheLoginChosen)
{
    const int32_t bert = dialogtest::AddLogin(K(), "Bert", {{kalId, 0x1FFF}});
    ASSERT_GT(bert, 0);
    auto termin = NewTermin();
    SheetDrive drive{"Appointment-properties"};
    std::vector<std::string> entries;
    // Position of the new login in the combo. The cell holds this position as text, while the
    // stored entry holds the login's id, so the test needs both.
    int bertIndex = -1;
    drive.steps = {
        [&](HWND sheet) { Go(sheet, 1); },
        [&](HWND sheet) {
            (void)sheet;
            KalObjectSheet* s = window->GetObjectSheet();
            ASSERT_NE(s->AskLoginCombo, nullptr);
            HWND combo = s->AskLoginCombo->GetWindow();
            for (int i = 0; i < int(SendMessageA(combo, CB_GETCOUNT, 0, 0)); ++i) {
                char text[128] = {};
                SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
                entries.push_back(text);
                // The item data carries the login id, which identifies the entry without relying
                // on its name.
                if (int32_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0)) == bert)
                    bertIndex = i;
            }
            SysGrid* grid = s->KalenderGrid;
            grid->Input(2, 1, "1");   // state "Yes"
            // The user opens the cell's list and picks Bert.
            grid->SetCursor(3, 1);
            // The list opens for the cell under the cursor, so the cursor is set first. A failed
            // ASSERT leaves only this step, and the next one still runs.
            ASSERT_EQ(s->AskLoginCombo->ShowList(1), 1);
            // Selecting by message sends the parent no notification, so the one a user's choice
            // would cause is sent to the grid by hand.
            SendMessageA(combo, CB_SETCURSEL, WPARAM(bertIndex), 0);
            SendMessageA(grid->hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELENDOK), LPARAM(combo));
        },
        [&](HWND sheet) {
            SysGrid* grid = window->GetObjectSheet()->KalenderGrid;
            EXPECT_EQ(std::string(grid->GetTextDirect(3, 1)), std::to_string(bertIndex));
            Ok(sheet);
        },
    };
    RunSheet(drive, [&] { return window->EditTermin(termin.get(), nullptr, 0, 1); });
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Bert"), entries.end());
    // A position of -1 would mean that the login was never offered, and the checks that follow
    // would have no meaning.
    ASSERT_GE(bertIndex, 0);
    OmbraTermin stored;
    ASSERT_TRUE(Stored(termin->GetId(), stored));
    EXPECT_EQ(stored.GetIdList().GetAsk(kalId), 1);
    // The id of the login is stored, not its position in the list.
    EXPECT_EQ(stored.GetIdList().GetAskLogin(kalId), bert);

    // Opened again, the cell shows Bert.
    SheetDrive again{"Appointment-properties"};
    std::string cell;
    again.steps = {
        [&](HWND sheet) { Go(sheet, 1); },
        [&](HWND sheet) {
            cell = window->GetObjectSheet()->KalenderGrid->GetTextDirect(3, 1);
            Cancel(sheet);
        },
    };
    // Opened as a change from the entry read back, so the sheet has to turn the stored login id
    // into the list position again.
    RunSheet(again, [&] { return window->EditTermin(&stored, nullptr, 0, 0); });
    EXPECT_EQ(cell, std::to_string(bertIndex));
}
