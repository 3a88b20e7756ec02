/*
 * Computes where grid cells lie in the client area, which cell a point hits, and how scrolling and
 * keyboard moves change the position. Header rows and columns stay fixed at the top and left,
 * while data cells are laid out from the scroll position in m_top and m_left. A GridGeometry holds
 * one set of sizes and one scroll position; the free functions work out new positions from the
 * model alone. A column of width 0 counts as hidden throughout.
 */
#include "GridGeometry.h"

#include <utility>

// The limits set here are relied on below: the client size is never negative, and a row height of
// at least 1 keeps the divisions by m_rowHeight valid. The scroll position can't point into the
// headers. Header heights must be stored before the body runs, because RowHeight reads them while
// the total is added up.
GridGeometry::GridGeometry(const GridModel& model, int clientWidth, int clientHeight, int rowHeight,
                           std::vector<int> headerRowHeights, int topRow, int leftColumn)
    : m_model(model), m_width(clientWidth < 0 ? 0 : clientWidth), m_height(clientHeight < 0 ? 0 : clientHeight),
      m_rowHeight(rowHeight < 1 ? 1 : rowHeight), m_headerHeights(std::move(headerRowHeights)), m_top(topRow),
      m_left(leftColumn)
{
    if (m_top < model.HeaderRows())
        m_top = model.HeaderRows();
    if (m_left < model.HeaderColumns())
        m_left = model.HeaderColumns();
    // The model may have fewer rows than header rows, so only existing ones are added. The columns
    // are treated alike.
    int headerRows = model.HeaderRows() < model.Rows() ? model.HeaderRows() : model.Rows();
    for (int r = 0; r < headerRows; ++r)
        m_headerHeight += RowHeight(r);
    int headerColumns = model.HeaderColumns() < model.Columns() ? model.HeaderColumns() : model.Columns();
    for (int c = 0; c < headerColumns; ++c)
        m_headerWidth += model.ColumnWidth(c);
}

int GridGeometry::RowHeight(int row) const
{
    if (row >= 0 && row < m_model.HeaderRows()) {
        // A missing, zero or negative header height falls back to the common row height.
        if (row < int(m_headerHeights.size()) && m_headerHeights[size_t(row)] > 0)
            return m_headerHeights[size_t(row)];
        return m_rowHeight;
    }
    return m_rowHeight;
}

int GridGeometry::RowTop(int row) const
{
    if (row < m_model.HeaderRows()) {
        int y = 0;
        for (int r = 0; r < row; ++r)
            y += RowHeight(r);
        return y;
    }
    // Data rows: computed in 64 bits, since a far row of a huge grid lies far off screen.
    long long y = m_headerHeight + (long long)(row - m_top) * m_rowHeight;
    // The limit leaves room in an int for callers to add a row height to the result. Example for
    // the normal case: header height 20, top row 5 and row height 18 put row 7 at 56 and row 3 at
    // -16.
    if (y > 1 << 30)
        return 1 << 30;
    if (y < -(1 << 30))
        return -(1 << 30);
    return int(y);
}

int GridGeometry::ColumnLeft(int column) const
{
    if (column < m_model.HeaderColumns()) {
        int x = 0;
        for (int c = 0; c < column; ++c)
            x += m_model.ColumnWidth(c);
        return x;
    }
    long long x = m_headerWidth;
    // Only the columns between m_left and the wanted one are added up. One that is scrolled off
    // gets a position left of the header's edge, possibly negative.
    if (column >= m_left) {
        for (int c = m_left; c < column; ++c)
            x += m_model.ColumnWidth(c);
    } else {
        for (int c = column; c < m_left; ++c)
            x -= m_model.ColumnWidth(c);
    }
    if (x > 1 << 30)
        return 1 << 30;
    if (x < -(1 << 30))
        return -(1 << 30);
    return int(x);
}

