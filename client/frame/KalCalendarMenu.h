#pragma once
// KalCalendarMenu: the items of the three calendar submenus of the calendar window's View
// menu, built anew every time that menu opens. Portable.
//
// "Current calendar" (ids from 6000) and "Show calendars" (ids from 7000) list the calendars of
// the engine's list in list order, with the calendar's name. In "Current calendar" a calendar
// that is hidden or linked to another installation is grey (also when it is the current
// one); otherwise the current calendar is checked and grey and the others are enabled. In
// "Show calendars" the current calendar is checked and grey (it cannot be hidden), a shown
// calendar is checked and a hidden one unchecked.
//
// "Predefined calendar selections" (ids from 8000) lists the selections that belong to this
// window, in row order: kind 0 saved for this workstation (its stored number is the workstation
// key number, the workstation number plus 1), kind 1 saved for the logged-in login, kind 2 for
// everybody; rows of any other kind never show. After them, when there was one, a separator,
// then always "Configure" (IDM_CONFIGURE_SELECTIONS).
//
// Each id range holds 900 ids; calendars and selections beyond the 900th are not listed, so
// that an id never runs into the next range (8901 is "Configure"). An ampersand in a name is
// doubled, so that the name shows as it is written and not as a keyboard hint.
#include <cstdint>
#include <string>
#include <vector>

struct KalMenuItem {
    std::string text;   // empty for a separator
    int id = 0;         // 0 for a separator
    bool checked = false;
    bool grayed = false;
    bool operator==(const KalMenuItem&) const = default;
};

struct KalMenuCalendar {
    int32_t id = 0;
    std::string name;
    bool shown = false;
    bool linked = false;   // the calendar lives on another installation (a server name is set)
};

struct KalSelectionRow {
    int32_t id = 0;
    std::string name;
    int32_t kind = 0;      // 0 workstation, 1 login, 2 everybody
    int32_t platz = 0;     // the workstation key number it was saved for (kind 0)
    int32_t loginId = 0;   // the login it was saved for (kind 1)
};

class KalCalendarMenu {
public:
    static constexpr int kMaxItems = 900;

    static std::vector<KalMenuItem> CurrentCalendarItems(const std::vector<KalMenuCalendar>& calendars,
                                                         int32_t currentId);
    static std::vector<KalMenuItem> ShowCalendarItems(const std::vector<KalMenuCalendar>& calendars, int32_t currentId);
    // Does the row belong to a window of that workstation key number and login (loginActive
    // false: no login, so no selection of kind 1 belongs)?
    static bool SelectionBelongs(const KalSelectionRow& row, int32_t platzKey, bool loginActive, int32_t loginId);
    // The items of the selections submenu; selectionIds gets the ids of the listed selections
    // in menu order (item 8000 + n is selectionIds[n]).
    static std::vector<KalMenuItem> SelectionItems(const std::vector<KalSelectionRow>& rows, int32_t platzKey,
                                                   bool loginActive, int32_t loginId, const std::string& configureText,
                                                   std::vector<int32_t>& selectionIds);
    // The text as a menu shows it literally: every '&' doubled.
    static std::string MenuText(const std::string& name);
};
