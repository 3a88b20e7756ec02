/*
 * Runs the main window of an MDI program: its menu, toolbar, status bar and child windows.
 * BuildMainTools creates the frame, and FrameProc builds the inner windows while handling
 * WM_CREATE. CreateWindowAppl records each MDI child's menu and buttons in the Impl.
 * DefWindowProcAppl posts a refresh when activation changes or a child dies, and RefreshFrame then
 * brings menu bar and toolbar in line with the active child. The static window handles and
 * g_manager are shared state, so a manager must exist before the frame is built.
 */
#include "ApplicationManager.h"

#include "AMInst.h"
#include "ApplicationManagerImpl.h"
#include "FileManager.h"
#include "FrameImages.h"

#include <cstring>

// The four window handles are set during the frame's WM_CREATE and cleared in its WM_NCDESTROY;
// code that uses them tests for null because calls can come before or after that span.
HWND ApplicationManager::mainwin = nullptr;
HWND ApplicationManager::mdiwin = nullptr;
HWND ApplicationManager::toolwin = nullptr;
HWND ApplicationManager::statuswin = nullptr;
AMInst* ApplicationManager::aminst = nullptr;

namespace {

// FrameProc and the static methods reach the private state through this pointer, set by the
// constructor and cleared at the end of the destructor.
ApplicationManager* g_manager = nullptr;
const char* const kFrameClass = "QuillaMain";
constexpr UINT_PTR kClockTimer = 1;
constexpr int kMaxButtons = 1024;

bool IsMdiChild(HWND window)
{
    return window && (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
}

// The submenu of a menu that lists the MDI windows: the one named like the frame's "Window".
HMENU FindWindowMenu(HMENU menu)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        GetMenuStringA(menu, UINT(i), text, int(sizeof(text)), MF_BYPOSITION);
        // Drops the '&' mnemonic marks and lowers ASCII letters, so "&Window" compares as
        // "window".
        std::string name;
        for (const char* p = text; *p; ++p)
            if (*p != '&')
                name += char((*p >= 'A' && *p <= 'Z') ? *p - 'A' + 'a' : *p);
        if (name == "window" || name == "fenster")
            return GetSubMenu(menu, i);
    }
    return nullptr;
}

// Runs every second, but the time carries no seconds and SetStatusText skips unchanged text, so
// the bar is normally rewritten only when the minute or the date changes.
void UpdateClock()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[64] = {}, time[64] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, int(sizeof(date)));
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &now, nullptr, time, int(sizeof(time)));
    ApplicationManager::SetStatusText(1, date);
    ApplicationManager::SetStatusText(2, time);
}

