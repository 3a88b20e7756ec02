// The calendar window under Wine with recording panes in its six slots, driven by messages:
// the refresh timer, commands through the focused pane, the display modes, KM_SHOWOBJECT, the
// Tab cycle, the splitters, new objects, the guarded save's stand-in, the search for free
// time, repair and backup.
#include "DataBase.h"
#include "FileSet.h"
#include "Select.h"
#include "TBed.h"
#include "TransManager.h"
#include "KalBitmapDrawing.h"
#include "KalCommandIds.h"
#include "KalObjectBitmaps.h"
#include "KalWindowLayout.h"
#include "KalWindowTestSupport.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "RecordingPanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kalwintest;

// Every pane of the window under test writes its calls as text lines into the global g_paneLog. A
// test opens the window, sends messages or commands, and compares the lines taken from the log
// with the expected ones, so both the wording and the order of the lines matter.
class KalWindowCommandsTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        KalWindowFixture::SetUp();
        // The recording panes have to be in place before a window is opened, because opening fills
        // the slots. The log is global and outlives a test, so it starts empty here.
        InstallRecordingPanes();
        g_paneLog.clear();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the default panes come back before the base
        // fixture is taken down.
        RestoreDefaultPanes();
        KalWindowFixture::TearDown();
    }

    // Opens the window, stops its own timer (the test ticks it) and forgets the opening's calls.
    KalWindow* Open()
    {
        // A failed opening comes back as null, which is why the tests assert the pointer before
        // they use it.
        KalWindow* window = OpenAsAdmin();
        if (!window)
            return nullptr;
        KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
        g_paneLog.clear();
        return window;
    }
    // Swapping with an empty vector hands over the log and clears it in one step, so the next
    // Take() holds only what happened in between.
    static std::vector<std::string> Take()
    {
        std::vector<std::string> log;
        log.swap(g_paneLog);
        return log;
    }
    // Whole lines are compared, not parts of them: "day Reload 0 1" does not count as "day Reload
    // 0 17".
    static int Count(const std::vector<std::string>& log, const std::string& line)
    {
        return int(std::count(log.begin(), log.end(), line));
    }
    static bool Has(const std::vector<std::string>& log, const std::string& line) { return Count(log, line) > 0; }
    // Gives the window's place in its parent's client coordinates, the form in which the layout's
    // rectangles are written. GetWindowRect answers in screen coordinates; mapping from a null
    // window means mapping from the screen, and the 2 covers both corners of the rectangle.
    static KalRect RectOf(HWND window)
    {
        RECT r = {};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    static void SetClientSize(HWND window, int width, int height)
    {
        RECT outer = {}, client = {};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        // The frame is the outer size less the client size, and it is added to the wanted size.
        // With an outer width of 316 around a client width of 300, dw is 16, and a wanted width of
        // 800 sets an outer width of 816. A client rectangle starts at 0, 0, so its right and
        // bottom are its size.
        int dw = (outer.right - outer.left) - client.right, dh = (outer.bottom - outer.top) - client.bottom;
        SetWindowPos(window, nullptr, 0, 0, width + dw, height + dh, SWP_NOZORDER | SWP_NOMOVE);
    }
    // Puts the object into the fixture's calendar and saves it through the engine, then reads the
    // id from the object itself. A failed save is recorded as a test failure, but the id is still
    // returned.
    int32_t Store(OmbraObject& object)
    {
        object.GetIdList().AddId(kalId);
        EXPECT_EQ(engine->SaveObject(&object), 0);
        return object.GetId();
    }

    // The order in which the window ends the editing of its six panes. Tests compare it as a
    // sequence, so a change of that order shows up in each of them.
    const std::vector<std::string> kCancelAll = {"day CancelEdit",  "week CancelEdit", "empty CancelEdit",
                                                 "task CancelEdit", "nav CancelEdit",  "taskview CancelEdit"};
};

TEST_F(KalWindowCommandsTest, OpeningFillsEverySlotAndShowsThePanesOfTheDisplayMode)
{
    // OpenAsAdmin is called directly here, because Open() would throw away the very calls this
    // test looks at.
    g_paneLog.clear();
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> log = Take();
    // The pane of the display mode, the navigator and the task pane reload; all show once.
    std::vector<std::string> expected = {"day Reload 1 0",   "nav Reload 1 0",   "task Reload 1 0",
                                         "day InitialShow",  "week InitialShow", "empty InitialShow",
                                         "task InitialShow", "nav InitialShow",  "taskview InitialShow"};
    // Keeps only the Reload and InitialShow lines. Whatever else the panes record while the window
    // opens is left out of the comparison.
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const std::string& l) {
                                 return l.find("Reload") == std::string::npos &&
                                        l.find("InitialShow") == std::string::npos;
                             }),
              log.end());
    EXPECT_EQ(log, expected);
    HWND hwnd = window->GetHwnd();
    // The child ids of the slots: 102 is the task pane, 103 the day view, 104 the week view, 106
    // the navigator and 107 the task view. In the day mode only 102, 103 and 106 are shown, though
    // all six windows exist.
    const std::pair<int, bool> visible[] = {{102, true},  {103, true}, {104, false},
                                            {105, false}, {106, true}, {107, false}};
    for (auto [id, shown] : visible) {
        HWND pane = GetDlgItem(hwnd, id);
        ASSERT_NE(pane, nullptr) << id;
        char name[32] = {};
        GetClassNameA(pane, name, sizeof name);
        EXPECT_STREQ(name, "QUKalWinWindow");
        EXPECT_EQ(IsWindowVisible(pane) != 0, shown) << id;
    }
    EXPECT_EQ(GetFocus(), window->GetDayView()->GetWindow());
    // The window keeps its own note of the last focused pane, which must agree with the real focus
    // right after opening.
    EXPECT_EQ(window->GetLastFocusWindow(), window->GetDayView()->GetWindow());
}

TEST_F(KalWindowCommandsTest, TheRefreshRunsOnThe61stTickAndNeverWhileSuspendedOrWithInterval0)
{
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    HWND hwnd = window->GetHwnd();
    // SendMessage returns only after the window has handled the tick, so the count is exact and no
    // real time has to pass.
    auto tick = [&](int n) {
        for (int i = 0; i < n; ++i)
            SendMessageA(hwnd, WM_TIMER, KalWindow::kRefreshTimer, 0);
    };
    tick(60);
    EXPECT_TRUE(Take().empty());
    // The 60 ticks before stay silent. This one reloads the view of the display mode, the
    // navigator and the task pane with mode 0, and sets the count back to 0.
    tick(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"day Reload 0 0", "nav Reload 0 0", "task Reload 0 0"}));
    EXPECT_EQ(window->GetRefreshTicks(), 0);

    // Suspended: the count stands still, nothing refreshes; after it the count goes on.
    tick(30);
    window->SuspendRefresh();
    tick(100);
    // The 100 ticks sent while suspended are not counted: 30 before and 30 after make 60, still
    // without a refresh, and one more makes the 61st.
    EXPECT_EQ(window->GetRefreshTicks(), 30);
    window->ResumeRefresh();
    tick(30);
    EXPECT_TRUE(Take().empty());
    tick(1);
    EXPECT_EQ(Count(Take(), "day Reload 0 0"), 1);

    // Interval 0: the count goes on, the refresh never comes.
    window->GetSettings().SetOption("TagAktualisierenSek", 0);
    tick(200);
    EXPECT_TRUE(Take().empty());
    // The refresh above had set the count to 0, so all 200 ticks are seen here: with interval 0
    // nothing resets the count.
    EXPECT_EQ(window->GetRefreshTicks(), 200);
}

