// KalWindow: the menu state, the View menu's calendar submenus and the context menu.
#include "KalWindow.h"

#include "ApplicationManager.h"
#include "DataBase.h"
#include "FileSet.h"
#include "KalCalendarMenu.h"
#include "KalCommandIds.h"
#include "KalCommandState.h"
#include "KalSchema.h"
#include "KalToolbar.h"
#include "KalWinWindow.h"
#include "ResString.h"
#include "Select.h"
#include "SubTransaction.h"
#include "Table.h"
#include "TableZugriff.h"

#include <memory>

namespace {

constexpr int kMaxMenuText = 200;

bool IsCalendarItemId(UINT id)
{
    return (id >= IDM_CURRENT_KAL_FIRST && id <= 6900) || (id >= IDM_SHOW_KAL_FIRST && id <= 7900) ||
           (id >= IDM_KAL_SELECTION_FIRST && id <= 8900);
}

void InsertItems(HMENU popup, const std::vector<KalMenuItem>& items)
{
    for (const KalMenuItem& item : items) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
        if (item.id == 0) {
            info.fType = MFT_SEPARATOR;
        } else {
            info.fType = MFT_STRING;
            info.dwTypeData = const_cast<char*>(item.text.c_str());
            info.cch = UINT(item.text.size());
        }
        info.fState = (item.checked ? MFS_CHECKED : 0) | (item.grayed ? MFS_GRAYED : 0);
        info.wID = UINT(item.id);
        InsertMenuItemA(popup, UINT(GetMenuItemCount(popup)), TRUE, &info);
    }
}

// The rows of the predefined calendar selections, in row order.
std::vector<KalSelectionRow> ReadSelections(FileSet* fs)
{
    std::vector<KalSelectionRow> rows;
    if (!fs)
        return rows;
    SubTransaction tx(1);
    std::unique_ptr<Select> select(fs->SelectTables(KalTable::CalendarSelection, static_cast<TBed*>(nullptr)));
    for (long i = 0; select && i < select->GetCount(); ++i) {
        Table* row = select->GetTable(i);
        if (!row)
            continue;
        KalSelectionRow r;
        long id = 0, kind = 0, platz = 0, login = 0;
        (*row)(1) >> id;
        (*row)(2) >> r.name;
        (*row)(3) >> kind;
        (*row)(4) >> platz;
        (*row)(5) >> login;
        fs->FreeTable(row);
        r.id = int32_t(id);
        r.kind = int32_t(kind);
        r.platz = int32_t(platz);
        r.loginId = int32_t(login);
        rows.push_back(std::move(r));
    }
    return rows;
}

}   // namespace

KalCommandContext KalWindow::CommandContext() const
{
    KalCommandContext c;
    OmbraLogin* login = m_kalender.GetAktLogin();
    c.loginActive = login != nullptr;
    if (login) {
        c.loginId = login->GetId();
        c.admin = login->GetAdmin() != 0;
        c.defaultKal = login->GetDefaultKal();
    }
    c.savePerUser = m_savePerUser;
    c.horizontal = m_settings.horizontal;
    c.displayMode = m_settings.displayMode;
    c.transManagerMode = DataBase::UseTransManager;
    c.searchGoesOn = m_search.ProgressMax != 0 || m_search.What == 10;
    return c;
}

int KalWindow::IsCommandEnabled(int command)
{
    return KalCommandState::IsEnabled(CommandContext(), command);
}

int KalWindow::IsCommandChecked(int command)
{
    return KalCommandState::IsChecked(CommandContext(), command);
}

// Grey or enabled, checked or not, as the focused pane says; every item grey without one. The
// items of submenus are set too, one level deep; the calendar items keep the states their
// submenus were built with.
void KalWindow::SetMenuStates(HMENU popup)
{
    KalWinWindow* pane = GetFocusPane();
    // One item of menu (separators, submenus and calendar items are passed over).
    auto apply = [&](HMENU menu, int place) {
        UINT id = GetMenuItemID(menu, place);
        if (id == 0 || id == UINT(-1) || IsCalendarItemId(id))
            return;
        bool enabled = pane && pane->IsCommandEnabled(int(id));
        bool checked = pane && pane->IsCommandChecked(int(id));
        EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    };
    int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(popup, i);
        if (!sub) {
            apply(popup, i);
            continue;
        }
        int subCount = GetMenuItemCount(sub);
        for (int j = 0; j < subCount; ++j)
            apply(sub, j);
    }
}

void KalWindow::OnInitMenuPopup(HMENU popup, LPARAM lParam)
{
    int raw = LOWORD(lParam);
    int place = raw;
    if (!m_contextMenu && m_hwnd) {
        // A maximised child's system menu stands in front of the menu bar.
        WINDOWPLACEMENT wp = {};
        wp.length = sizeof(wp);
        if (GetWindowPlacement(m_hwnd, &wp) && wp.showCmd == SW_SHOWMAXIMIZED)
            --place;
    }
    if (HIWORD(lParam))
        return;
    if (!popup)
        return;
    if (place >= 0 && place <= 4)
        SetMenuStates(popup);
    // The calendar submenus belong to the View popup of the menu bar itself; a submenu that
    // happens to open at the same place is left alone.
    if (!m_contextMenu && place == 2 && m_menu && GetSubMenu(m_menu, raw) == popup) {
        for (int p = 0; p < 3; ++p)
            RebuildCalendarSubmenu(popup, p);
    }
}

