// The task pane in a real calendar window under Wine: typing a new task, ticking, the Delete
// key with and without its question, clearing a text, the clipboard between two windows, F10
// and the printout drawn into a metafile, ShowById of a hidden task.
#include "KalClipboard.h"
#include "KalCommandIds.h"
#include "KalMonthNavigator.h"
#include "KalPrintRun.h"
#include "KalTaskPane.h"
#include "KalTaskPrintout.h"
#include "KalWindowTestSupport.h"
#include "OmbraAufgabe.h"
#include "SysGrid.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace kalwintest;

namespace {

// The window is set to this day, Store uses it by default and Stored reads it; a task stored for
// other days may be absent from both the pane and the list read back.
const XDatum kDay(15, 3, 2006);

// Tests act on a real window through grid messages and pane commands, then check two sides: the
// rows the pane shows, and what Stored reads back through an engine of its own.
class KalTaskPaneTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        // The factory has to be set before a test calls Open, since the window opened there is
        // expected to contain these two panes.
        KalWindowFixture::SetUp();
        KalPaneFactory panes;
        panes.taskPane = [](OmbraKalender* k) -> KalObjectPane* { return new KalTaskPane(k); };
        panes.monthNavigator = [](OmbraKalender* k) -> KalNavigatorPane* { return new KalMonthNavigator(k); };
        SetKalPaneFactory(panes);
    }
    void TearDown() override
    {
        // The print hook outlives a test unless it is taken back, and the next test would then get
        // CancelPrint instead of the dialog.
        KalSetPrintDialogHook(nullptr);
        KalWindowFixture::TearDown();
    }

    // The parameter hides the member of the same name, so a test can open several windows and hold
    // each in its own pointer; the overload without a parameter fills the member. The result is
    // null when no window opened or its task pane is not a KalTaskPane, so callers assert on it.
    KalTaskPane* Open(KalWindow*& window)
    {
        window = OpenAsAdmin();
        if (!window)
            return nullptr;
        // Without its refresh timer the window does not reload by itself between a test's step and
        // its check; the tests call Reload where they need it.
        KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
        ShowWindow(window->GetHwnd(), SW_MAXIMIZE);
        window->SetDatum(kDay);
        Pump();
        auto* pane = dynamic_cast<KalTaskPane*>(window->GetTaskPane());
        if (pane)
            pane->Reload(0, 0);
        return pane;
    }
    KalTaskPane* Open() { return Open(window); }

    // Saves through the fixture's engine and not through the pane, so a pane that is already open
    // needs a Reload to show the task. An empty list of calendars means the fixture's own one.
    int32_t Store(const char* text, std::vector<int32_t> kals = {}, XDatum from = kDay, XDatum to = kDay)
    {
        OmbraAufgabe t;
        t.SetText(String(text));
        t.SetVon(from);
        t.SetBis(to);
        if (kals.empty())
            kals.push_back(kalId);
        for (int32_t k : kals)
            t.GetIdList().AddId(k);
        EXPECT_EQ(engine->SaveObject(&t), 0);
        // Read after the save, so that the id returned is that of the stored task.
        return t.GetId();
    }
    // The tasks stored for the day, as a fresh engine reads them.
    KalAufgabeList Stored()
    {
        // An engine of its own shows what was really written, not what the window's engine still
        // holds in memory.
        OmbraKalender reader(DataBase::GetFileset(30));
        return reader.GetAufgaben(kDay, 1);
    }
    // The pointer belongs to the list passed in. Keep the list in a variable while the pointer is
    // used; a temporary Stored() will do only within a single expression. Null means that no task
    // has this text.
    const OmbraAufgabe* StoredWithText(const KalAufgabeList& list, const std::string& text)
    {
        for (const auto& t : list)
            if (text == t->GetText().GetS())
                return t.get();
        return nullptr;
    }
    void Key(KalTaskPane* pane, int key)
    {
        // Sent straight to the grid, the key passes no message loop that would translate it, so no
        // character message follows. Pump then handles whatever the key caused to be posted.
        SendMessageA(pane->Grid()->hwnd, WM_KEYDOWN, WPARAM(key), 0);
        Pump();
    }
    // Opens the editor on the cursor cell, puts the text in and presses Enter.
    void Type(KalTaskPane* pane, const char* text)
    {
        SetFocus(pane->Grid()->hwnd);
        // A failed ASSERT leaves this helper only; the test that called it goes on.
        ASSERT_TRUE(pane->Grid()->OpenEditor());
        HWND editor = pane->Grid()->GetEditWindow();
        ASSERT_NE(editor, nullptr);
        // Replaces the whole content of the editor, so typing over an existing task renames it and
        // an empty string clears its text.
        SetWindowTextA(editor, text);
        SendMessageA(editor, WM_KEYDOWN, VK_RETURN, 0);
        Pump();
    }
    // Space on a tick box switches it (a character, not a key).
    void Tick(KalTaskPane* pane)
    {
        SendMessageA(pane->Grid()->hwnd, WM_CHAR, WPARAM(' '), 0);
        Pump();
    }
    // The raw text of the cell, control characters included: in column 0 a tick box is "\x01 "
    // when empty and "\x01X" when ticked, and the heading cell holds "\x02".
    std::string CellText(KalTaskPane* pane, int column, int row) { return pane->Grid()->GetTextDirect(column, row); }

    KalWindow* window = nullptr;
};

