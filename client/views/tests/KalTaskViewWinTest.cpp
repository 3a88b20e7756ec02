// The full-screen task view in a real calendar window under Wine: the matrix of grids, a task
// typed into one grid's entry row, Tab across grids with scrolling, notifications reaching
// their grid, Delete and a cleared text with their question, the commands on the current
// grid, ShowById, the printout of the current grid's calendar drawn into a metafile, and what
// a reload redraws and leaves on the toolbar.
#include "KalCommandIds.h"
#include "KalPrintRun.h"
#include "KalTaskPrintout.h"
#include "KalTaskView.h"
#include "KalWindowSave.h"
#include "KalWindowTestSupport.h"
#include "OmbraAufgabe.h"
#include "SysGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace kalwintest;

namespace {

const XDatum kDay(15, 3, 2006);   // a Wednesday

class KalTaskViewTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        KalWindowFixture::SetUp();
        KalPaneFactory panes;
        panes.taskView = [](OmbraKalender* k) -> KalObjectPane* { return new KalTaskView(k); };
        SetKalPaneFactory(panes);
        KalWindowOpeners openers;
        InstallGuardedSave(openers);
        SetKalWindowOpeners(openers);
    }
    void TearDown() override
    {
        KalSetPrintDialogHook(nullptr);
        KalWindowFixture::TearDown();
    }

    // Adds calendars up to count (the first is the database's own), each with a colour.
    void Calendars(int count)
    {
        kals = {kalId};
        const char* names[] = {"Annex", "Workshop", "Field", "Depot", "Office B", "Lab"};
        for (int i = 1; i < count; ++i)
            kals.push_back(AddCalendar(*engine, names[i - 1], "", 1)->GetId());
        for (size_t i = 0; i < kals.size(); ++i) {
            OmbraBenutzer* kal = engine->GetBenutzer(kals[i]);
            kal->SetFarbe(int32_t(RGB(255, 255 - 30 * int(i), 200 + 8 * int(i))));
            ASSERT_EQ(engine->SaveBenutzer(kal), 0);
        }
    }
    // Opens the window in the task view with every calendar shown and the matrix given.
    KalTaskView* Open(int columns, int rows)
    {
        window = OpenAsAdmin();
        if (!window)
            return nullptr;
        KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
        ShowWindow(window->GetHwnd(), SW_MAXIMIZE);
        for (OmbraBenutzer* k = window->GetKalender().GetBenutzer(); k; k = k->GetNext())
            k->SetShow(1);
        window->GetSettings().SetOption("VollAufSpalten", columns);
        window->GetSettings().SetOption("VollAufZeilen", rows);
        window->SetDatum(kDay);
        window->ExecuteCommand(IDM_TASKVIEW);
        Pump();
        auto* view = dynamic_cast<KalTaskView*>(window->GetTaskView());
        if (view) {
            view->Reload(0, 0);
            SetFocus(view->GetWindow());
            Pump();
        }
        return view;
    }

    int32_t Store(const char* text, std::vector<int32_t> in, int done = 0)
    {
        OmbraAufgabe t;
        t.SetText(String(text));
        t.SetVon(kDay);
        t.SetBis(kDay);
        t.SetErledigt(done);
        for (int32_t k : in)
            t.GetIdList().AddId(k);
        EXPECT_EQ(engine->SaveObject(&t), 0);
        return t.GetId();
    }
    KalAufgabeList Stored()
    {
        OmbraKalender reader(DataBase::GetFileset(30));
        return reader.GetAufgaben(kDay, 1);
    }
    const OmbraAufgabe* StoredWithText(const KalAufgabeList& list, const std::string& text)
    {
        for (const auto& t : list)
            if (text == t->GetText().GetS())
                return t.get();
        return nullptr;
    }
    void Key(SysGrid* grid, int key, std::initializer_list<int> held = {})
    {
        BYTE state[256] = {};
        GetKeyboardState(state);
        for (int h : held)
            state[h] = 0x80;
        SetKeyboardState(state);
        SendMessageA(grid->hwnd, WM_KEYDOWN, WPARAM(key), 0);
        for (int h : held)
            state[h] = 0;
        SetKeyboardState(state);
        Pump();
    }
    // Opens the editor on the cursor cell of the grid, puts the text in and presses Enter.
    void Type(SysGrid* grid, const char* text)
    {
        SetFocus(grid->hwnd);
        ASSERT_TRUE(grid->OpenEditor());
        HWND editor = grid->GetEditWindow();
        ASSERT_NE(editor, nullptr);
        SetWindowTextA(editor, text);
        SendMessageA(editor, WM_KEYDOWN, VK_RETURN, 0);
        Pump();
    }
    RECT Place(KalTaskView* view, int i)
    {
        RECT r;
        GetWindowRect(view->GridAt(i)->hwnd, &r);
        MapWindowPoints(nullptr, view->GetWindow(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    int ScrollMax(KalTaskView* view)
    {
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE;
        GetScrollInfo(view->GetWindow(), SB_VERT, &info);
        return info.nMax;
    }

    KalWindow* window = nullptr;
    std::vector<int32_t> kals;
};

TEST_F(KalTaskViewTest, FourCalendarsInThreeByTwoFillTheFirstRowAndOneCellBelow)
{
    Calendars(4);
    Store("Order paper", {kals[0]});
    Store("Service the van", {kals[1], kals[2]});
    Store("Filed report", {kals[2]}, 1);
    Store("Count stock", {kals[3]});
    KalTaskView* view = Open(3, 2);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GridCount(), 4);
    EXPECT_EQ(ScrollMax(view), 0);
    RECT client;
    GetClientRect(view->GetWindow(), &client);
    const int w = client.right / 3, h = client.bottom / 2;
    struct Where {
        int left, top;
    };
    const Where where[] = {{0, 0}, {w, 0}, {2 * w, 0}, {0, h}};
    for (int i = 0; i < 4; ++i) {
        const RECT r = Place(view, i);
        EXPECT_EQ(r.left, where[i].left) << i;
        EXPECT_EQ(r.top, where[i].top) << i;
        EXPECT_TRUE(IsWindowVisible(view->GridAt(i)->hwnd)) << i;
        EXPECT_EQ(view->KalIdOf(i), kals[size_t(i)]);
        EXPECT_EQ(std::string(view->GridAt(i)->GetTextDirect(1, 0)),
                  engine->GetBenutzer(kals[size_t(i)])->GetText().GetS());
    }
    EXPECT_EQ(Place(view, 2).right, client.right);   // the last column takes the rest
    // Each grid lists the tasks its calendar shows: the shared one in grids 1 and 2.
    EXPECT_EQ(view->RowsOf(0).Count(), 1);
    EXPECT_EQ(view->RowsOf(1).Count(), 1);
    EXPECT_EQ(view->RowsOf(2).Count(), 2);
    EXPECT_EQ(std::string(view->GridAt(2)->GetTextDirect(0, 2)), "\x01X");
    EXPECT_EQ(std::string(view->GridAt(2)->GetTextDirect(1, 3)), "");   // the entry row
    if (DWORD hold = ScreenshotHold())
        PumpFor(hold);
}

TEST_F(KalTaskViewTest, NotificationsOfEachGridReachThatGrid)
{
    Calendars(4);
    Store("Count stock", {kals[3]});
    KalTaskView* view = Open(3, 2);
    ASSERT_NE(view, nullptr);
    HWND hwnd = view->GetWindow();
    // Cell colour (9) of row 1: grid 3's calendar colour; its header none.
    const COLORREF colour3 = COLORREF(engine->GetBenutzer(kals[3])->GetFarbe());
    EXPECT_EQ(SendMessageA(hwnd, 1690 + 30 * 3 + 9, 1, 1), LRESULT(colour3));
    EXPECT_EQ(SendMessageA(hwnd, 1690 + 30 * 3 + 9, 1, 0), 0);
    // May edit (0): grid 3 has one task, grid 0 none; the entry row only in column 1.
    EXPECT_EQ(SendMessageA(hwnd, 1690 + 30 * 3 + 0, 0, 1), 1);
    EXPECT_EQ(SendMessageA(hwnd, 1690 + 30 * 0 + 0, 0, 1), 0);
    EXPECT_EQ(SendMessageA(hwnd, 1690 + 30 * 0 + 0, 1, 1), 1);
    // Focus (12) makes the grid the current one.
    SendMessageA(hwnd, 1690 + 30 * 2 + 12, 0, 0);
    EXPECT_EQ(view->CurrentGrid(), 2);
    EXPECT_EQ(view->GetCurrentKal(), kals[2]);
    // Past the last grid: the view's own message, not a grid's.
    EXPECT_EQ(SendMessageA(hwnd, 1690 + 30 * 4 + 12, 0, 0), 0);
    EXPECT_EQ(view->CurrentGrid(), 2);
}

TEST_F(KalTaskViewTest, ATaskTypedIntoTheEntryRowOfGridTwoLandsInThatCalendar)
{
    Calendars(4);
    KalTaskView* view = Open(3, 2);
    ASSERT_NE(view, nullptr);
    SysGrid* grid = view->GridAt(2);
    grid->SetCursor(1, 1);
    Type(grid, "Check the ladder");
    KalAufgabeList stored = Stored();
    const OmbraAufgabe* task = StoredWithText(stored, "Check the ladder");
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->GetIdList().GetCount(), 1);
    EXPECT_EQ(task->GetIdList()[0], kals[2]);
    EXPECT_EQ(view->RowsOf(2).Count(), 1);
    EXPECT_EQ(view->RowsOf(0).Count(), 0);         // not in the window's current calendar
    EXPECT_EQ(view->GridAt(2)->GetCursorY(), 2);   // back on the entry row
    EXPECT_EQ(view->CurrentGrid(), 2);

    // Renamed in place, then ticked: stored, the row keeps its task.
    view->GridAt(2)->SetCursor(1, 1);
    Type(view->GridAt(2), "Check both ladders");
    EXPECT_NE(StoredWithText(Stored(), "Check both ladders"), nullptr);
    view->GridAt(2)->SetCursor(0, 1);
    SendMessageA(view->GridAt(2)->hwnd, WM_CHAR, WPARAM(' '), 0);
    Pump();
    stored = Stored();
    task = StoredWithText(stored, "Check both ladders");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetErledigt(), 1);
}

