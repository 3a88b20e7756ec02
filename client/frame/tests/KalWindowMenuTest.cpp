// The calendar window's menu bar, context menu and toolbar under Wine: what the main window
// shows while the window is active, the menu states and commands through the focused pane (none,
// or a stand-in pane), and the View menu's calendar submenus built from the calendar data.
#include "KalCommandIds.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "KalPaneFactory.h"
#include "KalToolbar.h"
#include "KalWinWindow.h"
#include "KalWindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kalwintest;

// Each test opens a calendar window and reads the real Win32 menus and toolbar back through the
// small helpers here. Menu states are only as fresh as the last opening, so a test first sends
// that opening with OpenPopup and then checks text, grey and check marks. Two tests run an actual
// menu instead, which blocks the test's own code while the timer callback DriveMenu inspects and
// ends it. Callbacks and factory-made panes cannot be handed test locals, so g_seen, g_standIn and
// g_run carry them; g_seen and g_run are set before the action starts and cleared after it.
class KalWindowMenuTest : public KalWindowFixture {};

// The buffer starts zeroed, so a separator or a position that does not exist gives an empty
// string. Text longer than 255 characters is cut. The ampersand and the tab with the shortcut are
// part of the result.
std::string MenuText(HMENU menu, int position)
{
    char text[256] = {};
    GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

// The position must exist: GetMenuState answers -1 for a missing item, and with every bit set that
// reads as grey here and as checked in IsChecked.
bool IsGrey(HMENU menu, int position)
{
    return (GetMenuState(menu, UINT(position), MF_BYPOSITION) & MF_GRAYED) != 0;
}
bool IsChecked(HMENU menu, int position)
{
    return (GetMenuState(menu, UINT(position), MF_BYPOSITION) & MF_CHECKED) != 0;
}

// The menu position of a command (searched one level of submenus deep), or -1.
struct Place {
    // A null menu is the sign for "not found"; callers test it before they use the position.
    HMENU menu = nullptr;
    int position = -1;
};
// The recursion goes down depth first in menu order, so the first item with the id wins. An item
// that opens a submenu is searched but its own id is not compared. A null menu has an item count
// of -1, so the loop does not run and the result is the empty Place.
Place Find(HMENU menu, UINT id)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            Place p = Find(sub, id);
            if (p.menu)
                return p;
        } else if (GetMenuItemID(menu, i) == id) {
            return {menu, i};
        }
    }
    return {};
}

// Compares the whole text, ampersand included, and looks at this menu level only. The result is
// also null when the first item with that text is a plain command.
HMENU SubmenuNamed(HMENU menu, const std::string& text)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (MenuText(menu, i) == text)
            return GetSubMenu(menu, i);
    return nullptr;
}

// The visible popup menu window, or null.
HWND VisibleMenuWindow()
{
    // "#32768" is the window class of Windows menus. Passing the last hit back in makes
    // FindWindowExA go on behind it, so hidden menu windows are stepped over instead of ending the
    // search.
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32768", nullptr));)
        if (IsWindowVisible(w))
            return w;
    return nullptr;
}

// Every command item of a menu and its submenus: id -> text.
void Collect(HMENU menu, std::map<UINT, std::string>& items)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            Collect(sub, items);
            continue;
        }
        UINT id = GetMenuItemID(menu, i);
        // Separators have id 0 and are left out. If an id occurs twice, the later item's text
        // replaces the earlier one.
        if (id != 0)
            items[id] = MenuText(menu, i);
    }
}

// The state pass over a popup and one level of its submenus: every command item grey?
bool AllGrey(HMENU popup, std::string& notGrey)
{
    // The texts of the offending items are appended to notGrey for the failure message, so a
    // caller that uses the same string again must clear it first.
    bool all = true;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
        if (HMENU sub = GetSubMenu(popup, i)) {
            for (int j = 0; j < GetMenuItemCount(sub); ++j) {
                // A popup inside the submenu is skipped, as is a separator: its items get their
                // states only when it opens itself, so they would still look enabled here.
                if (GetSubMenu(sub, j) || GetMenuItemID(sub, j) == 0)
                    continue;
                if (!IsGrey(sub, j))
                    notGrey += MenuText(sub, j) + "; ", all = false;
            }
            continue;
        }
        if (GetMenuItemID(popup, i) == 0)
            continue;
        if (!IsGrey(popup, i))
            notGrey += MenuText(popup, i) + "; ", all = false;
    }
    return all;
}

// The frame hands the opening of a popup of its menu bar to the active calendar window.
void OpenPopup(HMENU popup, int place)
{
    // Sent, not posted, so the states are in place when this returns, and no menu appears on the
    // screen. The low word of lParam is the popup's position in its parent; the high word 0 says
    // that it is not a system menu.
    SendMessageA(ApplicationManager::mainwin, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(place, 0));
}

// A stand-in pane in the day view's slot: it answers for a few commands itself and passes the
// rest to the calendar window (through the base).
class StandInPane;
StandInPane* g_standIn = nullptr;