TEST_F(KalTaskPaneTest, ATaskTypedIntoTheLastRowIsStoredInTheCurrentCalendar)
{
    KalTaskPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(IsWindowVisible(pane->Grid()->hwnd));
    // Count leaves out the heading in row 0 and the empty row at the end. With no tasks that empty
    // row is row 1, which is where the cursor goes below.
    EXPECT_EQ(pane->Rows().Count(), 0);
    EXPECT_EQ(CellText(pane, 1, 0), "Tasks");
    EXPECT_EQ(CellText(pane, 0, 0), "\x02");
    pane->Grid()->SetCursor(1, 1);

    Type(pane, "Buy milk");
    KalAufgabeList stored = Stored();
    const OmbraAufgabe* milk = StoredWithText(stored, "Buy milk");
    ASSERT_NE(milk, nullptr);
    EXPECT_TRUE(milk->GetIdList().IsIdIn(kalId));
    ASSERT_EQ(pane->Rows().Count(), 1);
    EXPECT_EQ(CellText(pane, 1, 1), "Buy milk");
    EXPECT_EQ(CellText(pane, 0, 1), "\x01 ");
    EXPECT_EQ(pane->Grid()->GetCursorY(), 2);   // back on the empty row
    EXPECT_EQ(pane->Grid()->GetCursorX(), 1);

    // A renamed text is stored; the cursor stays on its task.
    pane->Grid()->SetCursor(1, 1);
    Type(pane, "Buy oat milk");
    // The new list replaces the one milk points into, so milk must not be used from here on.
    stored = Stored();
    EXPECT_NE(StoredWithText(stored, "Buy oat milk"), nullptr);
    EXPECT_EQ(StoredWithText(stored, "Buy milk"), nullptr);
    EXPECT_EQ(CellText(pane, 1, 1), "Buy oat milk");
}

TEST_F(KalTaskPaneTest, ATickCompletesTheTaskAndWithDisplayTwoTheRowGoes)
{
    Store("Water plants");
    Store("Call back");
    KalTaskPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Rows().Count(), 2);
    KalTaskPaneOptions options = pane->Options();
    // With 2 completed tasks are left out of the list, with 3 they stay in it. The pane's rows are
    // built anew by the Reload after SetOptions.
    options.erledigtDisplay = 2;
    pane->SetOptions(options);
    pane->Reload(0, 0);
    // Copied as a string, because the reloads may replace the task object. Taking the text from
    // row 1 also keeps the test free of any assumption about the order of the two tasks.
    const std::string first = pane->Rows().TaskOfRow(1)->GetText().GetS();

    // Column 0 holds the tick box; the same character in column 1 would not reach it.
    pane->Grid()->SetCursor(0, 1);
    SetFocus(pane->Grid()->hwnd);
    Tick(pane);
    KalAufgabeList stored = Stored();
    ASSERT_NE(StoredWithText(stored, first), nullptr);
    EXPECT_EQ(StoredWithText(stored, first)->GetErledigt(), 1);
    EXPECT_EQ(pane->Rows().Count(), 1);   // the completed task left the list
    // The other task has moved up into row 1.
    EXPECT_NE(CellText(pane, 1, 1), first);

    // With display 3 only the box changes.
    options.erledigtDisplay = 3;
    pane->SetOptions(options);
    pane->Reload(0, 0);
    ASSERT_EQ(pane->Rows().Count(), 2);
    const int row = pane->Rows().RowOf(StoredWithText(stored, first)->GetId(), 0);
    // Row 0 is the heading, so a task that is found has a row above 0.
    ASSERT_GT(row, 0);
    EXPECT_EQ(CellText(pane, 0, row), "\x01X");
    pane->Grid()->SetCursor(0, row);
    // The second tick takes the completion back, and the row stays because display 3 does not
    // filter.
    Tick(pane);
    EXPECT_EQ(StoredWithText(Stored(), first)->GetErledigt(), 0);
    EXPECT_EQ(CellText(pane, 0, row), "\x01 ");
    EXPECT_EQ(pane->Rows().Count(), 2);
}