TEST_F(KalWindowCommandsTest, CommandsGoThroughTheFocusedPaneAndEndEveryEditFirst)
{
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    HWND main = ApplicationManager::mainwin;
    // The 31st is chosen because February has none: a month back from 31.3.2004 has to land on
    // 29.2.2004, the last day of a leap year's February.
    window->GetKalender().SetDatum(XDatum(31, 3, 2004));

    // Without a focused pane a menu command is dropped.
    FocusOutsidePanes();
    // Cleared after the focus has moved, so that only calls caused by the command are compared.
    g_paneLog.clear();
    SendMessageA(main, WM_COMMAND, IDM_PREV_MONTH, 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(31, 3, 2004));

    // Through the day view: every pane's editing ends, then the date moves and the panes hear it.
    SetFocus(window->GetDayView()->GetWindow());
    g_paneLog.clear();
    SendMessageA(main, WM_COMMAND, IDM_PREV_MONTH, 0);
    // The path of a menu command shows in the first line: the main window passes it to the focused
    // pane, which records it and hands it on to the calendar window. Only then come the ends of
    // editing and, last, the news of the new date.
    std::vector<std::string> expected = {"day Execute 15042"};
    expected.insert(expected.end(), kCancelAll.begin(), kCancelAll.end());
    expected.insert(expected.end(), {"task DateChanged", "day DateChanged", "nav SetDatum 29.2.2004"});
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(29, 2, 2004));

    // Refresh and the automatic refresh leave the editing alone; an id nobody knows ends it.
    window->ExecuteCommand(IDM_REFRESH);
    EXPECT_EQ(Take(), (std::vector<std::string>{"day Reload 1 0", "nav Reload 1 0", "task Reload 1 0"}));
    window->ExecuteCommand(IDM_AUTOREFRESH);
    EXPECT_EQ(Take(), (std::vector<std::string>{"day Reload 0 0", "nav Reload 0 0", "task Reload 0 0"}));
    // An unknown id still passes the step that ends the editing, and then finds nothing to do: the
    // log holds the six CancelEdit lines and no reload.
    window->ExecuteCommand(12345);
    EXPECT_EQ(Take(), kCancelAll);

    // A pressed toolbar button reaches the focused pane too.
    SendMessageA(window->GetHwnd(), KalWindow::kMsgButton, 103, 0);
    std::vector<std::string> log = Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "day Execute 15037");
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(1, 3, 2004));
}

TEST_F(KalWindowCommandsTest, DisplayModesArrangementAndKeys)
{
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    HWND hwnd = window->GetHwnd();
    // IsWindowVisible is also zero when a parent window is hidden, so these checks rely on the
    // calendar window itself being shown.
    auto visible = [&](int id) { return IsWindowVisible(GetDlgItem(hwnd, id)) != 0; };

    // F4 from the day view: the task view, the task pane hidden, only the first bar.
    window->TranslatePaneKey(WM_KEYDOWN, VK_F4, 0, 0);
    EXPECT_EQ(window->GetDisplayMode(), 3);
    EXPECT_TRUE(visible(107));
    EXPECT_FALSE(visible(102));
    EXPECT_FALSE(visible(103));
    EXPECT_TRUE(visible(KalWindow::kFirstBarId));
    EXPECT_FALSE(visible(KalWindow::kSecondBarId));
    EXPECT_EQ(GetFocus(), window->GetTaskView()->GetWindow());
    std::vector<std::string> log = Take();
    EXPECT_TRUE(Has(log, "taskview Reload 1 0"));

    // The vertical arrangement in mode 3: the second bar instead of the first.
    window->ExecuteCommand(IDM_HORIZONTAL);
    EXPECT_FALSE(visible(KalWindow::kFirstBarId));
    EXPECT_TRUE(visible(KalWindow::kSecondBarId));
    EXPECT_EQ(window->IsCommandChecked(IDM_HORIZONTAL), 0);
    // Toggled back, so that the checks below start from the horizontal arrangement again.
    window->ExecuteCommand(IDM_HORIZONTAL);

    // F3: the week view; from mode 3 the task pane reloads first; the week view scrolls.
    g_paneLog.clear();
    window->TranslatePaneKey(WM_KEYDOWN, VK_F3, 0, 0);
    EXPECT_EQ(window->GetDisplayMode(), 1);
    log = Take();
    // Gives the place of a line in the log, for comparing the order of calls. An absent line gives
    // log.size(), which is less than no other place, so a missing line on the left-hand side fails
    // the comparison.
    auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_LT(at("task Reload 1 0"), at("week Reload 1 0"));
    EXPECT_LT(at("week Reload 1 0"), at("week ScrollToSelection 0"));
    EXPECT_TRUE(visible(104) && visible(102) && !visible(107) && !visible(103));
    EXPECT_TRUE(visible(KalWindow::kFirstBarId) && visible(KalWindow::kSecondBarId));
    EXPECT_EQ(GetFocus(), window->GetWeekView()->GetWindow());

    // Control keys go to the focused pane, which passes them on; Shift with Control does nothing.
    window->TranslatePaneKey(WM_KEYDOWN, VK_RIGHT, 0, 1);
    log = Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "week Execute 15037");
    window->TranslatePaneKey(WM_KEYDOWN, 'C', 1, 1);
    EXPECT_TRUE(Take().empty());
    // F2 back to the day view.
    window->TranslatePaneKey(WM_KEYDOWN, VK_F2, 0, 0);
    EXPECT_EQ(window->GetDisplayMode(), 0);
    EXPECT_EQ(window->IsCommandChecked(IDM_DAYVIEW), 1);
}

