/*
 * Works out positions, cell sizes, scrolling, focus moves and message numbers for a matrix of
 * grids, without touching a window. Scrolled and Tab change nothing: they return a clamped first
 * row, which the caller must hand to SetFirstRow before Cell and IsVisible follow it. NeedsRebuild
 * and Demultiplex are static and work from their arguments alone.
 */
#include "KalTaskMatrix.h"

namespace {

int Within(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

// Scroll bar request codes (as the window system numbers them).
enum {
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kTop = 6,
    kBottom = 7
};

}   // namespace

KalTaskMatrix::KalTaskMatrix(int count, int columns, int visibleRows, int firstRow)
    : m_count(count < 0 ? 0 : count), m_columns(Within(columns, 1, kMaxExtent)),
      m_visibleRows(Within(visibleRows, 1, kMaxExtent))
{
    // Set in the body because Clamp needs the count, columns and visible rows already in place.
    m_firstRow = Clamp(firstRow);
}

int KalTaskMatrix::ScrollMax() const
{
    const int max = GridRows() - m_visibleRows;
    return max > 0 ? max : 0;
}

int KalTaskMatrix::Clamp(int firstRow) const
{
    return Within(firstRow, 0, ScrollMax());
}

bool KalTaskMatrix::IsVisible(int grid) const
{
    const int row = RowOf(grid);
    // The test for grid >= 0 is needed: with several columns, integer division puts grid -1 in row
    // 0.
    return grid >= 0 && grid < m_count && row >= m_firstRow && row < m_firstRow + m_visibleRows;
}

KalTaskCell KalTaskMatrix::Cell(int grid, int clientWidth, int clientHeight) const
{
    const int cellWidth = clientWidth / m_columns, cellHeight = clientHeight / m_visibleRows;
    const int column = ColumnOf(grid), row = RowOf(grid) - m_firstRow;
    KalTaskCell cell;
    cell.left = column * cellWidth;
    cell.top = row * cellHeight;
    // A width of 100 over three columns gives 33, 33 and 34.
    cell.width = column == m_columns - 1 ? clientWidth - cell.left : cellWidth;
    cell.height = row == m_visibleRows - 1 ? clientHeight - cell.top : cellHeight;
    return cell;
}

int KalTaskMatrix::Scrolled(int code, int thumb) const
{
    int row = m_firstRow;
    switch (code) {
    case kLineUp: row -= 1; break;
    case kLineDown: row += 1; break;
    case kPageUp: row -= m_visibleRows; break;
    case kPageDown: row += m_visibleRows; break;
    case kThumbPosition:
    case kThumbTrack: row = thumb; break;
    case kTop: row = 0; break;
    case kBottom: row = ScrollMax(); break;
    default: break;
    }
    // Clamping here lets the cases above overshoot at either end.
    return Clamp(row);
}

std::optional<KalTaskMatrix::TabMove> KalTaskMatrix::Tab(int current, bool backwards) const
{
    const int next = backwards ? current - 1 : current + 1;
    if (next < 0 || next >= m_count)
        return std::nullopt;
    TabMove move{next, m_firstRow};
    const int row = RowOf(next);
    // One row is enough as long as the current grid is itself visible.
    if (row < m_firstRow)
        move.firstRow = Clamp(m_firstRow - 1);
    else if (row >= m_firstRow + m_visibleRows)
        move.firstRow = Clamp(m_firstRow + 1);
    return move;
}

bool KalTaskMatrix::NeedsRebuild(int oldCount, int newCount, int columns, int visibleRows, int firstRow, bool haveGrids)
{
    if (!haveGrids || oldCount != newCount)
        return true;
    const KalTaskMatrix matrix(newCount, columns, visibleRows);
    // Ten grids in four columns need 3 rows; with 2 visible, first row 2 forces a rebuild (3 < 4),
    // first row 1 does not.
    return firstRow > 0 && matrix.GridRows() < matrix.VisibleRows() + firstRow;
}

std::optional<KalTaskNotification> KalTaskMatrix::Demultiplex(unsigned message, int gridCount)
{
    const unsigned last = unsigned(kFirstNotification + kNotificationsPerGrid * kMaxGrids - 1);
    // Compared as unsigned before the conversion to int. Message 1755 has offset 65, so grid 2,
    // code 5.
    if (message < unsigned(kFirstNotification) || message > last)
        return std::nullopt;
    const int offset = int(message) - kFirstNotification;
    const int grid = offset / kNotificationsPerGrid;
    if (grid >= gridCount)
        return std::nullopt;
    return KalTaskNotification{grid, offset - kNotificationsPerGrid * grid};
}