// Lets both bars size themselves first, then gives the MDI client the height left between them.
// The bars must be measured after their own resize, or the client would be placed by outdated
// heights.
void LayoutFrame(HWND frame)
{
    RECT client;
    GetClientRect(frame, &client);
    int width = client.right, height = client.bottom;
    int toolHeight = 0, statusHeight = 0;
    if (ApplicationManager::toolwin) {
        SendMessageA(ApplicationManager::toolwin, TB_AUTOSIZE, 0, 0);
        RECT r;
        GetWindowRect(ApplicationManager::toolwin, &r);
        toolHeight = r.bottom - r.top;
    }
    if (ApplicationManager::statuswin) {
        SendMessageA(ApplicationManager::statuswin, WM_SIZE, 0, 0);
        RECT r;
        GetWindowRect(ApplicationManager::statuswin, &r);
        statusHeight = r.bottom - r.top;
        // Right edges of the three parts; -1 extends the last one to the window's edge. A client
        // width of 900 gives 700, 820 and -1; a width of 50 gives -150 and -30, which the checks
        // below raise to 0 so that the edges never run backwards.
        int parts[3] = {width - 200, width - 80, -1};
        if (parts[0] < 0)
            parts[0] = 0;
        if (parts[1] < parts[0])
            parts[1] = parts[0];
        SendMessageA(ApplicationManager::statuswin, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    }
    if (ApplicationManager::mdiwin) {
        // A very low frame can leave less room than the bars take, so a negative height becomes 0.
        int h = height - toolHeight - statusHeight;
        MoveWindow(ApplicationManager::mdiwin, 0, toolHeight, width, h < 0 ? 0 : h, TRUE);
    }
}

// Copies an entry's tooltip or asks the active child for its own.
void FillTooltip(ApplicationManager::Impl& impl, UINT_PTR id, NMTTDISPINFOA* info)
{
    // Starts with an empty text in the structure's own buffer, so an id nobody answers for gives
    // an empty tooltip. With hinst null, lpszText is read as a string and not as a resource id.
    info->szText[0] = 0;
    info->lpszText = info->szText;
    info->hinst = nullptr;
    // Id 0xE203 gives entry 3; an id below 0xE200 gives a negative number, for which EntryOf
    // returns null, so the request moves on to the child.
    int number = int(id) - ApplicationManager::kCmdEntryFirst;
    if (const AppToolbarEntry* entry = impl.EntryOf(number)) {
        lstrcpynA(info->szText, entry->text.c_str(), int(sizeof(info->szText)));
        return;
    }
    HWND active = impl.ActiveChild();
    if (active)
        SendMessageA(active, appframe::kMsgTooltip, id, reinterpret_cast<LPARAM>(info));
    // The child may have filled the buffer to the end or moved the pointer. Its answer counts only
    // when written into szText, which the wide variant in FrameProc also converts from.
    info->szText[sizeof(info->szText) - 1] = 0;
    info->lpszText = info->szText;
}

// Handles the frame's messages; cases that break, and messages without a case, end in
// DefFrameProcA, which MDI frames need for child activation, the window list and menu keys.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ApplicationManager* manager = g_manager;
    ApplicationManager::Impl* impl = manager ? manager->GetImpl() : nullptr;
    switch (message) {
    case WM_CREATE: {
        if (!impl)
            return -1;
        CLIENTCREATESTRUCT ccs = {};
        ccs.hWindowMenu = impl->frameWindowMenu;
        // The MDI client numbers its children upwards from this id, so command ids must stay below
        // it to remain distinct from the window list.
        ccs.idFirstChild = ApplicationManager::kFirstChildId;
        HINSTANCE instance = impl->instance;
        // Stored now because CreateWindowExA has not yet returned to BuildMainTools, while
        // RebuildToolbar below already needs the handle to lay out the frame.
        ApplicationManager::mainwin = hwnd;
        ApplicationManager::mdiwin =
            CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                            WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE | MDIS_ALLCHILDSTYLES, 0,
                            0, 0, 0, hwnd, reinterpret_cast<HMENU>(0xCAC), instance, &ccs);
        ApplicationManager::toolwin = CreateWindowExA(
            0, TOOLBARCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT | CCS_TOP, 0, 0, 0,
            0, hwnd, reinterpret_cast<HMENU>(0xCAD), instance, nullptr);
        if (ApplicationManager::toolwin) {
            // The toolbar has to know the structure size before buttons are added, so this comes
            // before RebuildToolbar.
            SendMessageA(ApplicationManager::toolwin, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
            SendMessageA(ApplicationManager::toolwin, TB_SETIMAGELIST, 0,
                         reinterpret_cast<LPARAM>(frameimages::GetImageList()));
        }
        ApplicationManager::statuswin =
            CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, hwnd,
                            reinterpret_cast<HMENU>(0xCAE), instance, nullptr);
        // Only the MDI client is indispensable; the code using the toolbar and status bar copes
        // with null handles. Returning -1 makes CreateWindowExA fail.
        if (!ApplicationManager::mdiwin)
            return -1;
        // The value -1 matches no window and also differs from null, which means "no child's
        // buttons shown". It forces the next comparison in RefreshFrame to rebuild the toolbar.
        impl->toolbarOwner = reinterpret_cast<HWND>(-1);
        impl->RebuildToolbar(nullptr);
        SetTimer(hwnd, kClockTimer, 1000, nullptr);
        UpdateClock();
        return 0;
    }
    // Not passed on to DefFrameProcA, which would stretch the MDI client over the whole client
    // area and under the bars.
    case WM_SIZE: LayoutFrame(hwnd); return 0;
    case WM_TIMER:
        if (wParam == kClockTimer)
            UpdateClock();
        return 0;
    case WM_COMMAND: {
        if (!impl)
            break;
        int id = LOWORD(wParam);
        HWND from = reinterpret_cast<HWND>(lParam);
        HWND active = impl->ActiveChild();
        // Toolbar button and "File" menu item of an entry send the same id, so both arrive here.
        // This test comes first so that an entry's button is not mistaken for one of the active
        // child's buttons below.
        if (id >= ApplicationManager::kCmdEntryFirst && id < ApplicationManager::kCmdEntryFirst + impl->EntryCount()) {
            const AppObjectToolbar* owner = nullptr;
            int number = id - ApplicationManager::kCmdEntryFirst;
            const AppToolbarEntry* entry = impl->EntryOf(number, &owner);
            if (entry && entry->reaction)
                entry->reaction->React();
            return 0;
        }
        // For a control, lParam holds its window handle. What remains from the toolbar are the
        // active child's buttons, reported by their id; without an active child the click is
        // swallowed.
        if (from && from == ApplicationManager::toolwin) {
            if (active)
                SendMessageA(active, appframe::kMsgButton, WPARAM(id), 0);
            return 0;
        }
        switch (id) {
        case ApplicationManager::kCmdExit: PostMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
        case ApplicationManager::kCmdCascade: SendMessageA(ApplicationManager::mdiwin, WM_MDICASCADE, 0, 0); return 0;
        case ApplicationManager::kCmdTile:
            SendMessageA(ApplicationManager::mdiwin, WM_MDITILE, MDITILE_VERTICAL, 0);
            return 0;
        case ApplicationManager::kCmdArrange:
            SendMessageA(ApplicationManager::mdiwin, WM_MDIICONARRANGE, 0, 0);
            return 0;
        // Handled before the forwarding below, so this id chosen from a child's own menu also
        // opens the frame's about box and does not reach the child.
        case ApplicationManager::kCmdAbout: manager->ShowAbout(); return 0;
        default: break;
        }
        // System commands (a maximised child's menu) and the window list are the MDI frame's.
        if (id < 0xF000 && active && !from) {
            SendMessageA(active, WM_COMMAND, wParam, lParam);
            return 0;
        }
        break;
    }
    case WM_NOTIFY: {
        if (!impl)
            break;
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->code == TTN_GETDISPINFOA) {
            FillTooltip(*impl, header->idFrom, reinterpret_cast<NMTTDISPINFOA*>(lParam));
            return 0;
        }
        // The tooltip control may ask in wide characters, while entries and children answer in the
        // ANSI form. The request is therefore answered in a narrow copy and converted back.
        if (header && header->code == TTN_GETDISPINFOW) {
            auto* wide = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            NMTTDISPINFOA narrow = {};
            narrow.hdr = wide->hdr;
            narrow.hdr.code = TTN_GETDISPINFOA;
            FillTooltip(*impl, header->idFrom, &narrow);
            MultiByteToWideChar(CP_ACP, 0, narrow.szText, -1, wide->szText, int(sizeof(wide->szText) / sizeof(WCHAR)));
            wide->szText[sizeof(wide->szText) / sizeof(WCHAR) - 1] = 0;
            wide->lpszText = wide->szText;
            wide->hinst = nullptr;
            return 0;
        }
        break;
    }
    case WM_INITMENUPOPUP: {
        // A popup of the active child's menu (shown in the frame's bar) opens: the child sets
        // its items. A maximised child's system menu, first in the bar, shifts the places by one.
        if (!impl)
            break;
        HWND active = impl->ActiveChild();
        auto it = active ? impl->children.find(active) : impl->children.end();
        // Forwarded only while the child's own menu is really in the bar; popups of the frame's
        // own menu are none of the child's business. The default handling still follows.
        if (it != impl->children.end() && it->second.menu && GetMenu(hwnd) == it->second.menu)
            SendMessageA(active, WM_INITMENUPOPUP, wParam, lParam);
        break;
    }
    case appframe::kMsgRefreshFrame:
        if (impl)
            impl->RefreshFrame();
        return 0;
    case WM_CLOSE: {
        // Every child is asked to close; one that stays keeps the program open.
        std::vector<HWND> children;
        // The handles are collected first because closing a child changes the sibling chain walked
        // here. Closing one child may also destroy another, hence the IsWindow tests below.
        for (HWND c = GetWindow(ApplicationManager::mdiwin, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (IsMdiChild(c))
                children.push_back(c);
        for (HWND c : children)
            if (IsWindow(c))
                SendMessageA(c, WM_CLOSE, 0, 0);
        // A child refuses by still existing after WM_CLOSE; a single survivor cancels the closing
        // of the frame, though children that did close stay closed.
        for (HWND c : children)
            if (IsWindow(c))
                return 0;
        DestroyWindow(hwnd);
        return 0;
    }
    case WM_DESTROY:
        KillTimer(hwnd, kClockTimer);
        // When the destructor takes the window down, no WM_QUIT is posted, so a message loop run
        // by the program afterwards is not ended by it.
        if (impl && !impl->destroying)
            PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // The handles are cleared only now because child windows are destroyed between the frame's
        // WM_DESTROY and WM_NCDESTROY, and their clean-up in DefWindowProcAppl requires mainwin.
        ApplicationManager::mainwin = nullptr;
        ApplicationManager::mdiwin = nullptr;
        ApplicationManager::toolwin = nullptr;
        ApplicationManager::statuswin = nullptr;
        if (impl) {
            impl->toolbarOwner = reinterpret_cast<HWND>(-1);
            impl->frameMenu = nullptr;   // destroyed with the window
            impl->frameWindowMenu = nullptr;
        }
        break;
    default: break;
    }
    return DefFrameProcA(hwnd, ApplicationManager::mdiwin, message, wParam, lParam);
}

}   // namespace