TEST_F(KalWindowCommandsTest, ShowObjectByKindAndDisplayMode)
{
    // One object of each kind is stored before the window opens. KM_SHOWOBJECT carries only a date
    // and an id, so the window has to find out the kind from the stored object.
    OmbraTermin appointment;
    appointment.SetText("Review");
    appointment.SetDatum(XDatum(12, 5, 2006));
    appointment.SetVon(XTime(9, 0));
    appointment.SetBis(XTime(10, 0));
    int32_t appointmentId = Store(appointment);
    OmbraAufgabe task;
    task.SetText("Report");
    int32_t taskId = Store(task);
    OmbraEreignis event;
    event.SetText("Fair");
    event.SetVon(XDatum(12, 5, 2006));
    event.SetBis(XDatum(12, 5, 2006));
    int32_t eventId = Store(event);

    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    HWND hwnd = window->GetHwnd();
    // The date travels in the message as the plain number of XDatum::GetValue().
    WPARAM day = XDatum(12, 5, 2006).GetValue();
    // Clears the log, sends the message and returns what it caused. As SendMessage waits for the
    // window, the log is complete when it is taken.
    auto show = [&](WPARAM date, int32_t id) {
        g_paneLog.clear();
        SendMessageA(hwnd, KalWindow::KM_SHOWOBJECT, date, LPARAM(id));
        return Take();
    };
    // The recording panes write the id followed by a second number, which is 0 for these objects
    // of the own calendar.
    auto id = [](int32_t n) { return std::to_string(n) + " 0"; };

    window->GetKalender().SetDatum(XDatum(1, 1, 2006));
    // A date of 0 stops the message before anything happens: no pane is called and the date stays,
    // although the id exists.
    EXPECT_TRUE(show(0, appointmentId).empty());
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(1, 1, 2006));

    EXPECT_TRUE(Has(show(day, appointmentId), "day ShowById " + id(appointmentId)));
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(12, 5, 2006));
    EXPECT_TRUE(Has(show(day, eventId), "day ShowEreignisById " + id(eventId)));
    // A task is shown in the task pane, which takes the focus, and not in the day view.
    EXPECT_TRUE(Has(show(day, taskId), "task ShowById " + id(taskId)));
    EXPECT_EQ(GetFocus(), window->GetTaskPane()->GetWindow());

    // In the task view: a task stays there, an appointment switches to the day view.
    window->ExecuteCommand(IDM_TASKVIEW);
    // With the task view open, a task needs no change of mode. An appointment cannot be shown
    // there, so the window first goes back to mode 0 and then calls the day view.
    EXPECT_TRUE(Has(show(day, taskId), "taskview ShowById " + id(taskId)));
    EXPECT_EQ(window->GetDisplayMode(), 3);
    std::vector<std::string> log = show(day, appointmentId);
    EXPECT_EQ(window->GetDisplayMode(), 0);
    EXPECT_TRUE(Has(log, "day ShowById " + id(appointmentId)));

    // The week view shows the event; an id nobody has only moves the date.
    window->ExecuteCommand(IDM_WEEKVIEW);
    EXPECT_TRUE(Has(show(day, eventId), "week ShowEreignisById " + id(eventId)));
    // The 13th differs from the date shown so far, so the move can be seen. No line may contain
    // "Show", which covers every pane and both kinds of show calls.
    log = show(XDatum(13, 5, 2006).GetValue(), 999999);
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("Show") != std::string::npos; }),
        0);
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(13, 5, 2006));
}

TEST_F(KalWindowCommandsTest, TabCyclesThroughTheViewTheNavigatorAndTheTaskPane)
{
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    HWND day = window->GetDayView()->GetWindow(), nav = window->GetMonthNavigator()->GetWindow(),
         task = window->GetTaskPane()->GetWindow();
    auto tab = [&](int shift) { window->TranslatePaneKey(WM_KEYDOWN, VK_TAB, shift, 0); };
    // The cycle depends on which pane has the focus, so the start is set explicitly.
    SetFocus(day);
    tab(0);
    EXPECT_EQ(GetFocus(), nav);
    tab(0);
    EXPECT_EQ(GetFocus(), task);
    tab(0);
    EXPECT_EQ(GetFocus(), day);
    // Going forward only moves the focus: the comparison is exact, so a CancelEdit line here would
    // fail the test.
    EXPECT_EQ(Take(), (std::vector<std::string>{"nav TakeFocus", "task TakeFocus", "day TakeFocus"}));
    // Backward: every pane's editing ends first, then the task pane.
    tab(1);
    std::vector<std::string> expected = kCancelAll;
    expected.push_back("task FocusFirst");
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(GetFocus(), task);
    tab(1);
    EXPECT_EQ(GetFocus(), nav);
    tab(1);
    EXPECT_EQ(GetFocus(), day);

    // Mode 3: the task view and the navigator only.
    window->ExecuteCommand(IDM_TASKVIEW);
    HWND taskView = window->GetTaskView()->GetWindow();
    EXPECT_EQ(GetFocus(), taskView);
    tab(0);
    EXPECT_EQ(GetFocus(), nav);
    tab(0);
    EXPECT_EQ(GetFocus(), taskView);
    tab(1);
    EXPECT_EQ(GetFocus(), nav);
    // The window gives the focus back to the last focused pane when it gets it.
    FocusOutsidePanes();
    // Only the window itself gets the focus here. It passes it on to the navigator, the pane that
    // had it before the focus went outside.
    SetFocus(window->GetHwnd());
    EXPECT_EQ(GetFocus(), nav);
}

TEST_F(KalWindowCommandsTest, SplittersLayOutThePanesAndAreDraggedWithTheMouse)
{
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    HWND hwnd = window->GetHwnd();
    // A client area of 800 by 600 keeps the fractions in whole pixels: 0.75 of 800 is 600, and 0.5
    // of 600 is 300.
    SetClientSize(hwnd, 800, 600);
    RECT client = {};
    GetClientRect(hwnd, &client);
    ASSERT_EQ(client.right, 800);
    ASSERT_EQ(client.bottom, 600);
    auto rect = [&](int id) { return RectOf(GetDlgItem(hwnd, id)); };

    // Horizontal, 0.75 and 0.5.
    EXPECT_EQ(rect(103), (KalRect{0, 0, 600, 600}));
    EXPECT_EQ(rect(107), (KalRect{0, 0, 600, 600}));
    EXPECT_EQ(rect(KalWindow::kFirstBarId), (KalRect{600, 0, 3, 600}));
    EXPECT_EQ(rect(KalWindow::kSecondBarId), (KalRect{603, 297, 197, 3}));
    EXPECT_EQ(rect(106), (KalRect{605, 0, 195, 297}));
    EXPECT_EQ(rect(102), (KalRect{605, 302, 195, 299}));
    // Vertical.
    window->ExecuteCommand(IDM_HORIZONTAL);
    // Turned round, the view takes the whole width above the second bar, and the first bar divides
    // only the lower part, from y 300 down.
    EXPECT_EQ(rect(104), (KalRect{0, 0, 800, 297}));
    EXPECT_EQ(rect(KalWindow::kSecondBarId), (KalRect{0, 297, 800, 3}));
    EXPECT_EQ(rect(KalWindow::kFirstBarId), (KalRect{600, 300, 3, 300}));
    EXPECT_EQ(rect(106), (KalRect{0, 302, 600, 298}));
    EXPECT_EQ(rect(102), (KalRect{605, 302, 195, 298}));
    window->ExecuteCommand(IDM_HORIZONTAL);

    // Dragging the first bar: only the bar moves while the mouse is down, the panes follow.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(601, 100));
    EXPECT_EQ(GetCapture(), hwnd);
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 100));
    EXPECT_EQ(rect(KalWindow::kFirstBarId), (KalRect{200, 0, 3, 600}));
    EXPECT_EQ(rect(103), (KalRect{0, 0, 600, 600}));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(200, 100));
    EXPECT_NE(GetCapture(), hwnd);
    // The fraction is set on release from the bar's place: 200 / 800 = 0.25. The right column then
    // begins at 205 and is 595 wide.
    EXPECT_DOUBLE_EQ(window->GetSettings().horizontalFraction, 0.25);
    EXPECT_EQ(rect(103), (KalRect{0, 0, 200, 600}));
    EXPECT_EQ(rect(106), (KalRect{205, 0, 595, 297}));

    // The second bar, dragged below the window's bottom: the fraction is kept as 0.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 298));
    ASSERT_EQ(GetCapture(), hwnd);
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, short(650)));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(500, short(650)));
    // The fraction is measured from the bottom: (600 - 650) / 600 would be below zero, and is
    // limited to 0.
    EXPECT_EQ(window->GetSettings().verticalFraction, 0.0);
    // Then to 3/4 of the height from the bottom: exactly 450 / 600.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 598));
    ASSERT_EQ(GetCapture(), hwnd);
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 150));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(500, 150));
    EXPECT_DOUBLE_EQ(window->GetSettings().verticalFraction, 0.75);
    // The same size and the dragged fractions are given to the layout's own calculation, so this
    // part checks that the panes follow the drag and not the numbers of the layout.
    KalWindowLayout expected = KalWindowLayout::Compute(800, 600, 0.25, 0.75, true, 0);
    EXPECT_EQ(rect(102), expected.taskPane);
    EXPECT_EQ(rect(106), expected.monthNavigator);
    EXPECT_EQ(rect(KalWindow::kSecondBarId), expected.secondBar);
    // A press beside the bars captures nothing.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    EXPECT_NE(GetCapture(), hwnd);
    // Holds the window on the screen for a screenshot when a hold time is set; with 0 the block is
    // skipped. SWP_NOSIZE leaves the size alone, and pumping keeps the windows painting meanwhile.
    if (DWORD hold = ScreenshotHold()) {
        ShowWindow(ApplicationManager::mainwin, SW_MAXIMIZE);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        PumpFor(hold);
    }

    // The fractions are written back as they are at close.
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    // Read after the close, from the stored settings and not from the window. The fractions are
    // kept as text with six decimals.
    EXPECT_EQ(Setting("SepHorPlatz5"), "0.250000");
    EXPECT_EQ(Setting("SepVerPlatz5"), "0.750000");
}