class StandInPane : public KalDayPane {
public:
    explicit StandInPane(OmbraKalender* kalender) : KalDayPane(kalender) { g_standIn = this; }
    ~StandInPane() override
    {
        // Only the registered pane clears the pointer; an older one destroyed later must not wipe
        // out the entry of its successor.
        if (g_standIn == this)
            g_standIn = nullptr;
    }
    HWND Create(HWND parent, int x, int y, int width, int height, int childId) override
    {
        HWND window = KalDayPane::Create(parent, x, y, width, height, childId);
        FinishCreate();
        return window;
    }
    // Only records the command, in order of arrival, and does not call the base, so a test can
    // compare the exact list and nothing is carried out.
    void ExecuteCommand(int command) override { executed.push_back(command); }
    int IsCommandEnabled(int command) override
    {
        // These three are enabled whatever the calendar holds. Any other command gets the base's
        // answer, so one opening of a menu shows both sources: Cut comes from here, Copy from the
        // base.
        if (command == IDM_CUT || command == IDM_COMPLETED || command == IDM_PROPERTIES)
            return 1;
        return KalDayPane::IsCommandEnabled(command);
    }
    int IsCommandChecked(int command) override
    {
        // Together with the enabled answer above this makes the item enabled and checked, and its
        // button 121 enabled and pressed.
        if (command == IDM_COMPLETED)
            return 1;
        return KalDayPane::IsCommandChecked(command);
    }
    // A single item, so the context menu has 1 + 6 = 7 entries when this pane has the focus.
    void FillContextMenu(HMENU popup) override { AppendMenuA(popup, MF_STRING, IDM_PROPERTIES, "&Properties"); }

    std::vector<int> executed;
};

// The windows opened from here on have the stand-in in the day view's slot.
void InstallStandIn()
{
    // Only the day view's entry is replaced; the rest of the factory stays as its constructor made
    // it. The call must come before the window is opened, because the panes are created during the
    // opening.
    KalPaneFactory factory;
    factory.dayView = [](OmbraKalender* k) { return new StandInPane(k); };
    SetKalPaneFactory(factory);
}

// ---- message 2045 as the window sends it while it opens ---------------------------------------

struct MenuImagesSeen {
    // Filled by the hook below. A picture takes two neighbouring ints in pairs, the command and
    // then the picture, so a count of 34 gives 68 values.
    int messages = 0;
    WPARAM count = 0;
    std::vector<int> pairs;
};
MenuImagesSeen* g_seen = nullptr;

// A WH_CALLWNDPROC hook sees each sent message before the window procedure does, which lets the
// test look at the message without taking it away from its receiver.
LRESULT CALLBACK WatchMenuImages(int code, WPARAM wParam, LPARAM lParam)
{
    auto* message = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && g_seen && message->message == KalWindow::kMsgMenuImages) {
        char name[32] = {};
        GetClassNameA(message->hwnd, name, sizeof name);
        // The number alone does not identify the message, since other window classes may use the
        // same value; only one that goes to a window of this class is counted.
        if (std::string(name) == "QUKalWindow") {
            ++g_seen->messages;
            g_seen->count = message->wParam;
            const int* pairs = reinterpret_cast<const int*>(message->lParam);
            // The values are copied at once because the pointer belongs to the message being sent.
            // The limit of 100 keeps a wrong count from reading far past the array; in that case
            // pairs stays empty and the comparison in the test fails.
            if (pairs && message->wParam <= 100)
                g_seen->pairs.assign(pairs, pairs + 2 * message->wParam);
        }
    }
    // The call is passed on in every case, so other hooks on the thread keep working.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Compares the menu bar with a full list, so an item that is added, dropped or renamed in the