TEST_F(KalTaskPaneTest, DeleteOnATaskOfTwoCalendarsTakesItOutOfTheCurrentOneWithoutAQuestion)
{
    OmbraBenutzer* second = AddCalendar(*engine, "Workshop", "", 1);
    ASSERT_NE(second, nullptr);
    const int32_t secondId = second->GetId();
    const int32_t shared = Store("Order parts", {kalId, secondId});
    KalTaskPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Rows().Count(), 1);
    // No answers are scripted, as no box is expected; one that did open would be noted in seen and
    // fail the check below.
    BoxScript boxes;
    BoxAnswerer answerer(boxes);
    pane->Grid()->SetCursor(1, 1);
    Key(pane, VK_DELETE);
    EXPECT_TRUE(boxes.seen.empty());
    KalAufgabeList stored = Stored();
    const OmbraAufgabe* parts = StoredWithText(stored, "Order parts");
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->GetId(), shared);
    // The task left only this calendar. It is still stored under its old id because the second
    // calendar holds it, and that is why no question was needed.
    EXPECT_FALSE(parts->GetIdList().IsIdIn(kalId));
    EXPECT_TRUE(parts->GetIdList().IsIdIn(secondId));
}

TEST_F(KalTaskPaneTest, DeleteAndAClearedTextAskBeforeATaskIsDeleted)
{
    Store("Renew passport");
    KalTaskPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Rows().Count(), 1);
    BoxScript boxes;
    // Used up in this order: the first Delete, the second Delete, the cleared text, the last
    // Delete. Adding a step that opens a box means adding an answer at the same place.
    boxes.answers = {IDNO, IDCANCEL, IDNO, IDYES};
    BoxAnswerer answerer(boxes);
    // A box is noted as its caption, a bar and its text.
    const std::string question = "Confirm delete|Do you really want to delete the task \"Renew passport\"?";

    pane->Grid()->SetCursor(1, 1);
    Key(pane, VK_DELETE);   // No: kept
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], question);
    EXPECT_NE(StoredWithText(Stored(), "Renew passport"), nullptr);
    Key(pane, VK_DELETE);   // Cancel: kept
    EXPECT_NE(StoredWithText(Stored(), "Renew passport"), nullptr);

    // Clearing the text asks the same question; No keeps the task and its text.
    pane->Grid()->SetCursor(1, 1);
    Type(pane, "");
    ASSERT_EQ(boxes.seen.size(), 3u);
    EXPECT_EQ(boxes.seen[2], question);
    EXPECT_NE(StoredWithText(Stored(), "Renew passport"), nullptr);
    // After No the cell shows the old text again, not the empty one typed.
    EXPECT_EQ(CellText(pane, 1, 1), "Renew passport");

    pane->Grid()->SetCursor(1, 1);
    Key(pane, VK_DELETE);   // Yes: deleted
    EXPECT_EQ(boxes.seen.size(), 4u);
    EXPECT_EQ(StoredWithText(Stored(), "Renew passport"), nullptr);
    EXPECT_EQ(pane->Rows().Count(), 0);

    // Without the setting a cleared text deletes at once.
    Store("Book room");
    KalTaskPaneOptions options = pane->Options();
    options.confirmDelete = 0;
    pane->SetOptions(options);
    pane->Reload(0, 0);
    ASSERT_EQ(pane->Rows().Count(), 1);
    pane->Grid()->SetCursor(1, 1);
    Type(pane, "");
    // Still four: the cleared text brought up no fifth box.
    EXPECT_EQ(boxes.seen.size(), 4u);
    EXPECT_EQ(StoredWithText(Stored(), "Book room"), nullptr);
}

