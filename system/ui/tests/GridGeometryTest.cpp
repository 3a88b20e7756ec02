#include "GridGeometry.h"

#include <gtest/gtest.h>

namespace {
// A table like the calendars table: one header column and one header row, columns of 50.
GridModel Table(int columns, int rows)
{
    GridModel m;
    m.SetHeader(1, 1);
    m.SetExtents(columns, rows);
    for (int c = 0; c < columns; ++c)
        m.SetColumnWidth(c, 50);
    return m;
}
}   // namespace

TEST(GridGeometry, CellsFollowTheHeadersAndTheScrollPosition)
{
    GridModel m = Table(5, 100);
    m.SetColumnWidth(0, 30);
    // Header row 32 high (two lines), data rows 16, scrolled to row 10 and column 2.
    GridGeometry g(m, 200, 200, 16, {32}, 10, 2);
    GridRect r;
    ASSERT_TRUE(g.CellRect(2, 10, r));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 32);
    EXPECT_EQ(r.right, 80);
    EXPECT_EQ(r.bottom, 48);
    ASSERT_TRUE(g.CellRect(0, 12, r));   // header column beside a data row
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 64);
    ASSERT_TRUE(g.CellRect(3, 0, r));   // header row above a data column
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.bottom, 32);
    EXPECT_FALSE(g.CellRect(1, 10, r));   // scrolled out to the left
    EXPECT_FALSE(g.CellRect(2, 9, r));    // scrolled out above
    EXPECT_FALSE(g.CellRect(2, 30, r));   // below the window
    EXPECT_EQ(g.VisibleRows(), 10);       // (200 - 32) / 16
    EXPECT_EQ(g.LastVisibleRow(), 20);    // row 20 is partly visible
}

TEST(GridGeometry, HitTestTellsCellsHeadersAndBorders)
{
    GridModel m = Table(4, 5);
    m.SetColumnWidth(2, 0);   // hidden column
    GridGeometry g(m, 300, 200, 20, {20}, 1, 1);
    struct Case {
        int x, y;
        GridHit hit;
        int column, row;
    } cases[] = {
        {60, 25, GridHit::Cell, 1, 1},          {105, 25, GridHit::Cell, 3, 1},   // the hidden column takes no room
        {10, 45, GridHit::HeaderColumn, 0, 2},  {60, 10, GridHit::HeaderRow, 1, 0},
        {10, 10, GridHit::Corner, 0, 0},        {99, 10, GridHit::ColumnBorder, 1, 0},   // right border of column 1
        {101, 10, GridHit::ColumnBorder, 1, 0},   // left border of column 3 is column 1's
        {60, 199, GridHit::None, -1, -1},         // below the last row
        {299, 25, GridHit::None, -1, -1},         // right of the last column
    };
    for (const auto& c : cases) {
        int column, row;
        EXPECT_EQ(g.HitTest(c.x, c.y, column, row), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
}

TEST(GridGeometry, CursorMoves)
{
    GridModel m = Table(5, 6);   // data columns 1..4, data rows 1..5
    m.SetColumnWidth(3, 0);      // hidden
    struct Case {
        int column, row;
        GridMove move;
        int page;
        int toColumn, toRow;
    } cases[] = {
        {1, 1, GridMove::Left, 3, 1, 1},                                      // stays at the first column
        {2, 1, GridMove::Right, 3, 4, 1},                                     // skips the hidden column
        {4, 1, GridMove::Right, 3, 4, 1},    {1, 1, GridMove::Up, 3, 1, 1},   // never into the header row
        {1, 5, GridMove::Down, 3, 1, 5},     {2, 2, GridMove::Home, 3, 1, 2},
        {2, 2, GridMove::End, 3, 4, 2},      {2, 5, GridMove::PageUp, 3, 2, 3},   // page of 3 rows moves by 2
        {2, 4, GridMove::PageDown, 3, 2, 5}, {4, 3, GridMove::First, 3, 1, 1},
        {1, 1, GridMove::Last, 3, 4, 5},     {4, 2, GridMove::Next, 3, 1, 3},   // wraps to the next row
        {4, 5, GridMove::Next, 3, 4, 5},                                        // the last cell stays
        {1, 3, GridMove::Previous, 3, 4, 2},                                    // wraps to the previous row
        {0, 0, GridMove::Right, 3, 2, 1},   // a header position starts on the first cell
    };
    for (const auto& c : cases) {
        int column = c.column, row = c.row;
        ASSERT_TRUE(GridComputeMove(m, c.move, c.page, column, row));
        EXPECT_EQ(column, c.toColumn) << c.column << "," << c.row << " move " << int(c.move);
        EXPECT_EQ(row, c.toRow) << c.column << "," << c.row << " move " << int(c.move);
    }
    GridModel empty;
    empty.SetHeader(0, 1);
    empty.SetExtents(2, 1);
    int column = 0, row = 0;
    EXPECT_FALSE(GridComputeMove(empty, GridMove::Down, 3, column, row));
}

TEST(GridGeometry, ScrollingShowsTheCursorAndStopsAtTheEnds)
{
    GridModel m = Table(6, 1001);   // data rows 1..1000
    EXPECT_EQ(GridMaxTopRow(m, 10), 991);
    EXPECT_EQ(GridClampTopRow(m, 5000, 10), 991);
    EXPECT_EQ(GridClampTopRow(m, 0, 10), 1);
    EXPECT_EQ(GridTopRowToShow(m, 1, 10, 10), 1);      // visible already
    EXPECT_EQ(GridTopRowToShow(m, 1, 11, 10), 2);      // one row down
    EXPECT_EQ(GridTopRowToShow(m, 500, 20, 10), 20);   // jump up
    EXPECT_EQ(GridTopRowToShow(m, 1, 1000, 10), 991);
    // Columns 1..5 of 50 pixels in 120 pixels of data width.
    EXPECT_EQ(GridLeftColumnToShow(m, 1, 2, 120), 1);
    EXPECT_EQ(GridLeftColumnToShow(m, 1, 3, 120), 2);
    EXPECT_EQ(GridLeftColumnToShow(m, 4, 2, 120), 2);
    EXPECT_EQ(GridMaxLeftColumn(m, 120), 4);
    m.SetColumnWidth(5, 500);   // wider than the view: it still becomes left
    EXPECT_EQ(GridLeftColumnToShow(m, 1, 5, 120), 5);
    // A grid of few rows never scrolls.
    GridModel small = Table(2, 3);
    EXPECT_EQ(GridMaxTopRow(small, 10), 1);
}