// resource fails here until the list follows.
TEST_F(KalWindowMenuTest, TheWindowBringsMenu12WithItsPicturesToTheMainWindow)
{
    MenuImagesSeen seen;
    g_seen = &seen;
    // Installed before the window opens, because the message is sent during the opening. The hook
    // covers this thread only, which is why no module handle is needed.
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, &WatchMenuImages, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    KalWindow* window = OpenAsAdmin();
    // Hook and pointer are taken back before the next ASSERT: a failing ASSERT leaves the test at
    // once, and g_seen would then point to a local that is gone.
    UnhookWindowsHookEx(hook);
    g_seen = nullptr;
    ASSERT_NE(window, nullptr);

    // Message 2045 came once, with the 34 pairs of command and picture.
    EXPECT_EQ(seen.messages, 1);
    EXPECT_EQ(seen.count, 34u);
    EXPECT_EQ(seen.pairs, std::vector<int>(KalToolbar::MenuImages(), KalToolbar::MenuImages() + 68));

    HMENU bar = GetMenu(ApplicationManager::mainwin);
    ASSERT_NE(bar, nullptr);
    // The order matters beyond this test: the others reach the popups by position, for example 1
    // for Edit, 2 for View and 5 for the last one.
    ASSERT_EQ(GetMenuItemCount(bar), 6);
    const char* const popups[] = {"&Calendar", "&Edit", "&View", "&Settings", "&Database", "&?"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(MenuText(bar, i), popups[i]);
        EXPECT_NE(GetSubMenu(bar, i), nullptr) << i;
    }
    HMENU view = GetSubMenu(bar, 2);
    // Before the View popup has opened for the first time these are plain commands with ids of
    // their own. The opening turns the same three positions into submenus, which have no command
    // id.
    EXPECT_EQ(GetMenuItemID(view, 0), UINT(IDM_CURRENT_KAL));
    EXPECT_EQ(GetMenuItemID(view, 1), UINT(IDM_SHOW_KAL));
    EXPECT_EQ(GetMenuItemID(view, 2), UINT(IDM_KAL_SELECTIONS));
    EXPECT_EQ(MenuText(GetSubMenu(bar, 4), 0), "&Repair database");
    EXPECT_EQ(MenuText(GetSubMenu(bar, 4), 1), "&Backup database");
    EXPECT_EQ(MenuText(GetSubMenu(bar, 5), 0), "&Help");
    EXPECT_EQ(MenuText(GetSubMenu(bar, 5), 1), "&About");

    // Every command of the window's menu, with its text.
    std::map<UINT, std::string> items;
    Collect(bar, items);
    // The part after the tab is the shortcut shown at the right edge of the menu. Separators and
    // the titles of submenus are missing because Collect leaves them out.
    const std::map<UINT, std::string> expected = {
        {2233, "&Users"},
        {15022, "&Holidays"},
        {15023, "&Working-times"},
        {15024, "&Calendars"},
        {15025, "&Current calendar"},
        {15026, "&Day-view\tF2"},
        {15029, "S&ettings"},
        {15030, "New &appointment\tStrg+T"},
        {15031, "New &event\tStrg+R"},
        {15032, "New &task\tStrg+A"},
        {15033, "New recurring appointment"},
        {15034, "New recurring event"},
        {15035, "New recurring task"},
        {15036, "P&roperties\tStrg+E"},
        {15037, "Next day\tStrg+Right"},
        {15038, "Previous day\tStrg+Left"},
        {15039, "Next week\tStrg+Up"},
        {15040, "Previous week\tStrg+Down"},
        {15041, "Next month\tStrg+Page up"},
        {15042, "Previous month\tStrg+Page down"},
        {15043, "&End\tEsc"},
        {15044, "&Week-view\tF3"},
        {15045, "&Show calendar"},
        {15046, "&Copy\tStrg+C"},
        {15047, "C&ut\tStrg+X"},
        {15048, "&Paste\tStrg+V"},
        {15049, "&Print\tF10"},
        {15050, "&Horizontal arrangement"},
        {15055, "Delete old entries"},
        {15056, "Search for &free time\tStrg+F"},
        {15073, "&Full-screen task-view\tF4"},
        {16000, "&Refresh\tF5"},
        {16002, "&Search\tStrg+U"},
        {16003, "Search &Next\tStrg+W"},
        {16004, "&Today\tF9"},
        {16005, "Week-view &2 line"},
        {16006, "Week-view &1 line"},
        {16074, "To other &Tidora"},
        {16075, "To other &Recipient"},
        {16666, "Today + &Now\tShift+F9"},
        {17000, "&General"},
        {17001, "All from now on\tStrg+B"},
        {20666, "&Mark as completed\tStrg+L"},
        {20667, "Mark as pri&vate\tStrg+P"},
        {40002, "C&ountry"},
        {40003, "&Reminder"},
        {40004, "&Repair database"},
        {40005, "&Backup database"},
        {40006, "&Help"},
        {10000, "&About"},
        {40010, "&Set"},
        {40012, "&Accept"},
        {40013, "&Deny"},
        {40014, "&Remove"},
        {40019, "Open confirmations in current calendar"},
        {40020, "Open confirmations in current calendar"},
        {40021, "Open confirmations in current calendar"},
        {40022, "Denied confirmations"},
        {40023, "Denied confirmations"},
        {40024, "Denied confirmations"},
        {40025, "Open confirmations of the current user"},
        {40026, "Denied confirmations of the current user"},
        {40027, "Open confirmations of the current user"},
        {40028, "Denied confirmations of the current user"},
        {40029, "Open confirmations of the current user"},
        {40030, "Denied confirmations of the current user"},
        {40033, "&Current object"},
        {40034, "C&omplete calendar"},
        {40035, "&Import"},
        {40036, "Synchronize with Outlook"},
        {40037, "Refresh (Reset co&nnections)\tShift+F5"},
        {40039, "Synchronize with Tidora"},
        {40040, "Save settings for &user instead for workstation"},
        {40041, "&Predefined calendar selections"},
        {40042, "&None"},
        {40043, "&1"},
        {40044, "&2"},
        {40045, "&3"},
        {40046, "&4"},
        {40047, "&5"},
        {40048, "&6"},
        {40049, "&7"},
        {40050, "&8"},
        {40051, "&9"},
        {40052, "1&0"},
    };
    EXPECT_EQ(items, expected);

    // The confirmation searches: a submenu of the Edit menu, one submenu per kind.
    HMENU confirmations = SubmenuNamed(GetSubMenu(bar, 1), "Search for conf&irmations");
    ASSERT_NE(confirmations, nullptr);
    EXPECT_EQ(MenuText(confirmations, 0), "&Appointments");
    EXPECT_EQ(MenuText(confirmations, 1), "&Events");
    EXPECT_EQ(MenuText(confirmations, 2), "&Tasks");
    // Follows two levels by position: the second kind, Events, and its fourth entry. Several
    // confirmation commands share one text, so only the id tells them apart.
    EXPECT_EQ(GetMenuItemID(GetSubMenu(confirmations, 1), 3), 40028u);

    // The pictures: a command with a picture shows one, a command without none.
    auto picture = [](Place p) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        // Only the picture is asked for. The structure starts zeroed, so an item without a picture
        // leaves the handle null.
        info.fMask = MIIM_BITMAP;
        GetMenuItemInfoA(p.menu, UINT(p.position), TRUE, &info);
        return info.hbmpItem;
    };
    EXPECT_NE(picture(Find(bar, IDM_CUT)), nullptr);
    EXPECT_NE(picture(Find(bar, IDM_CONFIRM_REMOVE)), nullptr);
    EXPECT_NE(picture(Find(bar, IDM_DAYVIEW)), nullptr);
    EXPECT_EQ(picture(Find(bar, IDM_IMPORT)), nullptr);
    EXPECT_EQ(picture(Find(bar, IDM_HELP)), nullptr);
}

