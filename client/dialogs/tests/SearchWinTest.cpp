// The searches under Wine, driven by messages on a logged-in calendar window: the search
// dialog's presets and OK, the free-time dialog, the result list with its grid, OK and icons,
// the confirmation list and its sections, the export selection, and the printout drawn into a
// memory device context of an A4 page.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "DialogTestData.h"
#include "ExportSelectionDialog.h"
#include "KalCommandIds.h"
#include "KalPassword.h"
#include "KalWindowTestSupport.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraLogin.h"
#include "OmbraTermin.h"
#include "RecordingPanes.h"
#include "ResultListPrint.h"
#include "SearchDialogs.h"
#include "SysGrid.h"
#include "SysGridProtocol.h"

using namespace kalwintest;
using dialogtest::DriveDialog;

namespace {

constexpr const char* kSearch = "Search";
constexpr const char* kResult = "Result of the search";

// BM_CLICK is sent, not posted: the button changes its state and the dialog handles the resulting
// command before this returns, so the next line of a test can check the effect.
void Click(HWND dialog, int id)
{
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}
// An indeterminate box does not count as ticked here.
bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

std::vector<std::string> SelectedTexts(HWND list)
{
    std::vector<std::string> texts;
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETSEL gives a positive value for a selected entry, 0 for an unselected one and
        // LB_ERR, which is negative, for a failure. The last two are both skipped.
        if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) <= 0)
            continue;
        // LB_GETTEXT takes no buffer size, so calendar names used in these tests must stay shorter
        // than 128 characters.
        char text[128] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> AllTexts(HWND list)
{
    std::vector<std::string> texts;
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[128] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// Reads a cell in two steps: the input cell is moved to it, then its text is fetched and copied
// into a string at once. The grid's input cell stays where the last read put it.
std::string Cell(HWND grid, int column, int row)
{
    SendMessageA(grid, sysgrid::SGM_SETINPUTCELL, WPARAM(column), LPARAM(row));
    return reinterpret_cast<const char*>(SendMessageA(grid, sysgrid::SGM_GETTEXT, 0, 0));
}

// The header row is counted, so an empty list has 1 row and 150 hits have 151.
int Rows(HWND grid)
{
    return int(SendMessageA(grid, sysgrid::SGM_GETEXTENTY, 0, 0));
}

HWND GridOf(HWND dialog)
{
    return GetDlgItem(dialog, kResultGridId);
}

// Stores an object of the kind on the date in the calendar, with a confirmation mark there.
void StoreMarked(OmbraKalender& engine, int kind, XDatum date, int32_t kal, int32_t state, int32_t login,
                 const char* text)
{
    // Each branch fills its own type, because the setters differ, and then moves it into the base
    // pointer for the calendar list and the save.
    std::unique_ptr<OmbraObject> o;
    if (kind == 0) {
        auto t = engine.CreateTermin();
        t->SetDatum(date);
        t->SetVon(XTime(9, 0));
        t->SetBis(XTime(10, 30));
        t->SetText(text);
        o = std::move(t);
    } else if (kind == 1) {
        auto e = engine.CreateEreignis();
        e->SetVon(date);
        e->SetBis(date);
        e->SetText(text);
        o = std::move(e);
    } else {
        auto t = engine.CreateAufgabe();
        t->SetVon(date);
        // Tasks get a due date two days after the begin, while events start and end on the same
        // day.
        t->SetBis(date + 2);
        t->SetText(text);
        o = std::move(t);
    }
    // Leaves the given calendar as the only one, so a confirmation search finds the object once
    // per section.
    o->GetIdList().ClearList();
    o->GetIdList().AddId(kal);
    // State 1 is open, 2 accepted and 3 denied; 0 stores the object without a mark.
    if (state)
        o->GetIdList().SetAsk(kal, state, login);
    // Saved by the engine directly, not through the guarded save, so no question can appear.
    EXPECT_EQ(engine.SaveObject(o.get()), 0) << text;
}

const XDatum kDay(9, 3, 2026);

// A white A4 page at 300 dots per inch in a memory device context, 32 bits a pixel.
struct PageBitmap {
    // 210 by 297 mm at 300 dots per inch, rounded: 210 / 25.4 * 300 is about 2480.
    static constexpr int kWidth = 2480, kHeight = 3508;
    PageBitmap()
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        // A negative height makes the bitmap top-down, so row y starts at y * kWidth in bits, as
        // Pixel expects.
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        // The screen's context serves only as the model for the memory context and is released at
        // once.
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The former bitmap is kept because a bitmap cannot be deleted while it is selected into a
        // context. The destructor therefore puts it back first, then deletes the bitmap and last
        // the context.
        old = SelectObject(dc, bitmap);
        // A new DIB section starts with zero bytes, which is black, and would count as inked
        // everywhere.
        Clear();
    }
    ~PageBitmap()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Clear()
    {
        RECT all = {0, 0, kWidth, kHeight};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // Reads the memory directly, so GdiFlush must run between drawing and reading. The mask drops
    // the top byte, which is no part of the colour.
    uint32_t Pixel(int x, int y) const { return static_cast<const uint32_t*>(bits)[size_t(y) * kWidth + x] & 0xFFFFFF; }
    // Counts the pixels that are not white. The right and bottom edges are excluded, and the
    // rectangle must lie within the page, as nothing is clipped.
    int Inked(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                n += Pixel(x, y) != 0xFFFFFF;
        return n;
    }
    // TIDORA_PRINT_BMP=<folder>: the page is kept there as a bitmap file to look at.
    void KeepAs(const char* name) const
    {
        // Without the variable, or with an empty one, nothing is written, so normal runs leave no
        // files.
        const char* folder = getenv("TIDORA_PRINT_BMP");
        if (!folder || !*folder)
            return;
        // GDI may still hold drawing calls in its batch; they must reach the bitmap before its
        // memory is written out.
        GdiFlush();
        const DWORD size = DWORD(kWidth) * kHeight * 4;
        BITMAPFILEHEADER file = {};
        BITMAPINFOHEADER info = {};
        info.biSize = sizeof info;
        info.biWidth = kWidth;
        // The file is written top-down as well, since the rows are copied in the order they have
        // in memory.
        info.biHeight = -kHeight;
        info.biPlanes = 1;
        info.biBitCount = 32;
        // The letters BM in little-endian order, with which each bitmap file begins.
        file.bfType = 0x4D42;
        // The pixels follow the two headers directly. 32-bit pixels need neither a colour table
        // nor padding at the end of a row.
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + size;
        const std::string path = std::string(folder) + "\\" + name;
        FILE* out = fopen(path.c_str(), "wb");
        // Keeping the picture is only an aid for looking at it, so a file that cannot be opened
        // does not fail the test.
        if (!out)
            return;
        fwrite(&file, sizeof file, 1, out);
        fwrite(&info, sizeof info, 1, out);
        fwrite(bits, size, 1, out);
        fclose(out);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    // Belongs to the bitmap and goes with it, so it is not freed on its own.
    void* bits = nullptr;
};

// A grid on a hidden window with the given rows (cells in column order) below a header row.
HWND MakeGrid(HWND parent, int shownColumns, const std::vector<std::vector<std::string>>& rows)
{
    auto* grid = new SysGrid;
    HWND g = grid->CreateWin(parent, GetModuleHandleA(nullptr), 0, 0, 600, 400);
    // Two columns more than shown are reserved, as the result list keeps flags and key behind its
    // visible columns. The extra row is the header.
    SendMessageA(g, sysgrid::SGM_SETMAXEXTENTS, WPARAM(shownColumns + 2), LPARAM(rows.size() + 1));
    SendMessageA(g, sysgrid::SGM_SETEXTENTS, WPARAM(shownColumns), LPARAM(rows.size() + 1));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // Row 0 is the header and stays empty here, so the first data row goes to grid row 1.
            SendMessageA(g, sysgrid::SGM_SETINPUTCELL, WPARAM(c), LPARAM(r + 1));
            SendMessageA(g, sysgrid::SGM_INPUT, 0, reinterpret_cast<LPARAM>(rows[r][c].c_str()));
        }
    return g;
}

// Acts on every new dialog of each caption listed, from a thread timer, while open runs (the
// search dialog and then its result list, for instance). The count of dialogs acted on.
struct Act {
    const char* caption;
    std::function<void(HWND)> act;
};
// A timer callback without a window gets no pointer of its own, so the acts and the count reach it
// through these globals. That allows only one DriveAllOf at a time.
std::vector<Act>* g_acts = nullptr;
int g_acted = 0;

// Runs from the message loop of whichever modal dialog is open, which is how a test can act while
// the call that opened the dialog has not returned.
VOID CALLBACK DriveAll(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_acts)
        return;
    for (const Act& a : *g_acts) {
        // Dialogs are found by window class and caption. One that is not yet visible is left for a
        // later tick, so that its set-up is finished before a test looks at it.
        HWND dialog = FindWindowA("QUKalDlg", a.caption);
        if (!dialog || !IsWindowVisible(dialog) || GetPropA(dialog, "driven"))
            continue;
        // The mark is set before anything that pumps messages. Otherwise the timer could fire
        // again during the hold or the act and handle the same dialog twice. It belongs to the
        // window, so a new dialog with the same caption is acted on again.
        SetPropA(dialog, "driven", reinterpret_cast<HANDLE>(1));
        if (DWORD hold = ScreenshotHold())
            PumpFor(hold);
        ++g_acted;
        a.act(dialog);
    }
}

