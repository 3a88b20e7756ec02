/*
 * Turns calendars and saved selections into plain menu item lists, touching no real menu. Both
 * calendar submenus share one template that copies names, numbers the items and stops at the
 * limit, while a callback sets the check and grey state. The selections submenu filters its rows
 * first and fills an id table in step with its items. No list is kept here, so a command id can be
 * resolved only against the order the menu was built from.
 */
#include "KalCalendarMenu.h"

#include "KalCommandIds.h"

std::string KalCalendarMenu::MenuText(const std::string& name)
{
    std::string text;
    text.reserve(name.size());
    for (char c : name) {
        text += c;
        if (c == '&')
            text += '&';
    }
    return text;
}

namespace {
// The calendars in list order with their names and ids from first on; mark sets the state.
template <typename Mark>
std::vector<KalMenuItem> CalendarItems(const std::vector<KalMenuCalendar>& calendars, int firstId, Mark mark)
{
    std::vector<KalMenuItem> items;
    for (const KalMenuCalendar& kal : calendars) {
        // The number of items made so far is also the next offset, so 900 calendars take 6000 to
        // 6899 and the 901st ends the loop.
        if (int(items.size()) >= KalCalendarMenu::kMaxItems)
            break;
        KalMenuItem item;
        item.text = KalCalendarMenu::MenuText(kal.name);
        item.id = firstId + int(items.size());
        mark(kal, item);
        items.push_back(item);
    }
    return items;
}
}   // namespace

std::vector<KalMenuItem> KalCalendarMenu::CurrentCalendarItems(const std::vector<KalMenuCalendar>& calendars,
                                                               int32_t currentId)
{
    return CalendarItems(calendars, IDM_CURRENT_KAL_FIRST, [&](const KalMenuCalendar& kal, KalMenuItem& item) {
        // This test comes first so that a current calendar that is hidden or linked ends up grey
        // without a check.
        if (!kal.shown || kal.linked) {
            item.grayed = true;
        } else if (kal.id == currentId) {
            item.checked = true;
            item.grayed = true;
        }
    });
}

std::vector<KalMenuItem> KalCalendarMenu::ShowCalendarItems(const std::vector<KalMenuCalendar>& calendars,
                                                            int32_t currentId)
{
    return CalendarItems(calendars, IDM_SHOW_KAL_FIRST, [&](const KalMenuCalendar& kal, KalMenuItem& item) {
        if (kal.id == currentId) {
            item.checked = true;
            item.grayed = true;
        } else {
            item.checked = kal.shown;
        }
    });
}

bool KalCalendarMenu::SelectionBelongs(const KalSelectionRow& row, int32_t platzKey, bool loginActive, int32_t loginId)
{
    switch (row.kind) {
    case 0: return row.platz == platzKey;
    case 1: return loginActive && row.loginId == loginId;
    case 2: return true;
    default: return false;
    }
}

std::vector<KalMenuItem> KalCalendarMenu::SelectionItems(const std::vector<KalSelectionRow>& rows, int32_t platzKey,
                                                         bool loginActive, int32_t loginId,
                                                         const std::string& configureText,
                                                         std::vector<int32_t>& selectionIds)
{
    std::vector<KalMenuItem> items;
    selectionIds.clear();
    for (const KalSelectionRow& row : rows) {
        // The limit counts listed selections, not rows read: a row that belongs elsewhere uses up
        // no id.
        if (int(selectionIds.size()) >= kMaxItems)
            break;
        if (!SelectionBelongs(row, platzKey, loginActive, loginId))
            continue;
        KalMenuItem item;
        item.text = MenuText(row.name);
        // The id must be taken before the push: with the table still empty the first item gets
        // 8000 and its selection lands at index 0.
        item.id = IDM_KAL_SELECTION_FIRST + int(selectionIds.size());
        selectionIds.push_back(row.id);
        items.push_back(item);
    }
    // The default item is the separator; without a selection above it the submenu would start with
    // a line.
    if (!items.empty())
        items.push_back(KalMenuItem{});
    items.push_back(KalMenuItem{configureText, IDM_CONFIGURE_SELECTIONS, false, false});
    return items;
}