// With no pane to answer, the state pass has to grey the items and a command has to end without
// effect. The focus is therefore moved out of the panes before anything is opened.
TEST_F(KalWindowMenuTest, WithoutAFocusedPaneEveryItemIsGreyAndEveryCommandDropped)
{
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->GetFocusPane(), nullptr);   // the pane of the display mode after opening
    FocusOutsidePanes();
    EXPECT_EQ(window->GetFocusPane(), nullptr);
    HMENU bar = GetMenu(ApplicationManager::mainwin);
    ASSERT_EQ(GetMenuItemCount(bar), 6);
    HMENU edit = GetSubMenu(bar, 1);
    std::string notGrey;
    // The counter-check: some Edit items are enabled before the first opening, so the grey found
    // below comes from the state pass and not from the resource.
    EXPECT_FALSE(AllGrey(edit, notGrey));   // as the resource made it

    // Places 0 to 4 are the popups whose states follow the pane; place 5 is checked separately
    // below because it keeps its states.
    for (int place = 0; place < 5; ++place) {
        HMENU popup = GetSubMenu(bar, place);
        OpenPopup(popup, place);
        // The View popup's calendar submenus are built after its state pass; each gets its
        // own when it opens.
        if (place == 2)
            for (int sub = 0; sub < 3; ++sub)
                OpenPopup(GetSubMenu(popup, sub), sub);
        // AllGrey only appends, so without this the message of one popup would carry on into the
        // next.
        notGrey.clear();
        EXPECT_TRUE(AllGrey(popup, notGrey)) << "popup " << place << ": " << notGrey;
    }
    // A submenu two levels down gets its states when it opens itself.
    Place deep = Find(edit, IDM_CONFSEARCH_TASK_OPEN);
    ASSERT_NE(deep.menu, nullptr);
    OpenPopup(deep.menu, 2);
    notGrey.clear();
    EXPECT_TRUE(AllGrey(deep.menu, notGrey)) << notGrey;
    // "&?" stays as the resource made it, "&About" too.
    HMENU help = GetSubMenu(bar, 5);
    OpenPopup(help, 5);
    EXPECT_FALSE(IsGrey(help, 0));
    EXPECT_FALSE(IsGrey(help, 1));

    // Buttons that follow the pane: grey and not pressed; date, new-object and refresh buttons
    // stay enabled.
    window->UpdateToolbar();
    HWND bar2 = ApplicationManager::toolwin;
    // The comparison is with the whole state, not one bit: grey alone, with neither the enabled
    // nor the pressed flag. An id that the toolbar does not have answers -1 and fails as well.
    for (const KalToolbarStateButton& b : KalToolbar::StateButtons())
        EXPECT_EQ(SendMessageA(bar2, TB_GETSTATE, WPARAM(b.buttonId), 0), TBSTATE_INDETERMINATE) << b.buttonId;
    for (int id : {100, 101, 102, 103, 104, 105, 107, 108, 109, 110, 111, 112, 113})
        EXPECT_EQ(SendMessageA(bar2, TB_GETSTATE, WPARAM(id), 0), TBSTATE_ENABLED) << id;

    // A command, a pressed button and a context menu with nothing to take them.
    SendMessageA(ApplicationManager::mainwin, WM_COMMAND, IDM_NEW_APPOINTMENT, 0);
    SendMessageA(window->GetHwnd(), KalWindow::kMsgButton, 107, 0);
    // The calendar window is still there and no second one has come up, so the dropped messages
    // had no effect on the number of windows.
    EXPECT_EQ(CalendarWindows(), 1);
}