TEST_F(KalWindowCommandsTest, NewObjectsOpenTheirSheetWithTheDefaultsAndReloadByItsResult)
{
    struct Seen {
        int kind = 0;
        XTime von, bis;
        std::vector<int32_t> calendars;
        int isNew = 0;
    };
    std::vector<Seen> seen;
    int32_t answer = -1;
    KalWindowOpeners openers;
    openers.editSheet = [&](KalWindow&, OmbraObject& o, const char*, int, int isNew) {
        // The object comes by reference, so what the checks need is copied out during the call.
        Seen s;
        s.kind = o.GetKalObjectType();
        // The kind is checked before the cast, because only an appointment has these two times;
        // for the other kinds von and bis stay at their default.
        if (s.kind == KalObjectTermin) {
            s.von = static_cast<OmbraTermin&>(o).GetVon();
            s.bis = static_cast<OmbraTermin&>(o).GetBis();
        }
        for (int i = 0; i < o.GetIdList().GetCount(); ++i)
            s.calendars.push_back(o.GetIdList()[i]);
        s.isNew = isNew;
        seen.push_back(s);
        return answer;
    };
    SetKalWindowOpeners(openers);
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // The test needs the recording class itself, to set the selection that the window will ask the
    // pane for.
    auto* day = dynamic_cast<RecordingDayPane*>(window->GetDayView());
    ASSERT_NE(day, nullptr);
    // No calendar 7 is created in this test. Nothing is saved, so the id only has to travel from
    // the pane's selection into the new object.
    day->selectedKal = 7;
    day->selectedVon = XTime(10, 30);
    day->selectedBis = XTime(11, 0);
    SetFocus(day->GetWindow());
    g_paneLog.clear();
    // Sent through the main window, so the focus set above is needed: without a focused pane the
    // command would be dropped.
    SendMessageA(ApplicationManager::mainwin, WM_COMMAND, IDM_NEW_APPOINTMENT, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, KalObjectTermin);
    EXPECT_EQ(seen[0].von, XTime(10, 30));
    EXPECT_EQ(seen[0].bis, XTime(11, 0));
    EXPECT_EQ(seen[0].calendars, (std::vector<int32_t>{7}));
    EXPECT_EQ(seen[0].isNew, 1);
    std::vector<std::string> log = Take();
    EXPECT_TRUE(Has(log, "day Reload 1 0"));
    EXPECT_TRUE(Has(log, "nav MarksChanged 0 1"));   // appointments changed

    // Without a selection: 08:00 to 09:00 and the engine's default calendars; a task reloads
    // the task pane with the linked calendar the save reported.
    day->selectedKal = 0;
    // Only the start is made invalid; the selected end stays at 11:00. The expected end is 9:00,
    // so an end without a valid start is not used.
    day->selectedVon = XTime();
    answer = 17;
    window->ExecuteCommand(IDM_NEW_APPOINTMENT);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].von, XTime(8, 0));
    EXPECT_EQ(seen[1].bis, XTime(9, 0));
    EXPECT_EQ(seen[1].calendars, (std::vector<int32_t>{kalId}));
    g_paneLog.clear();
    window->ExecuteCommand(IDM_NEW_TASK);
    log = Take();
    EXPECT_TRUE(Has(log, "task Reload 0 17"));
    // The result of a new task concerns the task pane alone, so the day view must not be reloaded
    // with it.
    EXPECT_FALSE(Has(log, "day Reload 0 17"));
    window->ExecuteCommand(IDM_NEW_RECURRING_TASK);
    EXPECT_EQ(seen.back().kind, KalObjectAufgabeW);

    // Without a sheet: one message says so, and the panes reload with (0, 0).
    SetKalWindowOpeners(KalWindowOpeners{});
    BoxScript boxes;
    {
        // Message boxes are modal and would hold the test until someone answers them. The answerer
        // does so for the length of this block and notes each title and text in boxes.seen.
        BoxAnswerer answerer(boxes);
        g_paneLog.clear();
        window->ExecuteCommand(IDM_NEW_EVENT);
        window->ExecuteCommand(IDM_USERS);
        window->ExecuteCommand(IDM_SEARCH);
    }
    EXPECT_EQ(boxes.seen,
              (std::vector<std::string>{"Not available yet|The property sheet of events is not available yet.",
                                        "Not available yet|The users dialog is not available yet.",
                                        "Not available yet|The search dialog is not available yet."}));
    EXPECT_TRUE(Has(Take(), "day Reload 0 0"));
}