// Use rect only when the result is true, since it may already be filled when a later check fails.
// A partly visible cell counts as visible, and its rectangle is not clipped to the window.
bool GridGeometry::CellRect(int column, int row, GridRect& rect) const
{
    if (!m_model.IsShown(column, row))
        return false;
    bool dataRow = row >= m_model.HeaderRows();
    bool dataColumn = column >= m_model.HeaderColumns();
    // Rows scrolled off at the top have computed positions that may fall within the header, so
    // they are ruled out by number first.
    if (dataRow && row < m_top)
        return false;
    if (dataColumn && column < m_left)
        return false;
    rect.left = ColumnLeft(column);
    rect.right = rect.left + m_model.ColumnWidth(column);
    rect.top = RowTop(row);
    rect.bottom = rect.top + RowHeight(row);
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    if (rect.left >= m_width || rect.top >= m_height)
        return false;
    // Data cells are drawn only in the area beside and below the headers.
    if (dataColumn && rect.right <= m_headerWidth)
        return false;
    if (dataRow && rect.bottom <= m_headerHeight)
        return false;
    return true;
}

// Row and column are searched independently and then combined. For ColumnBorder, column names the
// column whose right edge was hit, which may be the left neighbour of the one under the point. For
// None both are -1.
GridHit GridGeometry::HitTest(int x, int y, int& column, int& row) const
{
    column = row = -1;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return GridHit::None;
    // Row.
    if (y < m_headerHeight) {
        int top = 0;
        for (int r = 0; r < m_model.HeaderRows() && r < m_model.Rows(); ++r) {
            int h = RowHeight(r);
            if (y < top + h) {
                row = r;
                break;
            }
            top += h;
        }
    } else {
        // All data rows have the same height, so one division is enough: top row 5, header height
        // 20 and row height 18 place y = 60 in row 7.
        long long r = m_top + (y - m_headerHeight) / m_rowHeight;
        if (r < m_model.Rows())
            row = int(r);
    }
    // Column.
    if (x < m_headerWidth) {
        int left = 0;
        for (int c = 0; c < m_model.HeaderColumns() && c < m_model.Columns(); ++c) {
            int w = m_model.ColumnWidth(c);
            if (x < left + w) {
                column = c;
                break;
            }
            left += w;
        }
    } else {
        int left = m_headerWidth;
        for (int c = m_left; c < m_model.Columns(); ++c) {
            int w = m_model.ColumnWidth(c);
            if (w > 0 && x < left + w) {
                column = c;
                break;
            }
            left += w;
            // Columns past the window's right edge can't contain the point, so the search may
            // stop.
            if (left > m_width)
                break;
        }
    }
    if (row < 0 || column < 0) {
        // A border between header cells: the right edge of the last column counts too.
        if (row >= 0 && row < m_model.HeaderRows()) {
            // Reached in a header row when the point lies right of all columns. If the last column
            // ends at 200, x from 200 to 203 still counts as its border, so a column at the edge
            // can be grabbed from outside.
            int right = m_headerWidth;
            for (int c = m_left; c < m_model.Columns(); ++c)
                right += m_model.ColumnWidth(c);
            if (right >= x - 3 && right <= x + 3 && m_model.Columns() > 0) {
                column = m_model.Columns() - 1;
                return GridHit::ColumnBorder;
            }
        }
        column = row = -1;
        return GridHit::None;
    }
    bool headerRow = row < m_model.HeaderRows();
    bool headerColumn = column < m_model.HeaderColumns();
    if (headerRow) {
        // Near the right border of this column, or the left border (the previous column's).
        int left = ColumnLeft(column);
        int right = left + m_model.ColumnWidth(column);
        // Tested before the left border, so a column of three pixels or less is still reachable
        // through its own right edge. For a column from 100 to 160 this takes x = 157 to 159, and
        // the left test takes 100 to 103.
        if (right - x <= 3)
            return GridHit::ColumnBorder;
        if (x - left <= 3) {
            int prev = column - 1;
            // Hidden columns have no edge of their own, so the border belongs to the nearest shown
            // column before them.
            while (prev >= 0 && m_model.ColumnWidth(prev) == 0)
                --prev;
            // The previous column may be a data column that is scrolled off. Its border is not on
            // screen, and the point then counts as a plain header hit.
            bool prevVisible = prev >= 0 && (prev < m_model.HeaderColumns() || prev >= m_left);
            if (prevVisible) {
                column = prev;
                return GridHit::ColumnBorder;
            }
        }
        return headerColumn ? GridHit::Corner : GridHit::HeaderRow;
    }
    return headerColumn ? GridHit::HeaderColumn : GridHit::Cell;
}

