// The week view in a real calendar window under Wine, on a scratch data folder: F3 and F4, a
// busy week in both layouts, the weekend arrow clicked with the mouse, boxes dragged across
// days and (with Ctrl) into another calendar, the quick entry of a range, and F10 printing the
// week through dialog 135 with the view's own overlap layout.
#include "KalCommandIds.h"
#include "KalDayView.h"
#include "KalPrintRun.h"
#include "KalWeekPrint.h"
#include "KalWeekView.h"
#include "KalWindowSave.h"
#include "KalWindowTestSupport.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace kalwintest;

namespace {

// A Monday as well; the tests count days from it, 0 for Monday to 6 for Sunday, in the same way as
// the view's own day indexes.
const XDatum kMonday(11, 1, 2027);
const XDatum kTuesday = kMonday + 1;
const XDatum kThursday = kMonday + 3;

// Prepares the engine with two calendars, then lets a test store appointments and call Open, which
// builds the window and brings up the week view. From there the tests send window messages or
// commands to the view and check three places: its geometry and selection, its model, and the
// objects read again through the engine. What is stored after Open shows up only once the view
// reads its days again.
class KalWeekViewTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        KalWindowFixture::SetUp();
        KalPaneFactory panes;
        panes.dayView = [](OmbraKalender* k) -> KalDayPane* { return new KalDayView(k); };
        panes.weekView = [](OmbraKalender* k) -> KalDayPane* { return new KalWeekView(k); };
        // The factory and the openers are set before Open creates the window, which takes its day
        // and week panes from them.
        SetKalPaneFactory(panes);
        KalWindowOpeners openers;
        InstallGuardedSave(openers);
        SetKalWindowOpeners(openers);
        annexId = AddCalendar(*engine, "Annex", "", 1)->GetId();
        for (int32_t id : {kalId, annexId}) {
            OmbraBenutzer* kal = engine->GetBenutzer(id);
            // The values are COLORREFs, and the first has equal red and blue parts. The drawing
            // test reads this colour back from the screen as the background of working time.
            kal->SetFarbe(id == kalId ? 0xC0FFC0 : 0xFFE0C0);
            // Monday to Friday get working time with a break from 12:00 to 13:00, valid until the
            // end of 2030 and so covering the week of 2027. The pixel checks at 11:45 rely on that
            // minute lying inside it.
            for (int day = 0; day < 5; ++day)
                kal->SetArbeitszeit(XDatum(1, 1, 2020), XDatum(31, 12, 2030), day, XTime(8, 0), XTime(12, 0),
                                    XTime(13, 0), XTime(17, 0));
            ASSERT_EQ(engine->SaveBenutzer(kal), 0);
        }
    }

    // Opens the window on the date, switches to the week with F3; the week view.
    KalWeekView* Open(XDatum date)
    {
        // OpenAsAdmin can fail, and then Open returns null; a null also comes back when F3
        // produced no KalWeekView. Callers assert on the result before using it.
        window = OpenAsAdmin();
        if (!window)
            return nullptr;
        // A periodic refresh could read the days again in the middle of a test, which would upset
        // the selection and the counts of days read.
        KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
        ShowWindow(window->GetHwnd(), SW_MAXIMIZE);
        for (OmbraBenutzer* k = window->GetKalender().GetBenutzer(); k; k = k->GetNext())
            k->SetShow(1);
        // The date is set while the day view is still in front, so F3 opens the week that contains
        // it.
        window->SetDatum(date);
        Pump();
        HWND day = window->GetDayView()->GetWindow();
        SetFocus(day);
        SendMessageA(day, WM_KEYDOWN, VK_F3, 0);
        Pump();
        auto* view = dynamic_cast<KalWeekView*>(window->GetWeekView());
        if (view)
            SetFocus(view->GetWindow());
        Pump();
        return view;
    }

    // Returns the id the object has after saving, by which the tests find it again. As the
    // function returns a value, it can use EXPECT but not ASSERT. More than one id in kals gives
    // one appointment shared by those calendars.
    int32_t Store(const char* text, XDatum day, int from, int to, std::initializer_list<int32_t> kals)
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
    // Always files the event under the first calendar; from and to are both included, so equal
    // dates make an event of one day.
    void StoreEvent(const char* text, XDatum from, XDatum to)
    {
        OmbraEreignis e;
        e.SetText(text);
        e.SetVon(from);
        e.SetBis(to);
        e.GetIdList().AddId(kalId);
        EXPECT_EQ(engine->SaveObject(&e), 0);
    }
    // Fetches the stored state through the engine, independent of what the view has in its model.
    // The result is null when the id yields no OmbraTermin, and the caller owns it.
    std::unique_ptr<OmbraTermin> Reread(int32_t id)
    {
        auto object = engine->GetObjectById(id);
        return std::unique_ptr<OmbraTermin>(dynamic_cast<OmbraTermin*>(object.release()));
    }
    // Each day gets three appointments in the first calendar that overlap in a chain, 09:00-10:00,
    // 09:30-11:00 and 10:00-12:00, and one in the annex. The annex one moves by 10 minutes a day,
    // from 09:10 on Monday to 10:10 on Sunday, so that it mostly misses the 30-minute rows.
    void BusyWeek()
    {
        const char* texts[] = {"Board meeting", "Call with the bank", "Lunch", "Review", "Planning"};
        for (int d = 0; d < 7; ++d) {
            XDatum day = kMonday + d;
            Store(texts[d % 5], day, 540, 600, {kalId});
            Store("Follow-up", day, 570, 660, {kalId});
            Store("Workshop", day, 600, 720, {kalId});
            Store("Dentist", day, 550 + 10 * d, 590 + 10 * d, {annexId});   // off the grid
        }
        StoreEvent("Trade fair", kMonday + 1, kMonday + 3);
        StoreEvent("Holiday of Anna", kMonday + 4, kMonday + 4);
    }
    // The centre of an appointment's box on a day in the calendar's column.
    POINT BoxCentre(KalWeekView* view, int day, int32_t kal, int32_t id)
    {
        // The centre is in client coordinates, as mouse messages need it. If the appointment is
        // not in the model, the failure is recorded and the empty rectangle gives the point 0, 0.
        OmbraTermin* t = view->Model().FindTermin(day, id, 0);
        RECT r = {};
        EXPECT_NE(t, nullptr);
        if (t) {
            EXPECT_TRUE(view->GetTerminRect(day, window->GetKalender().GetBenutzer(kal), t, r, false));
        }
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Hold()
    {
        if (DWORD hold = ScreenshotHold())
            PumpFor(hold);
    }
    // A sent key or mouse message does not change the modifier keys a handler can query, so the
    // tests set them in this thread's keyboard state; 0x80 is the bit for a key held down. Reading
    // the state first keeps the other keys as they are. Each use releases the keys right after the
    // message, so that the next one is not taken with a modifier.
    void SetKeys(std::initializer_list<int> held, bool down)
    {
        BYTE state[256] = {};
        GetKeyboardState(state);
        for (int h : held)
            state[h] = down ? 0x80 : 0;
        SetKeyboardState(state);
    }

    KalWindow* window = nullptr;
    int32_t annexId = 0;
};