TEST_F(KalWindowCommandsTest, TheGuardedSaveStoresWithItsChecksAndRefusesAStaleCopy)
{
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    OmbraTermin appointment;
    appointment.SetText("Planning");
    appointment.SetDatum(XDatum(3, 4, 2006));
    appointment.SetVon(XTime(14, 0));
    appointment.SetBis(XTime(15, 0));
    appointment.GetIdList().AddId(kalId);
    // Starts at a value the save does not report here, so that the 0 checked below must have been
    // written by the call.
    int32_t out = -5;
    // Without an earlier copy to compare with, the appointment is saved as a new one. The result
    // is 1, and the object has received its id.
    EXPECT_EQ(window->SaveTerminChecked(nullptr, &appointment, &out), 1);
    EXPECT_EQ(out, 0);
    ASSERT_GT(appointment.GetId(), 0);

    // A copy taken before someone else changed the entry is refused, once, with a message.
    std::unique_ptr<OmbraObject> stale = appointment.GetCopy();
    appointment.SetText("Planning (moved)");
    EXPECT_EQ(engine->SaveObject(&appointment), 0);
    std::unique_ptr<OmbraObject> mine = stale->GetCopy();
    static_cast<OmbraTermin&>(*mine).SetText("Planning (mine)");
    BoxScript boxes;
    {
        BoxAnswerer answerer(boxes);
        // The first argument is the entry as it was when the editing began, the second the edited
        // one. The stored entry no longer matches the first, so the result is -1 and nothing is
        // written.
        EXPECT_EQ(window->SaveTerminChecked(static_cast<OmbraTermin*>(stale.get()),
                                            static_cast<OmbraTermin*>(mine.get()), &out),
                  -1);
    }
    ASSERT_EQ(boxes.seen.size(), 1u);
    // rfind with position 0 asks whether the text begins with this part; the rest of the message
    // is left open.
    EXPECT_EQ(boxes.seen[0].rfind("Attention|The entry was not saved", 0), 0u);
    // The refresh may be suspended during the save, but a refusal has to release it as well, or
    // the window would stop refreshing.
    EXPECT_EQ(window->GetRefreshSuspend(), 0);
    int32_t kind = 0;
    auto stored = engine->GetObjectById(appointment.GetId(), &kind);
    ASSERT_NE(stored, nullptr);
    // The other user's text has survived, which shows that the refused save changed nothing in the
    // store.
    EXPECT_STREQ(static_cast<OmbraTermin&>(*stored).GetText().GetS(), "Planning (moved)");
}

TEST_F(KalWindowCommandsTest, AFreeTimeSearchAsksWithTheGrowingDayTotalAndSelectsWhatItFinds)
{
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // This is the window's own search, held by reference: what is set here is what the command
    // uses.
    KalSearch& search = window->GetSearch();
    search.What = 10;
    search.DaysPerStep = 5;
    search.From = XDatum(2, 1, 2006);
    search.Kals.ClearList();   // no calendar to look into: nothing is free
    BoxScript boxes;
    // Yes to the first question lets the search go on for another step of 5 days, No to the second
    // ends it. The message counts the days in total, so it says 5 and then 10.
    boxes.answers = {IDYES, IDNO};
    {
        BoxAnswerer answerer(boxes);
        window->ExecuteCommand(IDM_SEARCH_NEXT);
    }
    EXPECT_EQ(boxes.seen,
              (std::vector<std::string>{"Note!|Couldn't find any free time in the next 5 days! Continue searching?",
                                        "Note!|Couldn't find any free time in the next 10 days! Continue searching?"}));

    // The calendar's working day begins at 08:00: the first half hour is free. Found from the
    // task view, the day view takes over and selects it.
    window->ExecuteCommand(IDM_TASKVIEW);
    search.Kals.AddId(kalId);
    // 9.1.2006 is a Monday. The search has run before, so its start time and its progress are set
    // back too, or it would not begin afresh at the new date.
    search.From = XDatum(9, 1, 2006);
    search.FromTime = XTime();
    search.Progress = search.ProgressMax = 0;
    g_paneLog.clear();
    window->ExecuteCommand(IDM_SEARCH_NEXT);
    EXPECT_EQ(window->GetDisplayMode(), 0);
    std::vector<std::string> log = Take();
    // The pane writes its times without leading zeros, so 8:0-8:30 stands for 08:00 to 08:30.
    EXPECT_TRUE(Has(log, "day SelectRange " + std::to_string(kalId) + " 8:0-8:30")) << ::testing::PrintToString(log);
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(9, 1, 2006));
}

TEST_F(KalWindowCommandsTest, SearchNextShowsItsHitEvenAfterAResultListLeftItsFlagSet)
{
    OmbraTermin appointment;
    appointment.SetText("Budget review");
    appointment.SetDatum(XDatum(20, 6, 2006));
    appointment.SetVon(XTime(11, 0));
    appointment.SetBis(XTime(12, 0));
    int32_t id = Store(appointment);
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    KalSearch& search = window->GetSearch();
    search.What = 0;
    search.From = XDatum(1, 6, 2006);
    // Written in lower case although the entry says "Budget": the text search does not distinguish
    // the two.
    search.Text = "budget";
    search.Kals.AddId(kalId);
    // With this flag set, a hit is handed to the caller and not shown. The command has to clear it
    // itself before searching, or the hit would never reach the day view.
    window->SetSearchToList(1);   // as a result list leaves it
    window->ExecuteCommand(IDM_SEARCH_NEXT);
    EXPECT_EQ(window->GetSearchToList(), 0);
    EXPECT_TRUE(Has(Take(), "day ShowById " + std::to_string(id) + " 0"));
    EXPECT_EQ(window->GetKalender().GetDatum(), XDatum(20, 6, 2006));
    // Nothing more: "No entries found!".
    BoxScript boxes;
    {
        BoxAnswerer answerer(boxes);
        // The search goes on behind the hit it has just shown, so the same appointment is not
        // found a second time.
        window->ExecuteCommand(IDM_SEARCH_NEXT);
    }
    EXPECT_EQ(boxes.seen, (std::vector<std::string>{"Search finished|No entries found!"}));

    // With the flag set by the caller itself, SearchNext hands the hit over.
    search.From = XDatum(1, 6, 2006);
    // The search above ran to its end, so the date and the progress are set back to let it find
    // the appointment again.
    search.Progress = search.ProgressMax = 0;
    window->SetSearchToList(1);
    std::unique_ptr<OmbraObject> hit = window->SearchNext();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetId(), id);
}

// The host's callback is a plain function pointer and cannot capture anything, so it leaves its
// arguments in globals.
long g_memberSource = 0, g_memberNumber = 0;
void RecordMember(long source, long number)
{
    g_memberSource = source;
    g_memberNumber = number;
}

TEST_F(KalWindowCommandsTest, ShowMemberCallsTheHostAndRemembersThePlacement)
{
    LoginScript script;
    script.answers = {{"admin", kPassword}};
    g_script = &script;
    // Opening the window brings up the login, which waits for input. The timer has to run before
    // Open(), so that DriveLogin can answer from within the login's own message loop. Without a
    // window, the id SetTimer returns is the only handle for stopping it.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveLogin);
    // Created here and not through Open(), because the callback is an argument of the constructor.
    auto* window = new KalWindow(&RecordMember, 12);
    window->Open();
    KillTimer(nullptr, timer);
    // The script is a local variable, so the global pointer to it is taken back as soon as the
    // login is over.
    g_script = nullptr;
    ASSERT_NE(window->GetHwnd(), nullptr);
    window->ShowMember(41, 7);
    EXPECT_EQ(g_memberSource, 41);
    EXPECT_EQ(g_memberNumber, 7);
    SendMessageA(window->GetHwnd(), WM_CLOSE, 0, 0);
}