// Counts only rows that fit completely: height 200, header 20 and row height 25 give 7. The
// minimum of 1 keeps scrolling and paging possible in a tiny window.
int GridGeometry::VisibleRows() const
{
    int n = (m_height - m_headerHeight) / m_rowHeight;
    return n < 1 ? 1 : n;
}

int GridGeometry::LastVisibleRow() const
{
    int space = m_height - m_headerHeight;
    // Without room for data the result lies before the top row, so a loop from m_top to it does
    // nothing.
    if (space <= 0)
        return m_top - 1;
    // Rounds up to include a partly visible row: 100 pixels at row height 18 give 6 rows, so the
    // last one is m_top + 5.
    long long last = m_top + (space + m_rowHeight - 1) / m_rowHeight - 1;
    if (last >= m_model.Rows())
        last = m_model.Rows() - 1;
    return int(last);
}

// Counts a column that is cut off at the right edge. When there is no room or no data column, it
// returns m_left - 1.
int GridGeometry::LastVisibleColumn() const
{
    int x = m_headerWidth;
    int last = m_left - 1;
    for (int c = m_left; c < m_model.Columns() && x < m_width; ++c) {
        x += m_model.ColumnWidth(c);
        last = c;
    }
    return last;
}

int GridMaxTopRow(const GridModel& model, int visibleRows)
{
    if (visibleRows < 1)
        visibleRows = 1;
    // Puts the last row at the bottom of a full page: 50 rows with 10 visible give 40. If all rows
    // fit, the first data row is the limit.
    int top = model.Rows() - visibleRows;
    return top < model.HeaderRows() ? model.HeaderRows() : top;
}

int GridClampTopRow(const GridModel& model, int topRow, int visibleRows)
{
    int maxTop = GridMaxTopRow(model, visibleRows);
    if (topRow > maxTop)
        topRow = maxTop;
    if (topRow < model.HeaderRows())
        topRow = model.HeaderRows();
    return topRow;
}

// Scrolls as little as possible. With top row 5 and 10 visible rows, row 20 moves the top to 11,
// and row 3 moves it to 3. Header rows are fixed, so they need no scrolling.
int GridTopRowToShow(const GridModel& model, int topRow, int row, int visibleRows)
{
    if (visibleRows < 1)
        visibleRows = 1;
    if (row < model.HeaderRows())
        return GridClampTopRow(model, topRow, visibleRows);
    if (row < topRow)
        topRow = row;
    else if (row >= topRow + visibleRows)
        topRow = row - visibleRows + 1;
    return GridClampTopRow(model, topRow, visibleRows);
}

int GridMaxLeftColumn(const GridModel& model, int dataWidth)
{
    int left = model.Columns() - 1;
    int used = 0;
    while (left >= model.HeaderColumns()) {
        int w = model.ColumnWidth(left);
        // The test for used lets one column through even if it is wider than the whole area;
        // otherwise it could never be scrolled to. Widths 50, 60 and 80 in 150 pixels accept 80
        // and 60, and the walk stops at 50.
        if (used + w > dataWidth && used > 0)
            break;
        used += w;
        --left;
    }
    // The walk ends one before the leftmost accepted column, so this steps back onto it.
    ++left;
    return left < model.HeaderColumns() ? model.HeaderColumns() : left;
}

int GridClampLeftColumn(const GridModel& model, int leftColumn, int dataWidth)
{
    int maxLeft = GridMaxLeftColumn(model, dataWidth);
    if (leftColumn > maxLeft)
        leftColumn = maxLeft;
    if (leftColumn < model.HeaderColumns())
        leftColumn = model.HeaderColumns();
    return leftColumn;
}

