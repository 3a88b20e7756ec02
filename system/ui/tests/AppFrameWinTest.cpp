// The application frame under Wine: the main window, program windows in its MDI client with
// their menus and toolbar buttons, message translation, dialog objects, string resources, the
// wait window and dynamic dialogs.
#include "AMInst.h"
#include "AppDialogObject.h"
#include "AppDyna.h"
#include "AppObjectToolbar.h"
#include "AppWindowObject.h"
#include "ApplicationManager.h"
#include "FileManager.h"
#include "MReact.h"
#include "ResString.h"
#include "SysWait.h"

#include <gtest/gtest.h>

#include <prsht.h>

#include <string>
#include <vector>

namespace {

// Works through the messages waiting now and returns when the queue is empty, without blocking. It
// follows the same order as a program's loop: the framework looks at a message first, and what it
// did not use is translated and dispatched.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!ApplicationManager::AMTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// Pumps until done() holds or 5 s have passed: under Wine an activation may arrive later
// (through the display server) when the machine is busy.
template <class Done>
void PumpUntil(Done done)
{
    // At most 500 rounds of 10 ms. The condition is tested again after pumping so that no time is
    // slept away once it holds; it is called often and should have no side effects.
    for (int i = 0; i < 500 && !done(); ++i) {
        Pump();
        if (!done())
            Sleep(10);
    }
}

// Writes the thread's own key table, which GetKeyState reads, so the test can pretend Ctrl is held
// without a real key press. Shift and Alt are cleared to make the combination plain Ctrl. The
// change stays until the next call, so a test has to release the key again.
void SetControlKey(bool down)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    // The high bit of an entry means that the key is down.
    state[VK_CONTROL] = down ? 0x80 : 0;
    state[VK_SHIFT] = 0;
    state[VK_MENU] = 0;
    SetKeyboardState(state);
}

HINSTANCE Instance()
{
    return GetModuleHandleA(nullptr);
}

// Counts the runs of CountReaction. Tests set it to 0 before they use it, as it outlives a single
// test.
int g_reactions = 0;
void CountReaction()
{
    ++g_reactions;
}

// Supplies the one toolbar entry the button counts below start from; its key is F1 together with
// Ctrl.
class TestToolbar : public AppObjectToolbar {
public:
    explicit TestToolbar(MReact* reaction) { AddEntry("New Calendar-Window (Strg+F1)", VK_F1, reaction); }
};

// A program window made through CreateWindowAppl; records what the frame sends it.
struct ChildRecord {
    // What GetCreateParam took out of the creation record, to be compared with the pointer passed
    // to CreateWindowAppl.
    void* createParam = nullptr;
    // Message number and wParam in the order of arrival.
    std::vector<std::pair<UINT, WPARAM>> messages;
};
// Where ChildProc records. It points to a local variable of the running test, so it is set before
// the first window is made and cleared at the test's end; while it is null, messages are not
// recorded.
ChildRecord* g_child = nullptr;

LRESULT CALLBACK ChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only looks at the message, which then goes on to the default processing; without that the
    // window would not be created.
    if (message == WM_NCCREATE && g_child)
        g_child->createParam = ApplicationManager::GetCreateParam(lParam);
    // The three kinds of message the frame passes on to a program window are kept and answered
    // here. The rest takes the default path, which an MDI child needs for its activation, menu and
    // size.
    if (g_child && (message == 2027 || message == 2028 || message == WM_COMMAND)) {
        g_child->messages.push_back({message, wParam});
        if (message == 2027) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            // 118 is the button the test asks about; another number gets "?". The copy is cut to
            // the size of the buffer.
            lstrcpynA(info->szText, wParam == 118 ? "Print" : "?", sizeof(info->szText));
        }
        return 0;
    }
    return ApplicationManager::DefWindowProcAppl(hwnd, message, wParam, lParam);
}

void RegisterChildClass()
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ChildProc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "FrameTestChild";
    RegisterClassExA(&wc);
}

