// The day view in a real calendar window under Wine, on a scratch data folder: the busy day it
// shows, ranges drawn by the mouse and typed into, drags, keys, Delete, the clipboard between
// two windows, and the selections the window asks for.
#include "KalDayView.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalPrintRun.h"
#include "KalWindowSave.h"
#include "KalWindowTestSupport.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace kalwintest;

namespace {

const XDatum kDay(14, 1, 2027);   // a Thursday

// Runs the view in a real window over three calendars. With all of them shown, kalId is column 1,
// annexId column 2 and remoteId column 3, each 150 pixels wide unless a test drags an edge. Tests
// store their objects first and call Open afterwards, so that the window loads them.
class KalDayViewTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        // Comes first because the lines below need the engine and kalId it provides.
        KalWindowFixture::SetUp();
        KalPaneFactory panes;
        // Makes windows build the real day view; without it the cast in Open could not yield a
        // KalDayView.
        panes.dayView = [](OmbraKalender* k) -> KalDayPane* { return new KalDayView(k); };
        SetKalPaneFactory(panes);
        KalWindowOpeners openers;
        InstallGuardedSave(openers);
        SetKalWindowOpeners(openers);
        annexId = AddCalendar(*engine, "Annex", "", 1)->GetId();
        remoteId = AddCalendar(*engine, "Remote", "far.example", 1)->GetId();
        for (int32_t id : {kalId, annexId}) {
            OmbraBenutzer* kal = engine->GetBenutzer(id);
            kal->SetFarbe(id == kalId ? 0xC0FFC0 : 0xFFE0C0);
            // The same hours on each weekday, with a gap from 12:00 to 13:00. The pixel checks
            // rely on both: 11:00 is working time, 12:30 is not.
            for (int day = 0; day < 7; ++day)
                kal->SetArbeitszeit(XDatum(1, 1, 2020), XDatum(31, 12, 2030), day, XTime(8, 0), XTime(12, 0),
                                    XTime(13, 0), XTime(17, 0));
            ASSERT_EQ(engine->SaveBenutzer(kal), 0);
        }
    }

    // Opens the window on the day with all three calendars shown; the day view.
    KalDayView* Open()
    {
        window = OpenAsAdmin();
        if (!window)
            return nullptr;
        // Stops the periodic refresh, which could otherwise come in between two steps of a test.
        KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
        ShowWindow(window->GetHwnd(), SW_MAXIMIZE);
        for (OmbraBenutzer* k = window->GetKalender().GetBenutzer(); k; k = k->GetNext())
            k->SetShow(1);
        window->SetDatum(kDay);
        Pump();
        // Null if the window holds another kind of pane; callers check the result before they go
        // on.
        auto* view = dynamic_cast<KalDayView*>(window->GetDayView());
        if (view)
            SetFocus(view->GetWindow());
        Pump();
        return view;
    }

    // Takes minutes since midnight and returns the id given on saving. A failed save is reported
    // with EXPECT, since ASSERT cannot be used in a function that returns a value.
    int32_t Store(const char* text, int from, int to, std::initializer_list<int32_t> kals, XDatum day = kDay)
    {
        OmbraTermin a;
        a.SetText(text);
        a.SetDatum(day);
        a.SetVon(KalMinuteTime(from));
        a.SetBis(KalMinuteTime(to));
        for (int32_t k : kals)
            a.GetIdList().AddId(k);
        EXPECT_EQ(engine->SaveObject(&a), 0);
        return a.GetId();
    }
    // The event starts and ends on kDay, so it takes one row of the band on that day.
    int32_t StoreEvent(const char* text, std::initializer_list<int32_t> kals)
    {
        OmbraEreignis e;
        e.SetText(text);
        e.SetVon(kDay);
        e.SetBis(kDay);
        for (int32_t k : kals)
            e.GetIdList().AddId(k);
        EXPECT_EQ(engine->SaveObject(&e), 0);
        return e.GetId();
    }
    // The stored appointments of the day with that text.
    std::vector<std::unique_ptr<OmbraTermin>> Stored(const std::string& text, XDatum day = kDay)
    {
        // Asks the engine and not the view, so a test sees what was really saved and not just what
        // is on screen.
        std::vector<std::unique_ptr<OmbraTermin>> found;
        for (auto& t : engine->GetTermine(day))
            if (text == t->GetText().GetS())
                found.push_back(std::move(t));
        return found;
    }

    // Gives the stored appointment a reminder, a note, a member and the private mark.
    void DecorateForSymbols(int32_t id)
    {
        // Changes the stored object, so it needs the id returned by Store and has to run before
        // the window opens.
        auto object = engine->GetObjectById(id);
        ASSERT_NE(object, nullptr);
        object->GetErinnerung().SetValid(1);
        object->SetNotiz("Bring the minutes");
        object->SetMnr(4711, 0);
        object->SetPrivate(1);
        ASSERT_EQ(engine->SaveObject(object.get()), 0);
    }
    // A holiday everywhere on the day.
    void Holiday(const char* name)
    {
        KalKey key;
        // The date alone forms the key, which makes the holiday count for the whole day and not
        // for one calendar.
        key.Date(kDay.GetValue());
        KalRow r = KalRow::ByKey(DataBase::GetFileset(30), KalTable::Holiday, key.Data());
        r.SetText(KalHolidayField::Name, name);
        r.Set(KalHolidayField::State, 1);
        ASSERT_EQ(r.Save(), 0);
    }

    // Client coordinates of a point in a calendar column (1-based) and a time row.
    static int ColumnX(int k) { return 50 + 150 * (k - 1) + 30; }
    // The middle of a row, taken from the view's own frame because row height and scroll position
    // depend on settings. Row 18 is 09:00 with rows of 30 minutes.
    static int RowY(KalDayView* view, int row) { return view->Frame().RowTop(row) + view->Frame().rowHeight / 2; }
    static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

    // A sent WM_KEYDOWN does not change the thread's key state, so held keys such as Ctrl are
    // entered there by their high bit, 0x80. They are released again afterwards, or the next key
    // would still count as pressed with Ctrl.
    void Press(KalDayView* view, int key, std::initializer_list<int> held = {})
    {
        BYTE state[256] = {};
        GetKeyboardState(state);
        for (int h : held)
            state[h] = 0x80;
        SetKeyboardState(state);
        SendMessageA(view->GetWindow(), WM_KEYDOWN, WPARAM(key), 0);
        for (int h : held)
            state[h] = 0;
        SetKeyboardState(state);
        Pump();
    }
    void Type(HWND target, const std::string& text)
    {
        // The cast keeps characters above 0x7F from being sign-extended into a huge WPARAM.
        for (char c : text)
            SendMessageA(target, WM_CHAR, WPARAM((unsigned char)c), 1);
        Pump();
    }

    // Null until Open, and replaced by each further Open; a test with two windows must keep the
    // first pointer itself.
    KalWindow* window = nullptr;
    int32_t annexId = 0, remoteId = 0;
};