// The acts are taken by value and stay alive while open runs. Afterwards the timer is killed and
// the pointer cleared, so a late tick finds nothing to do.
int DriveAllOf(std::vector<Act> acts, const std::function<void()>& open)
{
    g_acts = &acts;
    g_acted = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveAll);
    // Blocks for as long as the modal dialogs are up. Each listed dialog must be closed by its
    // act, or this does not return.
    open();
    KillTimer(nullptr, timer);
    g_acts = nullptr;
    return g_acted;
}

void SearchIntoList(HWND dialog)
{
    SYSTEMTIME day = {};
    // The same day as kDay, so the search starts on the first day the tests store objects on.
    day.wYear = 2026;
    day.wMonth = 3;
    day.wDay = 9;
    SendDlgItemMessageA(dialog, 1084, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
    // This box sends the hits to the result list instead of showing them one by one.
    Click(dialog, 1089);
    // Posted, so that the act returns to the timer callback before the dialog handles OK, closes
    // and runs the search.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

}   // namespace

class SearchWinTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        // Lowered before the base set-up, so that hashing done there is already quick.
        KalPassword::SetIterations(1000);
        KalWindowFixture::SetUp();
        // The openers are filled by both install functions first and then handed over as one set,
        // so commands find both groups of dialogs.
        KalWindowOpeners openers;
        InstallSearchDialogs(openers);
        InstallExportSelectionDialog(openers);
        SetKalWindowOpeners(openers);
        g_paneLog.clear();
    }
    void TearDown() override
    {
        // The window may be gone already: one test destroys it itself and sets the pointer to
        // null. It has to go before the base fixture is taken down.
        if (window && window->GetHwnd())
            DestroyWindow(window->GetHwnd());
        // The recording panes are installed process-wide by some tests, so the normal ones are put
        // back after each.
        RestoreDefaultPanes();
        KalWindowFixture::TearDown();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
    }
    // Not part of SetUp, because some tests must install the recording panes before the window is
    // created.
    void Open()
    {
        window = OpenAsAdmin();
        ASSERT_NE(window, nullptr);
        window->SetDatum(kDay);
    }
    OmbraKalender& K() { return window->GetKalender(); }
    KalWindow* window = nullptr;
};

