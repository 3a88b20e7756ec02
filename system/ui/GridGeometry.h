#pragma once
// GridGeometry: where the cells of a grid lie in its window and how the cursor moves. Portable.
//
// Layout: the header rows stay at the top and the header columns at the left; the data rows
// scroll vertically from the top row on, the data columns horizontally from the left column
// on. Header rows have heights of their own (a multi-line header is taller); all data rows
// share one height. A column of width 0 is hidden: it takes no room and the cursor skips it.
//
// Cursor moves stay on data cells of shown columns; a move that cannot go further keeps the
// cell. Page moves go by the number of fully visible data rows less one (at least one).
#include "GridModel.h"

#include <vector>

struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

enum class GridHit {
    None,           // outside every cell
    Cell,           // a data cell
    HeaderRow,      // a cell of a header row above a data column
    HeaderColumn,   // a cell of a header column beside a data row (line selection)
    Corner,         // a header cell in both
    ColumnBorder,   // within 3 pixels of the right border of a column, in a header row
};

enum class GridMove { Left, Right, Up, Down, Home, End, PageUp, PageDown, First, Last, Next, Previous };

class GridGeometry {
public:
    // headerRowHeights[i] is the height of header row i (missing entries: rowHeight).
    GridGeometry(const GridModel& model, int clientWidth, int clientHeight, int rowHeight,
                 std::vector<int> headerRowHeights, int topRow, int leftColumn);

    int ClientWidth() const { return m_width; }
    int ClientHeight() const { return m_height; }
    int RowHeight(int row) const;
    int HeaderHeight() const { return m_headerHeight; }
    int HeaderWidth() const { return m_headerWidth; }
    int TopRow() const { return m_top; }
    int LeftColumn() const { return m_left; }

    // Top edge of a row and left edge of a column in client coordinates (rows above the top
    // row and columns left of the left column lie at negative or header positions and are not
    // visible).
    int RowTop(int row) const;
    int ColumnLeft(int column) const;
    // The cell's rectangle; false when no part of it is visible.
    bool CellRect(int column, int row, GridRect& rect) const;
    GridHit HitTest(int x, int y, int& column, int& row) const;

    // Data rows that fit wholly below the header (at least 1 when any row fits at all), and
    // the last data row that is at least partly visible.
    int VisibleRows() const;
    int LastVisibleRow() const;
    int LastVisibleColumn() const;

private:
    const GridModel& m_model;
    int m_width, m_height, m_rowHeight;
    std::vector<int> m_headerHeights;
    int m_top, m_left;
    int m_headerHeight = 0, m_headerWidth = 0;
};

// The highest top row that still fills the view (never below the first data row).
int GridMaxTopRow(const GridModel& model, int visibleRows);
int GridClampTopRow(const GridModel& model, int topRow, int visibleRows);
// The top row after scrolling as little as possible to show row.
int GridTopRowToShow(const GridModel& model, int topRow, int row, int visibleRows);
// The highest left column that still fills the data width, and the left column after
// scrolling as little as possible to show column.
int GridMaxLeftColumn(const GridModel& model, int dataWidth);
int GridClampLeftColumn(const GridModel& model, int leftColumn, int dataWidth);
int GridLeftColumnToShow(const GridModel& model, int leftColumn, int column, int dataWidth);

// The cell that a move of the cursor from (column, row) reaches; false when the grid has no
// data cell. Next and Previous go along the row and wrap to the next or previous row.
bool GridComputeMove(const GridModel& model, GridMove move, int pageRows, int& column, int& row);
// The first and last shown data column of width > 0, -1 when there is none.
int GridFirstDataColumn(const GridModel& model);
int GridLastDataColumn(const GridModel& model);