void KalWindow::RebuildCalendarSubmenu(HMENU view, int place)
{
    static const int kAnchors[3] = {IDM_CURRENT_KAL, IDM_SHOW_KAL, IDM_KAL_SELECTIONS};
    static const int kTitles[3] = {IDS_MENU_CURRENT_KAL, IDS_MENU_SHOW_KALS, IDS_MENU_KAL_SELECTIONS};
    int anchor = kAnchors[place];

    // Only while the place still holds the anchor: the resource's item, or the submenu built
    // at an earlier opening (which carries the anchor's id).
    MENUITEMINFOA current = {};
    current.cbSize = sizeof(current);
    current.fMask = MIIM_ID;
    if (!GetMenuItemInfoA(view, UINT(place), TRUE, &current) || int(current.wID) != anchor)
        return;

    std::vector<KalMenuItem> items;
    if (place < 2) {
        std::vector<KalMenuCalendar> calendars;
        for (OmbraBenutzer* kal = m_kalender.GetBenutzer(); kal; kal = kal->GetNext())
            calendars.push_back(
                {kal->GetId(), kal->GetText().GetS(), kal->GetShow() != 0, kal->GetServerName().Length() > 0});
        OmbraBenutzer* akt = m_kalender.GetAktBenutzer();
        int32_t currentId = akt ? akt->GetId() : 0;
        items = place == 0 ? KalCalendarMenu::CurrentCalendarItems(calendars, currentId)
                           : KalCalendarMenu::ShowCalendarItems(calendars, currentId);
    } else {
        m_viewMenu = view;
        OmbraLogin* login = m_kalender.GetAktLogin();
        items = KalCalendarMenu::SelectionItems(ReadSelections(m_kalender.GetFileSet()), GetPlatzNr(), login != nullptr,
                                                login ? login->GetId() : 0,
                                                LoadResString(Instance(), IDS_MENU_CONFIGURE), m_kalSelectionIds);
    }
    HMENU submenu = CreatePopupMenu();
    if (!submenu)
        return;
    InsertItems(submenu, items);

    if (HMENU old = GetSubMenu(view, place))
        ApplicationManager::CleanupMenuNewStyle(old);
    ApplicationManager::CleanupMenuItemNewStyle(view, place);
    ApplicationManager::SetMenuNewStyle(submenu, KalToolbar::MenuImages(), KalToolbar::kMenuImageCount);
    DeleteMenu(view, UINT(place), MF_BYPOSITION);
    std::string title = LoadResString(Instance(), kTitles[place]);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
    info.fType = MFT_STRING;
    info.fState = 0;
    info.wID = UINT(anchor);
    info.hSubMenu = submenu;
    info.dwTypeData = title.data();
    info.cch = UINT(title.size());
    if (!InsertMenuItemA(view, UINT(place), TRUE, &info)) {
        DestroyMenu(submenu);
        return;
    }
    ApplicationManager::SetMenuItemNewStyle(view, place);
}

void KalWindow::TrackContextMenu(int x, int y)
{
    if (!m_hwnd)
        return;
    HMENU popup = CreatePopupMenu();
    if (!popup)
        return;
    if (KalWinWindow* pane = GetFocusPane())
        pane->FillContextMenu(popup);

    // The window's own items: the first submenu of menu 107, detached from its menu.
    if (HMENU loaded = LoadMenuA(Instance(), MAKEINTRESOURCEA(IDR_KALWINDOW_CONTEXT))) {
        HMENU items = GetSubMenu(loaded, 0);
        if (items)
            RemoveMenu(loaded, 0, MF_BYPOSITION);
        DestroyMenu(loaded);
        if (items) {
            for (int i = 0; i < GetMenuItemCount(items);) {
                char text[kMaxMenuText] = {};
                MENUITEMINFOA info = {};
                info.cbSize = sizeof(info);
                info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
                info.dwTypeData = text;
                info.cch = sizeof(text);
                if (!GetMenuItemInfoA(items, UINT(i), TRUE, &info)) {
                    ++i;
                    continue;
                }
                InsertMenuItemA(popup, UINT(GetMenuItemCount(popup)), TRUE, &info);
                if (info.hSubMenu) {
                    // The popup owns that submenu now: take it out without destroying it.
                    RemoveMenu(items, UINT(i), MF_BYPOSITION);
                    continue;
                }
                ++i;
            }
            DestroyMenu(items);
        }
    }
    ApplicationManager::SetMenuNewStyle(popup, KalToolbar::MenuImages(), KalToolbar::kMenuImageCount);
    // The window may go while the menu is open: the object then goes as this call returns.
    KalBusyScope busy(*this);
    m_contextMenu = 1;
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, x, y, 0, m_hwnd, nullptr);
    m_contextMenu = 0;
    ApplicationManager::CleanupMenuNewStyle(popup);
    DestroyMenu(popup);
}