TEST_F(KalWeekViewTest, F3ShowsTheBusyWeekInTwoBandsAndOneAndF4LeavesIt)
{
    BusyWeek();
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window->GetDisplayMode(), 1);
    EXPECT_EQ(view->Geometry().scrollMinute, 480);   // the start setting's row first
    EXPECT_TRUE(IsWindowVisible(view->GetWindow()));
    EXPECT_FALSE(IsWindowVisible(window->GetDayView()->GetWindow()));
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(view->Model().Termine(d).size(), 4u) << d;
    EXPECT_EQ(view->CountShownEreignisse(1), 1);
    EXPECT_EQ(view->CountShownEreignisse(4), 1);
    const KalWeekGeometry& g = view->Geometry();
    ASSERT_TRUE(g.twoBands);
    RECT client;
    GetClientRect(view->GetWindow(), &client);
    RECT wednesday = view->GetDayRect(2);
    // In two bands three days share the width to the right of the first 30 pixels, so Wednesday
    // starts after two thirds. The division comes before the multiplication, as rounding would
    // otherwise differ by a pixel.
    EXPECT_EQ(wednesday.left, 30 + 2 * ((client.right - 30) / 3));
    EXPECT_EQ(wednesday.bottom, client.bottom / 2);
    // Three overlapping boxes in Tuesday's office column: columns 0, 1, 0.
    OmbraBenutzer* office = window->GetKalender().GetBenutzer(kalId);
    // Tuesday's list by start is 09:00, 09:20, 09:30 and 10:00. Index 1 is the annex's
    // appointment, which is why the office boxes are 0, 2 and 3.
    const auto& list = view->Model().Termine(1);
    RECT r0, r1, r2;
    ASSERT_TRUE(view->GetTerminRect(1, office, list[0].get(), r0, false));
    ASSERT_TRUE(view->GetTerminRect(1, office, list[2].get(), r1, false));   // the 09:30 one (list by start)
    ASSERT_TRUE(view->GetTerminRect(1, office, list[3].get(), r2, false));
    EXPECT_EQ(r0.left, view->GetDayRect(1).left + 5);
    EXPECT_GT(r1.left, r0.left);
    // The third box starts at 10:00, exactly when the first ends, so the two do not overlap and
    // the left column is used again.
    EXPECT_EQ(r2.left, r0.left);
    // Drawn: inside a box white, the working time beside it the calendar's colour.
    RedrawWindow(view->GetWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(view->GetWindow());
    EXPECT_EQ(GetPixel(dc, r0.left + 3, r0.bottom - 4), RGB(255, 255, 255));
    int y11 = g.MinuteY(0, 11 * 60 + 45);
    // Boxes begin 5 pixels inside the day, so 2 pixels from its edge the background shows even
    // though the workshop covers 11:45.
    EXPECT_EQ(GetPixel(dc, view->GetDayRect(0).left + 2, y11), COLORREF(0xC0FFC0));
    ReleaseDC(view->GetWindow(), dc);
    Hold();
    // One band: the days side by side from Monday.
    view->ExecuteCommand(16006);
    EXPECT_FALSE(view->Geometry().twoBands);
    EXPECT_EQ(view->IsCommandChecked(16006), 1);
    EXPECT_EQ(window->GetSettings().Option("WochAnsichtZeile1"), 0);
    // The command sets the layout and does not toggle it, so a second call must leave one band in
    // place.
    view->ExecuteCommand(16006);   // already one band: nothing
    EXPECT_FALSE(view->Geometry().twoBands);
    EXPECT_EQ(view->GetDayRect(1).left, 30 + view->Geometry().dayWidth);
    UpdateWindow(view->GetWindow());
    Hold();
    view->ExecuteCommand(16005);
    EXPECT_TRUE(view->Geometry().twoBands);
    SendMessageA(view->GetWindow(), WM_KEYDOWN, VK_F4, 0);
    Pump();
    EXPECT_EQ(window->GetDisplayMode(), 3);
    EXPECT_FALSE(IsWindowVisible(view->GetWindow()));
}

TEST_F(KalWeekViewTest, TheWeekendArrowClickedSwitchesTheCellAndTheDateFollows)
{
    Store("Market", kMonday + 6, 600, 660, {kalId});
    KalWeekView* view = Open(kMonday + 5);   // Saturday
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->Geometry().sundayShown);
    RECT client;
    GetClientRect(view->GetWindow(), &client);
    HWND hwnd = view->GetWindow();
    // The arrow sits in the top right corner of the last cell of the lower band, the one Saturday
    // and Sunday share. It stays there after the switch, so the same point works for the way back.
    LPARAM arrow = MAKELPARAM(client.right - 5, client.bottom / 2 + 5);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, arrow);
    SendMessageA(hwnd, WM_LBUTTONUP, 0, arrow);
    Pump();
    EXPECT_TRUE(view->Geometry().sundayShown);
    EXPECT_EQ(window->GetKalender().GetDatum(), kMonday + 6);
    EXPECT_EQ(view->Model().Termine(6).size(), 1u);   // nothing read again: the week was loaded
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, arrow);
    SendMessageA(hwnd, WM_LBUTTONUP, 0, arrow);
    Pump();
    EXPECT_FALSE(view->Geometry().sundayShown);
    EXPECT_EQ(window->GetKalender().GetDatum(), kMonday + 5);
}