TEST_F(KalTaskViewTest, TabMovesAcrossGridsAndScrollsOneRowAtTheEdge)
{
    Calendars(7);
    KalTaskView* view = Open(3, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GridCount(), 7);
    EXPECT_EQ(ScrollMax(view), 2);
    EXPECT_FALSE(IsWindowVisible(view->GridAt(3)->hwnd));
    SetFocus(view->GridAt(2)->hwnd);
    Pump();
    EXPECT_EQ(view->CurrentGrid(), 2);

    Key(view->GridAt(2), VK_TAB);
    EXPECT_EQ(view->CurrentGrid(), 3);
    EXPECT_EQ(GetFocus(), view->GridAt(3)->hwnd);
    EXPECT_EQ(view->Matrix().FirstRow(), 1);
    EXPECT_EQ(GetScrollPos(view->GetWindow(), SB_VERT), 1);
    EXPECT_TRUE(IsWindowVisible(view->GridAt(3)->hwnd));
    EXPECT_FALSE(IsWindowVisible(view->GridAt(2)->hwnd));

    Key(view->GridAt(3), VK_TAB, {VK_SHIFT});
    EXPECT_EQ(view->CurrentGrid(), 2);
    EXPECT_EQ(view->Matrix().FirstRow(), 0);

    // The scroll bar: the focus follows into the first grid of the new row.
    SendMessageA(view->GetWindow(), WM_VSCROLL, SB_BOTTOM, 0);
    Pump();
    EXPECT_EQ(view->Matrix().FirstRow(), 2);
    EXPECT_EQ(view->CurrentGrid(), 6);
    EXPECT_TRUE(IsWindowVisible(view->GridAt(6)->hwnd));
    SendMessageA(view->GetWindow(), WM_VSCROLL, SB_LINEUP, 0);
    Pump();
    EXPECT_EQ(view->Matrix().FirstRow(), 1);
    EXPECT_EQ(view->CurrentGrid(), 5);   // the last grid of the row now shown
}