TEST_F(KalWindowCommandsTest, CalendarCommandsOfTheViewMenu)
{
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    OmbraKalender& kalender = window->GetKalender();
    // The fixture's calendar has place 0 of the list, so "Rooms" gets place 1 and "Branch" place
    // 2. The third text makes a calendar a linked one, and the last argument says whether it is
    // shown at first.
    OmbraBenutzer* second = AddCalendar(kalender, "Rooms", "", 1);
    OmbraBenutzer* linked = AddCalendar(kalender, "Branch", "remote.example", 0);
    ASSERT_TRUE(second && linked);
    // The ids are kept, and the checks below look the calendars up again instead of relying on
    // these pointers.
    int32_t secondId = second->GetId(), linkedId = linked->GetId();
    // 6000 + n: the n-th calendar becomes the current one; the navigator reloads.
    window->ExecuteCommand(IDM_CURRENT_KAL_FIRST + 1);
    ASSERT_NE(kalender.GetAktBenutzer(), nullptr);
    EXPECT_EQ(kalender.GetAktBenutzer()->GetId(), secondId);
    std::vector<std::string> log = Take();
    EXPECT_TRUE(Has(log, "nav Reload 1 0"));
    // A change of the current calendar concerns the navigator; the day view is not reloaded for
    // it.
    EXPECT_FALSE(Has(log, "day Reload 1 0"));
    window->ExecuteCommand(IDM_CURRENT_KAL_FIRST + 9);   // beyond the list: nothing
    EXPECT_EQ(kalender.GetAktBenutzer()->GetId(), secondId);
    // 7000 + n: a linked calendar switched on reloads with its id, switched off with 0.
    window->ExecuteCommand(IDM_SHOW_KAL_FIRST + 2);
    EXPECT_EQ(kalender.GetBenutzer(linkedId)->GetShow(), 1);
    EXPECT_TRUE(Has(Take(), "day Reload 0 " + std::to_string(linkedId)));
    window->ExecuteCommand(IDM_SHOW_KAL_FIRST + 2);
    EXPECT_EQ(kalender.GetBenutzer(linkedId)->GetShow(), 0);
    EXPECT_TRUE(Has(Take(), "day Reload 0 0"));
    // Reconnect reloads as a refresh does.
    window->ExecuteCommand(IDM_RECONNECT);
    EXPECT_TRUE(Has(Take(), "task Reload 1 0"));
}

TEST_F(KalWindowCommandsTest, TheDispatchersOwnDialogsRunUnbracketedAndHandOnTheirResults)
{
    std::vector<std::string> seen;
    KalWindow* window = nullptr;
    KalWindowOpeners openers;
    // The suspend count is 0 while this dialog runs: it is called without the refresh being held.
    // Its result 1 leads on to dialog 122.
    openers.dialogs[141] = [&](KalWindow& w, HWND owner) {
        seen.push_back("141 suspended " + std::to_string(w.GetRefreshSuspend()) +
                       (owner == w.GetHwnd() ? " owned" : ""));
        return INT_PTR(1);
    };
    openers.dialogs[122] = [&](KalWindow& w, HWND) {
        // The confirmation mode is 1 only while this dialog is open; the test finds it back at 0
        // after the command.
        seen.push_back("122 confirmations " + std::to_string(w.GetConfirmationMode()));
        // A dialog can name the window that gets the focus after it. Here it is the navigator, so
        // the focus does not return to the day view.
        w.SetFocusAfterDialog(w.GetMonthNavigator()->GetWindow());
        return INT_PTR(0);
    };
    openers.dialogs[144] = [&](KalWindow&, HWND) {
        seen.push_back("144");
        // Result 1 lets the command go on to the Outlook step, as the order of the two entries
        // below shows.
        return INT_PTR(1);
    };
    openers.syncOutlook = [&](KalWindow&) { seen.push_back("outlook"); };
    openers.applyKalSelection = [&](KalWindow&, int32_t id) { seen.push_back("selection " + std::to_string(id)); };
    SetKalWindowOpeners(openers);
    window = Open();
    ASSERT_NE(window, nullptr);
    window->ExecuteCommand(IDM_CONFIRMATIONS_FROM_NOW);
    EXPECT_EQ(seen, (std::vector<std::string>{"141 suspended 0 owned", "122 confirmations 1"}));
    EXPECT_EQ(window->GetConfirmationMode(), 0);
    EXPECT_EQ(GetFocus(), window->GetMonthNavigator()->GetWindow());
    seen.clear();
    g_paneLog.clear();
    window->ExecuteCommand(IDM_SYNC_OUTLOOK);
    EXPECT_EQ(seen, (std::vector<std::string>{"144", "outlook"}));
    EXPECT_TRUE(Has(Take(), "day Reload 0 0"));   // the automatic refresh follows
    // 8000 + n applies the selection at place n of the list the View menu built last: none yet.
    seen.clear();
    // The place in the command number refers to the list the menu was built from. As no menu has
    // been opened here, place 0 has no selection, and nothing is applied.
    window->ExecuteCommand(IDM_KAL_SELECTION_FIRST);
    EXPECT_TRUE(seen.empty());
}

TEST_F(KalWindowCommandsTest, HelpOpensThePageOfTheProgramFolder)
{
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // The test program's folder has no help page: the message names where it was looked for.
    BoxScript boxes;
    {
        BoxAnswerer answerer(boxes);
        window->ExecuteCommand(IDM_HELP);
    }
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string page(path);
    // Cuts the program's name off after the last separator of either kind: from C:\t\tests.exe
    // this makes C:\t\Help\Tidora.htm.
    page = page.substr(0, page.find_last_of("\\/")) + "\\Help\\Tidora.htm";
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Attention|The help page could not be opened:\r\n" + page);
}

// ---- repair and backup -------------------------------------------------------------------------

class FakeReminder : public ReminderControl {
public:
    // Points to the test's list and is not owned. It has to be set before the window opens, as
    // Start() and Stop() use it without a check.
    std::vector<std::string>* events = nullptr;
    bool running = false;
    int Start() override
    {
        events->push_back("start");
        running = true;
        return 0;
    }
    void Stop() override
    {
        events->push_back("stop");
        running = false;
    }
    bool IsRunning() const override { return running; }
};

// The repair function is a plain function pointer, so the list and the window reach it through
// globals that the test sets first.
std::vector<std::string>* g_repairEvents = nullptr;
KalWindow* g_repairWindow = nullptr;

// Takes the place of the real repair and touches no data. It notes the file set, the table and the
// suspend count, and answers 0, a failure, for table 5 and 1 for the others.
int RecordRepair(TransManager*, long fileset, long table, short, void*, void*)
{
    g_repairEvents->push_back("repair " + std::to_string(fileset) + " " + std::to_string(table) + " suspended " +
                              std::to_string(g_repairWindow->GetRefreshSuspend()));
    return table == 5 ? 0 : 1;
}