TEST_F(KalWeekViewTest, BoxesDraggedToThursdayAndWithCtrlIntoTheOtherCalendar)
{
    int32_t id = Store("Move me", kTuesday, 600, 660, {kalId});
    int32_t copyId = Store("Copy me", kTuesday, 780, 840, {kalId});
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    POINT p = BoxCentre(view, 1, kalId, id);
    // The shift between the two day rectangles carries the point to the same minute of the other
    // day. Tuesday is the middle cell above and Thursday the left cell below, so dx is negative
    // and dy is the height of a band.
    int dx = view->GetDayRect(3).left - view->GetDayRect(1).left;
    int dy = view->GetDayRect(3).top - view->GetDayRect(1).top;   // Thursday lies in the lower band
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    // Pressing on the inside of a box must start a move, not a change of its start or end.
    EXPECT_EQ(view->GetDragMode(), KalWeekView::DragMove);
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + dx, p.y + dy));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x + dx, p.y + dy));
    Pump();
    auto moved = Reread(id);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetDatum(), kThursday);
    EXPECT_EQ(KalTimeMinute(moved->GetVon()), 600);
    EXPECT_EQ(KalTimeMinute(moved->GetBis()), 660);
    EXPECT_EQ(window->GetKalender().GetDatum(), kThursday);   // the selection followed it
    EXPECT_EQ(view->Selection().objectId, id);
    // Tuesday keeps "Copy me" and Thursday has received "Move me", so both days were brought up to
    // date after the drop.
    EXPECT_TRUE(view->Model().Termine(1).size() == 1u && view->Model().Termine(3).size() == 1u);

    // With Ctrl into the annex column of the same day: both calendars keep it.
    window->SetDatum(kTuesday);
    Pump();
    p = BoxCentre(view, 1, kalId, copyId);
    int kalShift = view->Geometry().kalWidth;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + kalShift, p.y));
    // Ctrl goes down only after the mouse has moved: the state at the moment of the drop decides
    // between moving and adding the calendar.
    SetKeys({VK_CONTROL}, true);
    SendMessageA(hwnd, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(p.x + kalShift, p.y));
    SetKeys({VK_CONTROL}, false);
    Pump();
    auto copied = Reread(copyId);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->GetIdList().IsIdIn(kalId));
    EXPECT_TRUE(copied->GetIdList().IsIdIn(annexId));
    EXPECT_EQ(copied->GetDatum(), kTuesday);
}

TEST_F(KalWeekViewTest, QuickEntryOfAQuarterRangeStoresItsMinutes)
{
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    const KalWeekGeometry& g = view->Geometry();
    // Click Thursday's annex column at 10:00 (row 20).
    int x = g.KalLeft(3, 1) + 10, y = g.RowTop(1, 20) + 3;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
    EXPECT_EQ(window->GetKalender().GetDatum(), kThursday);
    EXPECT_EQ(view->Selection().kind, 2);
    EXPECT_EQ(view->Selection().first, 20);
    EXPECT_EQ(view->GetCurrentKal(), annexId);
    // Ctrl is held for the two digits and released before the letter, so that the x arrives as
    // plain text and opens the editor.
    SetKeys({VK_CONTROL}, true);
    SendMessageA(hwnd, WM_KEYDOWN, '1', 0);
    SendMessageA(hwnd, WM_KEYDOWN, '7', 0);
    SetKeys({VK_CONTROL}, false);
    SendMessageA(hwnd, WM_CHAR, 'x', 1);
    Pump();
    ASSERT_TRUE(IsWindowVisible(view->GetEditor()));
    Hold();
    // The x that opened the editor is already its first character, so typing y makes "xy"; Return
    // stores the entry and closes the editor.
    SendMessageA(view->GetEditor(), WM_CHAR, 'y', 1);
    SendMessageA(view->GetEditor(), WM_CHAR, '\r', 1);
    Pump();
    EXPECT_FALSE(IsWindowVisible(view->GetEditor()));
    ASSERT_EQ(view->Model().Termine(3).size(), 1u);
    const OmbraTermin* t = view->Model().Termine(3)[0].get();
    EXPECT_STREQ(t->GetText().GetS(), "xy");
    // The selected row starts at 600, and the entry runs from 607 to 622, that is 10:07 to 10:22:
    // a quarter of an hour beginning 7 minutes into the row.
    EXPECT_EQ(KalTimeMinute(t->GetVon()), 20 * 30 + 7);
    EXPECT_EQ(KalTimeMinute(t->GetBis()), 20 * 30 + 22);
    ASSERT_EQ(t->GetIdList().GetCount(), 1);
    // The entry belongs to the calendar whose column was clicked, not to the first one.
    EXPECT_EQ(t->GetIdList()[0], annexId);
    // Right past the last column goes on to Friday's first column; Left comes back.
    SendMessageA(hwnd, WM_KEYDOWN, VK_RIGHT, 0);
    Pump();
    EXPECT_EQ(window->GetKalender().GetDatum(), kThursday + 1);
    // In this test kind 1 goes with the first calendar's column and kind 2 with the second's, so a
    // step across the day border changes the date and the kind together.
    EXPECT_EQ(view->Selection().kind, 1);
    EXPECT_EQ(view->GetCurrentKal(), kalId);
    SendMessageA(hwnd, WM_KEYDOWN, VK_LEFT, 0);
    Pump();
    EXPECT_EQ(window->GetKalender().GetDatum(), kThursday);
    EXPECT_EQ(view->Selection().kind, 2);
    // Escape drops a second entry.
    SendMessageA(hwnd, WM_CHAR, 'z', 1);
    SendMessageA(view->GetEditor(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_FALSE(IsWindowVisible(view->GetEditor()));
    EXPECT_EQ(view->Model().Termine(3).size(), 1u);
}

TEST_F(KalWeekViewTest, ClearingAnEventAsksFirstAndKeysMoveAppointments)
{
    StoreEvent("Trade fair", kTuesday, kTuesday);
    // Ends 15 minutes before midnight, half a row, so the move by Shift+Down below meets the end
    // of the day.
    int32_t late = Store("Late call", kMonday + 2, 23 * 60, 23 * 60 + 45, {kalId});
    int32_t shared = Store("Shared", kMonday + 2, 600, 660, {kalId, annexId});
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    const KalWeekGeometry& g = view->Geometry();
    // The event row of Tuesday: Enter opens its text, cleared and stored asks 738 first.
    int x = view->GetDayRect(1).left + 40, y = g.EventRowTop(0, 1) + 3;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
    ASSERT_TRUE(view->Selection().IsBand());
    SendMessageA(hwnd, WM_CHAR, '\r', 1);
    Pump();
    ASSERT_TRUE(IsWindowVisible(view->GetEditor()));
    // Replaces the text in one go. Storing an empty text means deleting the event, which is why
    // the question follows.
    SendMessageA(view->GetEditor(), WM_SETTEXT, 0, LPARAM(""));
    {
        // The answers are used up by the boxes as they appear, and seen collects each one as
        // title, bar and text. The inner block ends the answerer before the next part of the test.
        BoxScript boxes;
        boxes.answers = {IDNO};
        BoxAnswerer answerer(boxes);
        SendMessageA(view->GetEditor(), WM_CHAR, '\r', 1);
        Pump();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0], "Confirm delete|Do you really want to delete the event \"Trade fair\"?");
    }
    EXPECT_EQ(view->CountShownEreignisse(1), 1);   // "No": kept

    // Shift+Down on an appointment ending 23:45 moves it 15 minutes, to end at 24:00.
    window->SetDatum(kMonday + 2);
    Pump();
    view->ShowById(late, 0);
    ASSERT_TRUE(view->Selection().IsAppointment());
    SetKeys({VK_SHIFT}, true);
    SendMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 0);
    SetKeys({VK_SHIFT}, false);
    Pump();
    auto moved = Reread(late);
    // A full row would give 23:30 to 00:15 of the next day. The step is cut to the 15 minutes that
    // remain, and the appointment keeps its length of 45 minutes: 1380 and 1425 become 1395 and
    // 1440.
    EXPECT_EQ(KalTimeMinute(moved->GetVon()), 23 * 60 + 15);
    EXPECT_EQ(KalTimeMinute(moved->GetBis()), 1440);

    // Delete on an appointment of two calendars removes the selected one only, without a question.
    view->ShowById(shared, 0);
    {
        BoxScript boxes;
        BoxAnswerer answerer(boxes);
        SendMessageA(hwnd, WM_KEYDOWN, VK_DELETE, 0);
        Pump();
        // The appointment lives on in the other calendar, so nothing is lost and no question is
        // expected.
        EXPECT_TRUE(boxes.seen.empty());
    }
    auto kept = Reread(shared);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetIdList().GetCount(), 1);

    // Ctrl+Shift+Right: one day later, and the shown date follows.
    view->ShowById(late, 0);
    SetKeys({VK_SHIFT, VK_CONTROL}, true);
    SendMessageA(hwnd, WM_KEYDOWN, VK_RIGHT, 0);
    SetKeys({VK_SHIFT, VK_CONTROL}, false);
    Pump();
    EXPECT_EQ(Reread(late)->GetDatum(), kThursday);
    EXPECT_EQ(window->GetKalender().GetDatum(), kThursday);
    EXPECT_TRUE(view->Selection().IsAppointment());
    // The move reads days again and so replaces objects in the model; the selection must be found
    // again by id.
    EXPECT_EQ(view->Selection().objectId, late);
}