// Counts separators too, since the toolbar control treats them as buttons.
int ToolbarButtons()
{
    return int(SendMessageA(ApplicationManager::toolwin, TB_BUTTONCOUNT, 0, 0));
}

}   // namespace

// Follows the frame from its building to its end: the windows it creates, the status line, the
// registered AMInst, and the closing, after which the static handles must be null again.
TEST(AppFrame, MainWindowIsBuiltAndClosesTheLoop)
{
    FileManager files;
    {
        // The inner block ends the manager's life before the last check, which expects that no
        // instance is registered any more.
        ApplicationManager manager("Tidora", 0, Instance());
        EXPECT_EQ(ApplicationManager::GetInstance(), &manager);
        ASSERT_EQ(manager.BuildMainTools(), 0);
        HWND main = ApplicationManager::mainwin;
        ASSERT_NE(main, nullptr);
        // The class other programs find the frame by (FindWindow could meet the frame of another
        // program on the same desktop, such as a test running beside this one).
        char className[32] = {};
        GetClassNameA(main, className, sizeof(className));
        EXPECT_STREQ(className, "QuillaMain");
        char title[32] = {};
        GetWindowTextA(main, title, sizeof(title));
        EXPECT_STREQ(title, "Tidora");
        EXPECT_EQ(FindWindowExA(main, nullptr, "MDIClient", nullptr), ApplicationManager::mdiwin);
        ASSERT_NE(ApplicationManager::toolwin, nullptr);
        ASSERT_NE(ApplicationManager::statuswin, nullptr);
        // The status line is divided into three parts; the text checks below use part 0.
        EXPECT_EQ(SendMessageA(ApplicationManager::statuswin, SB_GETPARTS, 0, 0), 3);
        EXPECT_EQ(ApplicationManager::SetStatusText(0, "Order printer paper"), 0);
        EXPECT_EQ(ApplicationManager::GetStatusText(0), "Order printer paper");
        EXPECT_EQ(ApplicationManager::SetStatusText(0, "Order printer paper"), 0);   // unchanged: no write
        EXPECT_EQ(ApplicationManager::GetSystemDll(), Instance());

        AMInst instance("qu_frame_test.ini");
        ApplicationManager::SetAMInst(&instance);
        EXPECT_EQ(ApplicationManager::aminst, &instance);
        EXPECT_EQ(AMInst::GetCurrent(), &instance);
        // Taken back while the instance still exists, because the local object is gone at the end
        // of the block.
        ApplicationManager::SetAMInst(nullptr);

        // SendMessage returns after the close has been handled, so the window and the handles can
        // be checked directly.
        SendMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(main));
        EXPECT_EQ(ApplicationManager::mainwin, nullptr);
        EXPECT_EQ(ApplicationManager::mdiwin, nullptr);
        MSG msg;
        // Closing posts WM_QUIT for the program's loop. Taking it out proves that it was posted
        // and keeps it from ending a loop in a later test on this thread.
        EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
    EXPECT_EQ(ApplicationManager::GetInstance(), nullptr);
}