TEST_F(SearchWinTest, ThePlainSearchStartsWithTheShownCalendarsAndCancelKeepsTheRecord)
{
    Open();
    for (const char* name : {"Anna", "Boris", "Clara", "Dora"})
        AddCalendar(K(), name, "", name[0] == 'B');
    for (OmbraBenutzer* kal = K().GetBenutzer(); kal; kal = kal->GetNext()) {
        const std::string name = kal->GetText().GetS();
        // Sets the shown state of each calendar outright, so the expected selection does not
        // depend on how they were created.
        kal->SetShow(name == "Office" || name == "Boris");
    }
    KalSearch& record = window->GetSearch();
    // Values no fresh dialog would show. They tell whether opening or cancelling the dialog writes
    // to the record.
    record.SearchText = "before";
    record.TypeFilter = 4;
    window->SetSearchToList(0);
    DriveDialog(
        kSearch,
        [&] {
            window->ExecuteCommand(IDM_SEARCH);
            return 0;
        },
        [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, 106);
            // The four added calendars and Office: hidden ones are listed too, just not selected.
            EXPECT_EQ(AllTexts(list).size(), 5u);
            std::vector<std::string> selected = SelectedTexts(list);
            std::sort(selected.begin(), selected.end());
            EXPECT_EQ(selected, (std::vector<std::string>{"Boris", "Office"}));
            EXPECT_EQ(SendDlgItemMessageA(dialog, 1083, CB_GETCURSEL, 0, 0), 0);
            // No type is selected although the record holds a filter of 4, so the dialog does not
            // start from the former search.
            EXPECT_EQ(SendDlgItemMessageA(dialog, 1005, CB_GETCURSEL, 0, 0), -1);
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1033), BST_INDETERMINATE);
            // The field for the note text is open only while the note box is ticked; indeterminate
            // and cleared both keep it closed.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1011)));
            Click(dialog, 1088);   // indeterminate -> cleared
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1011)));
            Click(dialog, 1088);   // -> ticked: the note text opens
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1011)));
            Click(dialog, 104);
            // The button reduces the selection to the current calendar.
            EXPECT_EQ(SelectedTexts(list), (std::vector<std::string>{"Office"}));
            SetDlgItemTextA(dialog, 1010, "changed");
            Click(dialog, 1089);
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    // Text, type filter and the list box were left or changed in the dialog, and the record still
    // has its old values after Cancel.
    EXPECT_EQ(std::string(record.SearchText.GetS()), "before");
    EXPECT_EQ(record.TypeFilter, 4);
    EXPECT_EQ(window->GetSearchToList(), 0);

    // Without a current login "Set from login:" is disabled and the search asks for any login.
    K().Logout();
    // A left-over login id, which OK has to replace by 0 when nobody is logged in.
    record.AskLogin = 5;
    BoxScript boxes;
    // The search after OK may raise a message box, which would wait for an answer and hold up the
    // test.
    BoxAnswerer answerer(boxes);
    DriveDialog(
        kSearch,
        [&] {
            window->ExecuteCommand(IDM_SEARCH);
            return 0;
        },
        [&](HWND dialog) {
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1008)));
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
    EXPECT_EQ(record.AskLogin, 0);
}