TEST_F(KalWeekViewTest, WheelScrollBarsAndWidthDragsKeepTheirBounds)
{
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    // A reference to the view's live geometry, so each later check through g sees the state after
    // the message before it.
    const KalWeekGeometry& g = view->Geometry();
    int before = g.scrollMinute;
    // One wheel notch is 120, and a negative value turns towards the user, so -240 scrolls down by
    // two rows.
    SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-240))), 0);
    EXPECT_EQ(g.scrollMinute, before + 2 * g.minutesPerRow);
    SendMessageA(hwnd, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(g.scrollMinute, KalWeekVerticalRange(g).maxScrollMinute);
    SendMessageA(hwnd, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(g.scrollMinute, 0);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    GetScrollInfo(hwnd, SB_HORZ, &info);
    EXPECT_EQ(info.nMax, 0);   // both calendars fit into a day
    // One band: the day border dragged far to the left stops at 4 pixels.
    view->ExecuteCommand(16006);
    // The border between two days lies where the first day's width ends. It has to be worked out
    // again after each drag, since the drag moves it.
    int border = g.DayLeft(0) + g.dayWidth;
    int y = g.BandTop(0) + 5;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border, y));
    EXPECT_EQ(view->GetDragMode(), KalWeekView::DragDayWidth);
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border - 300, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(border - 300, y));
    EXPECT_EQ(g.dayWidth, 4);
    // The width is stored as an option too, and as the value after the lower bound was applied.
    EXPECT_EQ(window->GetSettings().Option("WochBreiteTag"), 4);
    // A calendar wider than the day: none fits, the range is the shown calendars less one.
    border = g.DayLeft(0) + g.dayWidth;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border, y));
    // From the 4 pixels left by the first drag, 196 more give 200.
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border + 196, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(border + 196, y));
    EXPECT_EQ(g.dayWidth, 200);
    // 250 pixels per calendar do not fit into a day of 200. The options are read on Reload, so the
    // change needs it to take effect.
    window->GetSettings().SetOption("WochBreiteKal", 250);
    view->Reload(0, 0);
    GetScrollInfo(hwnd, SB_HORZ, &info);
    // Two calendars are shown, so the first visible column can be 0 or 1 and the range ends at 1.
    // The second step to the right must therefore change nothing.
    EXPECT_EQ(info.nMax, 1);
    SendMessageA(hwnd, WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(g.firstKalColumn, 1);
    SendMessageA(hwnd, WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(g.firstKalColumn, 1);
}

TEST_F(KalWeekViewTest, CutOnTuesdayPastedOnThursdayLeavesBothDaysRight)
{
    int32_t id = Store("Travel", kTuesday, 600, 660, {kalId});
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    view->ShowById(id, 0);
    ASSERT_TRUE(view->Selection().IsAppointment());
    // Cutting only notes the appointment; the move happens on pasting, which keeps the id. That is
    // why the checks afterwards look for the same id on Thursday.
    view->ExecuteCommand(15047);   // cut
    const KalWeekGeometry& g = view->Geometry();
    HWND hwnd = view->GetWindow();
    // Row 28 at 30 minutes is 840, or 14:00. The paste takes its start from the clicked row and
    // keeps the length of one hour, so the end is 15:00.
    int x = g.KalLeft(3, 0) + 10, y = g.RowTop(1, 28) + 3;   // Thursday 14:00
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
    ASSERT_EQ(window->GetKalender().GetDatum(), kThursday);
    view->ExecuteCommand(15048);   // paste
    Pump();
    auto moved = Reread(id);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetDatum(), kThursday);
    EXPECT_EQ(KalTimeMinute(moved->GetVon()), 14 * 60);
    EXPECT_EQ(KalTimeMinute(moved->GetBis()), 15 * 60);
    EXPECT_TRUE(view->Model().Termine(1).empty());   // Tuesday read again
    ASSERT_EQ(view->Model().Termine(3).size(), 1u);
    EXPECT_EQ(view->Model().Termine(3)[0]->GetId(), id);
}