TEST_F(KalDayViewTest, ABusyDayShowsItsBandColumnsAndOverlappingBoxes)
{
    int32_t a = Store("Board meeting", 540, 600, {kalId});
    DecorateForSymbols(a);
    int32_t b = Store("Call with the bank", 570, 630, {kalId});
    Store("Lunch", 600, 660, {kalId});
    Store("Dentist", 550, 590, {annexId});   // off the grid: 09:10-09:50
    StoreEvent("Company outing", {kalId, annexId});
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    // Only appointments are counted here; the event shows up in the band.
    EXPECT_EQ(view->Termine().size(), 4u);
    ASSERT_EQ(view->Band().RowCount(), 2);   // the event and the empty row
    EXPECT_GT(view->Band().rows[0].height, 0);
    EXPECT_EQ(view->ShownCalendars().size(), 3u);
    // Three overlapping appointments in the first column: columns 0, 1, 0 of two.
    OmbraBenutzer* office = window->GetKalender().GetBenutzer(kalId);
    RECT ra, rb;
    OmbraTermin* ta = nullptr;
    OmbraTermin* tb = nullptr;
    // GetTerminRect is asked about the view's own objects, so they are looked up by the ids of the
    // stored ones.
    for (const auto& t : view->Termine()) {
        if (t->GetId() == a)
            ta = t.get();
        if (t->GetId() == b)
            tb = t.get();
    }
    ASSERT_TRUE(ta && tb);
    ASSERT_TRUE(view->GetTerminRect(office, ta, ra));
    ASSERT_TRUE(view->GetTerminRect(office, tb, rb));
    EXPECT_EQ(ra.left, 60);
    EXPECT_EQ(ra.right, 126);   // w = (150 - 18) / 2
    EXPECT_EQ(rb.left, 129);
    // 09:30 to 10:30 is two rows of 30 minutes.
    EXPECT_EQ(rb.bottom - rb.top, 2 * view->Frame().rowHeight);
    // The start setting (08:00) is the first shown row.
    EXPECT_EQ(view->Frame().scrollMinute, 480);
    // The box is drawn: the pixel inside it is white, the working time beside it the colour.
    HDC dc = GetDC(view->GetWindow());
    // Paints at once; without it the pixels read below could be those from before the last change.
    RedrawWindow(view->GetWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(GetPixel(dc, (ra.left + ra.right) / 2, ra.bottom - 3), RGB(255, 255, 255));
    // x 190 lies within the second box column, but the last appointment of this calendar ends at
    // 11:00, where row 22 begins.
    EXPECT_EQ(GetPixel(dc, 50 + 140, RowY(view, 22)), COLORREF(0xC0FFC0));   // 11:00, no box there
    // The third column starts at 50 + 2 * 150 = 350.
    EXPECT_EQ(GetPixel(dc, 350 + 40, RowY(view, 22)), RGB(0, 0, 0));         // the unreachable calendar
    ReleaseDC(view->GetWindow(), dc);
    if (DWORD hold = ScreenshotHold())
        PumpFor(hold);
}

TEST_F(KalDayViewTest, ARangeDrawnWithTheMouseAndTypedIntoStoresAnAppointmentInThatColumnOnly)
{
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    // Pressing on 09:00 and letting go on the row of 09:30 selects both rows whole, 09:00 to
    // 10:00. The kind is 2 because x 230 lies in the second column.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(ColumnX(2), RowY(view, 18)));
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(ColumnX(2), RowY(view, 19)));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, At(ColumnX(2), RowY(view, 19)));
    Pump();
    EXPECT_EQ(view->Selection().kind, 2);
    EXPECT_EQ(view->Selection().first, 18);
    EXPECT_EQ(view->Selection().last, 19);
    EXPECT_EQ(view->GetCurrentKal(), annexId);
    // Ctrl+2 and Ctrl+7: 09:15 to 09:52.
    Press(view, '2', {VK_CONTROL});
    Press(view, '7', {VK_CONTROL});
    // The first letter goes to the view, which opens the quick entry with it; the rest goes to the
    // editor, and the return character stores the text.
    Type(hwnd, "P");
    ASSERT_TRUE(IsWindowVisible(view->GetEditor()));
    if (DWORD hold = ScreenshotHold())
        PumpFor(hold);
    Type(view->GetEditor(), "lanning\r");
    EXPECT_FALSE(IsWindowVisible(view->GetEditor()));
    auto stored = Stored("Planning");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(KalTimeMinute(stored[0]->GetVon()), 555);
    // The third quarter of the row from 09:30: 570 + 22.5, cut to 592.
    EXPECT_EQ(KalTimeMinute(stored[0]->GetBis()), 592);   // 09:52: the quarter taken exactly
    ASSERT_EQ(stored[0]->GetIdList().GetCount(), 1);
    EXPECT_EQ(stored[0]->GetIdList()[0], annexId);
    EXPECT_EQ(view->Termine().size(), 1u);   // reloaded
}