// ---- Impl --------------------------------------------------------------------------------

const AppToolbarEntry* ApplicationManager::Impl::EntryOf(int number, const AppObjectToolbar** owner) const
{
    if (number < 0)
        return nullptr;
    for (const auto& toolbar : toolbars) {
        if (number < toolbar->GetCount()) {
            if (owner)
                *owner = toolbar.get();
            return toolbar->GetEntry(number);
        }
        // Entry numbers run on through the toolbars in the order they were added. With toolbars of
        // 3 and 2 entries, number 4 passes the first, becomes 1 and finds the second entry of the
        // second toolbar.
        number -= toolbar->GetCount();
    }
    return nullptr;
}

// The sum over the toolbars bounds the valid entry numbers: 0 up to this count minus one. Since
// operator<< appends, a new toolbar leaves the numbers of earlier entries unchanged.
int ApplicationManager::Impl::EntryCount() const
{
    int n = 0;
    for (const auto& toolbar : toolbars)
        n += toolbar->GetCount();
    return n;
}

HWND ApplicationManager::Impl::ActiveChild() const
{
    if (!ApplicationManager::mdiwin)
        return nullptr;
    return reinterpret_cast<HWND>(SendMessageA(ApplicationManager::mdiwin, WM_MDIGETACTIVE, 0, 0));
}

