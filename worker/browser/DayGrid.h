#pragma once
// The geometry of the browser's day grid.
//
// LayoutDayGrid places a calendar's appointments of one day side by side where they overlap
// in time: overlapping appointments form a cluster, each takes the lowest column of the
// cluster that no earlier overlapping one holds (first fit), and reaches to the next column
// taken by an appointment that overlaps it (or to the cluster's column count n). In pixels:
// column width cw = (width - 3n - 10) / n, at least 0; left = origin + 10 + column (cw + 3);
// right = left + (extent end - column) (cw + 3) - 3.
//
// SplitGridCells places one rectangle into a table of cells whose row and column ends are two
// SortedLongSets: every span the rectangle crosses is cut into rectangular remainders around
// it (each keeps the span's colour, KalId and TimeValue, gets TerminId -1, and keeps only the
// edge bits that are still outer sides of the old span); then the rectangle becomes one span.
#include "OmbraKalender.h"
#include "SortedLongSet.h"

#include <cstdint>
#include <vector>

// One laid-out appointment: its id and horizontal extent; the list is in appointment order.
struct GridSpan {
    int32_t TerminId = 0;
    int32_t Left = 0;
    int32_t Right = 0;
    GridSpan* Next = nullptr;
};

// One appointment to lay out: id and start and end (any unit that orders times, here XTime
// values).
struct DayGridItem {
    int32_t id = 0;
    int32_t start = 0;
    int32_t end = 0;
};

// The layout of items given in the order of their start; null for none. Free with
// FreeGridSpans.
GridSpan* LayoutDayGridItems(const std::vector<DayGridItem>& items, int32_t left, int32_t width);
// The appointments of the day's list that the engine shows in the calendar
// (OmbraKalender::IsToShowTermin with showDone = mode != 2), laid out from left over width.
GridSpan* LayoutDayGrid(const OmbraKalender& engine, const KalTerminList& day, const OmbraBenutzer* calendar, int mode,
                        int32_t left, int32_t width);
void FreeGridSpans(GridSpan* first);

// Edge bits of a cell's span.
enum GridEdge : uint8_t { GridEdgeLeft = 1, GridEdgeTop = 2, GridEdgeRight = 4, GridEdgeBottom = 8 };

// One cell of a table of rows by columns, held row by row (index = row * columns + column).
// Owner is -1 for the top-left cell of a span, else that cell's index; a new cell is its own
// span of no size (spans 0).
struct GridCell {
    int32_t Owner = -1;
    int32_t ColSpan = 0;
    int32_t RowSpan = 0;
    uint8_t Borders = 0;
    int32_t Color = 0;
    int32_t KalId = -1;
    int32_t TerminId = -1;
    int32_t TimeValue = -1;
};

// Places the rectangle x1..x2, y1..y2 (positions among the column and row ends; 0 is the
// table's left or top edge). 0, or -1 (nothing changed) when a position other than 0 is not
// an end of its set or the rectangle is empty.
int SplitGridCells(GridCell* cells, const SortedLongSet& rowEnds, const SortedLongSet& colEnds, int32_t x1, int32_t x2,
                   int32_t y1, int32_t y2, int edges, int32_t color, int32_t terminId, int32_t kalId,
                   int32_t timeValue);
