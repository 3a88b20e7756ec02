// The grid control in a real window under Wine, driven by its messages, keys and the mouse.
#include "AppDialogObject.h"
#include "GridCellText.h"
#include "SysGrid.h"
#include "SysGridControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace sysgrid;

namespace {

// Added to each notification number to form the message the owner receives, so offset 2 arrives as
// 1692. It lies in the range an application may use privately, above WM_USER (1024) and below
// 0xC000. The grid gets it through SGM_SETMESSAGESTART, and Owner subtracts it again.
constexpr UINT kBase = 1690;

// One notification as it arrived. The text is a copy of the characters, because lParam is a
// pointer into memory that may be gone once the call returns. Other notifications keep their raw
// parameters.
struct Event {
    int n;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;   // SGN_COMMIT / SGN_MAYPASTETEXT text
};

// The owner window: records every notification and answers through a hook.
class Owner {
public:
    // Each test makes a new owner, so from the second one on the registration fails because the
    // class already exists. The result is ignored, since the first registration serves them all.
    // The window is visible because update regions, focus and painting depend on it.
    Owner()
    {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "GridTestOwner";
        RegisterClassExA(&wc);
        // Set before CreateWindowExA, which already sends messages to Proc. There is one such
        // pointer, so two owners cannot live side by side.
        s_current = this;
        window = CreateWindowExA(0, "GridTestOwner", "grid test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 420, 320,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~Owner()
    {
        // A test may have destroyed the window already. The pointer is cleared only afterwards, as
        // destroying the window also destroys a grid inside it, and messages can still reach Proc
        // meanwhile.
        if (IsWindow(window))
            DestroyWindow(window);
        s_current = nullptr;
    }

    HWND window = nullptr;
    std::vector<Event> events;
    // Called with the notification number, without the base, and both parameters. While it is
    // empty every notification is answered with 0, which for SGN_MAYEDIT means that no editor
    // opens.
    std::function<LRESULT(int, WPARAM, LPARAM)> answer;

    // Returns copies in order of arrival, so a result stays valid when the test clears the events
    // or causes new ones.
    std::vector<Event> Of(int n) const
    {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.n == n)
                out.push_back(e);
        return out;
    }
    std::vector<int> Sequence() const
    {
        std::vector<int> out;
        for (const auto& e : events)
            out.push_back(e.n);
        return out;
    }

private:
    static Owner* s_current;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        Owner* self = s_current;
        // Both ends of the range count as notifications. Everything else, creation and painting
        // included, goes to DefWindowProcA.
        if (self && message >= kBase && message <= kBase + UINT(kSgnLast)) {
            int n = int(message - kBase);
            Event e{n, wParam, lParam, {}};
            // Only these two numbers carry a string that is recorded here. For others lParam can
            // be a row number, and reading row 2 as a pointer would crash.
            if ((n == SGN_COMMIT || n == SGN_MAYPASTETEXT) && lParam)
                e.text = reinterpret_cast<const char*>(lParam);
            // Recorded before the hook runs, so notifications that the hook itself causes come
            // later in the list than the one that led to them.
            self->events.push_back(e);
            return self->answer ? self->answer(n, wParam, lParam) : 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
};
Owner* Owner::s_current = nullptr;

// Handles what is waiting, WM_PAINT included, and returns when the queue is empty instead of
// blocking as GetMessage would.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Changes the key state of this thread, where the high bit (0x80) means that the key is down. The
// other keys keep their state, and Alt is always released. The setting lasts until the next call,
// so tests reset it right after the key they send.
void SetModifiers(bool control, bool shift)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = control ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_MENU] = 0;
    SetKeyboardState(state);
}

LRESULT Send(HWND w, UINT m, WPARAM wp = 0, LPARAM lp = 0)
{
    return SendMessageA(w, m, wp, lp);
}

// Sends the messages directly to the window. They skip TranslateMessage, so no WM_CHAR follows and
// characters need Type or a WM_CHAR of their own. In 0xC0000001 the top two bits say that the key
// was down and is now released, and the low part is a repeat count of 1.
void Key(HWND w, UINT key)
{
    Send(w, WM_KEYDOWN, key, 1);
    Send(w, WM_KEYUP, key, 0xC0000001);
}

void Type(HWND w, const char* text)
{
    // The cast keeps a byte above 127 from being sign-extended into a huge WPARAM.
    for (const char* p = text; *p; ++p)
        Send(w, WM_CHAR, WPARAM((unsigned char)*p), 1);
}

// Reading goes through the input cell, so this call moves it to the given cell and leaves it
// there. A test that checks the input cell must do so with that in mind. The cursor is a separate
// position.
std::string CellText(HWND grid, int column, int row)
{
    Send(grid, SGM_SETINPUTCELL, column, row);
    return reinterpret_cast<const char*>(Send(grid, SGM_GETTEXT));
}

void Input(HWND grid, int column, int row, const char* text)
{
    Send(grid, SGM_SETINPUTCELL, column, row);
    Send(grid, SGM_INPUT, 0, reinterpret_cast<LPARAM>(text));
}

// A grid set up like a task list: no header column, one header row, check cells in column 0.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key state outlives a single test, so a Control key left down would change what the
        // keys do here.
        SetModifiers(false, false);
        // Nothing in the fixture deletes the object, because it goes away together with its
        // window.
        grid = new SysGrid();
        hwnd = grid->CreateWin(owner.window, GetModuleHandleA(nullptr), 0, 0, 400, 280);
        ASSERT_NE(hwnd, nullptr);
        Send(hwnd, SGM_SETMESSAGESTART, 0, kBase);
        Send(hwnd, SGM_SETOPTION, kOptRowHeight, 18);
        // The maximum comes before the extents: room for 2 columns and 100 rows, of which 2 and 5
        // are then used. Row 0 is the header, so rows 1 to 4 hold data.
        Send(hwnd, SGM_SETMAXEXTENTS, 2, 100);
        Send(hwnd, SGM_SETHEADER, 0, 1);
        Send(hwnd, SGM_SETEXTENTS, 2, 5);
        Send(hwnd, SGM_SETCOLUMNWIDTH, 0, 20);
        Send(hwnd, SGM_SETCOLUMNWIDTH, 1, 300);
        // A leading \x02 makes this header cell a picture cell. The painting test counts on it
        // being the only one.
        Input(hwnd, 0, 0, "\x02");
        Input(hwnd, 1, 0, "Tasks");
        const char* texts[] = {"alpha", "beta", "gamma"};
        for (int r = 1; r <= 3; ++r) {
            // A leading \x01 makes a check cell, and the character after it is its state: X for
            // checked, a space for not checked. Only row 2 starts checked.
            Input(hwnd, 0, r, r == 2 ? "\x01X" : "\x01 ");
            Input(hwnd, 1, r, texts[r - 1]);
        }
        Input(hwnd, 0, 4, "\x01 ");
        Input(hwnd, 1, 4, "");
        // The tests start from cursor cell (1, 1) with the text "alpha". The events are cleared
        // last, so that a test sees only the notifications it causes itself.
        Send(hwnd, SGM_SETCURSOR, 1, 1);
        SetFocus(hwnd);
        Pump();
        owner.events.clear();
    }
    // Some tests destroy the window or delete the grid themselves, hence the check. The grid
    // pointer may be dangling here and must not be used.
    void TearDown() override
    {
        SetModifiers(false, false);
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    }

    // As a member it exists before SetUp makes the grid inside its window, and it is destroyed
    // after TearDown has removed the grid.
    Owner owner;
    SysGrid* grid = nullptr;
    HWND hwnd = nullptr;
};

}   // namespace

