/*
 * Two separate pieces of geometry. The layout half filters a day's appointments, cuts the list
 * into clusters in one forward pass and lays out each cluster on its own, handing back a linked
 * list the caller releases with FreeGridSpans. The table half cuts old spans away from a rectangle
 * cell by cell and only then writes the rectangle as one span. The two halves share no state.
 */
#include "DayGrid.h"

#include <algorithm>

namespace {

// Both comparisons are strict, so 9-10 and 10-11 do not overlap and may share a column.
bool Overlap(const DayGridItem& a, const DayGridItem& b)
{
    return a.start < b.end && a.end > b.start;
}

// Lays out one cluster (items[first, last)) and appends its nodes behind *tail.
void LayoutCluster(const std::vector<DayGridItem>& items, size_t first, size_t last, int32_t left, int32_t width,
                   GridSpan**& tail)
{
    const size_t n = last - first;
    std::vector<int> column(n, 0);
    int columns = 0;
    for (size_t i = 0; i < n; ++i) {
        int c = 0;
        for (size_t j = 0; j < i;) {
            if (column[j] == c && Overlap(items[first + i], items[first + j])) {
                ++c;
                // Items already passed may hold the new column, so the scan starts over. With 9-12
                // in column 0 and 9-10 in column 1, an item 10-11 moves on from 0 and settles in
                // 1.
                j = 0;
            } else {
                ++j;
            }
        }
        column[i] = c;
        columns = std::max(columns, c + 1);
    }
    // A cluster holds at least one item, so columns is never 0 here. Width 200 with 2 columns
    // gives (200 - 6 - 10) / 2 = 92; from left 0 the columns span 10-102 and 105-197.
    int64_t cw = (int64_t(width) - 3 * int64_t(columns) - 10) / columns;
    if (cw < 0)
        cw = 0;
    for (size_t i = 0; i < n; ++i) {
        int extentEnd = columns;
        for (size_t j = 0; j < n; ++j)
            if (column[j] > column[i] && column[j] < extentEnd && Overlap(items[first + i], items[first + j]))
                extentEnd = column[j];
        auto* node = new GridSpan;
        node->TerminId = items[first + i].id;
        int64_t l = int64_t(left) + 10 + column[i] * (cw + 3);
        node->Left = int32_t(l);
        node->Right = int32_t(l + (extentEnd - column[i]) * (cw + 3) - 3);
        *tail = node;
        tail = &node->Next;
    }
}

}   // namespace

GridSpan* LayoutDayGridItems(const std::vector<DayGridItem>& items, int32_t left, int32_t width)
{
    GridSpan* first = nullptr;
    GridSpan** tail = &first;
    size_t i = 0;
    while (i < items.size()) {
        size_t end = i + 1;
        // The latest end so far, not the last item's: 9-12, 10-11 and 11:30-13 make one cluster
        // although the last two do not touch. This relies on items sorted by start.
        int32_t clusterEnd = items[i].end;
        while (end < items.size() && items[end].start < clusterEnd) {
            clusterEnd = std::max(clusterEnd, items[end].end);
            ++end;
        }
        LayoutCluster(items, i, end, left, width, tail);
        i = end;
    }
    return first;
}

GridSpan* LayoutDayGrid(const OmbraKalender& engine, const KalTerminList& day, const OmbraBenutzer* calendar, int mode,
                        int32_t left, int32_t width)
{
    std::vector<DayGridItem> items;
    const int showDone = mode != 2 ? 1 : 0;
    // Nothing is sorted here, so the day's list must already be in order of start.
    for (const auto& a : day)
        if (a && engine.IsToShowTermin(a.get(), calendar, showDone))
            items.push_back({a->GetId(), a->GetVon().GetValue(), a->GetBis().GetValue()});
    return LayoutDayGridItems(items, left, width);
}

void FreeGridSpans(GridSpan* first)
{
    while (first) {
        GridSpan* next = first->Next;
        delete first;
        first = next;
    }
}

namespace {

struct CellTable {
    GridCell* cells;
    int columns;

    GridCell& At(int row, int column) { return cells[row * columns + column]; }