// Empties the bar and fills it anew: first the program's entries, then, after a separator, the
// buttons recorded for the given child. Null, or a child without a record, leaves just the
// entries.
void ApplicationManager::Impl::RebuildToolbar(HWND active)
{
    HWND bar = ApplicationManager::toolwin;
    if (!bar)
        return;
    SendMessageA(bar, WM_SETREDRAW, FALSE, 0);
    // Deletes from the last button to the first, so the remaining indexes do not shift during the
    // loop.
    for (int i = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0)) - 1; i >= 0; --i)
        SendMessageA(bar, TB_DELETEBUTTON, WPARAM(i), 0);
    std::vector<TBBUTTON> list;
    int entries = EntryCount();
    for (int k = 0; k < entries; ++k) {
        TBBUTTON b = {};
        b.iBitmap = frameimages::kEntryImage;
        // The position in the list is the entry number, which EntryOf turns back into the entry
        // when the button is pressed or its tooltip is wanted.
        b.idCommand = kCmdEntryFirst + k;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = BTNS_BUTTON;
        list.push_back(b);
    }
    auto it = active ? children.find(active) : children.end();
    if (it != children.end() && !it->second.buttons.empty()) {
        // The separator is wanted only between two groups; without entries the child's buttons
        // start at the left edge.
        if (entries) {
            TBBUTTON sep = {};
            sep.fsStyle = BTNS_SEP;
            list.push_back(sep);
        }
        list.insert(list.end(), it->second.buttons.begin(), it->second.buttons.end());
    }
    if (!list.empty())
        SendMessageA(bar, TB_ADDBUTTONS, WPARAM(list.size()), reinterpret_cast<LPARAM>(list.data()));
    SendMessageA(bar, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(bar, nullptr, TRUE);
    // Remembered so that RefreshFrame can skip the rebuild while the same child stays active.
    toolbarOwner = active;
    if (ApplicationManager::mainwin)
        LayoutFrame(ApplicationManager::mainwin);
}

// Brings menu bar and toolbar in line with the active child. It compares before it changes
// anything, so surplus refresh messages cost little and cause no flicker.
void ApplicationManager::Impl::RefreshFrame()
{
    if (!ApplicationManager::mainwin || !ApplicationManager::mdiwin)
        return;
    // Forget children whose windows went without telling us.
    for (auto it = children.begin(); it != children.end();) {
        if (!IsWindow(it->first)) {
            if (it->second.menu && GetMenu(ApplicationManager::mainwin) != it->second.menu)
                DestroyMenu(it->second.menu);
            it = children.erase(it);
        } else {
            ++it;
        }
    }
    HWND active = ActiveChild();
    // The frame's own menus serve as fallback when no child is active or the active one brought no
    // menu.
    HMENU menu = frameMenu, windowMenu = frameWindowMenu;
    auto it = active ? children.find(active) : children.end();
    if (it != children.end() && it->second.menu) {
        menu = it->second.menu;
        windowMenu = FindWindowMenu(menu);
    }
    if (menu && GetMenu(ApplicationManager::mainwin) != menu) {
        SendMessageA(ApplicationManager::mdiwin, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                     reinterpret_cast<LPARAM>(windowMenu));
        // The MDI client swaps the menu but does not repaint the bar, so that is requested here.
        DrawMenuBar(ApplicationManager::mainwin);
    }
    if (active != toolbarOwner)
        RebuildToolbar(active);
}