TEST_F(KalTaskViewTest, DeleteLeavesASharedTaskInItsOtherCalendarAndAsksForTheLastOne)
{
    Calendars(2);
    const int32_t shared = Store("Shared errand", {kals[0], kals[1]});
    Store("Own errand", {kals[1]});
    KalTaskView* view = Open(2, 1);
    ASSERT_NE(view, nullptr);
    SysGrid* grid = view->GridAt(1);
    SetFocus(grid->hwnd);
    grid->SetCursor(1, view->RowsOf(1).RowOf(shared, 0));
    {
        BoxScript boxes;   // no question: the task stays in calendar 0
        BoxAnswerer answerer(boxes);
        Key(grid, VK_DELETE);
        EXPECT_TRUE(boxes.seen.empty());
    }
    KalAufgabeList stored = Stored();
    const OmbraAufgabe* task = StoredWithText(stored, "Shared errand");
    ASSERT_NE(task, nullptr);
    EXPECT_FALSE(task->GetIdList().IsIdIn(kals[1]));
    EXPECT_TRUE(task->GetIdList().IsIdIn(kals[0]));
    ASSERT_EQ(view->RowsOf(1).Count(), 1);

    grid = view->GridAt(1);
    grid->SetCursor(1, 1);
    {
        BoxScript boxes;
        boxes.answers = {IDNO};
        BoxAnswerer answerer(boxes);
        Key(grid, VK_DELETE);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_NE(boxes.seen[0].find("Do you really want to delete the task \"Own errand\"?"), std::string::npos);
    }
    EXPECT_NE(StoredWithText(Stored(), "Own errand"), nullptr);
    {
        // A cleared text asks the same question (Yes deletes).
        BoxScript boxes;
        boxes.answers = {IDYES};
        BoxAnswerer answerer(boxes);
        view->GridAt(1)->SetCursor(1, 1);
        Type(view->GridAt(1), "");
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    EXPECT_EQ(StoredWithText(Stored(), "Own errand"), nullptr);
    EXPECT_EQ(view->RowsOf(1).Count(), 0);
}

TEST_F(KalTaskViewTest, CommandsActOnTheCurrentGridsTaskAndShowByIdFindsItsGrid)
{
    Calendars(3);
    const int32_t id = Store("Plan outing", {kals[2]});
    KalTaskView* view = Open(3, 1);
    ASSERT_NE(view, nullptr);
    view->ShowById(id, 0);
    Pump();
    EXPECT_EQ(view->CurrentGrid(), 2);
    EXPECT_EQ(view->GridAt(2)->GetCursorY(), 1);
    EXPECT_EQ(view->IsCommandEnabled(IDM_COMPLETED), 1);
    view->ExecuteCommand(IDM_PRIORITY_NONE + 4);
    EXPECT_EQ(view->IsCommandChecked(IDM_PRIORITY_NONE + 4), 1);
    EXPECT_EQ(view->IsCommandChecked(IDM_PRIORITY_NONE), 0);
    view->ExecuteCommand(IDM_CONFIRM_SET);
    EXPECT_EQ(view->IsCommandChecked(IDM_CONFIRM_SET), 1);
    EXPECT_EQ(view->IsCommandEnabled(IDM_CONFIRM_SET), 0);
    view->ExecuteCommand(IDM_COMPLETED);
    EXPECT_EQ(view->IsCommandChecked(IDM_COMPLETED), 1);
    KalAufgabeList stored = Stored();
    const OmbraAufgabe* task = StoredWithText(stored, "Plan outing");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetPrioritaet(), 4);
    EXPECT_EQ(task->GetErledigt(), 1);
    EXPECT_EQ(task->GetIdList().GetAsk(kals[2]), 1);

    // Copy in grid 2, paste in grid 0: a new task of calendar 0 alone.
    view->ExecuteCommand(IDM_COPY);
    SetFocus(view->GridAt(0)->hwnd);
    Pump();
    ASSERT_EQ(view->CurrentGrid(), 0);
    EXPECT_EQ(view->IsCommandEnabled(IDM_PASTE), 1);
    view->ExecuteCommand(IDM_PASTE);
    stored = Stored();
    int copies = 0;
    for (const auto& t : stored)
        if (std::string(t->GetText().GetS()) == "Plan outing") {
            ++copies;
            if (t->GetId() != id) {
                ASSERT_EQ(t->GetIdList().GetCount(), 1);
                EXPECT_EQ(t->GetIdList()[0], kals[0]);
            }
        }
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(view->RowsOf(0).Count(), 1);

    BoxScript boxes;
    BoxAnswerer answerer(boxes);
    view->ShowById(99999, 0);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].find("The task couldn't be found in the display."), std::string::npos);
}