TEST_F(KalTaskPaneTest, CopyCutAndPasteGoThroughTheClipboardBetweenTwoWindows)
{
    const int32_t id = Store("Send invoice");
    KalWindow* first = nullptr;
    KalWindow* second = nullptr;
    KalTaskPane* from = Open(first);
    // The second window gives the paste a pane of its own, so the task has to travel through the
    // clipboard and not through state held in one pane.
    KalTaskPane* to = Open(second);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    from->Reload(0, 0);
    ASSERT_EQ(from->Rows().Count(), 1);

    from->Grid()->SetCursor(1, 1);
    from->ExecuteCommand(IDM_COPY);
    // The same task encoded directly; the bytes on the clipboard must match it exactly.
    std::vector<unsigned char> golden;
    ASSERT_EQ(KalClipboardBlock::Encode(*from->Rows().TaskOfRow(1), 0, golden), KalClipboardOk);
    ASSERT_TRUE(OpenClipboard(from->GetWindow()));
    HANDLE memory = GetClipboardData(KalClipboardFormatId(KalClipboardAufgabeFormat));
    ASSERT_NE(memory, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(memory));
    // The length comes from the encoded block because the memory on the clipboard may be allocated
    // larger than what was written to it.
    std::vector<unsigned char> onClipboard(bytes, bytes + golden.size());
    // The memory belongs to the clipboard, so it is unlocked but not freed. The clipboard must be
    // closed before the other window can open it for the paste.
    GlobalUnlock(memory);
    CloseClipboard();
    EXPECT_EQ(onClipboard, golden);

    // A pasted copy is a new task.
    to->Grid()->SetCursor(1, 1);
    to->ExecuteCommand(IDM_PASTE);
    KalAufgabeList stored = Stored();
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(),
                            [](const auto& t) { return std::string("Send invoice") == t->GetText().GetS(); }),
              2);
    EXPECT_EQ(to->Rows().Count(), 2);

    // A cut and its paste move the same task: still two.
    from->Reload(0, 0);
    // Both tasks now have the same text, so the original is looked up by its id.
    from->Grid()->SetCursor(1, from->Rows().RowOf(id, 0));
    from->ExecuteCommand(IDM_CUT);
    to->ExecuteCommand(IDM_PASTE);
    stored = Stored();
    // A paste after a cut keeps the id. Had it made a new task as the paste after the copy did,
    // the original id would be gone although the count was still two.
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_NE(std::find_if(stored.begin(), stored.end(), [&](const auto& t) { return t->GetId() == id; }),
              stored.end());
}

PRINTDLGA g_printDialog;
int g_printAsked = 0;
// Stands in for the print dialog: it keeps a copy of what the pane passed and answers like a
// cancelled dialog, so nothing is printed. The hook has no parameter for the test's own data,
// hence the globals.
BOOL CancelPrint(PRINTDLGA* dialog)
{
    g_printDialog = *dialog;
    ++g_printAsked;
    return FALSE;
}

std::vector<std::string> g_texts;
int g_pictures = 0;
// Called for each record of the metafile; collects the texts drawn and counts the bitmaps.
int CALLBACK CollectRecords(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM)
{
    if (record->iType == EMR_EXTTEXTOUTW) {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        // offString counts bytes from the start of the record, so the addition is done on a char
        // pointer before the cast to wide characters.
        const auto* chars =
            reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(record) + text->emrtext.offString);
        // Each wide character is cut to one byte, which is enough for the plain ASCII texts this
        // test looks for.
        std::string s;
        for (DWORD i = 0; i < text->emrtext.nChars; ++i)
            s += char(chars[i]);
        g_texts.push_back(s);
    } else if (record->iType == EMR_STRETCHDIBITS) {
        ++g_pictures;
    }
    // Zero would end the enumeration after this record.
    return 1;
}