// ---- ApplicationManager -------------------------------------------------------------------

ApplicationManager::ApplicationManager(const char* programName, int iconId, HINSTANCE instance) : m_impl(new Impl)
{
    m_impl->programName = programName ? programName : "";
    m_impl->iconId = iconId;
    // Without an instance the module of the running executable is used; icons, the window class
    // and the about box start out from this one.
    m_impl->instance = instance ? instance : GetModuleHandleA(nullptr);
    m_impl->aboutInstance = m_impl->instance;
    m_impl->aboutIcon = iconId;
    // From here on FrameProc can find this object; without it WM_CREATE would refuse to build the
    // frame.
    g_manager = this;
    FileManager::SetMessagePump(&appframe::PumpWaitingMessages);
}

ApplicationManager::~ApplicationManager()
{
    // Set before DestroyWindow, whose messages run through FrameProc while it waits. For the same
    // reason g_manager and the Impl are given up only at the end.
    m_impl->destroying = true;
    if (mainwin)
        DestroyWindow(mainwin);
    for (auto& child : m_impl->children)
        if (child.second.menu && !IsWindow(child.first))
            DestroyMenu(child.second.menu);
    // If a frame window existed, its WM_NCDESTROY has already set this to null, so the menu is not
    // destroyed a second time.
    if (m_impl->frameMenu)
        DestroyMenu(m_impl->frameMenu);
    FileManager::SetMessagePump(nullptr);
    // A manager constructed later may have replaced this one, and its registration must survive.
    if (g_manager == this)
        g_manager = nullptr;
    delete m_impl;
}

ApplicationManager* ApplicationManager::GetInstance()
{
    return g_manager;
}

void ApplicationManager::SetAMInst(AMInst* instance)
{
    aminst = instance;
    AMInst::SetCurrent(instance);
}

ApplicationManager& ApplicationManager::operator<<(AppObjectToolbar* toolbar)
{
    if (!toolbar)
        return *this;
    // A toolbar added twice would get two owners and be deleted twice, so a repeated object is
    // ignored.
    for (const auto& held : m_impl->toolbars)
        if (held.get() == toolbar)
            return *this;
    m_impl->toolbars.emplace_back(toolbar);
    if (toolwin)
        m_impl->RebuildToolbar(m_impl->ActiveChild());
    // Before BuildMainTools there is no menu yet; entries added by then are put into it there.
    if (m_impl->frameMenu) {
        // The entries also appear at the top of the frame's "File" menu.
        HMENU file = GetSubMenu(m_impl->frameMenu, 0);
        // The new toolbar is already counted, so its own entries are taken off again. With 3
        // entries present and 2 new ones the count is 5 and base is 3: the items go to places 3
        // and 4 with ids 0xE203 and 0xE204, ahead of "Exit".
        int base = m_impl->EntryCount() - toolbar->GetCount();
        for (int i = 0; i < toolbar->GetCount(); ++i)
            InsertMenuA(file, UINT(base + i), MF_BYPOSITION | MF_STRING, UINT_PTR(kCmdEntryFirst + base + i),
                        toolbar->GetEntry(i)->text.c_str());
        if (mainwin)
            DrawMenuBar(mainwin);
    }
    return *this;
}

void ApplicationManager::AboutDlgVersionString(const char* format)
{
    m_impl->aboutFormat = format ? format : "";
}

void ApplicationManager::AboutDlgIcon(int iconId)
{
    m_impl->aboutIcon = iconId;
}

// The module given here supplies both the dialog and the icon, so an icon id set earlier is looked
// up in it as well.
void ApplicationManager::AboutDlgInstance(HINSTANCE instance)
{
    m_impl->aboutInstance = instance;
}

void ApplicationManager::AboutDlgResource(int dialogId)
{
    m_impl->aboutResource = dialogId;
}

namespace {
// Lives on ShowAbout's stack and is handed to the dialog by address, which holds because
// DialogBoxParamA returns only after the dialog has closed.
struct AboutData {
    std::string version;
    HICON icon;
};

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* data = reinterpret_cast<AboutData*>(lParam);
        // The dialog template belongs to the program and may lack either control, so each is
        // looked up before use.
        if (GetDlgItem(dialog, 100))
            SetDlgItemTextA(dialog, 100, data->version.c_str());
        if (data->icon && GetDlgItem(dialog, 101))
            SendDlgItemMessageA(dialog, 101, STM_SETICON, reinterpret_cast<WPARAM>(data->icon), 0);
        return TRUE;
    }
    // IDCANCEL also arrives for the Escape key. EndDialog returns the id to ShowAbout, and as it
    // is not -1, no message box follows.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}
}   // namespace