TEST_F(KalDayViewTest, DragsMoveAndResizeAndCtrlCopiesIntoAnotherColumn)
{
    int32_t id = Store("Review", 600, 660, {kalId});
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    int h = view->Frame().rowHeight;
    // Move: grab the middle of the box, drop two rows lower.
    int y = RowY(view, 20) + h / 2;
    // The box covers rows 20 and 21, so y is on the border between them, well away from the edges,
    // where a press would start a resize instead.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(ColumnX(1), y));
    EXPECT_EQ(view->GetDragMode(), KalDayView::DragMove);
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(ColumnX(1), y + 2 * h));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, At(ColumnX(1), y + 2 * h));
    Pump();
    auto moved = Stored("Review");
    ASSERT_EQ(moved.size(), 1u);
    // Two rows are 60 minutes, and both ends move by them: 10:00-11:00 becomes 11:00-12:00.
    EXPECT_EQ(KalTimeMinute(moved[0]->GetVon()), 660);
    EXPECT_EQ(KalTimeMinute(moved[0]->GetBis()), 720);
    // Resize: the bottom edge one row further down.
    RECT box;
    // Fetched anew after the drop, because saving loads the view's list again and older pointers
    // into it may no longer hold.
    OmbraTermin* listed = view->SelectedTermin();
    ASSERT_NE(listed, nullptr);
    ASSERT_TRUE(view->GetTerminRect(window->GetKalender().GetBenutzer(kalId), listed, box));
    // One pixel above the bottom edge is enough to grab the end rather than the whole box.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(ColumnX(1), box.bottom - 1));
    EXPECT_EQ(view->GetDragMode(), KalDayView::DragEnd);
    // Dropped in the middle of the next row, the end snaps to the end of that row: 12:00 becomes
    // 12:30.
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(ColumnX(1), box.bottom + h / 2));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, At(ColumnX(1), box.bottom + h / 2));
    Pump();
    EXPECT_EQ(KalTimeMinute(Stored("Review")[0]->GetBis()), 750);
    // With Ctrl into the second column: both calendars.
    listed = view->SelectedTermin();
    ASSERT_TRUE(view->GetTerminRect(window->GetKalender().GetBenutzer(kalId), listed, box));
    int my = (box.top + box.bottom) / 2;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(ColumnX(1), my));
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(ColumnX(2), my));
    BYTE state[256] = {};
    GetKeyboardState(state);
    // Ctrl goes down only after the drag has started, so it is the key state at the release that
    // decides between moving and adding.
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    SendMessageA(hwnd, WM_LBUTTONUP, 0, At(ColumnX(2), my));
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
    Pump();
    auto both = Stored("Review");
    ASSERT_EQ(both.size(), 1u);
    // Still the same object: the copy adds a calendar to its list and makes no second appointment.
    EXPECT_EQ(both[0]->GetId(), id);
    EXPECT_TRUE(both[0]->GetIdList().IsIdIn(kalId));
    EXPECT_TRUE(both[0]->GetIdList().IsIdIn(annexId));
}