// Counts the days the view reads.
class DayCounter : public KalWeekSource {
public:
    explicit DayCounter(OmbraKalender* k) : m_engine(k) {}
    int LockTables(int kind) override { return m_engine.LockTables(kind); }
    int UnLockTables() override { return m_engine.UnLockTables(); }
    KalTerminList UpdateTermine(KalTerminList old, int mode, int32_t kalId, XDatum date) override
    {
        days.push_back(date);
        // The old list is moved through, as the source takes it by value and gives back the
        // renewed one.
        return m_engine.UpdateTermine(std::move(old), mode, kalId, date);
    }
    KalEreignisList UpdateEreignisse(KalEreignisList old, int mode, int32_t kalId, XDatum date) override
    {
        return m_engine.UpdateEreignisse(std::move(old), mode, kalId, date);
    }
    std::vector<XDatum> days;

private:
    KalWeekEngineSource m_engine;
};

TEST_F(KalWeekViewTest, AMarkReloadsItsDayAndADateInsideTheWeekReloadsNothing)
{
    int32_t id = Store("Mark me", kTuesday, 600, 660, {kalId});
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    DayCounter counter(&window->GetKalender());
    view->Model().SetSource(&counter);
    // Selecting in the week already loaded must read nothing, as the comparison after the mark
    // also covers this step.
    view->ShowById(id, 0);
    view->ExecuteCommand(20666);   // completed
    EXPECT_EQ(counter.days, std::vector<XDatum>{kTuesday});
    EXPECT_NE(Reread(id)->GetErledigt(), 0);
    counter.days.clear();
    window->SetDatum(kThursday);
    Pump();
    EXPECT_TRUE(counter.days.empty());
    // The following Monday lies outside the loaded week, so this time seven days have to be read.
    window->SetDatum(kMonday + 7);
    Pump();
    EXPECT_EQ(counter.days.size(), 7u);
    // The counter is a local object while the window still exists, so the model must let go of it
    // before the test ends.
    view->Model().SetSource(nullptr);
}

// The marks of a recurring appointment read the whole week again (its other days show the same
// series); those of a single one read its own day only.
TEST_F(KalWeekViewTest, AMarkOfARecurringAppointmentReloadsTheWholeWeek)
{
    std::unique_ptr<OmbraTerminW> series = engine->CreateTerminW();
    series->SetTypW(0);   // daily
    series->SetParamW(0, 1);
    series->SetParamW(1, 0);
    // Starts a week before the shown one, so that a daily series appears on each of its seven
    // days.
    series->SetBeginW(kMonday - 7);
    series->SetEndW(XDatum());
    series->SetVon(XTime(8, 0));
    series->SetBis(XTime(9, 0));
    series->SetText("Stand-up");
    series->GetIdList().AddId(kalId);
    ASSERT_EQ(engine->SaveObject(series.get()), 0);
    const int32_t seriesId = series->GetId();
    const int32_t single = Store("Single", kTuesday, 600, 660, {kalId});
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    for (int d = 0; d < 7; ++d)
        ASSERT_NE(view->Model().FindTermin(d, seriesId, 0), nullptr) << d;
    std::vector<XDatum> week;
    for (int d = 0; d < 7; ++d)
        week.push_back(kMonday + d);
    DayCounter counter(&window->GetKalender());
    view->Model().SetSource(&counter);
    // The cases run in order on the same two objects, so both end up completed and private, which
    // the checks after the loop confirm.
    const struct {
        int command;
        int32_t id;
        std::vector<XDatum> reads;
    } cases[] = {
        {20666, seriesId, week},
        {20667, seriesId, week},   // completed, private
        {20666, single, {kTuesday}},
        {20667, single, {kTuesday}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + (c.id == single ? " single" : " series"));
        view->ShowById(c.id, 0);
        ASSERT_TRUE(view->Selection().IsAppointment());
        ASSERT_EQ(view->Selection().objectId, c.id);
        // Emptied after selecting, so that only the readings caused by the command are compared.
        counter.days.clear();
        view->ExecuteCommand(c.command);
        Pump();
        std::vector<XDatum> read = counter.days;
        // The order of reading is left open, but not the number: a day read twice would stay in
        // the sorted list twice and fail the comparison.
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, c.reads);
        EXPECT_TRUE(view->Selection().IsAppointment());   // the selection is repaired onto it
        EXPECT_EQ(view->Selection().objectId, c.id);
    }
    auto stored = engine->GetObjectById(seriesId);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->GetPrivate(), 0);
    EXPECT_NE(Reread(single)->GetPrivate(), 0);
    EXPECT_NE(Reread(single)->GetErledigt(), 0);
    view->Model().SetSource(nullptr);
}