TEST_F(KalWindowMenuTest, AFocusedPaneTakesCommandsAndDecidesMenuItemsAndButtons)
{
    InstallStandIn();
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    HWND main = ApplicationManager::mainwin;
    ASSERT_NE(g_standIn, nullptr);
    StandInPane& pane = *g_standIn;
    EXPECT_EQ(GetFocus(), pane.GetWindow());   // the day view has the focus after opening
    EXPECT_EQ(window->GetFocusPane(), &pane);

    // Menu commands and pressed buttons reach the pane; other ids and notifications do not.
    SendMessageA(main, WM_COMMAND, IDM_CUT, 0);
    // The other way a toolbar press arrives: the main window gets the button id with the toolbar's
    // handle in lParam. Button 115 is Cut, so it must reach the pane as IDM_CUT and not as 115.
    SendMessageA(main, WM_COMMAND, MAKEWPARAM(115, BN_CLICKED), reinterpret_cast<LPARAM>(ApplicationManager::toolwin));
    SendMessageA(window->GetHwnd(), KalWindow::kMsgButton, 114, 0);
    // 99 and 134 lie just outside the button range 100 to 133, so neither may reach the pane.
    SendMessageA(window->GetHwnd(), KalWindow::kMsgButton, 99, 0);
    SendMessageA(window->GetHwnd(), KalWindow::kMsgButton, 134, 0);
    // The high word 1 marks a notification from a control. A menu command has 0 there, so this
    // must not be taken for Copy.
    SendMessageA(window->GetHwnd(), WM_COMMAND, MAKEWPARAM(IDM_COPY, 1), 0);
    // Three of the six messages arrive: Cut from the menu, Cut from button 115 and the member
    // command from button 114.
    EXPECT_EQ(pane.executed, (std::vector<int>{IDM_CUT, IDM_CUT, IDM_SHOW_MEMBER}));

    // The focus in a child or grandchild of the pane is the pane's; one level deeper is not.
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, pane.GetWindow(), nullptr, Instance(), nullptr);
    HWND grandchild = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, child, nullptr, Instance(), nullptr);
    HWND deeper = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, grandchild, nullptr, Instance(), nullptr);
    SetFocus(grandchild);
    EXPECT_EQ(window->GetFocusPane(), &pane);
    SetFocus(deeper);
    EXPECT_EQ(window->GetFocusPane(), nullptr);
    pane.executed.clear();
    // The same command that reached the pane above is dropped now, so routing looks at the focus
    // when the command comes and not at an earlier pane.
    SendMessageA(main, WM_COMMAND, IDM_CUT, 0);
    EXPECT_TRUE(pane.executed.empty());
    // The menu and button checks that follow need the pane to have the focus again.
    SetFocus(pane.GetWindow());

    // Menu states: the pane's own answers, then the window's.
    HMENU bar = GetMenu(main);
    OpenPopup(GetSubMenu(bar, 1), 1);
    struct Expect {
        UINT id;
        bool grey, checked;
    };
    // Find searches the whole bar, so one list may mix items of several popups, provided that each
    // has been opened before. A failing ASSERT leaves only this lambda: the rest of its list is
    // skipped and the test goes on.
    auto expectStates = [&](std::initializer_list<Expect> expectations) {
        for (const Expect& e : expectations) {
            Place p = Find(bar, e.id);
            ASSERT_NE(p.menu, nullptr) << e.id;
            EXPECT_EQ(IsGrey(p.menu, p.position), e.grey) << e.id;
            EXPECT_EQ(IsChecked(p.menu, p.position), e.checked) << e.id;
        }
    };
    expectStates({
        {IDM_CUT, false, false},
        {IDM_COPY, true, false},
        {IDM_COMPLETED, false, true},
        {IDM_PRIVATE, true, false},
        {IDM_SEARCH, false, false},
        {IDM_SEARCH_NEXT, true, false},
        {IDM_DELETE_OLD, false, false},
    });
    OpenPopup(GetSubMenu(bar, 2), 2);
    OpenPopup(GetSubMenu(bar, 3), 3);
    // The window stands in the day view, so that item is checked and the week view is merely
    // enabled; the one-line arrangement of the week view is grey.
    expectStates({
        {IDM_DAYVIEW, false, true},
        {IDM_WEEKVIEW, false, false},
        {IDM_HORIZONTAL, false, true},
        {IDM_WEEK_ONE_LINE, true, false},
        {IDM_SAVE_PER_USER, false, false},
        {IDM_USERS, false, false},
        {IDM_REMINDER_KAL, false, false},
    });

    // "Search next" once a search has started.
    window->GetSearch().ProgressMax = 1;
    OpenPopup(GetSubMenu(bar, 1), 1);
    Place next = Find(bar, IDM_SEARCH_NEXT);
    EXPECT_FALSE(IsGrey(next.menu, next.position));
    // Put back to 0, since the button list below expects 125, "Continue search", to be grey.
    window->GetSearch().ProgressMax = 0;

    // Buttons: the pane's and the window's answers; the day view button pressed in mode 0.
    window->UpdateToolbar();
    HWND tools = ApplicationManager::toolwin;
    struct ButtonExpect {
        int id;
        LRESULT state;
    };
    // The state is built from both answers: 121 is enabled (1) and checked (1), hence both flags;
    // 115 is enabled but not checked; 116 is refused by the base and so grey.
    const ButtonExpect buttons[] = {
        {115, TBSTATE_ENABLED},
        {116, TBSTATE_INDETERMINATE},
        {121, TBSTATE_ENABLED | TBSTATE_CHECKED},
        {122, TBSTATE_INDETERMINATE},
        {127, TBSTATE_ENABLED | TBSTATE_CHECKED},
        {128, TBSTATE_ENABLED},
        {129, TBSTATE_ENABLED},
        {106, TBSTATE_ENABLED},
        {125, TBSTATE_INDETERMINATE},
        {130, TBSTATE_INDETERMINATE},
    };
    for (const ButtonExpect& b : buttons)
        EXPECT_EQ(SendMessageA(tools, TB_GETSTATE, WPARAM(b.id), 0), b.state) << b.id;
    // Once the focus is elsewhere the same update makes them grey again.
    FocusOutsidePanes();
    window->UpdateToolbar();
    // Button 127 was enabled and pressed a moment ago. Grey alone means that the update also took
    // the pressed flag away.
    EXPECT_EQ(SendMessageA(tools, TB_GETSTATE, 127, 0), TBSTATE_INDETERMINATE);
}

// ---- the toolbar ---------------------------------------------------------------------------------

std::string Tooltip(int buttonId)
{
    // Imitates the request a tooltip control sends when it needs its text, so no mouse has to
    // hover over a button.
    NMTTDISPINFOA request = {};
    request.hdr.hwndFrom = nullptr;
    request.hdr.idFrom = UINT_PTR(buttonId);
    request.hdr.code = TTN_GETDISPINFOA;
    // If the handler pointed lpszText at this buffer without writing to it, "stale" would come
    // back and the comparison would fail.
    lstrcpyA(request.szText, "stale");
    SendMessageA(ApplicationManager::mainwin, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
    // The text may lie in the request itself, which ends with this function, so it is returned as
    // a copy. A pointer left null counts as no text.
    return request.lpszText ? request.lpszText : "";
}

// Checks the toolbar against the table it is built from, then closes the window to see that the
// main window gives up buttons and tooltips again.
TEST_F(KalWindowMenuTest, TheToolbarShowsTheWindowsButtonsAndTooltipsWhileItIsActive)
{
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    Pump();
    HWND tools = ApplicationManager::toolwin;
    ASSERT_EQ(SendMessageA(tools, TB_BUTTONCOUNT, 0, 0), 43);
    auto entries = KalToolbar::Entries();
    for (int i = 0; i < 43; ++i) {
        TBBUTTON b = {};
        ASSERT_TRUE(SendMessageA(tools, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b)));
        EXPECT_EQ(b.idCommand, entries[size_t(i)].buttonId) << i;
        // Id 0 in the table is a separator. It has no picture to compare, so only its style is
        // checked.
        if (entries[size_t(i)].buttonId == 0) {
            EXPECT_TRUE(b.fsStyle & TBSTYLE_SEP) << i;
        } else {
            EXPECT_EQ(b.iBitmap, entries[size_t(i)].bitmap) << i;
            EXPECT_EQ(b.fsState, TBSTATE_ENABLED) << i;
        }
    }
    // 99 and 134 are the neighbours of the first and last button id, and both must give an empty
    // text.
    const std::map<int, std::string> tooltips = {
        {100, "Previous month"},
        {101, "Previous week"},
        {102, "Previous day"},
        {103, "Next day"},
        {104, "Next week"},
        {105, "Next month"},
        {106, "Properties"},
        {107, "New appointment"},
        {108, "New event"},
        {109, "New task"},
        {110, "New recurring appointment"},
        {111, "New recurring event"},
        {112, "New recurring task"},
        {113, "Refresh view"},
        {114, "Access member"},
        {115, "Cut"},
        {116, "Copy"},
        {117, "Paste"},
        {118, "Print"},
        {119, "Jumps to the current date and time"},
        {120, "Refreshes the display with all connected calendars"},
        {121, "Changes the complete-marker"},
        {122, "Changes the private-marker"},
        {123, "Search"},
        {124, "Search for free time"},
        {125, "Continue search"},
        {126, "Seach for relevant confirmations from today on"},
        {127, "Day-view"},
        {128, "Week-view"},
        {129, "Full-screen Task-View"},
        {130, "Set Confirmation marker"},
        {131, "Accept confirmation"},
        {132, "Deny confirmation"},
        {133, "Delete confirmation"},
        {99, ""},
        {134, ""},
    };
    for (const auto& [id, text] : tooltips)
        EXPECT_EQ(Tooltip(id), text) << id;
    EXPECT_EQ(std::string(window->GetToolTip(114).GetS()), "Access member");

    // Without a calendar window the main window shows no buttons of one.
    SendMessageA(window->GetHwnd(), WM_CLOSE, 0, 0);
    // Lets the messages left over from closing run before the buttons are counted.
    Pump();
    EXPECT_EQ(SendMessageA(tools, TB_BUTTONCOUNT, 0, 0), 0);
    EXPECT_EQ(Tooltip(115), "");
}