TEST_F(KalDayViewTest, KeysMoveAppointmentsInTimeAndDeleteAnEventFromTheOwnCalendarOnly)
{
    Store("Late", 1380, 1425, {kalId});
    int32_t eventId = StoreEvent("Fair", {kalId, annexId});
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    view->FocusFirst();   // the last appointment of the last calendar that shows one
    ASSERT_NE(view->SelectedTermin(), nullptr);
    // A full row would push the end past midnight, so both ends move by the 15 minutes left after
    // 23:45: 23:00 becomes 23:15.
    Press(view, VK_DOWN, {VK_SHIFT});
    auto late = Stored("Late");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(KalTimeMinute(late[0]->GetVon()), 1395);
    EXPECT_EQ(late[0]->GetBis().GetValue(), XTime::EndOfDay);   // 23:15-24:00
    // Delete on the event: it leaves the own calendar, keeps the other, no question.
    view->TakeFocus();
    EXPECT_TRUE(view->Selection().IsBand());
    // Press sends the key and waits, so a question box opened here would hold up the test.
    Press(view, VK_DELETE);
    auto kept = engine->GetObjectById(eventId);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->GetIdList().IsIdIn(kalId));
    EXPECT_TRUE(kept->GetIdList().IsIdIn(annexId));
}

TEST_F(KalDayViewTest, CopyAndPasteThroughTheClipboardBetweenTwoWindowsAndTextOpensTheQuickEntry)
{
    Store("Original", 540, 600, {kalId});
    KalDayView* first = Open();
    ASSERT_NE(first, nullptr);
    // Open overwrites window, so the first one is remembered here for the comparison below.
    KalWindow* firstWindow = window;
    first->FocusFirst();
    first->ExecuteCommand(15046);   // copy
    KalDayView* second = Open();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(firstWindow, window);
    // A range in the second column at 14:00.
    second->SelectRange(annexId, XTime(14, 0), XTime(14, 30));
    second->ExecuteCommand(15048);   // paste
    auto copies = Stored("Original");
    ASSERT_EQ(copies.size(), 2u);
    // Picks the copy by its start at 14:00, so the order in which the engine lists the two does
    // not matter.
    auto& copy = KalTimeMinute(copies[0]->GetVon()) == 840 ? copies[0] : copies[1];
    EXPECT_EQ(KalTimeMinute(copy->GetVon()), 840);
    // The range selected was only half an hour; the length of 60 minutes comes from the copied
    // appointment.
    EXPECT_EQ(KalTimeMinute(copy->GetBis()), 900);
    EXPECT_EQ(copy->GetIdList()[0], annexId);
    // Plain text on the clipboard opens the quick entry with it.
    ASSERT_TRUE(OpenClipboard(second->GetWindow()));
    // Removes the copied appointment, which would otherwise still be there to paste in place of
    // the text.
    EmptyClipboard();
    // SetClipboardData needs movable memory. Seven of the eight bytes are used: six letters and
    // the closing zero.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 8);
    memcpy(GlobalLock(memory), "Pasted", 7);
    GlobalUnlock(memory);
    // From here on the system owns the memory, so it is not freed here.
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
    second->SelectRange(kalId, XTime(16, 0), XTime(16, 30));
    second->ExecuteCommand(15048);
    ASSERT_TRUE(IsWindowVisible(second->GetEditor()));
    char text[64] = {};
    GetWindowTextA(second->GetEditor(), text, sizeof text);
    EXPECT_STREQ(text, "Pasted");
    second->CancelEdit();
}