void ApplicationManager::ShowAbout()
{
    // The program's format names one "%s", the framework's build date; it is replaced as text,
    // so no other format directive of the program's string is ever interpreted.
    AboutData data;
    // Without a format the program name alone is shown. Only the first "%s" is replaced; a later
    // one stays in the text as it is.
    data.version = m_impl->aboutFormat.empty() ? m_impl->programName : m_impl->aboutFormat;
    size_t at = data.version.find("%s");
    if (at != std::string::npos)
        data.version.replace(at, 2, __DATE__);
    data.icon = m_impl->aboutIcon ? LoadIconA(m_impl->aboutInstance, MAKEINTRESOURCEA(m_impl->aboutIcon)) : nullptr;
    // Starts at the value DialogBoxParamA returns on failure, so a missing resource id and a
    // dialog that cannot be made both lead to the message box.
    INT_PTR result = -1;
    if (m_impl->aboutResource)
        result = DialogBoxParamA(m_impl->aboutInstance, MAKEINTRESOURCEA(m_impl->aboutResource), mainwin, &AboutProc,
                                 reinterpret_cast<LPARAM>(&data));
    if (result == -1)
        MessageBoxA(mainwin, data.version.c_str(), m_impl->programName.c_str(), MB_OK | MB_ICONINFORMATION);
}