TEST_F(SearchWinTest, Mode8PresetsDeniedAppointmentsOfAllCalendarsAndTheLogin)
{
    Open();
    // The server name makes this calendar a linked one, so the selection of all calendars has to
    // be split on OK.
    AddCalendar(K(), "Branch", "branch.example.org", 0);
    BoxScript boxes;
    BoxAnswerer answerer(boxes);
    DriveDialog(
        kSearch,
        [&] {
            window->ExecuteCommand(IDM_CONFSEARCH_APPOINTMENT_DENIED_USER);
            return 0;
        },
        [&](HWND dialog) {
            EXPECT_EQ(SendDlgItemMessageA(dialog, 1083, CB_GETCURSEL, 0, 0), 0);
            EXPECT_TRUE(Checked(dialog, 1068));
            EXPECT_FALSE(Checked(dialog, 1021));
            // Both calendars are selected, although the linked one was added as not shown: this
            // mode takes all of them.
            EXPECT_EQ(SelectedTexts(GetDlgItem(dialog, 106)).size(), 2u);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1008)));
            EXPECT_EQ(ItemText(dialog, 1008), "admin");
            // For appointments the index is stored unchanged, so 3 arrives as TypeFilter 3. For
            // tasks it would become 2.
            SendDlgItemMessageA(dialog, 1005, CB_SETCURSEL, 3, 0);   // Question
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
    const KalSearch& s = window->GetSearch();
    EXPECT_EQ(s.SearchFor, 0);
    EXPECT_EQ(s.TypeFilter, 3);
    EXPECT_EQ(s.AskDenied, 1);
    EXPECT_EQ(s.AskOpen, 0);
    EXPECT_EQ(s.AskLogin, adminId);
    // The three-state boxes were not touched, and indeterminate is stored as -1, no filter.
    EXPECT_EQ(s.CompletedFilter, -1);
    EXPECT_EQ(s.PrivateFilter, -1);
    EXPECT_EQ(s.NoteFilter, -1);
    // One calendar is local and one linked, so each lands in its own list.
    ASSERT_EQ(s.LocalKalIds.GetCount(), 1);
    ASSERT_EQ(s.ServerKalIds.GetCount(), 1);
    EXPECT_EQ(window->GetSearchToList(), 0);
    ASSERT_EQ(boxes.seen.size(), 1u);   // shown one by one: nothing found
    EXPECT_EQ(boxes.seen[0], "Search finished|No entries found!");
}