TEST_F(KalDayViewTest, ShowObjectSelectsTheAppointmentAndAFreeTimeRangeIsSelected)
{
    int32_t id = Store("Found", 780, 840, {annexId});
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    // The message carries the date in WPARAM and the object's id in LPARAM. The appointment is in
    // the second calendar, so the current calendar has to change with the selection.
    SendMessageA(window->GetHwnd(), KalWindow::KM_SHOWOBJECT, WPARAM(kDay.GetValue()), LPARAM(id));
    Pump();
    EXPECT_TRUE(view->Selection().IsAppointment());
    EXPECT_EQ(view->Selection().objectId, id);
    EXPECT_EQ(view->GetCurrentKal(), annexId);
    view->SelectRange(kalId, XTime(9, 10), XTime(9, 20));
    EXPECT_EQ(view->Selection().first, 18);
    EXPECT_EQ(view->Selection().startQuarter, 1);
    EXPECT_EQ(view->Selection().endQuarter, 2);
    // The range comes back in quarters and not as passed in: 09:10 falls into quarter 1, 540 + 7.5
    // cut to 547, and 09:20 into quarter 2, which is 555.
    EXPECT_EQ(KalTimeMinute(view->GetSelectedVon()), 547);
    EXPECT_EQ(KalTimeMinute(view->GetSelectedBis()), 555);
}

}   // namespace

namespace {

// Answers the print options dialog from a thread timer: notes what it shows, sets the times
// and presses OK (or holds it open for a screenshot first).
struct PrintDialogScript {
    bool seen = false;
    bool colours = false, onlyCurrent = false;
    std::string caption;
};
// A timer callback gets no pointer of the caller's, so the script is reached through this global.
// Null makes the callback do nothing; tests reset it before their local script goes away.
PrintDialogScript* g_print = nullptr;

VOID CALLBACK DrivePrintDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = FindWindowA("QUKalDlg", "Print");
    if (!dialog || !g_print || !IsWindowVisible(dialog) || GetPropA(dialog, "answered"))
        return;
    // Marks the dialog before the hold below pumps messages: the timer keeps firing then, and a
    // later tick must not answer the same dialog again.
    SetPropA(dialog, "answered", reinterpret_cast<HANDLE>(1));
    g_print->seen = true;
    // Read before the box is checked below, so the script holds the state the dialog opened with.
    g_print->colours = IsDlgButtonChecked(dialog, 1087) == BST_CHECKED;
    g_print->onlyCurrent = IsDlgButtonChecked(dialog, 1067) == BST_CHECKED;
    if (DWORD hold = ScreenshotHold())
        PumpFor(hold);
    CheckDlgButton(dialog, 1087, BST_CHECKED);
    SYSTEMTIME time = {};
    // The control needs a complete valid date, though only the time of 08:20 matters here.
    time.wYear = 2000, time.wMonth = 1, time.wDay = 1, time.wHour = 8, time.wMinute = 20;
    SendDlgItemMessageA(dialog, 1003, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&time));
    time.wHour = 17, time.wMinute = 10;
    SendDlgItemMessageA(dialog, 1004, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&time));
    // Posted and not sent, so that this callback has returned before the dialog handles OK and
    // closes.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// Called for each record of the metafile. Joins the text records into one string, each followed by
// a bar so that neighbouring texts do not run together.
int CALLBACK CollectTexts(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    auto* texts = reinterpret_cast<std::string*>(data);
    if (record->iType == EMR_EXTTEXTOUTW) {
        auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        // offString counts from the start of the record, not from emrtext, and the text has no
        // closing zero, so nChars sets its end.
        auto* chars = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(record) + text->emrtext.offString);
        for (DWORD i = 0; i < text->emrtext.nChars; ++i)
            *texts += char(chars[i]);
        *texts += '|';
    } else if (record->iType == EMR_EXTTEXTOUTA) {
        auto* text = reinterpret_cast<const EMREXTTEXTOUTA*>(record);
        texts->append(reinterpret_cast<const char*>(record) + text->emrtext.offString, text->emrtext.nChars);
        *texts += '|';
    }
    // A non-zero result continues the enumeration; 0 would stop it at the first record.
    return 1;
}

}   // namespace