TEST_F(GridTest, MessagesSetUpAndReadBack)
{
    EXPECT_EQ(Send(hwnd, SGM_GETEXTENTX), 2);
    EXPECT_EQ(Send(hwnd, SGM_GETEXTENTY), 5);
    EXPECT_EQ(CellText(hwnd, 1, 2), "beta");
    EXPECT_EQ(Send(hwnd, SGM_GETTEXTLEN), 4);
    // CellText in the check above left the input cell at (1, 2). The cursor is still at (1, 1),
    // which shows that the two are independent.
    EXPECT_EQ(Send(hwnd, SGM_GETINPUTX), 1);
    EXPECT_EQ(Send(hwnd, SGM_GETINPUTY), 2);
    EXPECT_EQ(Send(hwnd, SGM_SETCURSOR, 1, 3), 1);
    EXPECT_EQ(Send(hwnd, SGM_GETCURSORX), 1);
    EXPECT_EQ(Send(hwnd, SGM_GETCURSORY), 3);
    EXPECT_EQ(Send(hwnd, SGM_SETCURSOR, 1, 0), 0);   // the header row takes no cursor
    EXPECT_EQ(Send(hwnd, SGM_GETCOLUMNWIDTH, 1), 300);
    EXPECT_EQ(Send(hwnd, SGM_GETROWHEIGHT, 2), 18);   // option 26
    EXPECT_EQ(Send(hwnd, SGM_GETOPTION, kOptRowHeight), 18);

    // Extents: -1 keeps the columns; growing past the maximum is allowed; nonsense is refused.
    EXPECT_EQ(Send(hwnd, SGM_SETEXTENTS, WPARAM(-1), 150), 1);
    EXPECT_EQ(Send(hwnd, SGM_GETEXTENTX), 2);
    EXPECT_EQ(Send(hwnd, SGM_GETEXTENTY), 150);
    // A negative row count and 5000 columns are refused as a whole: the answer is 0 and the 150
    // rows set before remain.
    EXPECT_EQ(Send(hwnd, SGM_SETEXTENTS, 2, WPARAM(-5)), 0);
    EXPECT_EQ(Send(hwnd, SGM_SETEXTENTS, 5000, 10), 0);
    EXPECT_EQ(Send(hwnd, SGM_GETEXTENTY), 150);
    // A hidden column inside the maximum extents holds a value; outside the room nothing.
    Send(hwnd, SGM_SETMAXEXTENTS, 3, 150);
    // With 2 columns in use, column 2 is not part of the extents, but the maximum of 3 gives it
    // room. Column 9 is beyond that room, so it cannot even become the input cell.
    Send(hwnd, SGM_SETINPUTCELL, 2, 1);
    EXPECT_EQ(Send(hwnd, SGM_INPUT, 0, reinterpret_cast<LPARAM>("id 7")), 1);
    EXPECT_STREQ(grid->GetTextDirect(2, 1), "id 7");
    EXPECT_EQ(Send(hwnd, SGM_SETINPUTCELL, 9, 1), 0);
    Send(hwnd, SGM_SETINPUTCELL, 1, 1);
    EXPECT_EQ(Send(hwnd, SGM_INPUT, 0, 0), 1);   // a null text is the empty text
    EXPECT_EQ(CellText(hwnd, 1, 1), "");

    // The notification base must be a private message number.
    EXPECT_EQ(Send(hwnd, SGM_SETMESSAGESTART, 0, 15), 0);
    EXPECT_EQ(Send(hwnd, SGM_SETMESSAGESTART, 0, 0xC000), 0);
    EXPECT_EQ(grid->GetMessageStart(), int(kBase));
    // Scroll position.
    EXPECT_EQ(Send(hwnd, SGM_SETTOPROW, 40), 1);
    EXPECT_EQ(Send(hwnd, SGM_GETTOPROW), 40);
    // A row far past the end is pulled back to the last useful top row. 280 pixels show about 15
    // rows of 18, so with 150 rows the top ends up somewhere in the 130s; the bounds leave space
    // for borders and scroll bars.
    Send(hwnd, SGM_SETTOPROW, 100000);
    EXPECT_LT(Send(hwnd, SGM_GETTOPROW), 150);
    EXPECT_GT(Send(hwnd, SGM_GETTOPROW), 130);
}