// ---- the View menu's calendar submenus --------------------------------------------------------

void AddSelection(FileSet* fs, int32_t id, const char* name, int32_t kind, int32_t platz, int32_t login)
{
    // Every change of a row runs inside a subtransaction. A failing ASSERT returns only from this
    // helper, so the calling test carries on without the selection.
    ASSERT_EQ(DataBase::beginsubtransaction(0, 0), 0);
    KalKey key;
    key.Long(id);
    {
        // The inner block ends the row's life before the subtransaction is ended. The id is new,
        // and a usable row is expected for it all the same.
        KalRow row = KalRow::ByKey(fs, KalTable::CalendarSelection, key.Data());
        ASSERT_TRUE(row);
        // Field 2 is the name, 3 the kind, 4 the workstation key and 5 the login. As the View menu
        // test shows, kind 0 is listed by workstation, 1 by login and 2 for everybody; kinds 3 and
        // 7 are not listed.
        row.SetText(2, name);
        row.Set(3, kind);
        row.Set(4, platz);
        row.Set(5, login);
        EXPECT_EQ(row.Save(), 0);
    }
    DataBase::endsubtransaction(nullptr, 0);
}

// One menu item as the user sees it. The defaulted comparison lets whole menus be compared as
// vectors, and the output operator below makes a mismatch readable in the test log.
struct Shown {
    std::string text;
    UINT id;
    bool grey, checked;
    bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.text << " " << s.id << (s.grey ? " grey" : "") << (s.checked ? " checked" : "");
}

std::vector<Shown> Items(HMENU menu)
{
    std::vector<Shown> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        items.push_back({MenuText(menu, i), GetMenuItemID(menu, i), IsGrey(menu, i), IsChecked(menu, i)});
    return items;
}