TEST_F(KalDayViewTest, TheDayPrintsWithItsOptionsTitleAndBoxesAtTheirHeight)
{
    Store("Print me", 540, 600, {kalId});
    StoreEvent("Fair", {kalId});
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    PrintDialogScript script;
    g_print = &script;
    // Has to run before the dialog opens, since PrintOptionsDlg returns only after it is closed.
    // The thread timer fires from the dialog's own message loop.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DrivePrintDialog);
    int answer = view->PrintOptionsDlg();
    KillTimer(nullptr, timer);
    g_print = nullptr;
    ASSERT_TRUE(script.seen);
    EXPECT_EQ(answer, 1);
    EXPECT_FALSE(script.colours);
    // 08:20 is minute 500 and 17:10 is minute 1030: the options keep the exact times, not rounded
    // to rows.
    EXPECT_EQ(window->GetSettings().Option("TagPrintStartMinute"), 500);   // kept as entered
    EXPECT_EQ(window->GetSettings().Option("TagPrintStopMinute"), 1030);
    EXPECT_EQ(window->GetSettings().Option("TagPrintUseColors"), 1);

    // Into a metafile: the title's text.
    auto printout = view->MakePrintout();
    HDC screen = GetDC(nullptr);
    // Given in hundredths of a millimetre: 210 x 297 mm.
    RECT a4 = {0, 0, 21000, 29700};
    HDC meta = CreateEnhMetaFileA(screen, nullptr, &a4, nullptr);
    ReleaseDC(nullptr, screen);
    int pageWidth = GetDeviceCaps(meta, HORZRES), pageHeight = GetDeviceCaps(meta, VERTRES);
    ASSERT_EQ(printout->Prepare(meta, pageWidth, pageHeight), 1);
    printout->PrintPage(meta, 0, pageWidth, pageHeight);
    // Ends the recording; only the handle returned here can be enumerated.
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    std::string texts;
    EnumEnhMetaFile(nullptr, emf, &CollectTexts, &texts, nullptr);
    DeleteEnhMetaFile(emf);
    EXPECT_NE(texts.find("January 14, 2027 Week 2"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Fair"), std::string::npos);
    EXPECT_NE(texts.find("Office"), std::string::npos);

    // Into a bitmap of a page: the box stands white from 09:00 on a coloured working time.
    const int w = 1240, h = 1754;
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height stores the rows from the top down.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP page = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, page);
    RECT all = {0, 0, w, h};
    // The new bitmap starts out black, so it is given the white of paper first.
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    auto picture = view->MakePrintout();
    ASSERT_EQ(picture->Prepare(memory, w, h), 1);
    picture->PrintPage(memory, 0, w, h);
    // For 1240 x 1754 this gives r = 33, p = 34, G = 111, c = 384 and left = 76. The box then
    // starts at 111 + 2 * 34 = 179, and the checks read column 440 at y 196, 162 and 434.
    int r = (h - 20) / 50 - 1;   // 20 slots + 1 event line + 2: the upper bound of the pitch
    int p = r + 1;
    int G = r + 11 + r + 1 + r;   // title, the event (one line), the header
    int c = (w - (2 * r + 20)) / 3;
    int left = 2 * r + 10;
    int boxTop = G + 2 * p;   // 09:00 in rows of 30 minutes from 08:00
    EXPECT_EQ(GetPixel(memory, left + c - 20, boxTop + p / 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(memory, left + c - 20, boxTop - p / 2), COLORREF(0xC0FFC0));      // 08:30, working time
    EXPECT_EQ(GetPixel(memory, left + c - 20, G + 9 * p + p / 2), RGB(128, 128, 128));   // 12:30, no working time
    if (const char* path = getenv("TIDORA_DAY_PRINT_BMP")) {
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;
        file.bfOffBits = DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
        // Bitmap rows are padded to multiples of 4 bytes; 1240 * 3 = 3720 is one already, so the
        // plain product is the size. Another width could need padding here and in the write below.
        file.bfSize = file.bfOffBits + DWORD(w * 3 * h);
        FILE* out = fopen(path, "wb");
        if (out) {
            fwrite(&file, sizeof file, 1, out);
            fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
            fwrite(bits, size_t(w) * 3 * h, 1, out);
            fclose(out);
        }
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(page);
    DeleteDC(memory);
}

// The paint timing (TIDORA_DAY_PAINT_BENCH=1): a busy day of 4 calendars with 50 appointments
// each and 10 events painted 50 times into a 1920 x 1080 memory DC; min / median / max beside
// one 60 Hz frame (16.7 ms), the goal at most 1.
TEST_F(KalDayViewTest, PaintTimingOfABusyDay)
{
    if (!getenv("TIDORA_DAY_PAINT_BENCH"))
        GTEST_SKIP() << "set TIDORA_DAY_PAINT_BENCH=1";
    int32_t fourth = AddCalendar(*engine, "Fourth", "", 1)->GetId();
    std::vector<int32_t> kals = {kalId, annexId, remoteId, fourth};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 50; ++i) {
            // Steps of 13 minutes, wrapped at 540, spread the starts from 08:00 to before 17:00,
            // and lengths run from 30 to 120 minutes, so many boxes overlap. Entry 42, for
            // example, starts at 480 + 546 % 540 = 486.
            int start = 480 + (i * 13) % 540;
            Store(("Appointment " + std::to_string(i)).c_str(), start, start + 30 + (i % 4) * 30, {kals[size_t(c)]});
        }
    for (int i = 0; i < 10; ++i)
        StoreEvent(i % 3 ? "Event" : "Event\nwith two lines", {kals[size_t(i % 4)]});
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1920, 1080);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    std::vector<double> ms;
    for (int i = 0; i < 50; ++i) {
        LARGE_INTEGER f, a, b;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&a);
        view->PaintTo(memory, 1920, 1080);
        // GDI collects calls in batches; without the flush some of the drawing could run after the
        // clock is read.
        GdiFlush();
        QueryPerformanceCounter(&b);
        ms.push_back(double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart));
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    std::sort(ms.begin(), ms.end());
    // The mean of the two middle values of 50, which needs the sorting above. The figures are
    // printed and not checked, so a slow machine does not fail the test.
    double median = (ms[24] + ms[25]) / 2;
    printf("day paint 1920x1080, 50 paints (ms): min %.2f median %.2f max %.2f; ratio to a 60 Hz frame %.2f (goal: "
           "at most 1)\n",
           ms.front(), median, ms.back(), median / 16.7);
}