// Follows the frame through changes of the active window. Menu and toolbar belong to the active
// program window: with the first child the toolbar shows 5 buttons, with the second, which brings
// none, 1, and after switching back 5 again. Between these steps the test checks that tooltips,
// button presses and menu commands reach the child.
TEST(AppFrame, ProgramWindowsBringTheirObjectMenuAndToolbar)
{
    FileManager files;
    ApplicationManager manager("Tidora", 0, Instance());
    MReactProc reaction(&CountReaction);
    // Handed over before BuildMainTools, so the entry is already in the toolbar at the first
    // count.
    manager << new TestToolbar(&reaction);
    ASSERT_EQ(manager.BuildMainTools(), 0);
    RegisterChildClass();
    ChildRecord record;
    // Must be set before the window is made, because WM_NCCREATE arrives during the creation.
    g_child = &record;
    EXPECT_EQ(ToolbarButtons(), 1);   // the toolbar object's entry

    TBBUTTON buttons[3] = {{0, 0, TBSTATE_ENABLED, BTNS_SEP, {0}, 0, 0},
                           {71, 118, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
                           {7, 115, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0}};
    HMENU menu = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 15036, "&Properties");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Calendar");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Window");
    // Its address serves as the creation parameter; the value 7 is not looked at.
    int object = 7;
    HWND child = ApplicationManager::CreateWindowAppl("FrameTestChild", "Calendar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                                      0, 300, 200, menu, Instance(), &object, nullptr, buttons, 3, 0);
    ASSERT_NE(child, nullptr);
    // The frame takes over the menu when the child becomes active, which may come after the
    // creation has returned.
    PumpUntil([&] { return GetMenu(ApplicationManager::mainwin) == menu; });
    EXPECT_EQ(record.createParam, &object);
    EXPECT_EQ(GetParent(child), ApplicationManager::mdiwin);
    EXPECT_TRUE(GetWindowLongPtrA(child, GWL_EXSTYLE) & WS_EX_MDICHILD);
    EXPECT_EQ(ToolbarButtons(), 1 + 1 + 3);   // entry, separator, the child's three
    EXPECT_EQ(GetMenu(ApplicationManager::mainwin), menu);

    // The toolbar's tooltip request and button press reach the active child.
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = ApplicationManager::toolwin;
    info.hdr.idFrom = 118;
    info.hdr.code = TTN_GETDISPINFOA;
    // Sends by hand the notification a toolbar tooltip would send. The frame asks the active child
    // with message 2027, and the child's text must come back in the same structure.
    SendMessageA(ApplicationManager::mainwin, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(info.lpszText, "Print");
    // This number belongs to the toolbar object's entry, so the frame answers with the entry's
    // text and ChildProc, which knows "?" for it, is not the source.
    info.hdr.idFrom = ApplicationManager::kCmdEntryFirst;
    SendMessageA(ApplicationManager::mainwin, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(info.szText, "New Calendar-Window (Strg+F1)");
    // Removes what the tooltip request left, so the two commands below are the first and second
    // record.
    record.messages.clear();
    // The two commands differ in lParam: with the toolbar's handle the child gets message 2028 and
    // the button's number, with 0 it gets WM_COMMAND as from a menu.
    SendMessageA(ApplicationManager::mainwin, WM_COMMAND, MAKEWPARAM(118, BN_CLICKED),
                 reinterpret_cast<LPARAM>(ApplicationManager::toolwin));
    SendMessageA(ApplicationManager::mainwin, WM_COMMAND, 15036, 0);   // a menu command
    ASSERT_EQ(record.messages.size(), 2u);
    EXPECT_EQ(record.messages[0].first, 2028u);
    EXPECT_EQ(record.messages[0].second, 118u);
    EXPECT_EQ(record.messages[1].first, UINT(WM_COMMAND));
    EXPECT_EQ(LOWORD(record.messages[1].second), 15036);
    // The toolbar entry runs its reaction.
    g_reactions = 0;
    // The command number lies in the range of the toolbar objects, so the frame runs the reaction
    // itself.
    SendMessageA(ApplicationManager::mainwin, WM_COMMAND, ApplicationManager::kCmdEntryFirst,
                 reinterpret_cast<LPARAM>(ApplicationManager::toolwin));
    EXPECT_EQ(g_reactions, 1);

    // Menu pictures through message 2045.
    int pairs[] = {15036, 63};
    SendMessageA(child, 2045, 1, reinterpret_cast<LPARAM>(pairs));
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_BITMAP;
    ASSERT_TRUE(GetMenuItemInfoA(popup, 15036, FALSE, &mii));
    EXPECT_NE(mii.hbmpItem, nullptr);
    // Takes the pictures from the whole menu, its popups included: the item checked next lies in a
    // popup. The call on the popup after it brings the picture back without the pair being sent
    // again.
    ApplicationManager::CleanupMenuNewStyle(menu);
    GetMenuItemInfoA(popup, 15036, FALSE, &mii);
    EXPECT_EQ(mii.hbmpItem, nullptr);
    ApplicationManager::SetMenuItemNewStyle(popup, 0);
    GetMenuItemInfoA(popup, 15036, FALSE, &mii);
    EXPECT_NE(mii.hbmpItem, nullptr);

    // Maximise through the MDI client.
    ApplicationManager::ShowWindow(child, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(child));
    ApplicationManager::ShowWindow(child, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(child));

    // A second window without menu and buttons: the frame shows its own.
    HWND second =
        ApplicationManager::CreateWindowAppl("FrameTestChild", "Second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200,
                                             150, nullptr, Instance(), nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(second, nullptr);
    Pump();
    EXPECT_EQ(ToolbarButtons(), 1);
    EXPECT_NE(GetMenu(ApplicationManager::mainwin), menu);
    // Activates the first child again through the MDI client; its menu and buttons must return
    // although nobody hands them over a second time.
    SendMessageA(ApplicationManager::mdiwin, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    Pump();
    EXPECT_EQ(ToolbarButtons(), 5);
    EXPECT_EQ(GetMenu(ApplicationManager::mainwin), menu);

    EXPECT_EQ(ApplicationManager::DestroyWindowAppl(child), 0);
    EXPECT_FALSE(IsWindow(child));
    Pump();
    // With the first child gone its buttons must go as well, which leaves the toolbar object's
    // entry.
    EXPECT_EQ(ToolbarButtons(), 1);
    // Closing the main window closes the remaining window.
    SendMessageA(ApplicationManager::mainwin, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(second));
    MSG msg;
    // Removes the WM_QUIT left by the closing, so that it cannot end a loop in a later test.
    PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    // The record is a local variable and ends with the test.
    g_child = nullptr;
}

namespace {
// A dialog that records the messages it gets and can close itself. With endAtInit it fills its
// edit field, presses OK by a posted message, reads the text back and ends with 42. Without it the
// dialog stays open until the test destroys it.
class TrampolineDialog : public AppDialogObject {
public:
    std::vector<UINT> seen;
    // Looked up inside WM_INITDIALOG, to show that the connection from window to object exists by
    // then.
    AppDialogObject* fromDialogAtInit = nullptr;
    std::string typed;
    // True for the modal run, which would otherwise wait for a user; false for the dialogs that
    // the test destroys itself.
    bool endAtInit = true;

protected:
    INT_PTR HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM) override
    {
        seen.push_back(message);
        if (message == WM_INITDIALOG) {
            fromDialogAtInit = FromDialog(dialog);
            SetDlgItemTextA(dialog, 1001, "typed text");
            if (endAtInit)
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            char text[64] = {};
            GetDlgItemTextA(dialog, 1001, text, sizeof(text));
            typed = text;
            // A value no button has, so DoModal can have it only from here.
            EndDialog(dialog, 42);
            return TRUE;
        }
        return FALSE;
    }
};
}   // namespace

namespace {
// A program window's object on the framework's window object, made through CreateWindowAppl.
class FrameChildObject : public AppWindowObject {
public:
    static constexpr UINT kCloseInside = WM_APP + 1;   // destroys the window from a handler
    // The flag belongs to the test and outlives the object, which lets the test ask about the
    // deletion without touching the object.
    explicit FrameChildObject(bool* deleted) : m_deleted(deleted) {}
    ~FrameChildObject() override { *m_deleted = true; }
    HWND Create(HMENU menu)
    {
        // A test calls Create several times with the same class name, so a class registered
        // earlier must count as success too.
        if (!RegisterFrameChildClass(Instance(), "FrameTestObjectChild", 0, nullptr,
                                     reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)))
            return nullptr;
        // Set before the window exists, so it holds from the first message on.
        SetDeleteWithWindow(true);
        return ApplicationManager::CreateWindowAppl("FrameTestObjectChild", "Object", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                                    0, 0, 300, 200, menu, Instance(), this, nullptr, nullptr, 0, 0);
    }
    void KeepAfterWindow() { SetDeleteWithWindow(false); }
    bool goneInside = false;
    bool aliveInside = false;

protected:
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kCloseInside) {
            // The window is gone when this call returns, yet the handler goes on using its
            // members. That works because the deletion waits until the running handler has
            // returned.
            ApplicationManager::DestroyWindowAppl(hwnd);
            goneInside = IsGone();
            aliveInside = !*m_deleted;
            return 1;
        }
        return AppWindowObject::HandleMessage(hwnd, message, wParam, lParam);
    }

private:
    bool* m_deleted;
};
}   // namespace