// Opens the same popup several times with changed data in between. The submenus must follow the
// data, while the popup keeps its number of items.
TEST_F(KalWindowMenuTest, TheViewMenuListsTheCalendarsAndSelectionsAnewAtEveryOpening)
{
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    OmbraKalender& kalender = window->GetKalender();
    // Branch and R&D differ from Office in one point each: Branch has a server name and R&D is not
    // shown. The grey flags below depend on these two points.
    AddCalendar(kalender, "Branch", "remote.example", 1);
    AddCalendar(kalender, "R&D", "", 0);
    FileSet* fs = kalender.GetFileSet();
    AddSelection(fs, 501, "Here", 0, 5, 0);   // this workstation: number 4, key 5
    // Key 4 equals this workstation's number but not its key, which is the number plus one, so the
    // entry must stay out of the list.
    AddSelection(fs, 502, "Elsewhere", 0, 4, 0);
    AddSelection(fs, 503, "Mine", 1, 0, adminId);
    AddSelection(fs, 504, "Someone's", 1, 0, adminId + 100);
    AddSelection(fs, 505, "Everybody", 2, 0, 0);
    // Workstation key and login both fit, so only the unknown kind 3 can keep this one out.
    AddSelection(fs, 506, "Never", 3, 5, adminId);

    HMENU bar = GetMenu(ApplicationManager::mainwin);
    HMENU view = GetSubMenu(bar, 2);
    // Taken before the first opening: the three submenus must replace the three commands in place.
    // Adding them instead would make the popup grow with every opening.
    int viewItems = GetMenuItemCount(view);
    OpenPopup(view, 2);
    ASSERT_EQ(GetMenuItemCount(view), viewItems);
    EXPECT_EQ(MenuText(view, 0), "&Current calendar");
    EXPECT_EQ(MenuText(view, 1), "&Show calendars");
    EXPECT_EQ(MenuText(view, 2), "Predefined calendar selections");
    HMENU current = GetSubMenu(view, 0), shown = GetSubMenu(view, 1), selections = GetSubMenu(view, 2);
    ASSERT_TRUE(current && shown && selections);
    // The ids are 6000 plus the calendar's index. Office is checked as the current calendar,
    // Branch is grey for its server and R&D because it is not shown. The doubled ampersand makes
    // the menu draw a plain one instead of underlining the D.
    EXPECT_EQ(
        Items(current),
        (std::vector<Shown>{{"Office", 6000, true, true}, {"Branch", 6001, true, false}, {"R&&D", 6002, true, false}}));
    // Here the ids are 7000 plus the index and the check mark means shown. The current calendar is
    // grey, while the other two can be switched on or off.
    EXPECT_EQ(Items(shown),
              (std::vector<Shown>{
                  {"Office", 7000, true, true}, {"Branch", 7001, false, true}, {"R&&D", 7002, false, false}}));
    // The ids count the listed selections and not the stored ones: 503 is the second that fits and
    // gets 8001. The nameless entry with id 0 is the separator before Configure.
    EXPECT_EQ(Items(selections), (std::vector<Shown>{{"Here", 8000, false, false},
                                                     {"Mine", 8001, false, false},
                                                     {"Everybody", 8002, false, false},
                                                     {"", 0, false, false},
                                                     {"Configure", 8901, false, false}}));
    // Leads from a menu id back to the stored selection: 8001 - 8000 = 1, and entry 1 is 503. The
    // list must be in the same order as the menu.
    EXPECT_EQ(window->GetKalSelectionIds(), (std::vector<int32_t>{501, 503, 505}));

    // A calendar added, one shown, a selection gone: the next opening shows them.
    AddCalendar(kalender, "Later", "", 1);
    for (OmbraBenutzer* k = kalender.GetBenutzer(); k; k = k->GetNext())
        if (std::string(k->GetText().GetS()) == "R&D")
            k->SetShow(1);
    ASSERT_EQ(DataBase::beginsubtransaction(0, 0), 0);
    KalKey key;
    key.Long(503);
    {
        KalRow row = KalRow::ByKey(fs, KalTable::CalendarSelection, key.Data());
        row.Set(3, 7);   // no kind that shows
        EXPECT_EQ(row.Save(), 0);
    }
    DataBase::endsubtransaction(nullptr, 0);
    OpenPopup(view, 2);
    ASSERT_EQ(GetMenuItemCount(view), viewItems);
    // The submenus are fetched from the popup again, since an opening may have replaced the
    // earlier handles. R&D is shown now and no longer grey; Later is shown and has no server, so
    // it can be chosen at once.
    EXPECT_EQ(Items(GetSubMenu(view, 0)), (std::vector<Shown>{{"Office", 6000, true, true},
                                                              {"Branch", 6001, true, false},
                                                              {"R&&D", 6002, false, false},
                                                              {"Later", 6003, false, false}}));
    std::vector<Shown> shownAgain = Items(GetSubMenu(view, 1));
    ASSERT_EQ(shownAgain.size(), 4u);
    EXPECT_EQ(shownAgain[2], (Shown{"R&&D", 7002, false, true}));
    // With 503 gone, 505 moves up to index 1, so the same menu id 8001 now means another
    // selection.
    EXPECT_EQ(window->GetKalSelectionIds(), (std::vector<int32_t>{501, 505}));

    // Another popup that opens at place 2 (a submenu of the Edit menu) is left alone.
    Place deep = Find(GetSubMenu(bar, 1), IDM_CONFSEARCH_APPOINTMENT_OPEN);
    ASSERT_NE(deep.menu, nullptr);
    HMENU confirmations = SubmenuNamed(GetSubMenu(bar, 1), "Search for conf&irmations");
    ASSERT_NE(confirmations, nullptr);
    OpenPopup(confirmations, 2);
    // Had place 2 alone been taken as the sign of the View popup, the first three entries here
    // would have been replaced by calendar lists. The same handle, text and count show that they
    // were not.
    EXPECT_EQ(GetSubMenu(confirmations, 0), deep.menu);
    EXPECT_EQ(MenuText(confirmations, 0), "&Appointments");
    EXPECT_EQ(GetMenuItemCount(deep.menu), 4);

    // Maximised, the child's system menu stands first in the bar: the View popup comes at
    // place 3 and is still the View popup.
    ApplicationManager::ShowWindow(window->GetHwnd(), 3);
    Pump();
    bar = GetMenu(ApplicationManager::mainwin);
    int place = -1;
    // Finds the popup by its handle, because its position is the very thing that maximising
    // changes.
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
        if (GetSubMenu(bar, i) == view)
            place = i;
    EXPECT_EQ(place, 3);
    AddCalendar(kalender, "Maximised", "", 1);
    OpenPopup(view, place);
    // Office, Branch, R&D, Later and the calendar just added make five, so the lists were rebuilt
    // although the popup opened at place 3.
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(view, 0)), 5);
    // The Settings popup, at place 4 now, gets the state pass of place 3.
    FocusOutsidePanes();
    OpenPopup(GetSubMenu(bar, 4), 4);
    Place users = Find(bar, IDM_USERS);
    EXPECT_TRUE(IsGrey(users.menu, users.position));
}

// ---- menus opened for real -------------------------------------------------------------------

struct MenuRun {
    // Ticks of the 30 ms timer, counted from its start; they limit how long DriveMenu waits for a
    // menu to appear.
    int ticks = 0;
    DWORD started = 0;
    DWORD hold = 0;   // ms to keep the menu open (a screenshot from outside)
    bool sawMenu = false;
    bool openedSubmenu = false;
    bool closeWindow = false;   // close the calendar window while its context menu is open
    HWND calendar = nullptr;
    // The items as they stood when the menu was first seen. The vector grey is filled in step with
    // it, so one index fits both.
    std::vector<std::string> texts;
    std::vector<bool> grey;
};
MenuRun* g_run = nullptr;