TEST_F(KalDayViewTest, OnAHolidayTheTitleNamesItAndWorkingRowsAreFaceAndSmallRowsTakeSmallSymbols)
{
    Holiday("Founders' Day");
    // Holiday and row size are stored before the window opens, so the view starts with them.
    ASSERT_EQ(engine->SetSetting("TagEntrySizePlatz5", "16"), 0);
    int32_t id = Store("Small symbols", 540, 660, {kalId});
    DecorateForSymbols(id);
    Store("Off grid", 605, 655, {annexId});
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Frame().rowHeight, 16);
    EXPECT_NE(view->TitleText().find("Founders' Day"), std::string::npos) << view->TitleText();
    HDC dc = GetDC(view->GetWindow());
    RedrawWindow(view->GetWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The appointment in this column ends at 11:00, so row 22 is free. On an ordinary day it would
    // show the calendar's colour, as the busy day does.
    EXPECT_EQ(GetPixel(dc, 50 + 140, RowY(view, 22)), GetSysColor(COLOR_BTNFACE));   // 11:00 on a holiday
    ReleaseDC(view->GetWindow(), dc);
    if (DWORD hold = ScreenshotHold())
        PumpFor(hold);
}

// A double click on an appointment opens the quick entry with the caret at the clicked
// character: further right, further on in the text.
TEST_F(KalDayViewTest, ADoubleClickPutsTheCaretAtTheClickedCharacter)
{
    Store("Quarterly planning with the whole team", 540, 600, {kalId});
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    OmbraBenutzer* office = window->GetKalender().GetBenutzer(kalId);
    ASSERT_EQ(view->Termine().size(), 1u);
    RECT box;
    ASSERT_TRUE(view->GetTerminRect(office, view->Termine()[0].get(), box));
    const int y = (box.top + box.bottom) / 2;
    std::vector<DWORD> carets;
    for (int x : {box.left + 40, box.left + 100}) {
        // The order in which Windows delivers a double click: down, up, double click, up. The
        // first press selects the appointment, as in real use.
        SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        SendMessageA(hwnd, WM_LBUTTONUP, 0, At(x, y));
        SendMessageA(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, At(x, y));
        SendMessageA(hwnd, WM_LBUTTONUP, 0, At(x, y));
        Pump();
        ASSERT_TRUE(IsWindowVisible(view->GetEditor())) << x;
        DWORD from = 0, to = 0;
        SendMessageA(view->GetEditor(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, to) << "a caret, no selection";
        carets.push_back(to);
        // Closes the editor, so the second round again starts from a closed one.
        SendMessageA(view->GetEditor(), WM_KEYDOWN, VK_ESCAPE, 0);
        Pump();
        EXPECT_FALSE(IsWindowVisible(view->GetEditor()));
    }
    EXPECT_GT(carets[0], 0u);
    // Together with the checks around it this rules out a caret that is put at the start, at the
    // end or at one fixed place.
    EXPECT_GT(carets[1], carets[0]);
    EXPECT_LT(carets[1], DWORD(std::strlen("Quarterly planning with the whole team")));
    EXPECT_EQ(Stored("Quarterly planning with the whole team").size(), 1u) << "Escape keeps the text";
}

// Dragging a header edge sets that calendar's column width (at least 30), which the window
// keeps for its "TagWidthKal" settings; the next column moves along.
TEST_F(KalDayViewTest, DraggingAHeaderEdgeSetsTheColumnWidth)
{
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    const int y = (view->Frame().HeaderTop() + view->Frame().GridTop()) / 2;
    // The width the window has noted for a calendar, or 0 if it has none.
    auto kept = [&](int32_t id) {
        for (const auto& [kal, width] : window->KalWidths())
            if (kal == id)
                return width;
        return 0;
    };
    // The second drag starts at 260, where the first one left the edge. Its drop at 55 would make
    // the column 5 wide, so the minimum of 30 applies.
    const struct {
        int from, to, width;
    } drags[] = {{50 + 150, 50 + 210, 210}, {50 + 210, 50 + 5, 30}};
    for (const auto& drag : drags) {
        SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(drag.from, y));
        EXPECT_EQ(view->GetDragMode(), KalDayView::DragWidth) << drag.from;
        SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(drag.to, y));
        SendMessageA(hwnd, WM_LBUTTONUP, 0, At(drag.to, y));
        Pump();
        EXPECT_EQ(view->GetKalWidth(kalId), drag.width) << drag.to;
        EXPECT_EQ(kept(kalId), drag.width);
        EXPECT_EQ(view->GetKalWidth(annexId), 150) << "the other column keeps its width";
    }
    // The second column now starts at the first one's new edge: its edge drags it.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(50 + 30 + 150, y));
    EXPECT_EQ(view->GetDragMode(), KalDayView::DragWidth);
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(50 + 30 + 100, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, At(50 + 30 + 100, y));
    Pump();
    EXPECT_EQ(view->GetKalWidth(annexId), 100);
}