// Alt with the arrows on a selected appointment: Down and Up move its end by the minutes per row
// (at most to 24:00, never to or before its start); Right and Left add the next or previous shown
// calendar to its calendars and move the selection there.
TEST_F(KalWeekViewTest, AltArrowsMoveTheEndAndAddTheNeighbouringCalendar)
{
    KalWeekView* view = Open(kMonday + 2);
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    const int mpr = view->Geometry().minutesPerRow;
    // The late appointment ends at 1425, so one row must be at least 15 minutes for a single
    // Alt+Down to reach 1440.
    ASSERT_GE(mpr, 15);
    const int32_t review = Store("Review", kMonday + 2, 600, 600 + 2 * mpr, {kalId});
    const int32_t late = Store("Late call", kMonday + 2, 23 * 60, 23 * 60 + 45, {kalId});
    // Both were stored after Open, so the view has to read the days again before they can be
    // selected.
    view->Reload(0, 0);
    // Windows sends keys pressed with Alt as WM_SYSKEYDOWN, with bit 29 of lParam set. The helper
    // gives the message in that form and also marks Alt as held in the keyboard state.
    auto alt = [&](int key) {
        SetKeys({VK_MENU}, true);
        SendMessageA(hwnd, WM_SYSKEYDOWN, WPARAM(key), LPARAM(1) << 29);
        SetKeys({VK_MENU}, false);
        Pump();
    };
    const struct {
        int32_t id;
        int key;
        int end;   // the stored end afterwards
    } ends[] = {
        {review, VK_DOWN, 600 + 3 * mpr},
        {review, VK_UP, 600 + 2 * mpr},
        {review, VK_UP, 600 + mpr},
        {review, VK_UP, 600 + mpr},   // the start itself would not lie after the start: kept
        {late, VK_DOWN, 1440},        // at most 24:00
        {late, VK_DOWN, 1440},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(std::to_string(e.id) + " key " + std::to_string(e.key) + " end " + std::to_string(e.end));
        view->ShowById(e.id, 0);
        ASSERT_TRUE(view->Selection().IsAppointment());
        alt(e.key);
        EXPECT_EQ(KalTimeMinute(Reread(e.id)->GetBis()), e.end);
        // The start has to stay put in every case, otherwise the key would be moving the
        // appointment and not its end.
        EXPECT_EQ(KalTimeMinute(Reread(e.id)->GetVon()), e.id == review ? 600 : 23 * 60);
        EXPECT_EQ(view->Selection().objectId, e.id);   // still selected after the reload
    }

    // Alt+Right: the next shown calendar joins, the selection moves into its column.
    view->ShowById(review, 0);
    ASSERT_EQ(view->Selection().kalId, kalId);
    alt(VK_RIGHT);
    auto both = Reread(review);
    EXPECT_TRUE(both->GetIdList().IsIdIn(kalId));
    EXPECT_TRUE(both->GetIdList().IsIdIn(annexId));
    EXPECT_EQ(both->GetIdList().GetCount(), 2);
    EXPECT_TRUE(view->Selection().IsAppointment());
    EXPECT_EQ(view->Selection().kalId, annexId);
    EXPECT_EQ(view->Selection().objectId, review);
    // Alt+Left from there: the previous one is in the list already; the selection goes back.
    alt(VK_LEFT);
    // Adding a calendar that is already in the list must not enter it twice; the count stays at 2
    // and only the selection moves.
    EXPECT_EQ(Reread(review)->GetIdList().GetCount(), 2);
    EXPECT_EQ(view->Selection().kalId, kalId);
    EXPECT_EQ(view->Selection().objectId, review);
}

TEST_F(KalWeekViewTest, WithConfirmMouseAMoveAsksAndNoKeepsIt)
{
    // Saved before Open, so that the window finds the setting when it starts.
    ASSERT_EQ(engine->SetSetting("WochSicherheitMausPlatz5", "Ja"), 0);
    int32_t id = Store("Stay", kTuesday, 600, 660, {kalId});
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    POINT p = BoxCentre(view, 1, kalId, id);
    int row = view->Geometry().rowHeight;
    BoxScript boxes;
    boxes.answers = {IDNO};
    {
        BoxAnswerer answerer(boxes);
        SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        // Four rows down, well past a small slip of the mouse, so the drop counts as a real move
        // and brings up the question.
        SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y + 4 * row));
        SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y + 4 * row));
        Pump();
    }
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Note|The appointment has been moved with the mouse. Do you really want to change to "
                             "appointment?");
    EXPECT_EQ(KalTimeMinute(Reread(id)->GetVon()), 600);
}

TEST_F(KalWeekViewTest, TabSelectsTheDaysFirstBoxAndADoubleClickEditsItsText)
{
    // Stored before "First" and in the other calendar, so that neither the order of storing nor
    // that of the ids can pass for the order the Tab key should follow.
    Store("Second", kTuesday, 720, 780, {annexId});
    int32_t first = Store("First", kTuesday, 600, 660, {kalId});
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    // After opening, a time range is selected and no box, which is the state from which Tab has to
    // find one.
    ASSERT_TRUE(view->Selection().IsRange());
    SendMessageA(hwnd, WM_KEYDOWN, VK_TAB, 0);
    Pump();
    ASSERT_TRUE(view->Selection().IsAppointment());
    EXPECT_EQ(view->Selection().objectId, first);   // the first calendar's first box
    SendMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 0);     // on to the next calendar's box
    Pump();
    EXPECT_EQ(view->Selection().kalId, annexId);
    SetKeys({VK_SHIFT}, true);
    SendMessageA(hwnd, WM_KEYDOWN, VK_TAB, 0);
    SetKeys({VK_SHIFT}, false);
    Pump();
    EXPECT_TRUE(view->Selection().IsBand());
    EXPECT_EQ(view->Selection().first, 0);
    POINT p = BoxCentre(view, 1, kalId, first);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    // A real double click also arrives as down, up and then this message. The messages are sent
    // directly, so no double-click time plays a part.
    SendMessageA(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    Pump();
    ASSERT_TRUE(IsWindowVisible(view->GetEditor()));
    char text[64] = {};
    GetWindowTextA(view->GetEditor(), text, sizeof text);
    EXPECT_STREQ(text, "First");
    SendMessageA(view->GetEditor(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_FALSE(IsWindowVisible(view->GetEditor()));
}

TEST_F(KalWeekViewTest, EventBandArrowsScrollTheDaysEventsAndAnUnreachableCalendarIsBlack)
{
    // Added before Open, so it is there when the window loads its calendars, and it becomes the
    // third column. The name given as its server cannot be reached.
    AddCalendar(*engine, "Remote", "far.example", 1);
    for (const char* text : {"One", "Two", "Three"})
        StoreEvent(text, kTuesday, kTuesday);
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    const KalWeekGeometry& g = view->Geometry();
    ASSERT_EQ(view->CountShownEreignisse(1), 3);
    RECT tuesday = view->GetDayRect(1);
    // The down arrow of the last row (it holds an event) at the day's right edge.
    int y = g.EventRowTop(0, 2) + 3;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tuesday.right - 4, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(tuesday.right - 4, y));
    EXPECT_EQ(view->Model().firstEventRow[1], 1);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tuesday.right - 4, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(tuesday.right - 4, y));
    EXPECT_EQ(view->Model().firstEventRow[1], 2);   // the empty new-event row is the last one now
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tuesday.right - 4, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(tuesday.right - 4, y));
    EXPECT_EQ(view->Model().firstEventRow[1], 2);
    EXPECT_TRUE(view->Selection().IsBand());
    // At the end of the scroll range the place of the arrow is ordinary row area. Two rows are
    // scrolled away and the second visible one was clicked, which is index 2 + 1 = 3.
    EXPECT_EQ(view->Selection().first, 3);   // that click selected the new-event row
    // The up arrow of the first row.
    y = g.EventRowTop(0, 1) + 3;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tuesday.right - 4, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(tuesday.right - 4, y));
    EXPECT_EQ(view->Model().firstEventRow[1], 1);
    // The remote calendar's column (the third) is black.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(hwnd);
    // The same minute on which another calendar's working time shows its own colour, here in the
    // third column on Monday.
    EXPECT_EQ(GetPixel(dc, g.KalLeft(0, 2) + 20, g.MinuteY(0, 11 * 60 + 45)), RGB(0, 0, 0));
    ReleaseDC(hwnd, dc);
    Hold();
}

