#pragma once
// KalTaskMatrix: how the full-screen task view sets its grids out, apart from its window.
//
// The view shows one grid per shown calendar, in the calendar list's order, in a matrix of
// `columns` grids side by side (1 to 20) of which `visibleRows` rows of grids (1 to 20) are
// seen at once; `firstRow` is the first row of grids shown, the view's vertical scroll
// position. Grid i sits in grid row i / columns and grid column i % columns.
//
// Scroll range: 0 to (grid rows - visible rows), at least 0; grid rows = count / columns
// rounded up. Cells: client width / columns by client height / visible rows, the last column
// and the last visible row taking the pixels left over.
//
// Notifications: grid i numbers its notifications from 1690 + 30 i (at most 1000 grids, so the
// numbers end at 31689). A window message m in that range with i = (m - 1690) / 30 below the
// grid count is notification m - 1690 - 30 i of grid i; every other message is the view's own.
#include <optional>

struct KalTaskCell {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const KalTaskCell&) const = default;
};

struct KalTaskNotification {
    int grid = 0;
    int code = 0;
};

class KalTaskMatrix {
public:
    static constexpr int kFirstNotification = 1690;
    static constexpr int kNotificationsPerGrid = 30;
    static constexpr int kMaxGrids = 1000;
    static constexpr int kMaxExtent = 20;

    // columns and visible rows are taken into 1 .. 20.
    KalTaskMatrix(int count, int columns, int visibleRows, int firstRow = 0);

    int Count() const { return m_count; }
    int Columns() const { return m_columns; }
    int VisibleRows() const { return m_visibleRows; }
    int FirstRow() const { return m_firstRow; }
    void SetFirstRow(int row) { m_firstRow = Clamp(row); }

    int GridRows() const { return (m_count + m_columns - 1) / m_columns; }
    int ScrollMax() const;
    int Clamp(int firstRow) const;
    int RowOf(int grid) const { return grid / m_columns; }
    int ColumnOf(int grid) const { return grid % m_columns; }
    bool IsVisible(int grid) const;
    KalTaskCell Cell(int grid, int clientWidth, int clientHeight) const;

    // The first row after a scroll bar request (SB_LINEUP .. SB_BOTTOM codes, thumb position),
    // clamped to the range.
    int Scrolled(int code, int thumb) const;

    // Tab from grid current (Shift+Tab when backwards): the grid that gets the focus and the
    // first row that shows it (one row further when it lay outside); nullopt on the last grid
    // (first grid backwards), where the key goes on to the window's key handling.
    struct TabMove {
        int grid = 0;
        int firstRow = 0;
    };
    std::optional<TabMove> Tab(int current, bool backwards) const;

    // Whether a reload makes the grids anew: none yet, the count changed, or the first row lies
    // beyond the rows the grids need.
    static bool NeedsRebuild(int oldCount, int newCount, int columns, int visibleRows, int firstRow, bool haveGrids);

    // The grid and notification of a window message; nullopt for the view's own messages.
    static std::optional<KalTaskNotification> Demultiplex(unsigned message, int gridCount);
    static unsigned NotificationBase(int grid) { return unsigned(kFirstNotification + kNotificationsPerGrid * grid); }

private:
    int m_count;
    int m_columns;
    int m_visibleRows;
    int m_firstRow = 0;
};