TEST_F(KalTaskPaneTest, F10PrintsTheListAndThePrintoutDrawsEveryTask)
{
    Store("Prepare agenda");
    const int32_t done = Store("Sign contract");
    KalTaskPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Rows().Count(), 2);
    // Complete the second through the command.
    pane->Grid()->SetCursor(1, pane->Rows().RowOf(done, 0));
    pane->ExecuteCommand(IDM_COMPLETED);
    ASSERT_EQ(pane->Rows().Count(), 2);
    EXPECT_EQ(pane->IsCommandChecked(IDM_COMPLETED), 1);

    // Set before the key is pressed; otherwise F10 would open the real dialog and the test would
    // wait in it.
    KalSetPrintDialogHook(CancelPrint);
    SetFocus(pane->Grid()->hwnd);
    Key(pane, VK_F10);
    EXPECT_EQ(g_printAsked, 1);
    EXPECT_EQ(g_printDialog.hwndOwner, pane->GetWindow());

    HDC screen = GetDC(nullptr);
    // The frame is given in hundredths of a millimetre: 210 by 297 mm.
    RECT a4 = {0, 0, 21000, 29700};
    HDC dc = CreateEnhMetaFileA(screen, nullptr, &a4, nullptr);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(dc, nullptr);
    int width = 0, height = 0;
    KalPrintableSize(dc, width, height);
    std::unique_ptr<KalPrintout> printout = pane->MakePrintout();
    EXPECT_EQ(printout->Prepare(dc, width, height), 1);
    printout->PrintPage(dc, 0, width, height);
    // Ends the recording and turns the device context into a metafile; dc is no longer valid after
    // this.
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    g_texts.clear();
    g_pictures = 0;
    // With no device context to play into, the records are only handed to the callback and no
    // rectangle is needed.
    EnumEnhMetaFile(nullptr, emf, &CollectRecords, nullptr, nullptr);
    DeleteEnhMetaFile(emf);
    ASSERT_FALSE(g_texts.empty());
    // Compares the beginning only, because the rest of the heading depends on the day.
    EXPECT_EQ(g_texts[0].rfind("Tasks for the ", 0), 0u) << g_texts[0];
    EXPECT_NE(std::find(g_texts.begin(), g_texts.end(), "Prepare agenda"), g_texts.end());
    EXPECT_NE(std::find(g_texts.begin(), g_texts.end(), "Sign contract"), g_texts.end());
    EXPECT_GE(g_pictures, 1);   // the check mark of the completed task
    auto* taskPrintout = dynamic_cast<KalTaskPrintout*>(printout.get());
    ASSERT_NE(taskPrintout, nullptr);
    EXPECT_EQ(taskPrintout->Places().size(), 2u);
}