TEST_F(KalWeekViewTest, MailThatCannotBeSentIsToldAndF10CallsTheWeekPrintout)
{
    int32_t id = Store("Mail me", kTuesday, 600, 660, {kalId});
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    view->ShowById(id, 0);
    EXPECT_EQ(view->IsCommandEnabled(16074), 1);
    BoxScript boxes;
    {
        BoxAnswerer answerer(boxes);
        view->ExecuteCommand(16074);
        Pump();
    }
    // The own installation's calendar has its ids: the mailer is asked, and with no mail
    // system configured beside the test nothing is sent.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Note|Mail has not been sent.");
    // The week printout is installed from outside; F10 calls it.
    int printed = 0;
    // The function object refers to the local counter, so it is taken out again before the test
    // returns.
    SetKalWeekPrinter([&printed](KalWeekView&) { ++printed; });
    // F10 reaches a window as WM_SYSKEYDOWN even without Alt.
    SendMessageA(view->GetWindow(), WM_SYSKEYDOWN, VK_F10, 0);
    EXPECT_EQ(printed, 1);
    SetKalWeekPrinter(nullptr);
}

// Dialog 135 as F10 opens it: notes that it ran, asks for two pages across and presses OK.
struct PrintDialogScript {
    bool seen = false;
    std::string across;
};
PrintDialogScript* g_printDialog = nullptr;
// A timer callback for a single pass through the dialog. It depends on the modal loop that F10
// starts to deliver the ticks, and returns without effect until the dialog is visible.
VOID CALLBACK DriveWeekPrintDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = FindWindowA("QUKalDlg", "Print the week-display");
    if (!g_printDialog || !dialog || !IsWindowVisible(dialog) || GetPropA(dialog, "answered"))
        return;
    // Set before the hold, because the pumping there can deliver further ticks, which must find
    // the dialog marked as answered.
    SetPropA(dialog, "answered", reinterpret_cast<HANDLE>(1));
    g_printDialog->seen = true;
    char text[100] = {};
    GetDlgItemTextA(dialog, 1109, text, sizeof text);
    g_printDialog->across = text;
    if (DWORD hold = ScreenshotHold())
        PumpFor(hold);
    SetDlgItemTextA(dialog, 1109, "2");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}
int g_printDialogs = 0;
// Takes the place of the system's print dialog and reports a cancel. The test thus sees that this
// point was reached, without a printer and without a print job.
BOOL CancelPrintDialog(PRINTDLGA*)
{
    ++g_printDialogs;
    return FALSE;
}

std::vector<std::string> g_emfTexts;
std::vector<POINT> g_emfMoves;
// Like the collector of the other printout test, but it keeps the starting points of lines in
// place of origins and pictures. A box's outline begins at its corner, so these points show where
// boxes were drawn.
int CALLBACK CollectPrinted(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM)
{
    if (record->iType == EMR_EXTTEXTOUTW) {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        const auto* chars =
            reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(record) + text->emrtext.offString);
        std::string t;
        for (DWORD i = 0; i < text->emrtext.nChars; ++i)
            t += char(chars[i]);
        g_emfTexts.push_back(t);
    } else if (record->iType == EMR_MOVETOEX) {
        const auto* move = reinterpret_cast<const EMRMOVETOEX*>(record);
        g_emfMoves.push_back({move->ptl.x, move->ptl.y});
    }
    return 1;
}

TEST_F(KalWeekViewTest, F10RunsDialog135AndPrintsTheWeekWithTheViewsOwnLayout)
{
    Store("Board meeting", kTuesday, 540, 600, {kalId});
    int32_t followUp = Store("Follow-up", kTuesday, 570, 660, {kalId});
    Store("Site visit", kThursday, 780, 900, {annexId});
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    // Nothing installed: the command is disabled and F10 does nothing.
    SetKalWeekPrinter(nullptr);
    EXPECT_EQ(view->IsCommandEnabled(IDM_PRINT), 0);
    SetKalWeekPrinter(&KalPrintWeekView);
    EXPECT_EQ(view->IsCommandEnabled(IDM_PRINT), 1);

    // A known starting value: the dialog must show 1, and the 2 typed by the driver must then be
    // found in the settings.
    window->GetSettings().SetOption("WochPrintSeitenX", 1);
    PrintDialogScript script;
    g_printDialog = &script;
    g_printDialogs = 0;
    KalSetPrintDialogHook(CancelPrintDialog);
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &DriveWeekPrintDialog);
    // Returns only after dialog 135 and the print dialog are both done, so the timer has to run
    // already and the hook has to be in place.
    SendMessageA(view->GetWindow(), WM_SYSKEYDOWN, VK_F10, 0);
    KillTimer(nullptr, timer);
    // Hook, script and printer are taken back before the first ASSERT that follows, so a failure
    // there leaves nothing behind for other tests.
    KalSetPrintDialogHook(nullptr);
    g_printDialog = nullptr;
    SetKalWeekPrinter(nullptr);
    EXPECT_TRUE(script.seen);
    EXPECT_EQ(script.across, "1");
    EXPECT_EQ(g_printDialogs, 1);   // OK in dialog 135 goes on to the print dialog
    // The options of dialog 135 are the window's again.
    EXPECT_EQ(window->GetSettings().Option("WochPrintSeitenX"), 2);

    // What F10 hands to the printout, drawn into a metafile on one page.
    const KalWeekPrintSource source = KalWeekViewPrintSource(*view);
    // The source points to the view's own lists and copies nothing, so the view has to stay open
    // and unchanged while the printout uses it.
    EXPECT_EQ(source.termine[1], &view->Model().Termine(1));
    EXPECT_EQ(source.minutesPerRow, view->Geometry().minutesPerRow);
    KalWeekPrintOptions options = KalWeekPrintOptionsFrom(window->GetSettings());
    // The settings now say two pages across; one page puts the whole drawing on page 0, where the
    // checks look for it.
    options.pagesAcross = 1;
    options.oneLine = 1;
    options.firstMinute = 480;
    options.lastMinute = 1080;
    KalWeekPrintout printout(source, options, Instance(), false);
    const int W = 3000, H = 2100;
    ASSERT_EQ(printout.Prepare(nullptr, W, H), 1);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(dc, nullptr);
    printout.PrintPage(dc, 0, W, H);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    g_emfTexts.clear();
    g_emfMoves.clear();
    EnumEnhMetaFile(nullptr, emf, &CollectPrinted, nullptr, nullptr);
    DeleteEnhMetaFile(emf);
    // (a narrow box breaks its text into words)
    for (const std::string text : {"Board", "Follow-up", "Site visit"})
        EXPECT_NE(std::find_if(g_emfTexts.begin(), g_emfTexts.end(),
                               [&](const std::string& t) { return t.rfind(text, 0) == 0; }),
                  g_emfTexts.end())
            << text;
    // Tuesday's second overlap column in the first calendar: the box's corner where the
    // view's own layout puts it for the printout's column.
    const KalWeekPrintPlan& plan = printout.Plan();
    ASSERT_EQ(printout.Calendars().size(), 2u);
    const OmbraBenutzer* own = printout.Calendars()[0];
    ASSERT_EQ(own->GetId(), kalId);
    int boxLeft = -1;
    // Lets the view's model lay out Tuesday once more, this time with the left edge and width of
    // the printed column. If both sides use the same overlap rules, the numbers agree to the unit.
    for (const KalWeekBox& box : view->Model().LayoutDay(1, own, plan.KalLeft(1, 0), plan.kalWidth))
        if (box.termin->GetId() == followUp)
            boxLeft = box.left;
    // Follow-up starts at 09:30 while the board meeting runs until 10:00, so it must stand further
    // right than the 5 units at which a first column begins. This also catches the -1 left when no
    // box was found.
    ASSERT_GT(boxLeft, plan.KalLeft(1, 0) + 5);   // not the first column
    const POINT corner = {boxLeft, plan.MinuteY(0, 570)};
    EXPECT_NE(std::find_if(g_emfMoves.begin(), g_emfMoves.end(),
                           [&](const POINT& p) { return p.x == corner.x && p.y == corner.y; }),
              g_emfMoves.end())
        << corner.x << "," << corner.y;
}

