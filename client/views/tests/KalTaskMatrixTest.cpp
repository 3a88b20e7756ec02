/*
 * Checks the arithmetic that places calendar grids in rows and columns, using plain numbers and no
 * window. Grids are numbered from 0, left to right and then down, and the first row shown decides
 * which are visible and where their cells lie. Scroll and Tab requests yield a new first row as a
 * result, and the const matrix keeps its own. The reload and message checks are static and need no
 * matrix.
 */
#include "KalTaskMatrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(KalTaskMatrixTest, GridsTakeRowsAndColumnsAndTheScrollRangeFollows)
{
    struct Case {
        const char* name;
        int count, columns, rows;
        int gridRows, scrollMax;
        std::vector<int> visibleAtTop;   // grids seen at first row 0
    };
    // Grid rows are the count divided by the columns, rounded up; the range is those rows less the
    // shown ones, at least 0. So 7 in 3 columns need 3 rows, and with 1 shown the range ends at 2.
    const Case cases[] = {
        {"4 calendars, 3 x 2", 4, 3, 2, 2, 0, {0, 1, 2, 3}},
        {"7 calendars, 3 x 1", 7, 3, 1, 3, 2, {0, 1, 2}},
        {"no calendar", 0, 3, 2, 0, 0, {}},
        {"extents below 1 become 1", 3, 0, -4, 3, 2, {0}},
        {"extents above 20 become 20", 41, 99, 25, 3, 0, {0, 20, 40}},
    };
    for (const Case& c : cases) {
        const KalTaskMatrix m(c.count, c.columns, c.rows);
        EXPECT_EQ(m.GridRows(), c.gridRows) << c.name;
        EXPECT_EQ(m.ScrollMax(), c.scrollMax) << c.name;
        std::vector<int> seen;
        // The 41-calendar case compares only column 0: grids 0, 20 and 40 there show that 99
        // columns became 20.
        for (int i = 0; i < c.count; ++i)
            if (m.IsVisible(i) && (c.count < 20 || m.ColumnOf(i) == 0))
                seen.push_back(i);
        EXPECT_EQ(seen, c.visibleAtTop) << c.name;
    }
    // 4 calendars, 3 x 2: grids 0 to 2 in the first row, grid 3 alone below.
    const KalTaskMatrix four(4, 3, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(four.RowOf(i), 0);
    EXPECT_EQ(four.RowOf(3), 1);
    EXPECT_EQ(four.ColumnOf(3), 0);
}

TEST(KalTaskMatrixTest, CellsShareTheClientAreaAndTheLastOnesTakeTheRest)
{
    const KalTaskMatrix m(7, 3, 2, 1);   // rows 1 and 2 shown: grids 3 to 6
    EXPECT_FALSE(m.IsVisible(2));
    EXPECT_TRUE(m.IsVisible(3));
    // 1001 / 3 gives 333 and 601 / 2 gives 300. Column 2 starts at 666 and takes 335; the lower
    // row takes 301.
    EXPECT_EQ(m.Cell(3, 1001, 601), (KalTaskCell{0, 0, 333, 300}));
    EXPECT_EQ(m.Cell(5, 1001, 601), (KalTaskCell{666, 0, 335, 300}));
    EXPECT_EQ(m.Cell(6, 1001, 601), (KalTaskCell{0, 300, 333, 301}));
}

TEST(KalTaskMatrixTest, ScrollRequestsAreClampedToTheRange)
{
    struct Case {
        int first, code, thumb, expected;
    };
    // 10 calendars, 2 columns, 2 rows: 5 grid rows, range 0 to 3.
    const Case cases[] = {
        {0, 0 /*line up*/, 0, 0}, {0, 1 /*line down*/, 0, 1},   {1, 3 /*page down*/, 0, 3}, {3, 3, 0, 3},
        {3, 2 /*page up*/, 0, 1}, {1, 5 /*thumb track*/, 2, 2}, {1, 4 /*thumb pos*/, 9, 3}, {2, 6 /*top*/, 0, 0},
        {0, 7 /*bottom*/, 0, 3},  {2, 8 /*end scroll*/, 0, 2},
    };
    for (const Case& c : cases) {
        const KalTaskMatrix m(10, 2, 2, c.first);
        EXPECT_EQ(m.Scrolled(c.code, c.thumb), c.expected) << "from " << c.first << " code " << c.code;
    }
}

TEST(KalTaskMatrixTest, TabScrollsOneRowWhenTheNextGridLiesOutside)
{
    const KalTaskMatrix seven(7, 3, 1);
    auto move = seven.Tab(2, false);
    // Stops here on an empty result, which must not be dereferenced below.
    ASSERT_TRUE(move);
    EXPECT_EQ(move->grid, 3);
    EXPECT_EQ(move->firstRow, 1);
    move = seven.Tab(1, false);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->firstRow, 0);
    // Tab does not wrap: past the last grid or before the first there is no move.
    EXPECT_FALSE(seven.Tab(6, false));
    EXPECT_FALSE(seven.Tab(0, true));
    const KalTaskMatrix scrolled(7, 3, 1, 1);
    move = scrolled.Tab(3, true);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->grid, 2);
    EXPECT_EQ(move->firstRow, 0);
}

TEST(KalTaskMatrixTest, ReloadRebuildsOnlyForANewCountOrAFirstRowPastTheGrids)
{
    // A false last argument forces a rebuild even though the counts match.
    EXPECT_TRUE(KalTaskMatrix::NeedsRebuild(4, 4, 3, 2, 0, false));
    EXPECT_TRUE(KalTaskMatrix::NeedsRebuild(4, 5, 3, 2, 0, true));
    EXPECT_FALSE(KalTaskMatrix::NeedsRebuild(4, 4, 3, 2, 0, true));
    EXPECT_FALSE(KalTaskMatrix::NeedsRebuild(7, 7, 3, 1, 2, true));   // 3 rows = 1 + 2
    EXPECT_TRUE(KalTaskMatrix::NeedsRebuild(7, 7, 3, 2, 2, true));    // 3 rows < 2 + 2
}

TEST(KalTaskMatrixTest, NotificationsReachTheirGrid)
{
    struct Case {
        unsigned message;
        int grids;
        bool ours;
        int grid, code;
    };
    // A message is 1690 + 30 * grid + code, with codes 0 to 29: 31689 - 1690 = 29999 = 999 * 30 +
    // 29.
    const Case cases[] = {
        {1690, 4, true, 0, 0},
        {1691, 4, true, 0, 1},
        {1719, 4, true, 0, 29},
        {1720, 4, true, 1, 0},
        {1690 + 2 * 30 + 12, 4, true, 2, 12},
        {1690 + 4 * 30, 4, false, 0, 0},   // past the last grid: the view's own
        {1689, 4, false, 0, 0},
        {31689, 1000, true, 999, 29},
        {31690, 1000, false, 0, 0},
        {0x0111 /*WM_COMMAND*/, 4, false, 0, 0},
    };
    for (const Case& c : cases) {
        auto n = KalTaskMatrix::Demultiplex(c.message, c.grids);
        ASSERT_EQ(n.has_value(), c.ours) << c.message;
        if (n) {
            EXPECT_EQ(n->grid, c.grid) << c.message;
            EXPECT_EQ(n->code, c.code) << c.message;
            EXPECT_EQ(KalTaskMatrix::NotificationBase(n->grid) + unsigned(n->code), c.message);
        }
    }
}

}   // namespace