// A reload redraws the shown grids whose cells changed and no other; the toolbar then shows the
// state of the current grid's task, and the Paste button what the clipboard holds when it is
// next asked (the calendar's own copy at once, another window's change once its notice came).
TEST_F(KalTaskViewTest, AReloadRedrawsTheChangedGridsAndTheToolbarFollowsTheTaskAndTheClipboard)
{
    Calendars(4);
    Store("Order paper", {kals[0]});
    Store("Count stock", {kals[3]});
    const XDatum nextDay(16, 3, 2006);
    OmbraAufgabe sweep;
    sweep.SetText("Sweep the yard");
    sweep.SetVon(nextDay);
    sweep.SetBis(nextDay);
    sweep.GetIdList().AddId(kals[1]);
    ASSERT_EQ(engine->SaveObject(&sweep), 0);
    KalTaskView* view = Open(3, 2);
    ASSERT_NE(view, nullptr);
    window->GetSettings().SetOption("AufShowEndedIfNotErledigt", 0);   // each day its own tasks
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Instance(), nullptr);
    ASSERT_NE(other, nullptr);
    auto emptyFromOther = [other]() {
        ASSERT_TRUE(OpenClipboard(other));
        EmptyClipboard();
        CloseClipboard();
        Pump();
    };
    HWND tools = ApplicationManager::toolwin;
    ASSERT_NE(tools, nullptr);
    auto button = [tools](int id) { return SendMessageA(tools, TB_GETSTATE, WPARAM(id), 0); };
    constexpr int kCut = 115, kCopy = 116, kPaste = 117, kCompleted = 121;
    emptyFromOther();

    SetFocus(view->GridAt(0)->hwnd);
    view->GridAt(0)->SetCursor(1, 1);
    Pump();
    view->Reload(0, 0);
    EXPECT_EQ(button(kCut), TBSTATE_ENABLED);
    EXPECT_EQ(button(kCopy), TBSTATE_ENABLED);
    EXPECT_EQ(button(kCompleted), TBSTATE_ENABLED);
    EXPECT_EQ(button(kPaste), TBSTATE_INDETERMINATE);

    // The next day: grids 0 and 3 lose their task, grid 1 gains one, grid 2 stays as it was.
    Pump();
    for (int i = 0; i < 4; ++i)
        ValidateRect(view->GridAt(i)->hwnd, nullptr);
    window->GetKalender().SetDatum(nextDay);
    view->Reload(0, 0);
    const bool redrawn[4] = {true, true, false, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetUpdateRect(view->GridAt(i)->hwnd, nullptr, FALSE) != 0, redrawn[i]) << "grid " << i;
    EXPECT_EQ(std::string(view->GridAt(1)->GetTextDirect(1, 1)), "Sweep the yard");
    EXPECT_EQ(view->GridAt(0)->GetCursorY(), 1);   // the entry row
    EXPECT_EQ(button(kCopy), TBSTATE_INDETERMINATE);
    EXPECT_EQ(button(kCompleted), TBSTATE_INDETERMINATE);
    Pump();
    EXPECT_EQ(GetUpdateRect(view->GridAt(1)->hwnd, nullptr, FALSE), FALSE);   // drawn
    if (DWORD hold = ScreenshotHold())
        PumpFor(hold);

    // A copied task turns Paste on at the next reload, before any message is taken.
    SetFocus(view->GridAt(1)->hwnd);
    view->GridAt(1)->SetCursor(1, 1);
    Pump();
    EXPECT_EQ(button(kCopy), TBSTATE_ENABLED);
    view->ExecuteCommand(IDM_COPY);
    view->Reload(0, 0);
    EXPECT_EQ(button(kPaste), TBSTATE_ENABLED);
    // Emptied from another window: off when next asked (a reload, then a cursor move).
    emptyFromOther();
    view->Reload(0, 0);
    EXPECT_EQ(button(kPaste), TBSTATE_INDETERMINATE);
    ASSERT_TRUE(OpenClipboard(other));
    EmptyClipboard();
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    memcpy(GlobalLock(text), "Paper", 6);
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    Pump();
    view->GridAt(1)->SetCursor(1, 2);   // a text pastes into the text column
    EXPECT_EQ(button(kPaste), TBSTATE_ENABLED);
    emptyFromOther();
    view->GridAt(1)->SetCursor(1, 1);
    EXPECT_EQ(button(kPaste), TBSTATE_INDETERMINATE);
    DestroyWindow(other);
}