// The bitmap as a 24-bit BMP file.
void WriteBitmapFile(HDC dc, HBITMAP bitmap, int width, int height, const char* path)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height asks for the rows from bottom to top, which is the usual order in a BMP
    // file.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as 16, while
    // 1920 pixels take 5760 and need no padding.
    const DWORD stride = DWORD((width * 3 + 3) & ~3);
    std::vector<BYTE> bits(size_t(stride) * size_t(height));
    ASSERT_EQ(GetDIBits(dc, bitmap, 0, UINT(height), bits.data(), &info, DIB_RGB_COLORS), height);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    // At 24 bits there is no colour table, so the pixels follow the two headers directly, at 14 +
    // 40 = 54 bytes.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = DWORD(file.bfOffBits + bits.size());
    FILE* out = fopen(path, "wb");
    ASSERT_NE(out, nullptr) << path;
    fwrite(&file, sizeof file, 1, out);
    fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
    fwrite(bits.data(), 1, bits.size(), out);
    fclose(out);
}

// The paint timing (TIDORA_WEEK_PAINT_BENCH=1): a busy week of 4 calendars with 50 appointments
// a day each and 10 events a day painted 50 times into a 1920 x 1080 memory DC; min / median /
// max beside one 60 Hz frame (16.7 ms), the goal at most 1.
TEST_F(KalWeekViewTest, PaintTimingOfABusyWeek)
{
    // Asked before anything is stored, so a normal test run does not spend time on saving 1400
    // appointments.
    if (!getenv("TIDORA_WEEK_PAINT_BENCH"))
        GTEST_SKIP() << "set TIDORA_WEEK_PAINT_BENCH=1";
    int32_t third = AddCalendar(*engine, "Third", "", 1)->GetId();
    int32_t fourth = AddCalendar(*engine, "Fourth", "", 1)->GetId();
    std::vector<int32_t> kals = {kalId, annexId, third, fourth};
    for (int d = 0; d < 7; ++d) {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 50; ++i) {
                // Spreads the starts over 08:00 to 16:59 in a fixed pattern, so that runs can be
                // compared. For i = 49 and d = 6 it is 480 + 679 % 540 = 619. The lengths go from
                // 30 to 120 minutes, so the latest possible end, 1139, stays within the day.
                int start = 480 + (i * 13 + d * 7) % 540;
                Store(("Appointment " + std::to_string(i)).c_str(), kMonday + d, start, start + 30 + (i % 4) * 30,
                      {kals[size_t(c)]});
            }
        for (int i = 0; i < 10; ++i)
            StoreEvent("Event", kMonday + d, kMonday + d);
    }
    KalWeekView* view = Open(kTuesday);
    ASSERT_NE(view, nullptr);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen, because a new memory DC holds a monochrome bitmap and would
    // pass that format on.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1920, 1080);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    std::vector<double> ms;
    for (int i = 0; i < 50; ++i) {
        LARGE_INTEGER f, a, b;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&a);
        view->PaintTo(memory, 1920, 1080);
        // GDI may collect drawing calls and carry them out later; flushing brings them inside the
        // measured time.
        GdiFlush();
        QueryPerformanceCounter(&b);
        ms.push_back(double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart));
    }
    SelectObject(memory, old);
    // TIDORA_WEEK_PAINT_SHOT=<file.bmp>: the painted picture, to compare two builds' paints.
    if (const char* shot = getenv("TIDORA_WEEK_PAINT_SHOT"))
        WriteBitmapFile(memory, bitmap, 1920, 1080, shot);
    DeleteObject(bitmap);
    DeleteDC(memory);
    std::sort(ms.begin(), ms.end());
    // With 50 sorted values the median is the mean of the 25th and 26th, at indexes 24 and 25.
    double median = (ms[24] + ms[25]) / 2;
    // The figures are printed and not checked, so a slow machine does not fail the test.
    printf("week paint 1920x1080, 50 paints (ms): min %.2f median %.2f max %.2f; ratio to a 60 Hz frame %.2f (goal: "
           "at most 1)\n",
           ms.front(), median, ms.back(), median / 16.7);
}

}   // namespace
