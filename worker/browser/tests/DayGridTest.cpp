// The day grid's geometry: the side-by-side layout of overlapping appointments and the cutting
// of table spans around a placed rectangle.
#include "DayGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Checks the two geometric steps of the day grid without a calendar store. The layout test runs
// lists of appointments through LayoutDayGridItems and compares the resulting spans as tuples. The
// cell tests place rectangles through Grid into a small table and compare its master cells as
// text, then check that the covered cells still point to their masters.
int M(int h, int m)
{
    return XTime(h, m).GetValue();
}

// Copies the linked list into tuples in list order and then frees it, so the pointer passed in
// must not be used afterwards. An empty list gives an empty vector.
std::vector<std::tuple<int, int, int>> Spans(GridSpan* first)
{
    std::vector<std::tuple<int, int, int>> out;
    for (GridSpan* s = first; s; s = s->Next)
        out.emplace_back(s->TerminId, s->Left, s->Right);
    FreeGridSpans(first);
    return out;
}

TEST(DayGridLayout, ClustersColumnsAndPixels)
{
    struct Case {
        const char* what;
        std::vector<DayGridItem> items;
        int left, width;
        std::vector<std::tuple<int, int, int>> spans;
    };
    // The expected pixels follow one rule: 10 pixels stay free at the left, the rest is shared by
    // the cluster's columns, and each box ends 3 pixels early. Width 200 with two columns gives
    // (200-10)/2 = 95 a column, so 10 to 102 and 105 to 197. Width 12 leaves 1 pixel a column,
    // less than the gap, so the box width stops at 0 and the boxes start 3 apart.
    const Case cases[] = {
        {"touching appointments are two clusters, each the full width",
         {{1, M(9, 0), M(10, 0)}, {2, M(10, 0), M(11, 0)}},
         0,
         200,
         {{1, 10, 197}, {2, 10, 197}}},
        {"9-11, 9:30-10, 10:30-12: columns 0, 1, 1; the first reaches to column 1",
         {{1, M(9, 0), M(11, 0)}, {2, M(9, 30), M(10, 0)}, {3, M(10, 30), M(12, 0)}},
         0,
         200,
         {{1, 10, 102}, {2, 105, 197}, {3, 105, 197}}},
        {"two overlapping in the first calendar column of width 300",
         {{1, M(9, 0), M(11, 0)}, {2, M(10, 0), M(12, 0)}},
         50,
         300,
         {{1, 60, 202}, {2, 205, 347}}},
        {"a third one touching the first joins the cluster in column 0 and keeps one column",
         {{1, M(9, 0), M(11, 0)}, {2, M(10, 0), M(12, 0)}, {3, M(11, 0), M(11, 30)}},
         50,
         300,
         {{1, 60, 202}, {2, 205, 347}, {3, 60, 202}}},
        {"an appointment with nothing to its right spans every free column",
         {{1, M(9, 0), M(12, 0)}, {2, M(9, 0), M(10, 0)}, {3, M(9, 0), M(10, 0)}, {4, M(10, 0), M(12, 0)}},
         0,
         100,
         {{1, 10, 37}, {2, 40, 67}, {3, 70, 97}, {4, 40, 97}}},
        {"a width too small gives column width 0",
         {{1, M(9, 0), M(10, 0)}, {2, M(9, 0), M(10, 0)}},
         0,
         12,
         {{1, 10, 10}, {2, 13, 13}}},
        {"no appointments", {}, 0, 300, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Spans(LayoutDayGridItems(c.items, c.left, c.width)), c.spans) << c.what;
}

// A table of cells over column ends 10, 20, ... and row ends 10, 20, ...
struct Grid {
    SortedLongSet rows, cols;
    // Row by row: the cell in row r and column c has the index r * cols.Count() + c.
    std::vector<GridCell> cells;
    Grid(int nr, int nc)
    {
        for (int i = 1; i <= nr; ++i)
            rows.Insert(10 * i);
        for (int i = 1; i <= nc; ++i)
            cols.Insert(10 * i);
        cells.resize(size_t(nr * nc));
    }
    // Takes cell indexes, the end exclusive, and turns them into pixels: columns 1 to 4 become 10
    // to 40, which covers the cells 1, 2 and 3. Start 0 is allowed although the sets hold only
    // ends.
    int Place(int c0, int c1, int r0, int r1, int edges, int32_t colour, int32_t termin, int32_t kal, int32_t tv)
    {
        return SplitGridCells(cells.data(), rows, cols, 10 * c0, 10 * c1, 10 * r0, 10 * r1, edges, colour, termin, kal,
                              tv);
    }
    // Every span as "row,col wxh edges colour/kal/termin/time", row by row.
    std::string Masters() const
    {
        std::string s;
        const int nc = cols.Count();
        for (size_t i = 0; i < cells.size(); ++i) {
            const GridCell& c = cells[i];
            // Covered cells name their master in Owner, and cells nothing was placed on have no
            // span; neither is printed.
            if (c.Owner != -1 || c.ColSpan == 0)
                continue;
            s += std::to_string(i / nc) + "," + std::to_string(i % nc) + " " + std::to_string(c.ColSpan) + "x" +
                 std::to_string(c.RowSpan) + " e" + std::to_string(c.Borders) + " " + std::to_string(c.Color) + "/" +
                 std::to_string(c.KalId) + "/" + std::to_string(c.TerminId) + "/" + std::to_string(c.TimeValue) + "; ";
        }
        return s;
    }
    // Every cell of every span points to its master.
    bool Consistent() const
    {
        const int nc = cols.Count();
        for (size_t i = 0; i < cells.size(); ++i) {
            const GridCell& m = cells[i];
            if (m.Owner != -1)
                continue;
            for (int r = 0; r < m.RowSpan; ++r)
                for (int c = 0; c < m.ColSpan; ++c) {
                    // The cell r rows and c columns from the master, in the same row-by-row index
                    // that Owner holds.
                    size_t j = i + size_t(r * nc + c);
                    if (j != i && cells[j].Owner != int(i))
                        return false;
                }
        }
        return true;
    }
};

TEST(DayGridCells, CutsSpansIntoRemaindersWithTheirOuterEdges)
{
    struct Case {
        const char* what;
        int c0, c1, r0, r1;   // the rectangle placed into a span of columns 1-3, rows 1-3 (edges 15)
        const char* masters;
    };
    // The edge numbers are bits: 1 left, 2 top, 4 right, 8 bottom. A remainder keeps just those
    // outer edges of the old span it still touches, so the strip above the middle cell has 1+2+4 =
    // 7 and the one below 1+4+8 = 13. Remainders also lose the appointment id, 6 becoming -1, but
    // keep colour, calendar and time.
    const Case cases[] = {
        {"the middle cell leaves four remainders", 2, 3, 2, 3,
         "1,1 3x1 e7 5/7/-1/9; 2,1 1x1 e1 5/7/-1/9; 2,2 1x1 e0 1/2/3/4; 2,3 1x1 e4 5/7/-1/9; 3,1 3x1 e13 5/7/-1/9; "},
        {"the top-left cell leaves a one-row part right and a block below", 1, 2, 1, 2,
         "1,1 1x1 e0 1/2/3/4; 1,2 2x1 e6 5/7/-1/9; 2,1 3x2 e13 5/7/-1/9; "},
        {"the bottom-right cell", 3, 4, 3, 4, "1,1 3x2 e7 5/7/-1/9; 3,1 2x1 e9 5/7/-1/9; 3,3 1x1 e0 1/2/3/4; "},
        {"the whole span", 1, 4, 1, 4, "1,1 3x3 e0 1/2/3/4; "},
    };
    for (const Case& c : cases) {
        Grid g(5, 5);
        ASSERT_EQ(g.Place(1, 4, 1, 4, 15, 5, 6, 7, 9), 0);
        ASSERT_EQ(g.Place(c.c0, c.c1, c.r0, c.r1, 0, 1, 3, 2, 4), 0);
        std::string masters = g.Masters();
        // Only the spans of the placed area: drop the fresh cells' empty entries.
        EXPECT_EQ(masters, c.masters) << c.what;
        EXPECT_TRUE(g.Consistent()) << c.what;
    }
}

TEST(DayGridCells, WholeTableAndRefusedRectangles)
{
    Grid g(3, 4);
    ASSERT_EQ(g.Place(0, 4, 0, 3, 12, 0xC0C0C0, -1, 8, -1), 0);
    EXPECT_EQ(g.Masters(), "0,0 4x3 e12 12632256/8/-1/-1; ");
    for (size_t i = 1; i < g.cells.size(); ++i)
        EXPECT_EQ(g.cells[i].Owner, 0);
    // A later rectangle across two spans cuts both.
    ASSERT_EQ(g.Place(1, 3, 1, 2, 0, 1, 2, 3, 4), 0);
    EXPECT_TRUE(g.Consistent());
    EXPECT_EQ(g.Masters(), "0,0 4x1 e4 12632256/8/-1/-1; 1,0 1x1 e0 12632256/8/-1/-1; 1,1 2x1 e0 1/3/2/4; "
                           "1,3 1x1 e4 12632256/8/-1/-1; 2,0 4x1 e12 12632256/8/-1/-1; ");

    // A refused rectangle must leave the table as it was, so the bounds have to be checked before
    // the first cell is changed.
    const std::string before = g.Masters();
    EXPECT_EQ(SplitGridCells(g.cells.data(), g.rows, g.cols, 10, 15, 0, 10, 0, 0, 0, 0, 0), -1);   // 15 is no end
    EXPECT_EQ(SplitGridCells(g.cells.data(), g.rows, g.cols, 20, 20, 0, 10, 0, 0, 0, 0, 0), -1);   // empty
    EXPECT_EQ(SplitGridCells(g.cells.data(), g.rows, g.cols, 30, 20, 0, 10, 0, 0, 0, 0, 0), -1);   // reversed
    EXPECT_EQ(g.Masters(), before);
}

}   // namespace
