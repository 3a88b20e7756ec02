#include "KalDayPrintLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(KalDayPrintLayoutTest, OptionsAreRoundedOutToFullHoursAndAllFitsOnOnePage)
{
    // 08:20 to 17:10 print 08:00 to 18:00: 20 slots of 30 minutes, 3 event lines, 2 more rows.
    KalDayPrintPlan plan = KalPlanDayPrint(3000, 30, 500, 1030, {1, 2});
    EXPECT_EQ(plan.firstMinute, 480);
    EXPECT_EQ(plan.lastMinute, 1080);
    EXPECT_EQ(plan.slots, 20);
    EXPECT_EQ(plan.rowHeight, (3000 - 20) / 50 - 1);   // the upper bound of the pitch wins
    ASSERT_EQ(plan.pages.size(), 1u);
    EXPECT_TRUE(plan.pages[0].grid);
    EXPECT_EQ(plan.pages[0].endEvent, 2);
    EXPECT_EQ(plan.pages[0].slotsPrinted, 20);
    // 20 slots, 60 event lines and 2 rows: below the upper bound, the pitch is the page's share.
    KalDayPrintPlan tight = KalPlanDayPrint(1000, 30, 480, 1080, std::vector<int>(60, 1));
    EXPECT_EQ(tight.rowHeight, (1000 - 20) / 82 - 1);
    EXPECT_EQ(tight.pages.size(), 1u);
    EXPECT_EQ(KalPlanDayPrint(1000, 30, 1430, 1440, {}).lastMinute, 1440);
}

TEST(KalDayPrintLayoutTest, WhatDoesNotFitGoesOnFurtherPagesOrIsNamed)
{
    // 200 events of one line and a whole day of 15 minutes: 96 slots.
    KalDayPrintPlan plan = KalPlanDayPrint(1000, 15, 0, 1440, std::vector<int>(200, 1));
    ASSERT_GE(plan.pages.size(), 2u);
    int events = 0;
    for (const KalDayPrintPage& page : plan.pages) {
        if (!page.grid) {
            EXPECT_EQ(page.firstEvent, events);
            events = page.endEvent;
        }
    }
    EXPECT_EQ(events, 200);
    const KalDayPrintPage& grid = plan.pages.back();
    EXPECT_TRUE(grid.grid);
    EXPECT_EQ(grid.slotsPrinted + grid.slotsLeftOut, 96);
    EXPECT_EQ(grid.slotsLeftOut, 0);
    // A page too small for the grid says how many slots it left out.
    KalDayPrintPlan small = KalPlanDayPrint(300, 5, 0, 1440, {});
    EXPECT_GT(small.pages.back().slotsLeftOut, 0);
    EXPECT_EQ(small.pages.back().slotsPrinted + small.pages.back().slotsLeftOut, 288);
}

TEST(KalDayPrintLayoutTest, ColumnsAndMinutes)
{
    EXPECT_EQ(KalDayPrintColumnWidth(1000, 20, 3), (1000 - 60) / 3);
    EXPECT_EQ(KalDayPrintColumnLeft(20, 313, 1), 50 + 313);
    // 09:10 in a grid of 30-minute rows from 08:00 with pitch 21: a third into the 09:00 row.
    EXPECT_EQ(KalDayPrintMinuteY(100, 550, 480, 21, 30), 100 + 70 * 21 / 30);
}

}   // namespace