TEST_F(SearchWinTest, FreeTimeWritesItsFlagsAndShowsTheFirstSlot)
{
    // Must come before Open, as the window creates its panes when it is opened.
    InstallRecordingPanes();
    Open();
    DriveDialog(
        "Search for the next free time",
        [&] {
            window->ExecuteCommand(IDM_FREE_TIME);
            return 0;
        },
        [&](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, 101), "30");
            // Times and weekdays are closed until their own boxes, 1068 and 1070, are ticked.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1003)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1066)));
            EXPECT_EQ(AllTexts(GetDlgItem(dialog, 106)), (std::vector<std::string>{"Office"}));
            Click(dialog, 1070);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1066)));
            for (int day : {1066, 1073, 1074, 1075, 1076, 1077, 1078})
                Click(dialog, day);
            Click(dialog, 1068);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1003)));
            Click(dialog, 1068);   // unticked again: no times
            // An empty duration is stored as 1 minute, not as 0 and not as the 30 shown at the
            // start.
            SetDlgItemTextA(dialog, 101, "");
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
    const KalSearch& s = window->GetSearch();
    EXPECT_EQ(s.SearchFor, 10);
    EXPECT_EQ(s.Duration, 1);
    // The weekday box gives 0x200 and the seven days give 0x4 to 0x100, together 0x1FC, so the sum
    // is 0x3FC. The two lowest bits stay clear.
    EXPECT_EQ(s.FreeTimeFlags, 0x3FC);
    // The time box was ticked and unticked again, so no start time may remain.
    EXPECT_FALSE(s.FreeFrom.IsValid());
    EXPECT_EQ(window->GetSearchToList(), 0);
    // The slot found is shown by selecting a range in a pane, which the recording panes write to
    // their log.
    bool selected = std::any_of(g_paneLog.begin(), g_paneLog.end(),
                                [](const std::string& l) { return l.find("SelectRange") != std::string::npos; });
    EXPECT_TRUE(selected);
}

TEST_F(SearchWinTest, TheResultListKeepsEveryHitAndOkTakesTheWindowToIt)
{
    InstallRecordingPanes();
    Open();
    for (int i = 0; i < 150; ++i)
        dialogtest::StoreTermin(K(), kDay + i / 10, 8 + i % 10, 0, 8 + i % 10, 30, {kalId}, "Hit");
    // A search that finds nothing: OK on the list with its header row only changes nothing.
    int rows = -1;
    // The task view and a date far from the hits make it visible whether OK changed the view or
    // the date.
    window->ExecuteCommand(IDM_TASKVIEW);
    ASSERT_EQ(window->GetDisplayMode(), 3);
    window->SetDatum(XDatum(1, 1, 2026));
    // The count of 2 shows that the list opens even when nothing is found.
    EXPECT_EQ(DriveAllOf({{kSearch,
                           [](HWND dialog) {
                               SetDlgItemTextA(dialog, 1010, "no such text");
                               SearchIntoList(dialog);
                           }},
                          {kResult,
                           [&](HWND dialog) {
                               rows = Rows(GridOf(dialog));
                               PostMessageA(dialog, WM_COMMAND, IDOK, 0);
                           }}},
                         [&] { window->ExecuteCommand(IDM_SEARCH); }),
              2);
    // Only the header row.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(window->GetDisplayMode(), 3);
    EXPECT_EQ(K().GetDatum(), XDatum(1, 1, 2026));
    EXPECT_TRUE(std::none_of(g_paneLog.begin(), g_paneLog.end(),
                             [](const std::string& l) { return l.find("ShowById") != std::string::npos; }));

    // Every hit is listed (beyond the grid's first room of 100 rows); from the task view, OK on
    // a hit shows the day view on the hit's date with the hit selected.
    g_paneLog.clear();
    DriveAllOf({{kSearch, SearchIntoList},
                {kResult,
                 [&](HWND dialog) {
                     HWND grid = GridOf(dialog);
                     rows = Rows(grid);
                     EXPECT_EQ(Cell(grid, 0, 0), "Date");
                     // The last hit sits in row 150, since row 0 holds the titles.
                     EXPECT_EQ(Cell(grid, 3, 150), "Hit");
                     // Column 5 is the hidden key; its leading 0 says that the hit is not
                     // recurring.
                     EXPECT_EQ(Cell(grid, 5, 1).substr(0, 1), "0");
                     // Row 12 is the hit with i = 11, and 11 / 10 puts it on kDay + 1, the date
                     // expected below.
                     SendMessageA(grid, sysgrid::SGM_SETCURSOR, 1, 12);   // the 12th hit: day 2
                     PostMessageA(dialog, WM_COMMAND, IDOK, 0);
                 }}},
               [&] { window->ExecuteCommand(IDM_SEARCH); });
    EXPECT_EQ(rows, 151);
    EXPECT_EQ(window->GetDisplayMode(), 0);
    EXPECT_EQ(K().GetDatum(), kDay + 1);
    EXPECT_EQ(GetFocus(), window->GetDayView()->GetWindow());
    // rfind with position 0 tests for a beginning, so only entries of the day pane count.
    EXPECT_TRUE(std::any_of(g_paneLog.begin(), g_paneLog.end(),
                            [](const std::string& l) { return l.rfind("day ShowById", 0) == 0; }));
}