// Held drawing: nothing is invalidated while held; the last release invalidates once when a
// cell changed (HoldRedraw) or tells the owner so (ReleaseRedrawDeferred), nested holds count.
TEST_F(GridTest, HeldDrawingInvalidatesOnceAtTheLastReleaseOrLeavesItToTheOwner)
{
    struct Case {
        const char* what;
        bool change;
        bool deferred;
        bool invalidated;   // an update region after the last release
        bool told;          // what ReleaseRedrawDeferred answered
    };
    const Case cases[] = {
        {"a change, released", true, false, true, false},
        {"nothing changed, released", false, false, false, false},
        {"a change, deferred", true, true, false, true},
        {"nothing changed, deferred", false, true, false, false},
    };
    for (const Case& c : cases) {
        // Every round must start without an update region, because GetUpdateRect is how the test
        // sees an invalidation. Pump paints what is pending and ValidateRect removes any rest.
        Pump();
        ValidateRect(hwnd, nullptr);
        // Two holds, so the first release below has to leave drawing held and answer false even
        // when a cell has changed.
        grid->HoldRedraw(true);
        grid->HoldRedraw(true);
        if (c.change) {
            Input(hwnd, 1, 2, "delta");
            Send(hwnd, SGM_SETCURSOR, 1, 3);
        }
        EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE)) << c.what;
        EXPECT_FALSE(grid->ReleaseRedrawDeferred()) << c.what;   // one hold is left
        EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE)) << c.what;
        bool told = false;
        if (c.deferred)
            told = grid->ReleaseRedrawDeferred();
        else
            grid->HoldRedraw(false);
        EXPECT_EQ(told, c.told) << c.what;
        EXPECT_EQ(GetUpdateRect(hwnd, nullptr, FALSE) != 0, c.invalidated) << c.what;
        EXPECT_FALSE(grid->ReleaseRedrawDeferred()) << c.what;   // nothing held: nothing to tell
        // Puts back the cursor and the text with nothing held, so a later round that writes
        // "delta" makes a real change again. The invalidation this causes is cleared at the top of
        // the loop.
        Send(hwnd, SGM_SETCURSOR, 1, 1);
        Input(hwnd, 1, 2, "beta");
    }
}

TEST_F(GridTest, TypingEditsAndTheOwnerDecidesWhetherTheTextIsKept)
{
    // Filled from inside the commit notification, because the grid's state at that moment can no
    // longer be read once the call has returned.
    struct Seen {
        LRESULT editActive, cursorX, cursorY, inputX, inputY;
    } seen = {};
    for (LRESULT keep : {1, 0}) {
        owner.events.clear();
        owner.answer = [&](int n, WPARAM, LPARAM) -> LRESULT {
            if (n == SGN_MAYEDIT)
                return 1;
            if (n == SGN_COMMIT) {
                seen = {Send(hwnd, SGM_ISEDITACTIVE), Send(hwnd, SGM_GETCURSORX), Send(hwnd, SGM_GETCURSORY),
                        Send(hwnd, SGM_GETINPUTX), Send(hwnd, SGM_GETINPUTY)};
                return keep;
            }
            return 0;
        };
        // With the input cell at (0, 0), finding (1, 1) during the commit proves that the grid
        // itself moved it to the edited cell.
        Send(hwnd, SGM_SETINPUTCELL, 0, 0);   // the input cell is elsewhere before the edit
        // The first character goes to the grid, which opens the editor with it. The other four go
        // to the editor, and together they make "delta".
        Send(hwnd, WM_CHAR, 'd', 1);
        HWND editor = reinterpret_cast<HWND>(Send(hwnd, SGM_GETEDITWINDOW));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Send(hwnd, SGM_ISEDITACTIVE), 1);
        Type(editor, "elta");
        Key(editor, VK_RETURN);
        auto commits = owner.Of(SGN_COMMIT);
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_EQ(commits[0].text, "delta");
        EXPECT_EQ(commits[0].wParam, 1u);
        EXPECT_EQ(seen.editActive, 0);   // the editor is closed during the notification
        EXPECT_EQ(seen.cursorX, 1);
        EXPECT_EQ(seen.cursorY, 1);
        EXPECT_EQ(seen.inputX, 1);
        EXPECT_EQ(seen.inputY, 1);
        // The answer to SGN_COMMIT decides: 1 stores "delta", 0 leaves "alpha" in the cell. The
        // editor is gone in both cases.
        EXPECT_EQ(CellText(hwnd, 1, 1), keep ? "delta" : "alpha");
        EXPECT_EQ(Send(hwnd, SGM_GETEDITWINDOW), 0);
        EXPECT_FALSE(IsWindow(editor));
        // Asked before the edit: may the cell be edited?
        EXPECT_EQ(owner.Sequence().front(), SGN_MAYEDIT);
        // The second round expects the old text after a refusal, so the cell must hold "alpha"
        // again.
        if (keep)
            Input(hwnd, 1, 1, "alpha");
    }
}

TEST_F(GridTest, EscapeDropsTheEditAfterTheOwnerSawTheKey)
{
    owner.answer = [](int n, WPARAM, LPARAM) -> LRESULT { return n == SGN_MAYEDIT ? 1 : 0; };
    Key(hwnd, VK_RETURN);   // Enter opens the editor with the text
    HWND editor = reinterpret_cast<HWND>(Send(hwnd, SGM_GETEDITWINDOW));
    ASSERT_NE(editor, nullptr);
    char text[32] = {};
    GetWindowTextA(editor, text, sizeof(text));
    EXPECT_STREQ(text, "alpha");
    Type(editor, "zzz");   // replaces the selected text
    Key(editor, VK_ESCAPE);
    // Each key reaches the owner before the grid acts on it. Enter gives SGN_KEY and then the
    // question whether the cell may be edited, Escape gives SGN_KEY and then the cancellation.
    // Typing "zzz" adds nothing.
    std::vector<int> expected = {SGN_KEY, SGN_MAYEDIT, SGN_KEY, SGN_EDITCANCELLED};
    EXPECT_EQ(owner.Sequence(), expected);
    EXPECT_EQ(owner.Of(SGN_KEY)[0].wParam, WPARAM(VK_RETURN));
    EXPECT_EQ(owner.Of(SGN_KEY)[1].wParam, WPARAM(VK_ESCAPE));
    EXPECT_EQ(CellText(hwnd, 1, 1), "alpha");
    EXPECT_EQ(Send(hwnd, SGM_ISEDITACTIVE), 0);

    // An owner that refuses the cell gets neither an editor nor a commit.
    owner.events.clear();
    owner.answer = nullptr;
    Send(hwnd, WM_CHAR, 'x', 1);
    Key(hwnd, VK_RETURN);
    EXPECT_EQ(Send(hwnd, SGM_ISEDITACTIVE), 0);
    EXPECT_TRUE(owner.Of(SGN_COMMIT).empty());
    // Committing an unchanged text tells the owner nothing.
    owner.events.clear();
    owner.answer = [](int n, WPARAM, LPARAM) -> LRESULT { return n == SGN_MAYEDIT ? 1 : 0; };
    // The first Enter opens the editor and the second, sent to the editor, closes it with "alpha"
    // untouched. Text equal to the cell's is not reported.
    Key(hwnd, VK_RETURN);
    Key(reinterpret_cast<HWND>(Send(hwnd, SGM_GETEDITWINDOW)), VK_RETURN);
    EXPECT_TRUE(owner.Of(SGN_COMMIT).empty());
}