TEST_F(KalTaskViewTest, MailThatCannotBeSentIsToldWithThePlainFailureText)
{
    Calendars(2);
    const int32_t id = Store("Mail me", {kals[0]});
    KalTaskView* view = Open(2, 1);
    ASSERT_NE(view, nullptr);
    view->ShowById(id, 0);
    Pump();
    ASSERT_EQ(view->CurrentGrid(), 0);
    EXPECT_EQ(view->IsCommandEnabled(IDM_MAIL_TO_INSTALLATION), 1);
    BoxScript boxes;
    {
        BoxAnswerer answerer(boxes);
        view->ExecuteCommand(IDM_MAIL_TO_INSTALLATION);
        Pump();
    }
    // The own installation's calendar has its ids: the mailer is asked, and with no mail
    // system configured beside the test nothing is sent; the failure is the one line.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Note|Mail has not been sent.");
}

std::vector<std::string> g_texts;
int g_pictures = 0;
int CALLBACK CollectRecords(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM)
{
    if (record->iType == EMR_EXTTEXTOUTW) {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        const auto* chars =
            reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(record) + text->emrtext.offString);
        std::string s;
        for (DWORD i = 0; i < text->emrtext.nChars; ++i)
            s += char(chars[i]);
        g_texts.push_back(s);
    } else if (record->iType == EMR_STRETCHDIBITS) {
        ++g_pictures;
    }
    return 1;
}