    // Makes the block a span whose top-left cell carries the values.
    void MakeSpan(int row, int column, int width, int height, int borders, int32_t color, int32_t terminId,
                  int32_t kalId, int32_t timeValue)
    {
        const int master = row * columns + column;
        // All cells of the block point to the master first; the master's own Owner is then set
        // back to -1.
        for (int r = row; r < row + height; ++r)
            for (int c = column; c < column + width; ++c)
                cells[r * columns + c].Owner = master;
        GridCell& m = cells[master];
        m.Owner = -1;
        m.ColSpan = width;
        m.RowSpan = height;
        m.Borders = uint8_t(borders);
        m.Color = color;
        m.TerminId = terminId;
        m.KalId = kalId;
        m.TimeValue = timeValue;
    }

    // `old` must be a copy, not a reference into the table, since MakeSpan may overwrite the very
    // cell it came from.
    void Remainder(const GridCell& old, int row, int column, int width, int height, int borders)
    {
        MakeSpan(row, column, width, height, borders, old.Color, -1, old.KalId, old.TimeValue);
    }
};

// The edge bits of a one-row part at row r of a span of rows first..last.
int OneRow(int borders, int r, int first, int last)
{
    if (r != first)
        borders &= ~GridEdgeTop;
    if (r != last)
        borders &= ~GridEdgeBottom;
    return borders;
}

// Index of the first row (column) of a rectangle that begins at position p, or -1.
int FirstIndex(const SortedLongSet& ends, int32_t p)
{
    if (p == 0)
        return 0;
    // A row begins where the previous one ends: with ends 30, 60, 90, position 60 is index 1, so
    // the row starting there is 2.
    int i = ends.Find(p);
    return i < 0 ? -1 : i + 1;
}

}   // namespace

int SplitGridCells(GridCell* cells, const SortedLongSet& rowEnds, const SortedLongSet& colEnds, int32_t x1, int32_t x2,
                   int32_t y1, int32_t y2, int edges, int32_t color, int32_t terminId, int32_t kalId, int32_t timeValue)
{
    const int c0 = FirstIndex(colEnds, x1);
    const int c1 = colEnds.Find(x2);
    const int r0 = FirstIndex(rowEnds, y1);
    const int r1 = rowEnds.Find(y2);
    // All positions are checked before the first write, which is what keeps a refused call free of
    // changes.
    if (!cells || c0 < 0 || c1 < 0 || r0 < 0 || r1 < 0 || c0 > c1 || r0 > r1)
        return -1;
    CellTable t{cells, colEnds.Count()};
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            GridCell& cell = t.At(r, c);
            if (cell.Owner == -1) {
                // The cell is the span's own top-left: the rest of its row becomes one remainder
                // and the rows below another at full width. Both get masters of their own, which
                // later passes of the loops may cut again.
                const GridCell old = cell;
                const int w = old.ColSpan, h = old.RowSpan;
                if (w > 1)
                    t.Remainder(old, r, c + 1, w - 1, 1, OneRow(old.Borders & ~GridEdgeLeft, r, r, r + h - 1));
                if (h > 1)
                    t.Remainder(old, r + 1, c, w, h - 1, old.Borders & ~GridEdgeTop);
                continue;
            }
            const int m = cell.Owner;
            const int mr = m / t.columns, mc = m % t.columns;
            const GridCell old = cells[m];
            const int lastRow = mr + old.RowSpan - 1;
            const int lastCol = mc + old.ColSpan - 1;
            // The cell lies inside a span. Cutting (1,1) out of rows 0-3, columns 0-2 leaves row 0
            // with the old master, (1,0) and (1,2) as single cells, and rows 2-3 at full width.
            if (mr < r) {
                GridCell& above = cells[m];
                above.RowSpan = r - mr;
                above.Borders = uint8_t(old.Borders & ~GridEdgeBottom);
                above.TerminId = -1;
            }
            if (mc < c)
                t.Remainder(old, r, mc, c - mc, 1, OneRow(old.Borders & ~GridEdgeRight, r, mr, lastRow));
            if (lastCol > c)
                t.Remainder(old, r, c + 1, lastCol - c, 1, OneRow(old.Borders & ~GridEdgeLeft, r, mr, lastRow));
            if (lastRow > r)
                t.Remainder(old, r + 1, mc, old.ColSpan, lastRow - r, old.Borders & ~GridEdgeTop);
        }
    }
    // By now no cell outside the rectangle has its owner inside it, so overwriting the inner cells
    // leaves no dangling index.
    t.MakeSpan(r0, c0, c1 - c0 + 1, r1 - r0 + 1, edges, color, terminId, kalId, timeValue);
    return 0;
}
