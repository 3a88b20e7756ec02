// The calendar window's toolbar table and menu pictures as data: their shape, and that the
// button table, the command map, the state list and the menu pictures agree with each other.
#include "KalCommandIds.h"
#include "KalToolbar.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

TEST(KalToolbarTest, TableHasTheSeparatorsAndButtonsInTheirPlaces)
{
    auto entries = KalToolbar::Entries();
    ASSERT_EQ(entries.size(), 43u);
    std::vector<size_t> separators;
    std::set<int> buttons;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].buttonId == 0) {
            EXPECT_EQ(entries[i].bitmap, 0) << i;
            separators.push_back(i);
            continue;
        }
        EXPECT_TRUE(buttons.insert(entries[i].buttonId).second) << "button twice: " << entries[i].buttonId;
        EXPECT_NE(KalToolbar::CommandOf(entries[i].buttonId), 0) << entries[i].buttonId;
        EXPECT_NE(KalToolbar::TooltipOf(entries[i].buttonId), 0) << entries[i].buttonId;
    }
    EXPECT_EQ(separators, (std::vector<size_t>{0, 2, 6, 14, 17, 21, 25, 29, 34, 38}));
    // Every button id from 100 to 133 but 114 ("Access member") is shown.
    std::set<int> expected;
    for (int id = 100; id <= 133; ++id)
        if (id != 114)
            expected.insert(id);
    EXPECT_EQ(buttons, expected);
    // A few places, as the bar shows them from the left.
    EXPECT_EQ(entries[1].buttonId, 118);   // print
    EXPECT_EQ(entries[1].bitmap, 71);
    EXPECT_EQ(entries[10].buttonId, 119);   // today and now
    EXPECT_EQ(entries[10].bitmap, 20);
    EXPECT_EQ(entries[42].buttonId, 133);   // delete confirmation
    EXPECT_EQ(entries[42].bitmap, 118);
}

TEST(KalToolbarTest, ButtonsMapToCommandsAndTooltipsAndNothingOutsideTheirRange)
{
    struct Case {
        int button, command, tooltip;
    };
    const Case cases[] = {
        {100, IDM_PREV_MONTH, 25},
        {105, IDM_NEXT_MONTH, 30},
        {106, IDM_PROPERTIES, 31},
        {113, IDM_REFRESH, 38},
        {114, IDM_SHOW_MEMBER, 39},
        {117, IDM_PASTE, 42},
        {118, IDM_PRINT, 615},
        {126, IDM_CONFIRMATIONS_FROM_NOW, 623},
        {129, IDM_TASKVIEW, 626},
        {130, IDM_CONFIRM_SET, 641},
        {133, IDM_CONFIRM_REMOVE, 644},
        {99, 0, 0},
        {134, 0, 0},
        {0, 0, 0},
        {-1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KalToolbar::CommandOf(c.button), c.command) << c.button;
        EXPECT_EQ(KalToolbar::TooltipOf(c.button), c.tooltip) << c.button;
    }
}

TEST(KalToolbarTest, MenuPicturesAreThoseOfTheCommandsButtons)
{
    const int* pairs = KalToolbar::MenuImages();
    std::map<int, int> byCommand;
    for (int i = 0; i < KalToolbar::kMenuImageCount; ++i)
        EXPECT_TRUE(byCommand.emplace(pairs[2 * i], pairs[2 * i + 1]).second) << "command twice: " << pairs[2 * i];
    EXPECT_EQ(byCommand.size(), 34u);
    // Each button's command shows the button's picture.
    for (const KalToolbarEntry& entry : KalToolbar::Entries()) {
        if (entry.buttonId == 0)
            continue;
        int command = KalToolbar::CommandOf(entry.buttonId);
        ASSERT_TRUE(byCommand.count(command)) << command;
        EXPECT_EQ(byCommand[command], entry.bitmap) << command;
    }
    // "Access member" has no button and shares the day view's picture.
    EXPECT_EQ(byCommand[IDM_SHOW_MEMBER], byCommand[IDM_DAYVIEW]);
}

TEST(KalToolbarTest, StateListCoversTheButtonsThatFollowThePane)
{
    std::set<int> listed;
    for (const KalToolbarStateButton& b : KalToolbar::StateButtons()) {
        EXPECT_EQ(b.command, KalToolbar::CommandOf(b.buttonId)) << b.buttonId;
        listed.insert(b.buttonId);
    }
    EXPECT_EQ(listed.size(), 20u);
    // The date buttons, the new-object buttons and refresh keep their state.
    for (int id : {100, 101, 102, 103, 104, 105, 107, 108, 109, 110, 111, 112, 113, 114})
        EXPECT_FALSE(listed.count(id)) << id;
    std::set<int> checkable;
    for (const KalToolbarStateButton& b : KalToolbar::StateButtons())
        if (b.checkable)
            checkable.insert(b.buttonId);
    EXPECT_EQ(checkable, (std::set<int>{121, 122, 127, 128, 129, 130, 131, 132, 133}));
}

TEST(KalToolbarTest, ButtonStateFollowsTheFocusedPane)
{
    struct Case {
        bool pane, enabled, checkable, checked;
        int state;
    };
    const Case cases[] = {
        {false, false, false, false, 16}, {false, true, true, true, 16},   // no pane: grey, never pressed
        {true, false, false, false, 16},  {true, true, false, false, 4}, {true, true, false, true, 4},
        {true, true, true, true, 5},      {true, false, true, true, 17}, {true, true, true, false, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KalToolbar::ButtonState(c.pane, c.enabled, c.checkable, c.checked), c.state)
            << c.pane << c.enabled << c.checkable << c.checked;
}

}   // namespace