TEST_F(GridTest, CursorKeysTellTheOwnerInOrder)
{
    Send(hwnd, SGM_SETOPTION, kOptRowEntered, 1);
    owner.events.clear();
    Key(hwnd, VK_DOWN);
    std::vector<int> expected = {SGN_KEY, SGN_LEAVEROW, SGN_ROWENTERED, SGN_CURSORMOVED};
    EXPECT_EQ(owner.Sequence(), expected);
    EXPECT_EQ(owner.Of(SGN_LEAVEROW)[0].wParam, 1u);
    // The row given with SGN_LEAVEROW is the one the cursor is going to (2), not the one it leaves
    // (1).
    EXPECT_EQ(owner.Of(SGN_LEAVEROW)[0].lParam, 2);
    EXPECT_EQ(owner.Of(SGN_ROWENTERED)[0].lParam, 2);
    EXPECT_EQ(owner.Of(SGN_CURSORMOVED)[0].wParam, 1u);
    EXPECT_EQ(owner.Of(SGN_CURSORMOVED)[0].lParam, 2);

    // The steps build on each other, starting at (1, 2). Left goes to (0, 2) and then stays at the
    // edge, Control+End goes to the last cell (1, 4), and Control+Home to (0, 1), the first cell
    // below the header. All rows fit in the window, so Page Down and Page Up reach row 4 and row
    // 1.
    struct Case {
        UINT key;
        bool control;
        int column, row;
    } cases[] = {
        {VK_LEFT, false, 0, 2},  {VK_LEFT, false, 0, 2}, {VK_END, true, 1, 4},
        {VK_DOWN, false, 1, 4},  {VK_HOME, true, 0, 1},  {VK_NEXT, false, 0, 4},
        {VK_PRIOR, false, 0, 1}, {VK_DOWN, true, 0, 1},   // Control with an arrow is the owner's
    };
    for (const auto& c : cases) {
        SetModifiers(c.control, false);
        Key(hwnd, c.key);
        SetModifiers(false, false);
        EXPECT_EQ(Send(hwnd, SGM_GETCURSORX), c.column) << c.key;
        EXPECT_EQ(Send(hwnd, SGM_GETCURSORY), c.row) << c.key;
    }
    // A key the owner handles does not move the cursor.
    owner.answer = [](int n, WPARAM key, LPARAM) -> LRESULT { return n == SGN_KEY && key == VK_DOWN; };
    Key(hwnd, VK_DOWN);
    EXPECT_EQ(Send(hwnd, SGM_GETCURSORY), 1);
}

TEST_F(GridTest, OwnerMovingTheCursorWhileARowIsLeftEndsTheUsersMove)
{
    // Down would lead from (1, 1) to (1, 2), but the hook sends the cursor to (0, 4) while the
    // grid is still asking. The grid must notice this and drop its own move. The test for row 2
    // limits the hook to that one move.
    owner.answer = [&](int n, WPARAM, LPARAM lParam) -> LRESULT {
        if (n == SGN_LEAVEROW && lParam == 2)
            Send(hwnd, SGM_SETCURSOR, 0, 4);
        return 0;
    };
    Key(hwnd, VK_DOWN);
    EXPECT_EQ(Send(hwnd, SGM_GETCURSORX), 0);
    EXPECT_EQ(Send(hwnd, SGM_GETCURSORY), 4);
}