// The object comes through the frame's creation record and answers FromWindow; the defaults go
// to the frame (the child's menu becomes the frame's). It goes with its window, but never under
// a handler that is still running: its own (a call out destroyed the window) or a HandlerScope
// of a caller outside its window procedure (a dialog that let the user close it).
TEST(AppFrame, FrameChildObjectsGoAfterTheirLastRunningHandler)
{
    FileManager files;
    ApplicationManager manager("Tidora", 0, Instance());
    ASSERT_EQ(manager.BuildMainTools(), 0);

    bool deleted = false;
    auto* object = new FrameChildObject(&deleted);
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Calendar");
    HWND child = object->Create(menu);
    ASSERT_NE(child, nullptr);
    // Both directions must agree: the object knows its window and the window leads back to the
    // object.
    EXPECT_EQ(object->GetHwnd(), child);
    EXPECT_EQ(AppWindowObject::FromWindow(child), object);
    EXPECT_EQ(GetParent(child), ApplicationManager::mdiwin);
    PumpUntil([&] { return GetMenu(ApplicationManager::mainwin) == menu; });
    EXPECT_EQ(GetMenu(ApplicationManager::mainwin), menu);

    // Destroyed from inside its own handler: still there until that handler returned.
    EXPECT_EQ(SendMessageA(child, FrameChildObject::kCloseInside, 0, 0), 1);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_TRUE(object->goneInside);
    EXPECT_TRUE(object->aliveInside);
    EXPECT_TRUE(deleted);

    // Destroyed while a caller outside the window procedure holds a HandlerScope.
    deleted = false;
    object = new FrameChildObject(&deleted);
    child = object->Create(nullptr);
    ASSERT_NE(child, nullptr);
    {
        // Counts as a running handler although no message is being handled, so the destroyed
        // window must not take the object with it. The deletion follows when the scope ends, which
        // is why the flag is checked on both sides of the closing brace.
        AppWindowObject::HandlerScope scope(*object);
        ApplicationManager::DestroyWindowAppl(child);
        EXPECT_FALSE(IsWindow(child));
        EXPECT_TRUE(scope.Gone());
        EXPECT_FALSE(deleted);
        // The connection from the handle is cut at once, even while the object is still kept.
        EXPECT_EQ(AppWindowObject::FromWindow(child), nullptr);
    }
    EXPECT_TRUE(deleted);

    // An object not set to go with its window stays with its owner.
    deleted = false;
    object = new FrameChildObject(&deleted);
    child = object->Create(nullptr);
    ASSERT_NE(child, nullptr);
    // Reverses the choice made in Create while the window is open; what counts is the setting at
    // the moment the window is destroyed.
    object->KeepAfterWindow();
    ApplicationManager::DestroyWindowAppl(child);
    EXPECT_FALSE(deleted);
    // The object that stays must not keep the handle of a destroyed window.
    EXPECT_EQ(object->GetHwnd(), nullptr);
    delete object;
    EXPECT_TRUE(deleted);
}