// Registers the class if needed, builds the frame's menus and creates the window. A second call
// while the window exists changes nothing and returns 0.
int ApplicationManager::BuildMainTools()
{
    if (mainwin)
        return 0;
    INITCOMMONCONTROLSEX icc = {sizeof(icc),
                                ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_DATE_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    // The class stays registered for the process, so a later manager with the same instance finds
    // it here and skips the registration.
    if (!GetClassInfoExA(m_impl->instance, kFrameClass, &wc)) {
        wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &FrameProc;
        wc.hInstance = m_impl->instance;
        wc.hIcon = m_impl->iconId ? LoadIconA(m_impl->instance, MAKEINTRESOURCEA(m_impl->iconId)) : nullptr;
        if (!wc.hIcon)
            wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = kFrameClass;
        if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return -1;
    }

    // The frame's own menu: the toolbar entries, "Exit"; the window list; the about box.
    m_impl->frameMenu = CreateMenu();
    HMENU file = CreatePopupMenu();
    // Uses the same ids as the toolbar buttons, so a menu choice triggers the same reaction in
    // FrameProc.
    for (int k = 0; k < m_impl->EntryCount(); ++k)
        AppendMenuA(file, MF_STRING, UINT_PTR(kCmdEntryFirst + k), m_impl->EntryOf(k)->text.c_str());
    if (m_impl->EntryCount())
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, kCmdExit, "E&xit");
    // Has to exist before the window is created, because WM_CREATE hands it to the MDI client as
    // the menu that receives the window list.
    m_impl->frameWindowMenu = CreatePopupMenu();
    AppendMenuA(m_impl->frameWindowMenu, MF_STRING, kCmdCascade, "&Cascade");
    AppendMenuA(m_impl->frameWindowMenu, MF_STRING, kCmdTile, "&Tile");
    AppendMenuA(m_impl->frameWindowMenu, MF_STRING, kCmdArrange, "&Arrange Icons");
    HMENU help = CreatePopupMenu();
    AppendMenuA(help, MF_STRING, kCmdAbout, "&About...");
    AppendMenuA(m_impl->frameMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(m_impl->frameMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_impl->frameWindowMenu), "&Window");
    AppendMenuA(m_impl->frameMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");

    HWND frame =
        CreateWindowExA(0, kFrameClass, m_impl->programName.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                        CW_USEDEFAULT, CW_USEDEFAULT, 900, 640, nullptr, m_impl->frameMenu, m_impl->instance, nullptr);
    if (!frame) {
        // The menu was not taken by a window.
        if (m_impl->frameMenu)
            DestroyMenu(m_impl->frameMenu);
        m_impl->frameMenu = nullptr;
        m_impl->frameWindowMenu = nullptr;
        mainwin = mdiwin = toolwin = statuswin = nullptr;
        return -1;
    }
    ::ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    return 0;
}

HWND ApplicationManager::CreateWindowAppl(const char* className, const char* title, DWORD style, int x, int y,
                                          int width, int height, HMENU menu, HINSTANCE instance, void* param,
                                          void* condStore, const TBBUTTON* buttons, int buttonCount, int)
{
    // The menu is taken over even if the call fails, so the caller must not destroy it afterwards.
    if (!className) {
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    // Without a table the count is forced to 0, which keeps the copy below from reading through a
    // null pointer.
    if (!buttons || buttonCount < 0)
        buttonCount = 0;
    if (buttonCount > kMaxButtons)
        buttonCount = kMaxButtons;
    // This record and the structure below live on the stack and are valid only while the window is
    // being created; its window procedure must fetch the object during that time.
    CreateRecord record = {sizeof(CreateRecord), param, condStore};
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = className;
    mcs.szTitle = title ? title : "";
    mcs.hOwner = instance;
    mcs.x = x;
    mcs.y = y;
    mcs.cx = width;
    mcs.cy = height;
    mcs.style = style;
    mcs.lParam = reinterpret_cast<LPARAM>(&record);
    HWND window = nullptr;
    if (mdiwin && g_manager) {
        window = reinterpret_cast<HWND>(SendMessageA(mdiwin, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
        // A window can be destroyed again during its own creation, so the returned handle is
        // checked before a record is stored under it.
        if (window && IsWindow(window)) {
            Impl::Child& child = g_manager->m_impl->children[window];
            child.menu = menu;
            child.buttons.assign(buttons, buttons + buttonCount);
            // The child may have been activated before its record existed, so a toolbar built
            // meanwhile would lack its buttons. Resetting the owner makes the refresh build it
            // again.
            g_manager->m_impl->toolbarOwner = reinterpret_cast<HWND>(-1);
            g_manager->m_impl->RefreshFrame();
            return window;
        }
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    // Passing the MDI structure as creation parameter gives a top-level window the same chain of
    // pointers as an MDI child, so GetCreateParam works for both. The button table is not used
    // here.
    window =
        CreateWindowExA(0, className, title ? title : "", style, x, y, width, height, nullptr, menu, instance, &mcs);
    if (!window && menu)
        DestroyMenu(menu);
    return window;
}

int ApplicationManager::DestroyWindowAppl(HWND window)
{
    if (!window || !IsWindow(window))
        return -1;
    if (IsMdiChild(window) && mdiwin) {
        SendMessageA(mdiwin, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
        // WM_MDIDESTROY returns no success value, so the result is read from whether the window
        // still exists.
        return IsWindow(window) ? -1 : 0;
    }
    return DestroyWindow(window) ? 0 : -1;
}

// Default handler for windows made with CreateWindowAppl. They must pass WM_MDIACTIVATE and
// WM_NCDESTROY on to it, or the frame keeps showing the old menu and buttons.
LRESULT ApplicationManager::DefWindowProcAppl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Impl* impl = g_manager ? g_manager->m_impl : nullptr;
    if (message == appframe::kMsgMenuImages) {
        // Pairs of command id and image index for the window's menu.
        const int* pairs = reinterpret_cast<const int*>(lParam);
        int count = int(wParam);
        HMENU menu = nullptr;
        if (impl) {
            auto it = impl->children.find(window);
            if (it != impl->children.end())
                menu = it->second.menu;
        }
        // For a child window GetMenu returns its id and not a menu, so an MDI child's menu can
        // come only from its record.
        if (!menu && !IsMdiChild(window))
            menu = GetMenu(window);
        if (menu && pairs && count > 0 && count <= 4096)
            SetMenuNewStyle(menu, pairs, count);
        return 0;
    }
    bool mdiChild = IsMdiChild(window);
    LRESULT result =
        mdiChild ? DefMDIChildProcA(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
    if (mdiChild && impl && mainwin) {
        if (message == WM_MDIACTIVATE) {
            // Posted and not sent, so the refresh runs after the switch is complete and sees the
            // final active child. Both the losing and the gaining child get this message, and the
            // second refresh finds nothing left to do.
            PostMessageA(mainwin, appframe::kMsgRefreshFrame, 0, 0);
        } else if (message == WM_NCDESTROY) {
            auto it = impl->children.find(window);
            if (it != impl->children.end()) {
                HMENU menu = it->second.menu;
                impl->children.erase(it);
                // The frame's own menu goes back into the bar first, because a menu still attached
                // to a window must not be destroyed; the next test confirms that it was released.
                if (menu && GetMenu(mainwin) == menu && impl->frameMenu)
                    SendMessageA(mdiwin, WM_MDISETMENU, reinterpret_cast<WPARAM>(impl->frameMenu),
                                 reinterpret_cast<LPARAM>(impl->frameWindowMenu));
                if (menu && GetMenu(mainwin) != menu)
                    DestroyMenu(menu);
            }
            // Windows may reuse a handle value, so a new child could otherwise pass for the old
            // owner and go without its buttons.
            if (impl->toolbarOwner == window)
                impl->toolbarOwner = reinterpret_cast<HWND>(-1);
            PostMessageA(mainwin, appframe::kMsgRefreshFrame, 0, 0);
        }
    }
    return result;
}

// Maximising and restoring an MDI child go through the client, which also manages the frame's
// title and menu bar for it. As with the system call, the result tells whether the window was
// visible before.
int ApplicationManager::ShowWindow(HWND window, int command)
{
    if (!window || !IsWindow(window))
        return 0;
    if (IsMdiChild(window) && mdiwin) {
        bool wasVisible = IsWindowVisible(window) != 0;
        if (command == SW_MAXIMIZE) {
            if (!wasVisible)
                ::ShowWindow(window, SW_SHOW);
            SendMessageA(mdiwin, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(window), 0);
            return wasVisible;
        }
        if (command == SW_RESTORE) {
            SendMessageA(mdiwin, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
            return wasVisible;
        }
    }
    return ::ShowWindow(window, command);
}

// Follows the chain laid by CreateWindowAppl: creation structure, MDI structure, record, object.
// Use it only for windows made that way, since the pointers are cast without a way to check their
// type.
void* ApplicationManager::GetCreateParam(LPARAM ncCreateLParam)
{
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(ncCreateLParam);
    if (!cs || !cs->lpCreateParams)
        return nullptr;
    auto* mcs = static_cast<MDICREATESTRUCTA*>(cs->lpCreateParams);
    auto* record = reinterpret_cast<CreateRecord*>(mcs->lParam);
    // The size serves as a mark that lParam leads to a CreateRecord; it is 24 bytes in a 64-bit
    // build and 12 in a 32-bit one.
    if (!record || record->size != sizeof(CreateRecord))
        return nullptr;
    return record->param;
}

INT_PTR CALLBACK ApplicationManager::amwin_dialogfunc(HWND, UINT message, WPARAM, LPARAM)
{
    // The dialog manager's own handling: focus to the first control at the start.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

int ApplicationManager::SysMeldungIcon(const char* title, const char* text1, const char* text2, int icon)
{
    std::string text = text1 ? text1 : "";
    if (text2 && *text2) {
        // The line break is added only between two non-empty texts, so a missing first text leaves
        // no blank line.
        if (!text.empty())
            text += "\n";
        text += text2;
    }
    return MessageBoxA(mainwin, text.c_str(), title ? title : "", UINT(icon) | MB_OK);
}

// Finds the module by the address of this very function, so it yields the DLL when the framework
// is in one and the executable otherwise. The reference count is untouched, so the handle must not
// be freed.
HINSTANCE ApplicationManager::GetSystemDll()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ApplicationManager::GetSystemDll), &module);
    return module;
}

HINSTANCE GetSystemDll()
{
    return ApplicationManager::GetSystemDll();
}

int ApplicationManager::SetStatusText(int part, const char* text)
{
    // The part number occupies the low byte of the message parameter, and higher bits select a
    // drawing style, so larger numbers are refused.
    if (!statuswin || part < 0 || part > 255)
        return -1;
    if (!text)
        text = "";
    LRESULT lengthInfo = SendMessageA(statuswin, SB_GETTEXTLENGTHA, WPARAM(part), 0);
    size_t shown = LOWORD(lengthInfo);
    // Equal length is the cheap first test, and only then is the text fetched. Going from "10:41"
    // to "10:42", both have 5 characters, the comparison differs and the part is written.
    if (shown == strlen(text)) {
        std::string current(shown + 1, '\0');
        SendMessageA(statuswin, SB_GETTEXTA, WPARAM(part), reinterpret_cast<LPARAM>(&current[0]));
        if (strcmp(current.c_str(), text) == 0)
            return 0;
    }
    SendMessageA(statuswin, SB_SETTEXTA, WPARAM(part), reinterpret_cast<LPARAM>(text));
    return 0;
}

std::string ApplicationManager::GetStatusText(int part)
{
    if (!statuswin || part < 0 || part > 255)
        return std::string();
    size_t length = LOWORD(SendMessageA(statuswin, SB_GETTEXTLENGTHA, WPARAM(part), 0));
    // One character more than the length leaves room for the terminating zero, which the resize
    // below cuts off again.
    std::string text(length + 1, '\0');
    SendMessageA(statuswin, SB_GETTEXTA, WPARAM(part), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(strlen(text.c_str()));
    return text;
}

HINSTANCE ApplicationManager::GetProgramInstance() const
{
    return m_impl->instance;
}

// The pointer refers to the manager's own string and is valid no longer than the manager.
const char* ApplicationManager::GetProgramName() const
{
    return m_impl->programName.c_str();
}
