// The items of the View menu's calendar submenus.
#include "KalCalendarMenu.h"
#include "KalCommandIds.h"

#include <gtest/gtest.h>

namespace {

using Items = std::vector<KalMenuItem>;

TEST(KalCalendarMenuTest, CurrentAndShownCalendars)
{
    // The second calendar is the current one, the third is linked, the fourth hidden.
    const std::vector<KalMenuCalendar> calendars = {
        {11, "Office", true, false}, {12, "Anna", true, false}, {13, "Branch", true, true}, {14, "Bob", false, false}};
    // An item's id is 6000 plus its position in the list, not the calendar's own id. The current
    // calendar is checked and grey; linked and hidden ones are grey because they cannot be chosen
    // as current.
    EXPECT_EQ(KalCalendarMenu::CurrentCalendarItems(calendars, 12), (Items{{"Office", 6000, false, false},
                                                                           {"Anna", 6001, true, true},
                                                                           {"Branch", 6002, false, true},
                                                                           {"Bob", 6003, false, true}}));
    // Here the check mark tells whether the calendar is shown, and only the current one is grey,
    // so it cannot be switched off. Linked and hidden calendars stay selectable.
    EXPECT_EQ(KalCalendarMenu::ShowCalendarItems(calendars, 12), (Items{{"Office", 7000, true, false},
                                                                        {"Anna", 7001, true, true},
                                                                        {"Branch", 7002, true, false},
                                                                        {"Bob", 7003, false, false}}));
    // A current calendar that is linked is grey, not checked; one that is hidden likewise.
    EXPECT_EQ(KalCalendarMenu::CurrentCalendarItems(calendars, 13)[2], (KalMenuItem{"Branch", 6002, false, true}));
    EXPECT_EQ(KalCalendarMenu::CurrentCalendarItems(calendars, 14)[3], (KalMenuItem{"Bob", 6003, false, true}));
    EXPECT_TRUE(KalCalendarMenu::CurrentCalendarItems({}, 0).empty());
}

TEST(KalCalendarMenuTest, SelectionsOfThisWorkstationLoginAndEverybody)
{
    // The third value is the kind, followed by the workstation key and the login. Kind 0 must
    // match the key 4, kind 1 the login 7, and kind 2 belongs to everybody whatever the other two
    // hold. Kinds 3 and -1 are left out even though key and login both match.
    const std::vector<KalSelectionRow> rows = {
        {21, "Here", 0, 4, 0},   // saved for workstation number 3 (key 4)
        {22, "Elsewhere", 0, 5, 0}, {23, "Mine", 1, 0, 7},     {24, "Theirs", 1, 0, 8},
        {25, "All", 2, 9, 9},       {26, "Odd kind", 3, 4, 7}, {27, "Negative", -1, 4, 7},
    };
    // The old entry must be gone after the call: the list is replaced, not extended.
    std::vector<int32_t> ids = {99};
    Items items = KalCalendarMenu::SelectionItems(rows, 4, true, 7, "Configure", ids);
    // Ids are given to the kept rows without gaps, so "Mine" is 8001 although it is the third row.
    // The item with an empty text and id 0 separates the selections from the configure command.
    EXPECT_EQ(items, (Items{{"Here", 8000, false, false},
                            {"Mine", 8001, false, false},
                            {"All", 8002, false, false},
                            {"", 0, false, false},
                            {"Configure", IDM_CONFIGURE_SELECTIONS, false, false}}));
    EXPECT_EQ(ids, (std::vector<int32_t>{21, 23, 25}));
    // Without a login no selection of a login belongs, also not one saved for login 0.
    std::vector<KalSelectionRow> zero = {{31, "Zero", 1, 0, 0}};
    items = KalCalendarMenu::SelectionItems(zero, 4, false, 0, "Configure", ids);
    // With no selection to list, the separator is left out too.
    EXPECT_EQ(items, (Items{{"Configure", IDM_CONFIGURE_SELECTIONS, false, false}}));
    EXPECT_TRUE(ids.empty());
    // The same id twice and an id of 0 keep their places: item 8000 + n is entry n.
    std::vector<KalSelectionRow> odd = {{0, "No id", 2, 0, 0}, {5, "A", 2, 0, 0}, {5, "B", 2, 0, 0}};
    items = KalCalendarMenu::SelectionItems(odd, 4, true, 7, "Configure", ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 5, 5}));
    // Position 2 leads to the second of the two entries with id 5, so equal ids must not be
    // merged.
    EXPECT_EQ(items[2], (KalMenuItem{"B", 8002, false, false}));
}

TEST(KalCalendarMenuTest, NamesShowAsWrittenAndIdsStayInTheirRanges)
{
    // A single & in a Windows menu text underlines the next letter and is not shown itself, so
    // each one in a name is doubled.
    EXPECT_EQ(KalCalendarMenu::MenuText("R&D"), "R&&D");
    EXPECT_EQ(KalCalendarMenu::MenuText("&&"), "&&&&");
    EXPECT_EQ(KalCalendarMenu::MenuText(""), "");
    std::vector<KalMenuCalendar> many;
    std::vector<KalSelectionRow> selections;
    for (int i = 0; i < 1000; ++i) {
        many.push_back({i + 2, "K" + std::to_string(i), true, false});
        // Kind 2 belongs to everybody, so all 1000 rows qualify and only the id range limits the
        // list.
        selections.push_back({i + 1, "S" + std::to_string(i), 2, 0, 0});
    }
    Items current = KalCalendarMenu::CurrentCalendarItems(many, 2);
    // Each range holds 900 ids, here 6000 to 6899. Calendars beyond that are dropped, since their
    // ids would run past the last one of the range.
    ASSERT_EQ(current.size(), 900u);
    EXPECT_EQ(current.back().id, IDM_CURRENT_KAL_LAST);
    Items shown = KalCalendarMenu::ShowCalendarItems(many, 2);
    ASSERT_EQ(shown.size(), 900u);
    EXPECT_EQ(shown.back().id, IDM_SHOW_KAL_LAST);
    std::vector<int32_t> ids;
    Items listed = KalCalendarMenu::SelectionItems(selections, 4, true, 7, "Configure", ids);
    ASSERT_EQ(ids.size(), 900u);
    // The 900 selections are followed by the separator and the configure command.
    ASSERT_EQ(listed.size(), 902u);
    EXPECT_EQ(listed[899].id, IDM_KAL_SELECTION_LAST);
    EXPECT_EQ(listed.back().id, IDM_CONFIGURE_SELECTIONS);
    // Stops before these last two items and checks that no selection shares the id of the
    // configure command, which would make the two indistinguishable when chosen.
    for (size_t i = 0; i + 2 < listed.size(); ++i)
        EXPECT_NE(listed[i].id, IDM_CONFIGURE_SELECTIONS);
}

}   // namespace