// Checks three ways in which a dialog window gets its object: a modal dialog, a property page and
// a modeless dialog. Each time the object must be found in WM_INITDIALOG, and for the first two
// the handle must be null afterwards.
TEST(AppFrame, DialogTrampolinesFindTheirObject)
{
    TrampolineDialog dialog;
    EXPECT_EQ(dialog.DoModal(Instance(), 200, nullptr), 42);
    ASSERT_FALSE(dialog.seen.empty());
    // Windows sends messages such as WM_SETFONT before WM_INITDIALOG. At that time the dialog has
    // no object yet, so they must not turn up in the list.
    EXPECT_EQ(dialog.seen.front(), UINT(WM_INITDIALOG));   // nothing before it reached the object
    EXPECT_EQ(dialog.fromDialogAtInit, &dialog);
    EXPECT_EQ(dialog.typed, "typed text");
    EXPECT_EQ(dialog.GetDialog(), nullptr);

    // A property page finds its object in the page description.
    TrampolineDialog page;
    // CreateDialogParam does not run a loop of its own, and the test needs the window to stay open
    // for the checks.
    page.endAtInit = false;
    PROPSHEETPAGEA description = {};
    description.dwSize = sizeof(description);
    // A property sheet gives its page the page description as lParam of WM_INITDIALOG, and the
    // object is one step further, in the description's own lParam. The test builds that
    // description by hand and needs no property sheet.
    description.lParam = reinterpret_cast<LPARAM>(&page);
    HWND window = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(200), nullptr, &AppDialogObject::PageProc,
                                     reinterpret_cast<LPARAM>(&description));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(page.fromDialogAtInit, &page);
    EXPECT_EQ(AppDialogObject::FromDialog(window), &page);
    DestroyWindow(window);
    EXPECT_EQ(page.GetDialog(), nullptr);

    // A modeless dialog of the program is served by the framework's translation.
    FileManager files;
    ApplicationManager manager("Tidora", 0, Instance());
    ASSERT_EQ(manager.BuildMainTools(), 0);
    TrampolineDialog modeless;
    modeless.endAtInit = false;
    HWND box = modeless.Create(Instance(), 200, ApplicationManager::mainwin);
    ASSERT_NE(box, nullptr);
    HWND edit = GetDlgItem(box, 1001);
    SetFocus(edit);
    // A Tab key made by hand and aimed at the edit field. It is not posted, because
    // AMTranslateMessage is called with it directly.
    MSG msg = {edit, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    // The answer 1 says the message was used up as a dialog key. The focus moving from the edit
    // field to OK shows that it was also carried out.
    EXPECT_EQ(ApplicationManager::AMTranslateMessage(&msg), 1);
    EXPECT_EQ(GetFocus(), GetDlgItem(box, IDOK));
    modeless.Destroy();
    EXPECT_FALSE(IsWindow(box));
    // A plain window's keys are not the framework's.
    MSG plain = {ApplicationManager::mdiwin, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_EQ(ApplicationManager::AMTranslateMessage(&plain), 0);
}

// The toolbar entry can be run by its key as well. Three cases are compared: Ctrl+F1 runs it, F1
// alone and Ctrl+F2 do not, and the counter has to stay at 1.
TEST(AppFrame, ControlKeyRunsTheToolbarEntry)
{
    FileManager files;
    ApplicationManager manager("Tidora", 0, Instance());
    MReactProc reaction(&CountReaction);
    manager << new TestToolbar(&reaction);
    ASSERT_EQ(manager.BuildMainTools(), 0);
    g_reactions = 0;
    MSG msg = {ApplicationManager::mdiwin, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    SetControlKey(true);
    EXPECT_EQ(ApplicationManager::AMTranslateMessage(&msg), 1);
    // Released before the next check, which sends the same F1 message and must see Ctrl up.
    SetControlKey(false);
    EXPECT_EQ(g_reactions, 1);
    EXPECT_EQ(ApplicationManager::AMTranslateMessage(&msg), 0);   // F1 alone is not the entry
    msg.wParam = VK_F2;
    SetControlKey(true);
    EXPECT_EQ(ApplicationManager::AMTranslateMessage(&msg), 0);
    SetControlKey(false);
    EXPECT_EQ(g_reactions, 1);
    // A null message is answered with 0 and not used.
    EXPECT_EQ(ApplicationManager::AMTranslateMessage(nullptr), 0);
    // The entry is also an item of the frame's File menu.
    HMENU file = GetSubMenu(GetMenu(ApplicationManager::mainwin), 0);
    char text[64] = {};
    // Found by the command number of the toolbar entry, so the position within the menu does not
    // matter.
    GetMenuStringA(file, ApplicationManager::kCmdEntryFirst, text, sizeof(text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "New Calendar-Window (Strg+F1)");
}

TEST(AppFrame, StringResources)
{
    EXPECT_EQ(LoadResString(Instance(), 100), "Tasks");
    EXPECT_EQ(LoadResString(Instance(), 999), "");
    char buffer[4];
    // The answer is the full length, 5 for "Tasks", although the buffer of 4 takes three
    // characters and the closing zero. A caller can tell from 5 against 4 that the text was cut.
    EXPECT_EQ(LoadResString(Instance(), 100, buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "Tas");
    // The arguments are a list of texts that fill the places of %s.
    EXPECT_EQ(FormatResString(Instance(), 101, {"Buy milk"}), "Do you really want to delete the task \"Buy milk\"?");
    // Only %s is filled; other directives stay text, missing arguments are empty.
    EXPECT_EQ(FormatResString(Instance(), 102, {"x"}), "Value %d stays, x goes, 100% done");
    EXPECT_EQ(FormatResString(Instance(), 101, {}), "Do you really want to delete the task \"\"?");
}

TEST(AppFrame, WaitWindowShowsProgressAndTakesCancel)
{
    FileManager files;
    ApplicationManager manager("Tidora", 0, Instance());
    ASSERT_EQ(manager.BuildMainTools(), 0);
    HWND main = ApplicationManager::mainwin;
    {
        // Progress bar with an end of 10, a Cancel button, centred over the owner, owner disabled.
        SysWait wait("Synchronizing with Outlook", "Initializing", 1, 10, 1, 1, 1);
        ASSERT_NE(wait.GetHwnd(), nullptr);
        EXPECT_TRUE(IsWindowVisible(wait.GetHwnd()));
        // The main window must not take input while the wait window is shown. It is enabled again
        // by the destructor, which is checked after the block.
        EXPECT_FALSE(IsWindowEnabled(main));
        char text[64] = {};
        GetWindowTextA(wait.GetHwnd(), text, sizeof(text));
        EXPECT_STREQ(text, "Synchronizing with Outlook");
        wait.SetNewMessage("Appointments");
        GetWindowTextA(wait.GetMessageWindow(), text, sizeof(text));
        EXPECT_STREQ(text, "Appointments");
        wait.Update(5);
        EXPECT_EQ(wait.GetPosition(), 5);
        wait.Update(50);
        EXPECT_EQ(wait.GetPosition(), 10);   // never past the workload
        // Lowering the end below the position pulls the position along, here from 10 to 4.
        wait.SetNewWorkload(4);
        EXPECT_EQ(wait.GetPosition(), 4);
        EXPECT_EQ(wait.ShallAbort(), 0);
        ASSERT_NE(wait.GetCancelButton(), nullptr);
        // The click is handled before SendMessage returns. ShallAbort was 0 before it and is 1
        // after it, so the change comes from the button.
        SendMessageA(wait.GetCancelButton(), BM_CLICK, 0, 0);
        EXPECT_EQ(wait.ShallAbort(), 1);
    }
    EXPECT_TRUE(IsWindowEnabled(main));
    {
        // The plain form: no progress bar and no Cancel button. The placement 6 is not 1, so the
        // window is centred on the screen.
        SysWait plain("Printing", "Please wait..", 0, 0, 0, 6, 1);
        EXPECT_EQ(plain.GetCancelButton(), nullptr);
        EXPECT_EQ(plain.ShallAbort(), 0);
    }
    EXPECT_TRUE(IsWindowEnabled(main));
}

namespace {
// Lets PressLater find the dialog, because a timer procedure gets no pointer of the test's own. It
// is set before the timer starts and cleared after Run.
AppDyna* g_dyna = nullptr;
// Runs inside the loop of Run, where the test itself is waiting, and presses the button in the
// user's place. The timer is stopped first so that one click is posted.
void CALLBACK PressLater(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (g_dyna)
        PostMessageA(g_dyna->GetButton(5001), BM_CLICK, 0, 0);
}

std::string g_aboutText;
void CALLBACK CloseAbout(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND about = FindWindowA(nullptr, "About");
    // The timer is left running when the box is not open yet, so the next tick tries again. Once
    // it is found, the timer is stopped, and the text is copied before the box is closed.
    if (!about)
        return;
    KillTimer(nullptr, id);
    char text[128] = {};
    GetDlgItemTextA(about, 100, text, sizeof(text));
    g_aboutText = text;
    EndDialog(about, IDOK);
}
}   // namespace

TEST(AppFrame, DynamicDialogsAndTheAboutBox)
{
    AppDyna protocol("Error description / Process protocol:", 1, 1, 75, 20);
    // Makes 16 lines. They are addressed from 0, so 15 is the last and SetText refuses 16.
    for (int row = 1; row <= 16; ++row)
        protocol.AddText(1, row, "", 73);
    protocol.AddButton(DynaItem(5002, " OK "), 35, 18);
    ASSERT_EQ(protocol.Open(), 0);
    ASSERT_NE(protocol.GetHwnd(), nullptr);
    EXPECT_EQ(protocol.SetText(0, "Error date/Time"), 0);
    EXPECT_EQ(protocol.GetLineText(0), "Error date/Time");
    EXPECT_EQ(protocol.SetText(16, "out of range"), -1);
    // The dialog is already open, so the click can be posted before Wait; it stays in the queue
    // until the loop in Wait takes it out.
    PostMessageA(protocol.GetButton(5002), BM_CLICK, 0, 0);
    // The answer is the number of the pressed button. Wait leaves the dialog to Close, whereas Run
    // further down opens, waits and closes in one call.
    EXPECT_EQ(protocol.Wait(), 5002);
    protocol.Close();
    EXPECT_EQ(protocol.GetHwnd(), nullptr);

    AppDyna repair("Repairing", 5, 5, 70, 13);
    repair.AddText(1, 1, "The table is damaged.");
    repair.AddButton(DynaItem(5001, "Repair"), 20, 9);
    repair.AddButton(DynaItem(5000, "Cancel"), 20, 10);
    g_dyna = &repair;
    SetTimer(nullptr, 0, 50, &PressLater);
    EXPECT_EQ(repair.Run(), 5001);
    g_dyna = nullptr;
    EXPECT_EQ(repair.GetHwnd(), nullptr);

    FileManager files;
    ApplicationManager manager("Tidora", 0, Instance());
    ASSERT_EQ(manager.BuildMainTools(), 0);
    // The first directive is to be replaced and the second must stay as text. The checks below
    // look for the beginning up to the bracket, for the missing "%s" and for ") %d".
    manager.AboutDlgVersionString("Tidora Version 4.0i (%s) %d");
    manager.AboutDlgInstance(Instance());
    manager.AboutDlgResource(300);
    g_aboutText.clear();
    // Started before ShowAbout, because that call does not return until the box is closed, and the
    // timer is what closes it.
    SetTimer(nullptr, 0, 50, &CloseAbout);
    manager.ShowAbout();
    EXPECT_EQ(g_aboutText.rfind("Tidora Version 4.0i (", 0), 0u);
    EXPECT_EQ(g_aboutText.find("%s"), std::string::npos);
    EXPECT_NE(g_aboutText.find(") %d"), std::string::npos);   // no other directive is read

    // The programs' own menus name the about box 10000 (their "?" > "About"): the frame shows it.
    g_aboutText.clear();
    SetTimer(nullptr, 0, 50, &CloseAbout);
    // Sent, so the call lasts until the box is closed again. The text was cleared before, so what
    // is found now comes from this second box.
    SendMessageA(ApplicationManager::mainwin, WM_COMMAND, 10000, 0);
    EXPECT_EQ(g_aboutText.rfind("Tidora Version 4.0i (", 0), 0u);
}