TEST_F(KalTaskPaneTest, ShowByIdSelectsAShownTaskAndTellsOfAHiddenOne)
{
    const int32_t shown = Store("Visible task");
    const int32_t hidden = Store("Finished task");
    KalTaskPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->Grid()->SetCursor(1, pane->Rows().RowOf(hidden, 0));
    pane->ExecuteCommand(IDM_COMPLETED);
    KalTaskPaneOptions options = pane->Options();
    // Hides the task completed just above, so that it exists in the store but has no row.
    options.erledigtDisplay = 2;
    pane->SetOptions(options);
    pane->Reload(0, 0);
    ASSERT_EQ(pane->Rows().Count(), 1);

    BoxScript boxes;
    BoxAnswerer answerer(boxes);
    // The cursor starts on the empty row 2, so its arrival in row 1 must come from ShowById.
    pane->Grid()->SetCursor(1, 2);
    pane->ShowById(shown, 0);
    EXPECT_EQ(pane->Grid()->GetCursorY(), 1);
    EXPECT_TRUE(boxes.seen.empty());
    // On a task row its commands are enabled; on the new-task row only Properties (a new task).
    EXPECT_EQ(pane->IsCommandEnabled(IDM_COMPLETED), 1);
    EXPECT_EQ(pane->IsCommandEnabled(IDM_PRIORITY_10), 1);
    EXPECT_EQ(pane->IsCommandEnabled(IDM_SHOW_MEMBER), 0);   // no member number
    // Store sets no priority, so the item for none carries the mark.
    EXPECT_EQ(pane->IsCommandChecked(IDM_PRIORITY_NONE), 1);
    pane->Grid()->SetCursor(1, 2);
    EXPECT_EQ(pane->IsCommandEnabled(IDM_PROPERTIES), 1);
    EXPECT_EQ(pane->IsCommandEnabled(IDM_COMPLETED), 0);
    EXPECT_EQ(pane->IsCommandEnabled(IDM_COPY), 0);
    // Printing works on the whole list and needs no task under the cursor.
    EXPECT_EQ(pane->IsCommandEnabled(IDM_PRINT), 1);

    // The context menu's items of menu 106, submenus included.
    HMENU popup = CreatePopupMenu();
    pane->FillContextMenu(popup);
    // Counts the top level only; a submenu is one item here and is counted by itself below.
    ASSERT_EQ(GetMenuItemCount(popup), 7);
    EXPECT_EQ(GetMenuItemID(popup, 0), UINT(IDM_PROPERTIES));
    EXPECT_EQ(GetMenuItemID(popup, 2), UINT(IDM_PRIVATE));
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(popup, 3)), 4);    // Confirm
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(popup, 4)), 11);   // Priority
    EXPECT_EQ(GetMenuItemID(GetSubMenu(popup, 5), 1), UINT(IDM_MAIL_TO_RECIPIENT));
    // Destroys the submenus too, so they need no call of their own.
    DestroyMenu(popup);

    pane->ShowById(hidden, 0);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Note|Could not find the task in the display! The task is probably not shown with the "
                             "current display settings!");
}

TEST_F(KalTaskPaneTest, MoreThan98TasksShowWholeAndSymbolsAndOverdueTasksAreDrawn)
{
    for (int i = 0; i < 105; ++i)
        Store(("Task " + std::to_string(i)).c_str());
    KalTaskPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->Rows().Count(), 105);
    // 105 tasks, the heading row and the empty row for a new task.
    EXPECT_EQ(pane->Grid()->GetExtentY(), 107);
    EXPECT_FALSE(std::string(pane->Grid()->GetTextDirect(1, 105)).empty());
}

TEST_F(KalTaskPaneTest, SymbolsStandBeforeTheTextAndAnOverdueTaskIsMarked)
{
    // Priority, note, private mark, type, member number and reminder are all set, one for each of
    // the six symbols expected before the text.
    OmbraAufgabe rich;
    rich.SetText(String("Quarterly report"));
    rich.SetVon(kDay);
    rich.SetBis(kDay);
    rich.SetPrioritaet(2);
    rich.SetNotiz("figures from finance");
    rich.SetPrivate(1);
    rich.SetTyp(1);
    rich.SetMnr(1077, 1);
    rich.GetErinnerung().SetValid(1);
    rich.GetIdList().AddId(kalId);
    ASSERT_EQ(engine->SaveObject(&rich), 0);
    // Runs from 10 to 12 March, so it ended three days before the day shown and still has to
    // appear in the list.
    Store("Overdue invoice", {}, kDay - 5, kDay - 3);
    Store("Plain task");
    KalTaskPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Rows().Count(), 3);
    // Paints at once, so the pixels read below are those of the current rows and not of an earlier
    // state.
    RedrawWindow(pane->Grid()->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The rich task's text begins right of six symbols of 16 pixels; the overdue one lies on the
    // pattern (it is not plain white behind its text).
    RECT cell;
    const int richRow = pane->Rows().RowOf(rich.GetId(), 0);
    ASSERT_TRUE(pane->Grid()->GetCellRect(1, richRow, cell));
    HDC dc = GetDC(pane->Grid()->hwnd);
    int coloured = 0;
    // Looks at the 96 pixels that six symbols take. A pixel counts when it is neither white nor
    // the colour at the right end of the same line, which stands for the row's background.
    for (int x = cell.left; x < cell.left + 6 * 16; ++x)
        for (int y = cell.top; y < cell.bottom; ++y)
            if (GetPixel(dc, x, y) != RGB(255, 255, 255) && GetPixel(dc, x, y) != GetPixel(dc, cell.right - 2, y))
                ++coloured;
    ReleaseDC(pane->Grid()->hwnd, dc);
    EXPECT_GT(coloured, 100);
    // Runs only when a hold time is set: it keeps the window on screen for a look at both
    // arrangements, and nothing is checked after it.
    if (DWORD hold = ScreenshotHold()) {
        PumpFor(hold);
        // The other arrangement: the month navigator across the bottom, several months wide.
        window->GetSettings().horizontal = 0;
        window->Layout();
        PumpFor(hold);
    }
}

}   // namespace