TEST_F(SearchWinTest, TheConfirmationListHasItsSectionsInOrderWithGreyTitleRows)
{
    Open();
    const char* kinds[3] = {"A", "E", "T"};
    for (int kind = 0; kind < 3; ++kind) {
        // Each kind gets one open, one denied and one accepted mark on days after the shown date,
        // and a fourth, open one five days before it that must not be listed.
        StoreMarked(K(), kind, kDay + 1, kalId, 1, adminId, (std::string(kinds[kind]) + " open").c_str());
        StoreMarked(K(), kind, kDay + 2, kalId, 3, adminId, (std::string(kinds[kind]) + " denied").c_str());
        StoreMarked(K(), kind, kDay + 3, kalId, 2, adminId, (std::string(kinds[kind]) + " accepted").c_str());
        StoreMarked(K(), kind, kDay - 5, kalId, 1, adminId, "before the shown date");
    }
    KalSearch& user = window->GetSearch();
    // A search of the user's own. The confirmation search uses the same record and has to put
    // these values back.
    user.SearchText = "mine";
    user.NoteFilter = 1;
    window->SetSearchToList(0);
    std::vector<std::string> column0, kinds4;
    std::vector<COLORREF> colors;
    DriveAllOf({{"Search for confirmations after the current date",
                 [&](HWND dialog) {
                     for (int box : {1110, 1067, 1068, 1069})
                         EXPECT_TRUE(Checked(dialog, box));
                     PostMessageA(dialog, WM_COMMAND, IDOK, 0);
                 }},
                {kResult,
                 [&](HWND dialog) {
                     // The button with id 3 is hidden in the confirmation list.
                     EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 3)));
                     HWND grid = GridOf(dialog);
                     for (int r = 1; r < Rows(grid); ++r) {
                         column0.push_back(Cell(grid, 0, r));
                         // The kind cell is filled for entries and empty for title rows, so it
                         // tells the two apart further down.
                         kinds4.push_back(Cell(grid, 4, r));
                         // Sends the dialog the question the grid asks when it draws a cell, so
                         // the colour can be checked without drawing.
                         colors.push_back(
                             COLORREF(SendMessageA(dialog, kResultGridMessages + sysgrid::SGN_CELLCOLOR, 0, r)));
                     }
                     PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                 }}},
               [&] { window->ExecuteCommand(IDM_CONFIRMATIONS_FROM_NOW); });
    // Four sections with three kinds each, and one entry below each title. The open entries appear
    // twice because two of the four ticked sections find them.
    const std::vector<std::string> expected = {"Open confirmations - Appointments",
                                               "A open",
                                               "Open confirmations - Events",
                                               "E open",
                                               "Open confirmations - Tasks",
                                               "T open",
                                               "Denied confirmations - Appointments",
                                               "A denied",
                                               "Denied confirmations - Events",
                                               "E denied",
                                               "Denied confirmations - Tasks",
                                               "T denied",
                                               "Open confirmations - Appointments",
                                               "A open",
                                               "Open confirmations - Events",
                                               "E open",
                                               "Open confirmations - Tasks",
                                               "T open",
                                               "Accepted confirmations  - Appointments",
                                               "A accepted",
                                               "Accepted confirmations  - Events",
                                               "E accepted",
                                               "Accepted confirmations  - Tasks",
                                               "T accepted"};
    EXPECT_EQ(column0, expected);
    int titles = 0;
    for (size_t i = 0; i < kinds4.size(); ++i) {
        if (kinds4[i].empty()) {
            ++titles;
            EXPECT_EQ(colors[i], RGB(220, 220, 220)) << i;
        }
    }
    // Four sections times three kinds.
    EXPECT_EQ(titles, 12);
    // The user's own search is back for "Search next".
    EXPECT_EQ(std::string(user.SearchText.GetS()), "mine");
    EXPECT_EQ(user.NoteFilter, 1);
    EXPECT_EQ(window->GetSearchToList(), 0);
}