// F10 in the view prints: the options dialog, then the printer dialog with its record of its
// own size (here cancelled: nothing printed).
PRINTDLGA g_printRecord = {};
int g_printDialogs = 0;
// Stands in for the printer dialog. It copies the record, since the caller's own may be gone when
// the test looks at it, and returns FALSE as a cancelled dialog does.
BOOL CancelPrinter(PRINTDLGA* dialog)
{
    g_printRecord = *dialog;
    ++g_printDialogs;
    return FALSE;
}

TEST_F(KalDayViewTest, F10OpensThePrintOptionsAndThenThePrinterDialog)
{
    KalDayView* view = Open();
    ASSERT_NE(view, nullptr);
    PrintDialogScript script;
    g_print = &script;
    g_printDialogs = 0;
    // Set before the key is sent, or the real printer dialog would open and wait for a user.
    KalSetPrintDialogHook(&CancelPrinter);
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DrivePrintDialog);
    // Windows reports F10 as a system key, hence not through Press. The call returns only after
    // both dialogs are done, so the timer can be stopped right after it.
    SendMessageA(view->GetWindow(), WM_SYSKEYDOWN, VK_F10, 0);
    KillTimer(nullptr, timer);
    KalSetPrintDialogHook(nullptr);
    g_print = nullptr;
    EXPECT_TRUE(script.seen);
    ASSERT_EQ(g_printDialogs, 1);
    EXPECT_EQ(g_printRecord.lStructSize, DWORD(sizeof(PRINTDLGA)));
    // Shift+F10 is not the print key.
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = 0x80;
    SetKeyboardState(state);
    PrintDialogScript unwanted;
    g_print = &unwanted;
    // Hook and timer are in place again although no dialog is expected: one that did open would be
    // answered and noted, not left waiting.
    KalSetPrintDialogHook(&CancelPrinter);
    timer = SetTimer(nullptr, 0, 30, &DrivePrintDialog);
    SendMessageA(view->GetWindow(), WM_SYSKEYDOWN, VK_F10, 0);
    KillTimer(nullptr, timer);
    KalSetPrintDialogHook(nullptr);
    g_print = nullptr;
    EXPECT_FALSE(unwanted.seen);
    state[VK_SHIFT] = 0;
    SetKeyboardState(state);
    // Still the one printer dialog from the plain F10.
    EXPECT_EQ(g_printDialogs, 1);
}