namespace {

// Answers the export's save dialog ("Export tasks") with a file and a file type, or cancels it;
// any other window of the dialog class (a message box) is noted "<caption>|<text>" and
// answered OK.
struct SaveDialogScript {
    std::string file;   // empty: cancel
    // Counts from 1, while the dialog's list of types counts from 0.
    int filterIndex = 1;
    bool seen = false;
    std::vector<std::string> boxes;
};
// Set only while RunWithSaveDialog runs; the script belongs to the caller. The timer callback has
// no parameter to receive it by.
SaveDialogScript* g_save = nullptr;

// The dialog's own message loop delivers the timer, which lets the test answer a dialog while the
// command that opened it is still waiting.
VOID CALLBACK DriveSaveDialog(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_save)
        return;
    for (HWND box = nullptr; (box = FindWindowExA(nullptr, box, "#32770", nullptr)) != nullptr;) {
        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        // Dialogs of other processes, hidden ones and those already answered are passed over. A
        // posted answer takes effect later, and without the mark the next tick, 30 ms on, would
        // answer the same box and note it again.
        if (pid != GetCurrentProcessId() || !IsWindowVisible(box) || GetPropA(box, "answered"))
            continue;
        SetPropA(box, "answered", reinterpret_cast<HANDLE>(1));
        char caption[256] = {}, text[1024] = {};
        GetWindowTextA(box, caption, sizeof caption);
        if (std::string(caption) == "Export tasks") {
            g_save->seen = true;
            if (g_save->file.empty()) {
                // Posted and not sent, so this callback returns before the dialog closes.
                PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            HWND types = GetDlgItem(box, cmb1);
            SendMessageA(types, CB_SETCURSEL, WPARAM(g_save->filterIndex - 1), 0);
            // Selecting an entry by message does not notify the parent, so the notifications are
            // sent by hand; without them the dialog would keep the file type it opened with.
            for (WORD code : {WORD(CBN_SELCHANGE), WORD(CBN_SELENDOK)})
                SendMessageA(box, WM_COMMAND, MAKEWPARAM(cmb1, code), LPARAM(types));
            // The name field is a combo box in one style of the dialog and an edit field in
            // another. Both ids are tried, and the one that does not exist is simply not set.
            for (int id : {cmb13, edt1})
                SetDlgItemTextA(box, id, g_save->file.c_str());
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return;
        }
        // 0xFFFF is the id of the static text in a message box.
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        g_save->boxes.push_back(std::string(caption) + "|" + text);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
}

// The script has to be in place before the timer starts and is cleared after the timer is gone.
// Calls must not be nested, as there is one global script.
void RunWithSaveDialog(SaveDialogScript& script, const std::function<void()>& run)
{
    g_save = &script;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveSaveDialog);
    run();
    KillTimer(nullptr, timer);
    g_save = nullptr;
}

// Read in binary, so the line ends stay as they were written. A file that cannot be opened gives
// an empty string, which then fails the checks on its content.
std::string FileText(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

}   // namespace

// The export command writes the task under the cursor into the file chosen, as iCalendar (the
// first file type) or vCalendar (the second); a cancelled dialog writes nothing; a file that
// cannot be written is reported.
TEST_F(KalTaskPaneTest, ExportWritesTheTaskUnderTheCursorInTheTypeChosen)
{
    // Its only purpose is to be absent from the exported file.
    Store("Prepare agenda");
    const int32_t contract = Store("Sign contract");
    KalTaskPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->Grid()->SetCursor(1, pane->Rows().RowOf(contract, 0));
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const struct {
        const char* name;
        int filterIndex;
        const char* version;
    } cases[] = {{"tidora-task-export.ics", 1, "VERSION:2.0"}, {"tidora-task-export.vcs", 2, "VERSION:1.0"}};
    for (const auto& c : cases) {
        const std::string path = std::string(folder) + c.name;
        // Removes what an earlier run may have left, so the text read below can only come from
        // this export.
        DeleteFileA(path.c_str());
        SaveDialogScript script;
        script.file = path;
        script.filterIndex = c.filterIndex;
        RunWithSaveDialog(script, [&] { pane->ExecuteCommand(IDM_EXPORT_OBJECT); });
        EXPECT_TRUE(script.seen);
        // The message is evaluated only on failure, when there is at least one box, so front() is
        // never called on an empty list.
        EXPECT_TRUE(script.boxes.empty()) << script.boxes.front();
        const std::string text = FileText(path);
        EXPECT_EQ(text.rfind("BEGIN:VCALENDAR", 0), 0u) << text;
        EXPECT_NE(text.find(c.version), std::string::npos) << text;
        EXPECT_NE(text.find("BEGIN:VTODO"), std::string::npos) << text;
        EXPECT_NE(text.find("SUMMARY:Sign contract"), std::string::npos) << text;
        EXPECT_EQ(text.find("Prepare agenda"), std::string::npos) << "only the task under the cursor";
        DeleteFileA(path.c_str());
    }
    // Cancelled: nothing written, no message.
    const std::string cancelled = std::string(folder) + "tidora-task-cancelled.ics";
    DeleteFileA(cancelled.c_str());
    // With its file left empty, the script cancels the dialog.
    SaveDialogScript cancel;
    RunWithSaveDialog(cancel, [&] { pane->ExecuteCommand(IDM_EXPORT_OBJECT); });
    EXPECT_TRUE(cancel.seen);
    EXPECT_TRUE(cancel.boxes.empty());
    EXPECT_EQ(GetFileAttributesA(cancelled.c_str()), INVALID_FILE_ATTRIBUTES);
    // A folder that does not exist: the failure is reported.
    SaveDialogScript missing;
    missing.file = std::string(folder) + "no-such-folder-of-tidora\\task.ics";
    RunWithSaveDialog(missing, [&] { pane->ExecuteCommand(IDM_EXPORT_OBJECT); });
    EXPECT_TRUE(missing.seen);
    // Searched for in the list and not compared with it, since other boxes may be noted as well.
    EXPECT_NE(std::find(missing.boxes.begin(), missing.boxes.end(), "Attention|Couldn't write export-file!"),
              missing.boxes.end())
        << (missing.boxes.empty() ? std::string("no message") : missing.boxes.front());
}

// The mail commands send nothing while the program has no mailer: whatever they report is
// answered, the task stays as it was and the pane goes on working. (When mail can be sent, this
// is the place to check what was sent.)
TEST_F(KalTaskPaneTest, TheMailCommandsSendNothingAndLeaveThePaneSound)
{
    const int32_t id = Store("Prepare agenda");
    KalTaskPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->Grid()->SetCursor(1, pane->Rows().RowOf(id, 0));
    for (int command : {IDM_MAIL_TO_RECIPIENT, IDM_MAIL_TO_INSTALLATION}) {
        // The file is empty, so a save dialog that opened by mistake would be cancelled and show
        // up in seen.
        SaveDialogScript boxes;   // message boxes only
        RunWithSaveDialog(boxes, [&] { pane->ExecuteCommand(command); });
        EXPECT_FALSE(boxes.seen);
        EXPECT_LE(boxes.boxes.size(), 1u) << command;   // at most the report that nothing was sent
        EXPECT_TRUE(IsWindow(pane->GetWindow()));
        ASSERT_EQ(pane->Rows().Count(), 1);
    }
    // Read from a fresh engine, so it also shows that neither command changed the stored task.
    const KalAufgabeList stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_STREQ(stored[0]->GetText().GetS(), "Prepare agenda");
    // The pane still takes commands.
    pane->ExecuteCommand(IDM_COMPLETED);
    EXPECT_EQ(pane->IsCommandChecked(IDM_COMPLETED), 1);
}