int GridLeftColumnToShow(const GridModel& model, int leftColumn, int column, int dataWidth)
{
    if (column < model.HeaderColumns())
        return GridClampLeftColumn(model, leftColumn, dataWidth);
    if (column < leftColumn)
        return column;
    // Scroll right until the column's right edge fits, but never past the column itself.
    long long x = 0;
    for (int c = leftColumn; c <= column; ++c)
        x += model.ColumnWidth(c);
    // Drops columns on the left until the rest fits. With three columns of 100 and a width of 250,
    // going from column 0 to column 2 removes one and returns 1. A target wider than the area ends
    // up as the left column itself.
    while (x > dataWidth && leftColumn < column) {
        x -= model.ColumnWidth(leftColumn);
        ++leftColumn;
    }
    return leftColumn;
}

int GridFirstDataColumn(const GridModel& model)
{
    for (int c = model.HeaderColumns(); c < model.Columns(); ++c)
        if (model.ColumnWidth(c) > 0)
            return c;
    return -1;
}

int GridLastDataColumn(const GridModel& model)
{
    for (int c = model.Columns() - 1; c >= model.HeaderColumns(); --c)
        if (model.ColumnWidth(c) > 0)
            return c;
    return -1;
}

namespace {
// Looks beyond the given column, never at it, and stays within the data columns; step is 1 or -1.
// Returns -1 when nothing shown is left in that direction.
int NextShownColumn(const GridModel& model, int column, int step)
{
    for (int c = column + step; c >= model.HeaderColumns() && c < model.Columns(); c += step)
        if (model.ColumnWidth(c) > 0)
            return c;
    return -1;
}
}   // namespace

// Returns false, with column and row untouched, when there is no shown data cell. Otherwise it
// returns true even if the move stops at an edge, so callers must compare positions to learn
// whether anything changed.
bool GridComputeMove(const GridModel& model, GridMove move, int pageRows, int& column, int& row)
{
    int first = GridFirstDataColumn(model), last = GridLastDataColumn(model);
    if (first < 0 || model.Rows() <= model.HeaderRows())
        return false;
    int firstRow = model.HeaderRows(), lastRow = model.Rows() - 1;
    if (pageRows < 2)
        pageRows = 2;
    // One row of the old page stays in view: 10 rows per page move by 9. The minimum of 2 above
    // guarantees a step of at least one row.
    int page = pageRows - 1;
    // Start from a valid cell.
    if (row < firstRow)
        row = firstRow;
    if (row > lastRow)
        row = lastRow;
    if (column < first)
        column = first;
    if (column > last)
        column = last;
    // The start column may be hidden although it lies between first and last. It moves to a shown
    // one before the move itself is applied.
    if (model.ColumnWidth(column) == 0) {
        int c = NextShownColumn(model, column, 1);
        column = c >= 0 ? c : NextShownColumn(model, column, -1);
    }
    switch (move) {
    case GridMove::Left: {
        int c = NextShownColumn(model, column, -1);
        if (c >= 0)
            column = c;
        break;
    }
    case GridMove::Right: {
        int c = NextShownColumn(model, column, 1);
        if (c >= 0)
            column = c;
        break;
    }
    case GridMove::Up:
        if (row > firstRow)
            --row;
        break;
    case GridMove::Down:
        if (row < lastRow)
            ++row;
        break;
    case GridMove::Home: column = first; break;
    case GridMove::End: column = last; break;
    case GridMove::PageUp: row = row - page < firstRow ? firstRow : row - page; break;
    case GridMove::PageDown: row = row + page > lastRow ? lastRow : row + page; break;
    case GridMove::First:
        column = first;
        row = firstRow;
        break;
    case GridMove::Last:
        column = last;
        row = lastRow;
        break;
    // Runs through the cells in reading order: after the last shown column it goes on at the first
    // one of the next row, and in the very last cell it stays. Previous mirrors this.
    case GridMove::Next: {
        int c = NextShownColumn(model, column, 1);
        if (c >= 0)
            column = c;
        else if (row < lastRow) {
            column = first;
            ++row;
        }
        break;
    }
    case GridMove::Previous: {
        int c = NextShownColumn(model, column, -1);
        if (c >= 0)
            column = c;
        else if (row > firstRow) {
            column = last;
            --row;
        }
        break;
    }
    }
    return true;
}