TEST_F(KalWindowCommandsTest, RepairGoesOverEveryTableWithTheRemindersStoppedAndReportsEachFailure)
{
    std::vector<std::string> events;
    FakeReminder reminder;
    reminder.events = &events;
    // Set before the window opens, because opening starts the reminders, as the assertion below
    // confirms.
    instance->SetReminderControl(&reminder);
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(reminder.running);
    // Drops the "start" of the opening, so that the first event left is the "stop" of the repair.
    events.clear();
    g_repairEvents = &events;
    g_repairWindow = window;
    DataBase::SetRepairFunc(&RecordRepair);
    BoxScript boxes;
    {
        BoxAnswerer answerer(boxes);
        window->ExecuteCommand(IDM_REPAIR_DB);
    }
    // The hook and the reminder are taken back before the first assertion that could leave the
    // test: both refer to local variables, which must not be reached after it ends.
    DataBase::SetRepairFunc(nullptr);
    instance->SetReminderControl(nullptr);
    ASSERT_GE(events.size(), 4u);
    // The reminders are stopped before the first table and started again after the last, even
    // though one table failed in between.
    EXPECT_EQ(events.front(), "stop");
    EXPECT_EQ(events.back(), "start");
    EXPECT_TRUE(Has(events, "repair 30 5 suspended 1"));
    // The tables after the failing one are repaired too.
    auto failed = std::find(events.begin(), events.end(), "repair 30 5 suspended 1");
    EXPECT_TRUE(std::any_of(failed + 1, events.end(), [](const std::string& e) { return e.rfind("repair", 0) == 0; }));
    EXPECT_TRUE(Has(events, "repair 30 4 suspended 1"));
    EXPECT_TRUE(Has(events, "repair 30 6 suspended 1"));
    // One table failed, so there is one message; the tables that went well are not reported.
    EXPECT_EQ(boxes.seen, (std::vector<std::string>{"Note!|Error during repair!"}));
    EXPECT_EQ(window->GetRefreshSuspend(), 0);
}

TEST_F(KalWindowCommandsTest, RepairMendsADamagedIndexWithTheStoresOwnRebuild)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 40; ++i) {
        OmbraTermin a;
        a.SetText(("Entry " + std::to_string(i)).c_str());
        // The remainder keeps every date within the 28 days of February 2006, and the hours
        // between 8 and 15. Entry 39, for example, falls on 12.2. from 15:00 to 16:00.
        a.SetDatum(XDatum(1 + i % 28, 2, 2006));
        a.SetVon(XTime(8 + i % 8, 0));
        a.SetBis(XTime(9 + i % 8, 0));
        ids.push_back(Store(a));
    }
    FileSet* fs = DataBase::GetFileset(30);
    ASSERT_EQ(DataBase::TM->preparefileset(30), 0);   // everything in the files
    // Restart the database with a damaged page in the appointments' second index.
    engine.reset();
    database.reset();
    {
        // Opening for both reading and writing keeps the file's contents; opening only for writing
        // would empty it.
        std::fstream f(folder.File("data") + "/fs030/t00005v0.ix2", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.good());
        // Exactly one byte is replaced, at offset 4296, and the file keeps its length.
        f.seekp(4096 + 200);
        f.put('\x33');
    }
    database = std::make_unique<DataBase>();
    ASSERT_EQ(OpenClientDatabase(*instance), 0);
    // The file set is fetched again, as the old pointer belonged to the database that was closed.
    fs = DataBase::GetFileset(30);
    engine = std::make_unique<OmbraKalender>(fs);
    // Counts the appointments from 1.2.2006 on through the index, or gives -1 when the selection
    // fails. No upper limit is needed, since all stored entries lie in February.
    auto countFebruary = [&] {
        TBed condition(2, TBed::GreaterEqual, XDatum(1, 2, 2006));
        std::unique_ptr<Select> rows(fs->SelectTables(5, &condition));
        return rows ? long(rows->GetCount()) : -1L;
    };
    EXPECT_EQ(countFebruary(), -1);   // the damaged index is found when it is read
    // The failed read leaves its error behind; it is cleared so that the window's work does not
    // start with it.
    FileManager::ClearError();
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    BoxScript boxes;
    {
        BoxAnswerer answerer(boxes);
        window->ExecuteCommand(IDM_REPAIR_DB);
    }
    // No box means that no table reported a failure. That all 40 entries can be selected again
    // shows that the index was really rebuilt.
    EXPECT_TRUE(boxes.seen.empty()) << ::testing::PrintToString(boxes.seen);
    EXPECT_EQ(countFebruary(), 40);
}

TEST_F(KalWindowCommandsTest, BackupStartsTheToolOfTheProgramFolderByItsFullPath)
{
    KalWindow* window = Open();
    ASSERT_NE(window, nullptr);
    std::string record = folder.File("qusich-command-line.txt");
    // Tells the started tool where to write down its command line. A child process inherits the
    // environment at its start, so the variable must be set before the command.
    SetEnvironmentVariableA("TIDORA_QUSICH_RECORD", record.c_str());
    window->ExecuteCommand(IDM_BACKUP_DB);
    std::string line;
    // The tool runs on its own, so the test waits for its record: at most 500 times 20 ms, that is
    // 10 seconds, and it stops as soon as the first line has text.
    for (int i = 0; i < 500 && line.empty(); ++i) {
        Sleep(20);
        std::ifstream in(record, std::ios::binary);
        std::getline(in, line);
    }
    // Removed again, so that later child processes do not inherit it.
    SetEnvironmentVariableA("TIDORA_QUSICH_RECORD", nullptr);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folderOfProgram(path);
    folderOfProgram = folderOfProgram.substr(0, folderOfProgram.find_last_of("\\/"));
    // The path stands in quotation marks, so that a folder name with blanks stays one argument.
    EXPECT_EQ(line, "\"" + folderOfProgram + "\\qusich.exe\" /dataini compress ask fileset 30");
}

}   // namespace