BOOL CancelPrint(PRINTDLGA*)
{
    return FALSE;
}

TEST_F(KalTaskViewTest, ThePrintoutListsEveryTaskOfTheCurrentGridsCalendarOnAsManyPagesAsItNeeds)
{
    Calendars(2);
    Store("Sort the mail", {kals[1]});
    Store("Old report", {kals[1]}, 1);   // completed: printed although the grid hides it
    Store("Not ours", {kals[0]});
    for (int i = 0; i < 60; ++i)
        Store(("Filler " + std::to_string(i)).c_str(), {kals[1]});
    KalTaskView* view = Open(2, 1);
    ASSERT_NE(view, nullptr);
    window->GetSettings().SetOption("AufErledigtDisplay", 2);
    view->Reload(0, 0);
    ASSERT_EQ(view->RowsOf(1).Count(), 61);
    SetFocus(view->GridAt(1)->hwnd);
    Pump();

    // F10 runs the print (the dialog cancelled: nothing printed).
    KalSetPrintDialogHook(CancelPrint);
    Key(view->GridAt(1), VK_F10);
    KalSetPrintDialogHook(nullptr);

    HDC screen = GetDC(nullptr);
    RECT a4 = {0, 0, 21000, 29700};
    HDC dc = CreateEnhMetaFileA(screen, nullptr, &a4, nullptr);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(dc, nullptr);
    int width = 0, height = 0;
    KalPrintableSize(dc, width, height);
    // A short page: 63 rows of the smallest pitch (4) do not fit 200 units.
    height = 200;
    std::unique_ptr<KalPrintout> printout = view->MakePrintout();
    const int pages = printout->Prepare(dc, width, height);
    EXPECT_GE(pages, 2);
    for (int page = 0; page < pages; ++page)
        printout->PrintPage(dc, page, width, height);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    g_texts.clear();
    g_pictures = 0;
    EnumEnhMetaFile(nullptr, emf, &CollectRecords, nullptr, nullptr);
    DeleteEnhMetaFile(emf);
    ASSERT_FALSE(g_texts.empty());
    EXPECT_EQ(g_texts[0], "Aufgaben am Wednesday 15 March 2006 f\xFCr Annex");
    for (const char* text : {"Sort the mail", "Old report", "Filler 59"})
        EXPECT_NE(std::find(g_texts.begin(), g_texts.end(), text), g_texts.end()) << text;
    EXPECT_EQ(std::find(g_texts.begin(), g_texts.end(), "Not ours"), g_texts.end());
    EXPECT_GE(g_pictures, 1);   // the check mark of the completed task
    auto* taskPrintout = dynamic_cast<KalTaskPrintout*>(printout.get());
    ASSERT_NE(taskPrintout, nullptr);
    ASSERT_EQ(taskPrintout->Places().size(), 62u);
    EXPECT_EQ(taskPrintout->Places().back().page, pages - 1);
}

}   // namespace