TEST_F(SearchWinTest, AnEmptyListFromTheCommandStaysAndAtStartUpClosesAtOnce)
{
    Open();
    int rows = -1;
    DriveAllOf({{"Search for confirmations after the current date",
                 [&](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); }},
                {kResult,
                 [&](HWND dialog) {
                     rows = Rows(GridOf(dialog));
                     PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                 }}},
               [&] { window->ExecuteCommand(IDM_CONFIRMATIONS_FROM_NOW); });
    EXPECT_EQ(rows, 1);
    // The window is closed so that the second part can go through the start-up path again. The
    // pointer is cleared because TearDown would otherwise use it.
    DestroyWindow(window->GetHwnd());
    window = nullptr;
    Pump();

    // At start-up: the list opens (the settings ask for it), finds nothing and closes itself.
    ASSERT_EQ(engine->SetSetting("StartOpenAskKalPlatz5", "Ja"), 0);
    // The act is there only to close a list that stays open by mistake, which would block the
    // test. The expected count is 0, as the list closes before the driver finds it visible.
    int seen = DriveAllOf({{kResult, [&](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); }}},
                          [&] { window = OpenAsAdmin(); });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(window->GetStartupConfirmations(), 0);
}

TEST_F(SearchWinTest, TheExportSelectionListsNoLinkedCalendarAndSelectsTheCurrentOne)
{
    Open();
    AddCalendar(K(), "Branch", "branch.example.org", 0);
    AddCalendar(K(), "Room", "", 0);
    KalExportOptions& options = window->GetExportOptions();
    // A former selection with an id that is not in the list; OK must replace it.
    options.calendars = {77};
    // Calls the opener registered under 142 directly, without going through a menu command.
    auto open = [&] { return GetKalWindowOpeners().dialogs[142](*window, window->GetHwnd()); };
    INT_PTR ok = DriveDialog("What shall be exported?", open, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, 106);
        std::vector<std::string> all = AllTexts(list);
        EXPECT_EQ(std::count(all.begin(), all.end(), "Branch"), 0);
        // Office and Room. The linked calendar is left out altogether, not merely unselected.
        EXPECT_EQ(all.size(), 2u);
        EXPECT_EQ(SelectedTexts(list), (std::vector<std::string>{"Office"}));
        EXPECT_TRUE(Checked(dialog, 1024));
        EXPECT_TRUE(Checked(dialog, 1068));
        EXPECT_TRUE(Checked(dialog, 1025));
        EXPECT_FALSE(Checked(dialog, 1122));
        Click(dialog, 103);
        EXPECT_EQ(SelectedTexts(list).size(), 2u);
        // Index -1 addresses all entries of a multiple-selection list, so this clears the whole
        // selection.
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        Click(dialog, 1122);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(ok, 1);
    // OK with nothing selected is accepted and gives an empty list; neither the old id nor the
    // current calendar is put in.
    EXPECT_TRUE(options.calendars.empty());
    EXPECT_FALSE(options.from.IsValid());
    EXPECT_FALSE(options.to.IsValid());
    EXPECT_EQ(options.privateEntries, 1);
}