// An open menu runs its own message loop inside the call that opened it, and that loop still
// delivers timer messages. So this callback can look at the menu and end it while the test waits.
// It does one step per tick and returns.
VOID CALLBACK DriveMenu(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_run)
        return;
    ++g_run->ticks;
    HWND popup = VisibleMenuWindow();
    if (!popup) {
        // Gives up after about six seconds (200 ticks of 30 ms), so that a menu which never
        // becomes visible cannot hang the test.
        if (g_run->ticks > 200)
            EndMenu();
        return;
    }
    if (!g_run->sawMenu) {
        g_run->sawMenu = true;
        g_run->started = GetTickCount();
        // Asks the popup window for its menu handle; with that the items can be read like those of
        // any other menu.
        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
        for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
            g_run->texts.push_back(MenuText(menu, i));
            g_run->grey.push_back(GetMenuItemID(menu, i) != 0 && IsGrey(menu, i));   // separators: false
        }
        if (g_run->closeWindow)
            PostMessageA(g_run->calendar, WM_CLOSE, 0, 0);
        return;
    }
    // Only for a run with a hold time. The 300 ms give the menu time to appear before the keys are
    // sent.
    if (g_run->hold && !g_run->openedSubmenu && GetTickCount() - g_run->started > 300) {
        // Open the first item's submenu so that the picture shows a calendar list too.
        g_run->openedSubmenu = true;
        PostMessageA(ApplicationManager::mainwin, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(ApplicationManager::mainwin, WM_KEYDOWN, VK_RIGHT, 0);
        return;
    }
    // The unsigned difference stays right even when the tick counter wraps. With a hold of 0 the
    // menu ends on the first tick after the one that read it.
    if (GetTickCount() - g_run->started >= g_run->hold)
        EndMenu();
}

// Goes the way of a user, through the keyboard and the menu bar, to show that the system's own
// opening message also reaches the calendar window.
TEST_F(KalWindowMenuTest, OpeningTheViewMenuFromTheMenuBarBuildsItsCalendarSubmenus)
{
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    AddCalendar(window->GetKalender(), "Meeting rooms", "", 1);
    AddCalendar(window->GetKalender(), "Branch office", "remote.example", 1);
    AddSelection(window->GetKalender().GetFileSet(), 601, "Whole team", 2, 0, 0);
    MoveWindow(window->GetHwnd(), 10, 10, 700, 420, TRUE);
    FocusOutsidePanes();
    HMENU view = GetSubMenu(GetMenu(ApplicationManager::mainwin), 2);
    // No submenu exists yet, so the ones found after the run were built by this opening.
    ASSERT_EQ(GetSubMenu(view, 0), nullptr);

    MenuRun run;
    run.hold = ScreenshotHold();
    g_run = &run;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveMenu);
    // Opens the popup whose mnemonic is V, as Alt+V does. It is posted because a sent message
    // would not return before the menu had ended.
    PostMessageA(ApplicationManager::mainwin, WM_SYSCOMMAND, SC_KEYMENU, 'v');
    DWORD start = GetTickCount();
    // Ends when the menu has been seen and is gone again, or after five seconds plus the hold
    // time, so a menu that never opens fails the ASSERT below instead of hanging.
    while (GetTickCount() - start < 5000 + run.hold && !(run.sawMenu && !VisibleMenuWindow())) {
        Pump();
        Sleep(10);
    }
    // Timer and pointer are taken back before the first ASSERT, because run is a local and a late
    // tick must not reach it after the test has returned.
    KillTimer(nullptr, timer);
    g_run = nullptr;
    ASSERT_TRUE(run.sawMenu);
    // The opening reached the calendar window through the main window: the submenus exist.
    ASSERT_NE(GetSubMenu(view, 0), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(view, 0)), 3);
    EXPECT_EQ(MenuText(GetSubMenu(view, 2), 0), "Whole team");
    ASSERT_GE(run.texts.size(), 5u);
    // Position 4 lies behind the three calendar submenus. Its state was read while the menu was
    // open; it is grey because the focus is outside the panes.
    EXPECT_EQ(run.texts[4], "&Day-view\tF2");
    EXPECT_TRUE(run.grey[4]);
}

TEST_F(KalWindowMenuTest, TheContextMenuHoldsThePanesItemsThenTheWindowsOwn)
{
    InstallStandIn();
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    FocusOutsidePanes();
    // TrackContextMenu returns only when the menu has ended, so the timer that ends it must be
    // running before the call. The final Pump handles what was posted meanwhile, such as the rest
    // of a close.
    auto track = [&](MenuRun& run) {
        g_run = &run;
        UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveMenu);
        window->TrackContextMenu(200, 200);
        KillTimer(nullptr, timer);
        g_run = nullptr;
        Pump();
    };
    // No focused pane: the window's six items, all grey.
    MenuRun plain;
    track(plain);
    ASSERT_TRUE(plain.sawMenu);
    EXPECT_EQ(plain.texts,
              (std::vector<std::string>{"New &Appointment", "New &Event", "New &Task", "", "&Day-view", "&Week-view"}));
    // The false in the fourth place is the separator, for which DriveMenu records no grey state.
    EXPECT_EQ(plain.grey, (std::vector<bool>{true, true, true, false, true, true}));
    // A focused pane puts its items first; the states come from it and the window.
    ASSERT_NE(g_standIn, nullptr);
    SetFocus(g_standIn->GetWindow());
    MenuRun withPane;
    withPane.hold = ScreenshotHold();
    // Marked as already done, so DriveMenu skips the step that sends the arrow keys.
    withPane.openedSubmenu = true;   // a screenshot shows the menu itself
    track(withPane);
    EXPECT_EQ(withPane.texts.size(), 7u);
    EXPECT_EQ(withPane.texts.front(), "&Properties");
    EXPECT_EQ(withPane.grey, (std::vector<bool>{false, false, false, false, false, false, false}));
    // The window closed while its context menu is open goes when the menu has ended.
    MenuRun closing;
    closing.closeWindow = true;
    // The handle is stored beforehand, since DriveMenu needs it for the close. The window must not
    // be used once track has returned, so only the count is checked.
    closing.calendar = window->GetHwnd();
    track(closing);
    EXPECT_EQ(CalendarWindows(), 0);
}

}   // namespace