namespace {

// ---- the object symbols, drawn into a memory device context -----------------------------------

class PixelCanvas {
public:
    // Builds a 64 by 64 picture in memory and fills it with one colour, so that each pixel a
    // drawing call changes can be told from the rest. With 32 bits per pixel the colours are kept
    // exactly.
    PixelCanvas()
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 64;
        // A negative height makes the rows run from the top down.
        info.bmiHeader.biHeight = -64;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        HBRUSH fill = CreateSolidBrush(kBackground);
        RECT all = {0, 0, 64, 64};
        FillRect(dc, &all, fill);
        DeleteObject(fill);
    }
    ~PixelCanvas()
    {
        // The earlier bitmap is selected again first: GDI does not delete a bitmap while it is
        // selected into a device context.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }

    // Differs from every colour the checks expect of a picture, so finding it means that nothing
    // was drawn there.
    static constexpr COLORREF kBackground = RGB(10, 20, 30);
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST(KalBitmapDrawing, MasksLeaveTheBackgroundAndDibsStretch)
{
    // 193/194: the small open symbol with a red corner (another calendar denied); the "?" is
    // olive, its first row at x 2..5, the corner at x 6..7 of rows 0..1.
    PixelCanvas masked;
    // The picture, its mask and the size in pixels. Where the mask leaves the picture out, the
    // background stays.
    DrawBitmap(masked.dc, 0, 0, 193, 194, 8);
    EXPECT_EQ(masked.At(0, 0), PixelCanvas::kBackground);
    EXPECT_EQ(masked.At(2, 0), RGB(128, 128, 0));
    EXPECT_EQ(masked.At(7, 0), RGB(255, 0, 0));
    EXPECT_EQ(masked.At(0, 7), PixelCanvas::kBackground);
    EXPECT_EQ(masked.At(8, 0), PixelCanvas::kBackground);   // nothing beyond its size

    // Without a mask the whole square is copied (white where nothing is drawn).
    PixelCanvas copied;
    DrawBitmap(copied.dc, 0, 0, 193, 0, 8);
    EXPECT_EQ(copied.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(copied.At(2, 0), RGB(128, 128, 0));

    // The printer's form: priority 10's large picture (red box with a black frame from row 2)
    // stretched from 16 to 32 pixels at 10, 10.
    PixelCanvas stretched;
    // Each source pixel becomes a 2 by 2 block: source pixel 1, 3 covers x 12 to 13 and y 16 to
    // 17. The whole picture fills 10 to 41, so 9 and 42 lie just outside.
    DrawBitmapDib(stretched.dc, 10, 10, 244, 16, 32);
    EXPECT_EQ(stretched.At(10 + 2 * 0, 10 + 2 * 2), RGB(0, 0, 0));             // the frame
    EXPECT_EQ(stretched.At(10 + 2 * 1 + 1, 10 + 2 * 3 + 1), RGB(255, 0, 0));   // inside
    EXPECT_EQ(stretched.At(10 + 2 * 1, 10), RGB(255, 255, 255));               // above the box
    EXPECT_EQ(stretched.At(9, 9), PixelCanvas::kBackground);
    EXPECT_EQ(stretched.At(42, 42), PixelCanvas::kBackground);

    // A resource that is not there draws nothing.
    PixelCanvas missing;
    DrawBitmap(missing.dc, 0, 0, 9999, 0, 8);
    DrawBitmapDib(missing.dc, 0, 0, 9999, 16, 16);
    EXPECT_EQ(missing.At(0, 0), PixelCanvas::kBackground);

    // The packed DIB itself: a 40-byte header, the colour table and the bits.
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(208));
    ASSERT_NE(bitmap, nullptr);
    HGLOBAL dib = BitmapToDib(bitmap);
    // The DIB has its own copy of the pixels, so the bitmap can go before the DIB is examined.
    DeleteObject(bitmap);
    ASSERT_NE(dib, nullptr);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, 16);
    EXPECT_EQ(header->biHeight, 16);
    // At least and not equal, because the system may give a larger block than was asked for.
    EXPECT_GE(GlobalSize(dib), SIZE_T(40 + DibPaletteSize(header, 40) + header->biSizeImage));
    GlobalUnlock(dib);
    GlobalFree(dib);
    EXPECT_EQ(BitmapToDib(nullptr), nullptr);
}

}   // namespace

namespace {

// ---- the pane base on its own ----------------------------------------------------------------

int g_panesAlive = 0;

// The smallest pane that can be created: it counts the living instances in g_panesAlive and
// records its reloads, so that the tests see what the base class does by itself.
class BarePane : public KalNavigatorPane {
public:
    explicit BarePane(OmbraKalender* kalender) : KalNavigatorPane(kalender) { ++g_panesAlive; }
    ~BarePane() override { --g_panesAlive; }
    HWND Create(HWND parent, int x, int y, int width, int height, int childId) override
    {
        HWND window = KalNavigatorPane::Create(parent, x, y, width, height, childId);
        // Still set after the base's Create(), so that a derived pane can add its own set-up;
        // FinishCreate() is what ends the state.
        creatingAfterBase = IsCreating();
        FinishCreate();
        return window;
    }
    void Reload(int mode, int32_t kalId) override { reloads.push_back({mode, kalId}); }
    std::vector<std::pair<int, int32_t>> reloads;
    // Stays -1 until Create() has run, so 0 and 1 are both real observations.
    int creatingAfterBase = -1;
};

TEST(KalWinWindowBase, WithoutADelegateAndItsWindowsLife)
{
    {
        // This pane gets no window, so it can live on the stack. One with a window is deleted
        // along with it and has to come from new, as the two further down.
        BarePane pane(nullptr);
        pane.ExecuteCommand(IDM_NEXT_DAY);   // nothing to pass it to
        EXPECT_EQ(pane.IsCommandEnabled(IDM_DAYVIEW), 0);
        EXPECT_EQ(pane.IsCommandChecked(IDM_DAYVIEW), 0);
        pane.DateChanged();
        // The base answers a changed date with a full reload, here through the override that
        // records it.
        EXPECT_EQ(pane.reloads, (std::vector<std::pair<int, int32_t>>{{1, 0}}));
        EXPECT_EQ(pane.GetCurrentKal(), 0);
        EXPECT_FALSE(pane.GetSelectedVon().IsValid());
        EXPECT_FALSE(pane.GetSelectedBis().IsValid());
        EXPECT_EQ(pane.GetWindow(), nullptr);
    }
    EXPECT_EQ(g_panesAlive, 0);

    // Two panes of two parents share the class; each goes with its window.
    HWND parents[2];
    for (HWND& parent : parents)
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
    BarePane* first = new BarePane(nullptr);
    BarePane* second = new BarePane(nullptr);
    // Both panes have the same child id, which is allowed because such ids need to be distinct
    // only within one parent.
    HWND a = first->Create(parents[0], 0, 0, 10, 10, 106);
    HWND b = second->Create(parents[1], 0, 0, 10, 10, 106);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(first->creatingAfterBase, 1);
    EXPECT_EQ(first->IsCreating(), 0);
    char name[32] = {};
    GetClassNameA(a, name, sizeof name);
    EXPECT_STREQ(name, "QUKalWinWindow");
    EXPECT_EQ(GetDlgCtrlID(a), 106);
    // The style bit is read directly: the parents are never shown, so IsWindowVisible would say no
    // for a visible child too.
    EXPECT_NE(GetWindowLongPtrA(a, GWL_STYLE) & WS_VISIBLE, 0);
    // The window's extra bytes hold the pointer as an AppWindowObject*. The cast goes through that
    // type first, because a base part need not lie at the same address as the whole object.
    EXPECT_EQ(GetWindowLongPtrA(a, 0), reinterpret_cast<LONG_PTR>(static_cast<AppWindowObject*>(first)));
    EXPECT_EQ(g_panesAlive, 2);
    // Destroying a parent destroys its child windows, and the pane object goes with its window.
    // The count falls by one, so the other pane is untouched, and nothing is left for the test to
    // delete.
    DestroyWindow(parents[0]);
    EXPECT_EQ(g_panesAlive, 1);
    DestroyWindow(parents[1]);
    EXPECT_EQ(g_panesAlive, 0);
}

}   // namespace