// The printout of 200 hits into a memory device context of an A4 page at 300 dots per inch.
TEST_F(SearchWinTest, ThePrintoutPutsItsRowsOnPagesWithTitleRowIconsAndNumbers)
{
    // The parent is never shown. The printout reads the cells from the grid, so nothing needs to
    // be visible.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, Instance(), nullptr);
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 200; ++r)
        rows.push_back({"9.3.2026", "09:00", "10:30",
                        r == 1 ? "Private meeting\r\nsecond line\r\nthird line" : "Hit " + std::to_string(r),
                        r == 1 ? "0000011" : "0000000"});   // the first: private and denied, three lines
    HWND g = MakeGrid(parent, 4, rows);
    ResultListPrintout printout(g, 0, Instance());
    PageBitmap page;
    // Prepare measures the rows and assigns them to pages; Metrics, Places and PrintPage are used
    // only after it.
    const int pages = printout.Prepare(page.dc, PageBitmap::kWidth, PageBitmap::kHeight);
    const ResultPrintMetrics& m = printout.Metrics();
    EXPECT_EQ(m.usableHeight, PageBitmap::kHeight - 20);
    // 3488 / 70 gives a line height of 49. Rows start at 2 * 49 + 10 = 108, so 68 lines fit on a
    // page, and the 202 lines of this list take three pages.
    EXPECT_EQ(m.lineHeight, (PageBitmap::kHeight - 20) / 70);
    const std::vector<ResultPrintPlace>& places = printout.Places();
    // The first hit has three lines of text, and its place grows with them.
    EXPECT_EQ(places[0].bottom - places[0].top, 3 * m.lineHeight);
    EXPECT_EQ(pages, places.back().page + 1);
    EXPECT_GE(pages, 3);
    printout.PrintPage(page.dc, 0, PageBitmap::kWidth, PageBitmap::kHeight);
    // The pixels are read from memory below, so pending drawing has to be finished first.
    GdiFlush();
    const int l = m.lineHeight, a = printout.AverageCharWidth();
    EXPECT_EQ(page.Pixel(PageBitmap::kWidth / 2, l + 10), 0u);   // the title row's frame
    EXPECT_EQ(page.Pixel(10, places[0].top + l / 2), 0u);        // a row's left edge
    EXPECT_EQ(page.Pixel(PageBitmap::kWidth / 2, places[0].bottom), 0u);
    // Start of the text column: a date cell of 15 characters and two time cells of 8, each
    // followed by 10 to the separator and 10 behind it. With a width of 10 this is the 390 of the
    // layout test.
    const int textX = 20 + 15 * a + 10 + 10 + 8 * a + 10 + 10 + 8 * a + 10 + 10;
    // The first hit is private and denied, so two icons stand side by side at the start of the
    // text column.
    EXPECT_GT(page.Inked(textX, places[0].top + 2, textX + 2 * m.iconSize, places[0].top + l - 2), m.iconSize);
    EXPECT_GT(page.Inked(textX + 2 * m.iconSize + 10, places[0].top + 2 * l, textX + 2 * m.iconSize + 40 * a,
                         places[0].top + 3 * l),
              0);                                                       // the third line of its text
    EXPECT_GT(page.Inked(10, 10, 10 + 10 * a, 10 + m.fontHeight), 0);   // "Page: 1"
    page.KeepAs("result-page1.bmp");
    page.Clear();
    printout.PrintPage(page.dc, pages - 1, PageBitmap::kWidth, PageBitmap::kHeight);
    page.KeepAs("result-last.bmp");
    DestroyWindow(parent);
}

// Tasks: the tick in the title row always, in a hit's row only when the task is completed.
TEST_F(SearchWinTest, ATaskPrintoutTicksTheTitleRowAndCompletedTasksOnly)
{
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, Instance(), nullptr);
    // The first cell is the byte 1 with X for completed or a blank for open. The last cell holds
    // the flags, in the column behind the three shown.
    HWND g = MakeGrid(parent, 3,
                      {{"\x01X", "1.6.2026-3.6.2026", "Done", "0000000"}, {"\x01 ", "-30.6.2026", "Open", "3000000"}});
    ResultListPrintout printout(g, 2, Instance());
    PageBitmap page;
    ASSERT_EQ(printout.Prepare(page.dc, PageBitmap::kWidth, PageBitmap::kHeight), 1);
    printout.PrintPage(page.dc, 0, PageBitmap::kWidth, PageBitmap::kHeight);
    GdiFlush();
    const ResultPrintMetrics& m = printout.Metrics();
    const int a = printout.AverageCharWidth(), b = m.iconSize, l = m.lineHeight;
    // The tick is centred in a cell five characters wide that starts at 20.
    const int tickX = 20 + 5 * a / 2 - b / 2;
    // Counts the ink in the square of one icon at the tick's place, centred in a line that begins
    // at top.
    auto tick = [&](int top) { return page.Inked(tickX, top + (l - b) / 2, tickX + b, top + (l - b) / 2 + b); };
    // The title row begins at l + 10, one line above the first hit at 2 * l + 10.
    EXPECT_GT(tick(l + 10), 0);
    EXPECT_GT(tick(printout.Places()[0].top), 0);
    EXPECT_EQ(tick(printout.Places()[1].top), 0);
    page.KeepAs("result-tasks.bmp");
    DestroyWindow(parent);
}

TEST_F(SearchWinTest, AnEmptyListPrintsADocumentWithoutPages)
{
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, Instance(), nullptr);
    // No rows, so the grid has only its header row.
    HWND g = MakeGrid(parent, 4, {});
    ResultListPrintout printout(g, 0, Instance());
    // A metafile records drawing without a printer. The description needs two zero bytes at its
    // end; the literal supplies one and the compiler adds the other.
    HDC meta = CreateEnhMetaFileA(nullptr, nullptr, nullptr, "Tidora\0Calendar\0");
    EXPECT_EQ(printout.Prepare(meta, 2480, 3508), 0);
    // Closing turns the context into a metafile handle, which has to be deleted separately.
    DeleteEnhMetaFile(CloseEnhMetaFile(meta));
    DestroyWindow(parent);
}