TEST_F(GridTest, CheckCellsSwitchBySpaceAndClick)
{
    // Allows editing in every row but 3 and accepts every commit. Other notifications get 0.
    owner.answer = [](int n, WPARAM, LPARAM lParam) -> LRESULT {
        return n == SGN_MAYEDIT ? lParam != 3 : n == SGN_COMMIT;
    };
    Send(hwnd, SGM_SETCURSOR, 0, 1);
    Send(hwnd, WM_CHAR, ' ', 1);
    ASSERT_EQ(owner.Of(SGN_COMMIT).size(), 1u);
    // A check cell switches without an editor, and the owner is given the whole new cell text with
    // its leading \x01.
    EXPECT_EQ(owner.Of(SGN_COMMIT)[0].text, "\x01X");
    EXPECT_EQ(CellText(hwnd, 0, 1), "\x01X");
    // A click into the box of row 2 clears it.
    RECT cell;
    ASSERT_TRUE(grid->GetCellRect(0, 2, cell));
    int x = (cell.left + cell.right) / 2, y = (cell.top + cell.bottom) / 2;
    Send(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Send(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(Send(hwnd, SGM_GETCURSORY), 2);
    EXPECT_EQ(CellText(hwnd, 0, 2), "\x01 ");
    // A refused cell stays as it is.
    Send(hwnd, SGM_SETCURSOR, 0, 3);
    Send(hwnd, WM_CHAR, ' ', 1);
    EXPECT_EQ(CellText(hwnd, 0, 3), "\x01 ");
    // One commit came from the space in row 1 and one from the click in row 2. The refused row 3
    // added none.
    EXPECT_EQ(owner.Of(SGN_COMMIT).size(), 2u);
}

TEST_F(GridTest, TypingAsksFirstWhenTheOwnerWantsIt)
{
    Send(hwnd, SGM_SETOPTION, kOptAskTyping, 1);
    // Editing is allowed here as well, so the missing editor can only come from the answer to
    // SGN_TYPINGEDIT. Nonzero means that the owner deals with the typing; with 0, as further down,
    // the same key opens the editor.
    owner.answer = [](int n, WPARAM, LPARAM) -> LRESULT { return n == SGN_MAYEDIT ? 1 : n == SGN_TYPINGEDIT ? 1 : 0; };
    Send(hwnd, WM_CHAR, 'q', 1);
    EXPECT_EQ(Send(hwnd, SGM_ISEDITACTIVE), 0);
    ASSERT_EQ(owner.Of(SGN_TYPINGEDIT).size(), 1u);
    EXPECT_EQ(owner.Of(SGN_TYPINGEDIT)[0].lParam, 1);
    owner.answer = [](int n, WPARAM, LPARAM) -> LRESULT { return n == SGN_MAYEDIT ? 1 : 0; };
    Send(hwnd, WM_CHAR, 'q', 1);
    EXPECT_EQ(Send(hwnd, SGM_ISEDITACTIVE), 1);
    grid->CancelEdit();
    EXPECT_EQ(Send(hwnd, SGM_ISEDITACTIVE), 0);
}

TEST_F(GridTest, DoubleClickAndRightClickGoToTheOwnerFirst)
{
    RECT cell;
    ASSERT_TRUE(grid->GetCellRect(1, 3, cell));
    int x = cell.left + 10, y = (cell.top + cell.bottom) / 2;
    // SGN_MAYEDIT is also answered with 1, so it is the owner's handling of the double click that
    // keeps the editor closed, not a refused cell.
    owner.answer = [](int n, WPARAM, LPARAM) -> LRESULT { return n == SGN_DBLCLICK || n == SGN_MAYEDIT; };
    Send(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    EXPECT_EQ(Send(hwnd, SGM_ISEDITACTIVE), 0);
    ASSERT_EQ(owner.Of(SGN_DBLCLICK).size(), 1u);
    EXPECT_EQ(owner.Of(SGN_DBLCLICK)[0].wParam, 1u);
    EXPECT_EQ(owner.Of(SGN_DBLCLICK)[0].lParam, 3);
    owner.answer = [](int n, WPARAM, LPARAM) -> LRESULT { return n == SGN_MAYEDIT; };
    Send(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    EXPECT_EQ(Send(hwnd, SGM_ISEDITACTIVE), 1);
    grid->CancelEdit();

    owner.events.clear();
    ASSERT_TRUE(grid->GetCellRect(1, 2, cell));
    Send(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(cell.left + 5, cell.top + 3));
    // The right click moves the cursor to the clicked row as well as notifying the owner. The
    // point in lParam is in the grid's client coordinates, the same ones GetCellRect uses.
    EXPECT_EQ(Send(hwnd, SGM_GETCURSORY), 2);
    auto clicks = owner.Of(SGN_RIGHTCLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(LOWORD(clicks[0].lParam), cell.left + 5);
    EXPECT_EQ(HIWORD(clicks[0].lParam), cell.top + 3);
}

TEST_F(GridTest, AnOwnerMayDestroyTheGridInsideANotification)
{
    // The answer 0 would normally let the double click go on to editing. The grid has to see that
    // its window is gone after the notification and stop there.
    owner.answer = [&](int n, WPARAM, LPARAM) -> LRESULT {
        if (n == SGN_DBLCLICK)
            DestroyWindow(hwnd);
        return 0;
    };
    RECT cell;
    ASSERT_TRUE(grid->GetCellRect(1, 2, cell));
    Send(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(cell.left + 5, cell.top + 3));
    EXPECT_FALSE(IsWindow(hwnd));
    Pump();   // the object went with its window after the handler returned
}

TEST_F(GridTest, DeletingTheObjectWhileEditingTakesWindowAndEditorAlong)
{
    owner.answer = [](int n, WPARAM, LPARAM) -> LRESULT { return n == SGN_MAYEDIT; };
    Send(hwnd, WM_CHAR, 'x', 1);
    HWND editor = reinterpret_cast<HWND>(Send(hwnd, SGM_GETEDITWINDOW));
    ASSERT_NE(editor, nullptr);
    owner.events.clear();
    // The reverse of destroying the window: deleting the object closes the editor and the grid
    // window, and the "x" being typed is dropped without a commit.
    delete grid;
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_FALSE(IsWindow(hwnd));
    Pump();
    EXPECT_TRUE(owner.Of(SGN_COMMIT).empty());
}

TEST_F(GridTest, PaintingAsksTheOwnerForColoursFontsSymbolsAndPictures)
{
    // These three questions are asked only on request, so the options must be on before the
    // painting below.
    Send(hwnd, SGM_SETOPTION, kOptAskColor, 1);
    Send(hwnd, SGM_SETOPTION, kOptBeforeText, 1);
    Send(hwnd, SGM_SETOPTION, kOptAskRowFont, 1);
    std::vector<HFONT> fonts;
    std::vector<GridTextRecord> records;
    owner.answer = [&](int n, WPARAM wParam, LPARAM lParam) -> LRESULT {
        switch (n) {
        case SGN_CELLCOLOR: return lParam == 2 ? RGB(128, 128, 128) : 0;
        case SGN_ROWFONT: {
            if (lParam != 2)
                return 0;
            // A new font for each question, since the grid takes ownership of what it gets here.
            // Handing out a shared font would leave the owner with a deleted one.
            HFONT f = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, TRUE, 0, 0, 0, DRAFT_QUALITY, 0, "Arial");
            fonts.push_back(f);
            return reinterpret_cast<LRESULT>(f);
        }
        case SGN_BEFORETEXT: {
            auto* r = reinterpret_cast<GridTextRecord*>(lParam);
            // The copy is taken before left is changed, so the checks see the values the grid
            // passed in. Moving left by 16 pixels in the grid's own record leaves room for a
            // symbol in front of the text.
            records.push_back(*r);
            r->left += 16;
            return 0;
        }
        case SGN_PICTURESIZE: {
            // Here wParam points to two ints that the owner fills in; the return value does not
            // carry the size.
            auto* size = reinterpret_cast<int*>(wParam);
            size[0] = size[1] = 7;
            return 0;
        }
        default: return 0;
        }
    };
    // RDW_UPDATENOW paints before the call returns, so all questions have been asked by the next
    // line.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_FALSE(owner.Of(SGN_CELLCOLOR).empty());
    EXPECT_EQ(owner.Of(SGN_PICTURESIZE).size(), 1u);
    auto pictures = owner.Of(SGN_DRAWPICTURE);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].lParam, MAKELPARAM(0, 0));
    // Text cells of rows 1 to 4 in column 1; the cursor cell (1, 1) is drawn selected.
    ASSERT_GE(records.size(), 4u);
    for (const auto& r : records) {
        EXPECT_EQ(r.column, 1);
        EXPECT_LT(r.left, r.right);
        EXPECT_EQ(r.selected, r.row == 1 ? 1 : 0) << r.row;
    }
    // The grid deletes the row fonts it was given.
    ASSERT_FALSE(fonts.empty());
    for (HFONT f : fonts)
        EXPECT_EQ(GetObjectType(f), 0u);
    // Row colours are not asked for header cells.
    for (const auto& e : owner.Of(SGN_CELLCOLOR))
        EXPECT_GE(e.lParam, 1);
}

TEST_F(GridTest, ListCellsEditWithTheirComboBox)
{
    auto* combo = new SysGridControlCombo(1, 0, 1);
    for (const char* s : {"No", "Yes", "Accepted", "Denied"})
        combo->AddString(s);
    int number = grid->RegisterControl(combo);
    ASSERT_EQ(number, 1);
    SendMessageA(combo->GetWindow(), CB_SETITEMDATA, 2, 4711);   // the owner's own use
    Send(hwnd, SGM_SETINPUTCELL, 1, 3);
    Send(hwnd, SGM_SETCONTROL, number);
    // A list cell stores the index of its entry as text, counted from 0: "1" is shown as "Yes". An
    // index without an entry, such as "9", is shown as empty.
    Input(hwnd, 1, 3, "1");
    EXPECT_EQ(combo->DisplayText("1"), "Yes");
    EXPECT_EQ(combo->DisplayText("9"), "");
    owner.answer = [](int n, WPARAM, LPARAM) -> LRESULT { return n == SGN_MAYEDIT || n == SGN_COMMIT; };
    Send(hwnd, SGM_SETCURSOR, 1, 3);
    Key(hwnd, VK_RETURN);
    HWND editor = reinterpret_cast<HWND>(Send(hwnd, SGM_GETEDITWINDOW));
    // The editor is the combo box itself, moved into the grid for the edit. It is hidden
    // afterwards, not destroyed like the plain text editor, and keeps its entries and item data.
    ASSERT_EQ(editor, combo->GetWindow());
    EXPECT_EQ(SendMessageA(editor, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetParent(editor), hwnd);
    // Setting the selection by message sends no CBN_SELCHANGE, so the grid has to read the chosen
    // index when Enter commits it.
    SendMessageA(editor, CB_SETCURSEL, 2, 0);
    Key(editor, VK_RETURN);
    ASSERT_EQ(owner.Of(SGN_COMMIT).size(), 1u);
    EXPECT_EQ(owner.Of(SGN_COMMIT)[0].text, "2");
    EXPECT_EQ(CellText(hwnd, 1, 3), "2");
    EXPECT_FALSE(IsWindowVisible(editor));
    EXPECT_EQ(SendMessageA(combo->GetWindow(), CB_GETITEMDATA, 2, 0), 4711);
    EXPECT_NE(combo->GetListWindow(), nullptr);
    // ShowList on the cursor's list cell opens the editor with the list shown.
    EXPECT_EQ(combo->ShowList(1), 1);
    EXPECT_EQ(Send(hwnd, SGM_ISEDITACTIVE), 1);
    EXPECT_EQ(combo->IsListShown(), 1);
    Key(combo->GetWindow(), VK_ESCAPE);   // closes the list
    Key(combo->GetWindow(), VK_ESCAPE);   // drops the edit
    EXPECT_EQ(Send(hwnd, SGM_ISEDITACTIVE), 0);
    EXPECT_EQ(CellText(hwnd, 1, 3), "2");
}

TEST_F(GridTest, ColumnsResizeByDraggingTheHeaderBorder)
{
    RECT header;
    ASSERT_TRUE(grid->GetCellRect(0, 0, header));
    int y = (header.top + header.bottom) / 2;
    // The press is one pixel inside the border and the release 40 pixels beyond it. The width
    // grows by the distance between them, 41, from 20 to 61.
    Send(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(header.right - 1, y));
    Send(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(header.right + 40, y));
    Send(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(header.right + 40, y));
    EXPECT_EQ(Send(hwnd, SGM_GETCOLUMNWIDTH, 0), 20 + 41);
    Send(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(header.right + 90, y));   // no button: no change
    EXPECT_EQ(Send(hwnd, SGM_GETCOLUMNWIDTH, 0), 61);
    EXPECT_EQ(Send(hwnd, SGM_GETCURSORY), 1);   // the cursor stayed
}

TEST_F(GridTest, PasswordColumnsAreMaskedWhenTheOwnerSaysSo)
{
    Send(hwnd, SGM_SETOPTION, kOptAskPassword, 1);
    owner.answer = [](int n, WPARAM column, LPARAM) -> LRESULT {
        return n == SGN_ISPASSWORD ? column == 1 : n == SGN_MAYEDIT;
    };
    Key(hwnd, VK_RETURN);
    HWND editor = reinterpret_cast<HWND>(Send(hwnd, SGM_GETEDITWINDOW));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(GetWindowLongPtrA(editor, GWL_STYLE) & ES_PASSWORD);
    grid->CancelEdit();
}

TEST(GridLarge, TextsOnDemandAndScrollingAMillionRows)
{
    Owner owner;
    SysGrid* grid = new SysGrid();
    HWND hwnd = grid->CreateWin(owner.window, GetModuleHandleA(nullptr), 0, 0, 400, 280);
    ASSERT_NE(hwnd, nullptr);
    int asked = 0;
    owner.answer = [&](int n, WPARAM column, LPARAM row) -> LRESULT {
        // The grid asks for a text when it needs one, and the owner answers by storing it through
        // the input cell during the call, not through the return value.
        if (n == SGN_NEEDTEXT) {
            ++asked;
            std::string text = std::to_string(int(column)) + ":" + std::to_string(int(row));
            Send(hwnd, SGM_SETINPUTCELL, column, row);
            Send(hwnd, SGM_INPUT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        return 0;
    };
    Send(hwnd, SGM_SETMESSAGESTART, 0, kBase);
    Send(hwnd, SGM_SETMAXEXTENTS, 4, 100);
    Send(hwnd, SGM_SETHEADER, 1, 1);
    // The count includes the header row, so the last data row is 1000000. It also goes far beyond
    // the maximum of 100 rows set above.
    ASSERT_EQ(Send(hwnd, SGM_SETEXTENTS, 4, 1000001), 1);
    Send(hwnd, SGM_SETOPTION, kOptRowHeight, 20);
    Send(hwnd, SGM_SETCURSOR, 1, 1);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // 280 pixels hold 14 rows of 20, and 14 times 4 columns is at most 56 cells. Asking for rows
    // out of view would soon pass the limit of 80.
    EXPECT_GT(asked, 20);
    EXPECT_LT(asked, 4 * 20);   // only what is on screen
    EXPECT_LT(grid->Model().StoredRows(), 30);

    SetFocus(hwnd);
    SetModifiers(true, false);
    Key(hwnd, VK_END);
    SetModifiers(false, false);
    EXPECT_EQ(Send(hwnd, SGM_GETCURSORX), 3);
    EXPECT_EQ(Send(hwnd, SGM_GETCURSORY), 1000000);
    LRESULT top = Send(hwnd, SGM_GETTOPROW);
    EXPECT_GT(top, 1000000 - 20);
    EXPECT_LE(top, 1000000);
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(hwnd, SB_VERT, &si);
    // The scroll bar counts in rows, and the position equals the top row even beyond 65535, where
    // the 16 bits in a scroll message would no longer be enough.
    EXPECT_EQ(si.nPos, int(top));
    EXPECT_EQ(si.nMax, 1000000);

    asked = 0;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GT(asked, 0);
    EXPECT_STREQ(grid->GetTextDirect(2, 1000000), "2:1000000");

    Key(hwnd, VK_PRIOR);
    LRESULT row = Send(hwnd, SGM_GETCURSORY);
    EXPECT_LT(row, 1000000);
    EXPECT_GT(row, 1000000 - 20);
    Send(hwnd, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(Send(hwnd, SGM_GETTOPROW), 1);
    Send(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_GT(Send(hwnd, SGM_GETTOPROW), 5);
    Send(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    LRESULT afterWheel = Send(hwnd, SGM_GETTOPROW);
    // Two notches down give -240, and WORD turns that into the high word 0xFF10 so the sign
    // survives the packing. The top row moves by 6, which is 3 rows per notch.
    Send(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(Send(hwnd, SGM_GETTOPROW), afterWheel + 6);
    EXPECT_LT(grid->Model().StoredRows(), 1000002);
    DestroyWindow(hwnd);
}

TEST(GridLines, SelectDeleteCopyAndPasteLines)
{
    Owner owner;
    SysGrid* grid = new SysGrid();
    HWND hwnd = grid->CreateWin(owner.window, GetModuleHandleA(nullptr), 0, 0, 400, 280);
    ASSERT_NE(hwnd, nullptr);
    Send(hwnd, SGM_SETMESSAGESTART, 0, kBase);
    Send(hwnd, SGM_SETHEADER, 1, 1);
    Send(hwnd, SGM_SETEXTENTS, 3, 6);
    grid->SetOptionAllowLineSelect(1);
    grid->SetOptionDlgCode(DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS);
    EXPECT_EQ(Send(hwnd, WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS);
    for (int r = 1; r < 6; ++r) {
        Input(hwnd, 1, r, ("n" + std::to_string(r)).c_str());
        Input(hwnd, 2, r, ("secret" + std::to_string(r)).c_str());
    }
    Send(hwnd, SGM_SETCURSOR, 1, 1);

    // Select lines 2 and 3 in the header column.
    RECT a, b;
    ASSERT_TRUE(grid->GetCellRect(0, 2, a));
    ASSERT_TRUE(grid->GetCellRect(0, 3, b));
    // Column 0 is a header column here, unlike in the fixture. Pressing there starts a line
    // selection at 2, and moving with the button held extends it to 3.
    Send(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.left + 3, a.top + 3));
    Send(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.left + 3, b.top + 3));
    Send(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(b.left + 3, b.top + 3));
    EXPECT_EQ(Send(hwnd, SGM_GETLINESELFROM), 2);
    EXPECT_EQ(Send(hwnd, SGM_GETLINESELTO), 3);

    // Copy: the password column may not go to the clipboard.
    owner.answer = [](int n, WPARAM column, LPARAM) -> LRESULT { return n == SGN_MAYCOPY && column != 2; };
    SetModifiers(true, false);
    Key(hwnd, 'C');
    SetModifiers(false, false);
    ASSERT_TRUE(OpenClipboard(hwnd));
    HANDLE data = GetClipboardData(CF_TEXT);
    std::string copied = data ? static_cast<const char*>(GlobalLock(data)) : "";
    if (data)
        GlobalUnlock(data);
    CloseClipboard();
    // A refused column keeps its place as an empty field, hence the tab before each line end. The
    // header column is left out.
    EXPECT_EQ(copied, "n2\t\r\nn3\t\r\n");

    // Delete: the owner removes line 3 only.
    owner.events.clear();
    owner.answer = [](int n, WPARAM, LPARAM line) -> LRESULT { return n == SGN_DELETELINE && line == 3 ? 2 : 0; };
    Key(hwnd, VK_DELETE);
    auto asks = owner.Of(SGN_DELETELINE);
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].lParam, 3);   // from the last line up
    EXPECT_EQ(asks[1].lParam, 2);
    EXPECT_EQ(asks[0].wParam, 6u);
    EXPECT_EQ(Send(hwnd, SGM_GETEXTENTY), 5);
    EXPECT_EQ(CellText(hwnd, 1, 3), "n4");
    EXPECT_EQ(Send(hwnd, SGM_GETLINESELFROM), -1);

    // Paste two lines at row 2: the owner makes room, column 2 takes no pasted text.
    ASSERT_TRUE(OpenClipboard(hwnd));
    EmptyClipboard();
    const char paste[] = "p1\tq1\r\np2\tq2\r\n";
    // The size includes the terminating null that CF_TEXT requires. After SetClipboardData the
    // memory belongs to the system, so it is not freed here.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(paste));
    memcpy(GlobalLock(memory), paste, sizeof(paste));
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
    Send(hwnd, SGM_SETCURSOR, 1, 2);
    owner.events.clear();
    GridPasteRecord seen = {};
    owner.answer = [&](int n, WPARAM column, LPARAM lParam) -> LRESULT {
        switch (n) {
        case SGN_PASTEROWS: {
            seen = *reinterpret_cast<GridPasteRecord*>(lParam);
            // The grid only announces the size of the paste. The owner makes room by inserting 2
            // rows at the cursor row, which takes the grid from 5 rows to 7 and pushes "n2" from
            // row 2 to row 4.
            Send(hwnd, SGM_INSERTROWS, Send(hwnd, SGM_GETCURSORY), seen.rows);
            return 1;
        }
        case SGN_MAYPASTECOLUMN: return column == 1;
        case SGN_MAYPASTETEXT: return 1;
        default: return 0;
        }
    };
    SetModifiers(true, false);
    Key(hwnd, 'V');
    SetModifiers(false, false);
    EXPECT_EQ(seen.gridWindow, static_cast<void*>(hwnd));
    EXPECT_EQ(seen.columns, 2);
    // The line end after the last line does not count as a third row.
    EXPECT_EQ(seen.rows, 2);
    EXPECT_EQ(Send(hwnd, SGM_GETEXTENTY), 7);
    EXPECT_EQ(CellText(hwnd, 1, 2), "p1");
    EXPECT_EQ(CellText(hwnd, 1, 3), "p2");
    EXPECT_EQ(CellText(hwnd, 2, 2), "");
    EXPECT_EQ(CellText(hwnd, 1, 4), "n2");
    EXPECT_EQ(owner.Of(SGN_ROWSPASTED).size(), 1u);
    // Asked only for "p1" and "p2", since column 2 was already refused as a whole.
    EXPECT_EQ(owner.Of(SGN_MAYPASTETEXT).size(), 2u);
    DestroyWindow(hwnd);
}

namespace {
// Most grids live in dialogs, which answer through their message result.
class GridDialog : public AppDialogObject {
public:
    SysGrid* grid = nullptr;
    std::vector<std::string> commits;

protected:
    INT_PTR HandleDialogMessage(HWND dialog, UINT message, WPARAM, LPARAM lParam) override
    {
        if (message == WM_INITDIALOG) {
            grid = new SysGrid();
            grid->CreateWin(dialog, GetModuleHandleA(nullptr), 5, 5, 200, 60);
            // The first two notification numbers arrive as 1801 and 1802. The handler below
            // answers just these, and any later one falls through to FALSE.
            grid->SetMessageStart(1801);
            grid->SetOptionShowCursorAlways(0);
            grid->SetMaxExtents(1, 3);
            grid->SetHeader(0, 1);
            grid->SetExtents(1, 3);
            grid->Input(0, 0, "Email-address");
            grid->Input(0, 1, "a@example.org");
            grid->SetCursor(0, 2);
            return TRUE;
        }
        if (message == 1801 || message == 1802) {
            if (message == 1802)
                commits.push_back(reinterpret_cast<const char*>(lParam));
            // A dialog procedure's return value only says whether the message was handled. The
            // answer itself has to be stored in DWLP_MSGRESULT, and it counts only when TRUE is
            // returned.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        return FALSE;
    }
};
}   // namespace

TEST(GridDialogOwner, AnswersComeThroughTheDialogResult)
{
    GridDialog dialog;
    HWND box = dialog.Create(GetModuleHandleA(nullptr), 200, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(dialog.grid, nullptr);
    HWND hwnd = dialog.grid->hwnd;
    EXPECT_EQ(GetParent(hwnd), box);
    EXPECT_EQ(dialog.grid->GetFont(), reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
    // The dialog gives the focus to a control of its choice after WM_INITDIALOG, so the test sets
    // it explicitly.
    SetFocus(hwnd);
    Send(hwnd, WM_CHAR, 'b', 1);
    HWND editor = reinterpret_cast<HWND>(Send(hwnd, SGM_GETEDITWINDOW));
    ASSERT_NE(editor, nullptr);
    Type(editor, "@example.org");
    // Enter in the editor reaches it through the dialog manager (WM_GETDLGCODE).
    MSG msg = {editor, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
    // The dialog manager normally takes Enter for the default button. The commit that follows
    // shows that the editor received the key.
    EXPECT_TRUE(IsDialogMessageA(box, &msg));
    ASSERT_EQ(dialog.commits.size(), 1u);
    EXPECT_EQ(dialog.commits[0], "b@example.org");
    EXPECT_STREQ(dialog.grid->GetTextDirect(0, 2), "b@example.org");
    // The grid window is a child of the dialog, so it is destroyed along with it and needs no
    // cleanup of its own.
    dialog.Destroy();
    EXPECT_FALSE(IsWindow(hwnd));
}
