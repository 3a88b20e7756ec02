#include "KalCalendarMenu.h"

#include "KalCommandIds.h"

std::string KalCalendarMenu::MenuText(const std::string& name) {
    std::string text;
    text.reserve(name.size());
    for (char c : name) {
        text += c;
        if (c == '&') text += '&';
    }
    return text;
}

std::vector<KalMenuItem> KalCalendarMenu::CurrentCalendarItems(const std::vector<KalMenuCalendar>& calendars,
                                                               int32_t currentId) {
    std::vector<KalMenuItem> items;
    for (const KalMenuCalendar& kal : calendars) {
        if (int(items.size()) >= kMaxItems) break;
        KalMenuItem item;
        item.text = MenuText(kal.name);
        item.id = IDM_CURRENT_KAL_FIRST + int(items.size());
        if (!kal.shown || kal.linked) {
            item.grayed = true;
        } else if (kal.id == currentId) {
            item.checked = true;
            item.grayed = true;
        }
        items.push_back(item);
    }
    return items;
}

std::vector<KalMenuItem> KalCalendarMenu::ShowCalendarItems(const std::vector<KalMenuCalendar>& calendars,
                                                            int32_t currentId) {
    std::vector<KalMenuItem> items;
    for (const KalMenuCalendar& kal : calendars) {
        if (int(items.size()) >= kMaxItems) break;
        KalMenuItem item;
        item.text = MenuText(kal.name);
        item.id = IDM_SHOW_KAL_FIRST + int(items.size());
        if (kal.id == currentId) {
            item.checked = true;
            item.grayed = true;
        } else {
            item.checked = kal.shown;
        }
        items.push_back(item);
    }
    return items;
}

bool KalCalendarMenu::SelectionBelongs(const KalSelectionRow& row, int32_t platzKey, bool loginActive,
                                       int32_t loginId) {
    switch (row.kind) {
    case 0: return row.platz == platzKey;
    case 1: return loginActive && row.loginId == loginId;
    case 2: return true;
    default: return false;
    }
}

std::vector<KalMenuItem> KalCalendarMenu::SelectionItems(const std::vector<KalSelectionRow>& rows,
                                                         int32_t platzKey, bool loginActive, int32_t loginId,
                                                         const std::string& configureText,
                                                         std::vector<int32_t>& selectionIds) {
    std::vector<KalMenuItem> items;
    selectionIds.clear();
    for (const KalSelectionRow& row : rows) {
        if (int(selectionIds.size()) >= kMaxItems) break;
        if (!SelectionBelongs(row, platzKey, loginActive, loginId)) continue;
        KalMenuItem item;
        item.text = MenuText(row.name);
        item.id = IDM_KAL_SELECTION_FIRST + int(selectionIds.size());
        selectionIds.push_back(row.id);
        items.push_back(item);
    }
    if (!items.empty()) items.push_back(KalMenuItem{});
    items.push_back(KalMenuItem{configureText, IDM_CONFIGURE_SELECTIONS, false, false});
    return items;
}
