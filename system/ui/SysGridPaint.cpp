// SysGrid: painting.
#include "SysGrid.h"

#include "GridCellText.h"
#include "SysGridControl.h"


using namespace sysgrid;

namespace {

// The value kSystemColor (-1) picks the system colour with the given index; any other value is
// used as a COLORREF unchanged, so an option value of 0 gives black here.
COLORREF OptionColor(long value, int systemColor)
{
    return value == kSystemColor ? GetSysColor(systemColor) : COLORREF(value);
}

void FillColor(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Draws a picture cell through the owner: origin at the cell, drawing clipped to it.
struct PictureScope {
    HDC dc;
    int saved;
    PictureScope(HDC d, const RECT& cell) : dc(d), saved(SaveDC(d))
    {
        // The clip comes before the origin moves because IntersectClipRect takes logical
        // coordinates: for a cell at left 50, clipping after the shift would start at device x
        // 100.
        IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
        OffsetViewportOrgEx(dc, cell.left, cell.top, nullptr);
    }
    // Undoes the clip and the origin together, and also drops whatever the owner selected into the
    // DC while drawing.
    ~PictureScope() { RestoreDC(dc, saved); }
};

}   // namespace

// Centres a square of at most 13 pixels that leaves at least a pixel free on each side. A cell of
// 40 x 12 gives size 10, placed 15 from the left and 1 from the top. Cells under 7 pixels in
// either direction return false and leave box unset.
bool SysGrid::CheckBoxRect(const RECT& cell, RECT& box) const
{
    int w = cell.right - cell.left, h = cell.bottom - cell.top;
    int size = 13;
    if (size > h - 2)
        size = h - 2;
    if (size > w - 2)
        size = w - 2;
    if (size < 5)
        return false;
    box.left = cell.left + (w - size) / 2;
    box.top = cell.top + (h - size) / 2;
    box.right = box.left + size;
    box.bottom = box.top + size;
    return true;
}

// Draws into a bitmap as large as the client area, so cell rectangles need no translation, and
// copies only the requested area to the target. Later layers cover earlier ones: cells, grid
// lines, accent band, cursor frame. Notifications sent while cells are drawn may let the owner
// destroy the grid, hence the IsGone() tests after them.
void SysGrid::Paint(HDC target, const RECT& area)
{
    RECT client;
    GetClientRect(hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
    if (!dc || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, m_font);
    SetBkMode(dc, TRANSPARENT);
    COLORREF background = OptionColor(m_model.GetOption(kOptBackground), COLOR_WINDOW);
    FillColor(dc, client, background);

    GridGeometry g = Geometry();
    // The header setting may exceed the rows that exist, so it is cut down to them; two header
    // rows in a grid of one row draw just row 0.
    int headerRows = m_model.HeaderRows() < m_model.Rows() ? m_model.HeaderRows() : m_model.Rows();
    int headerColumns = m_model.HeaderColumns() < m_model.Columns() ? m_model.HeaderColumns() : m_model.Columns();
    int lastRow = g.LastVisibleRow(), lastColumn = g.LastVisibleColumn();
    // Header lines stay in place while the data scrolls, so each list holds the headers followed
    // by the visible data range. With one header row and TopRow() 50 the rows are 0, 50, 51 and so
    // on.
    std::vector<int> rows, columns;
    for (int r = 0; r < headerRows; ++r)
        rows.push_back(r);
    for (int r = g.TopRow(); r <= lastRow; ++r)
        rows.push_back(r);
    for (int c = 0; c < headerColumns; ++c)
        columns.push_back(c);
    for (int c = g.LeftColumn(); c <= lastColumn; ++c)
        columns.push_back(c);

    // Grid lines stop at these edges instead of running through the empty space behind the last
    // cell.
    int right = g.ClientWidth(), bottom = 0;
    if (!columns.empty()) {
        int c = columns.back();
        right = g.ColumnLeft(c) + m_model.ColumnWidth(c);
    }
    for (int row : rows) {
        int top = g.RowTop(row), height = g.RowHeight(row);
        // Taken before the area test below, because the vertical lines need the full extent even
        // when only a few rows are repainted.
        if (top + height > bottom)
            bottom = top + height;
        // Rows that merely touch the area are skipped too, which spares the owner notifications
        // for cells that would not be copied.
        if (top >= area.bottom || top + height <= area.top)
            continue;
        HFONT rowFont = nullptr;
        // Asked once per row and for data rows only. The returned font belongs to the grid, which
        // deletes it after the row's last cell.
        if (row >= m_model.HeaderRows() && m_model.GetOption(kOptAskRowFont)) {
            rowFont = reinterpret_cast<HFONT>(Notify(SGN_ROWFONT, 0, row));
            if (IsGone())
                break;
        }
        for (int column : columns) {
            GridRect r;
            if (!g.CellRect(column, row, r))
                continue;
            RECT cell = {r.left, r.top, r.right, r.bottom};
            if (cell.left >= area.right || cell.right <= area.left)
                continue;
            PaintCell(dc, g, column, row, cell, rowFont);
            if (IsGone())
                break;
        }
        if (rowFont)
            DeleteObject(rowFont);
        if (IsGone())
            break;
    }

    if (!IsGone()) {
        // Grid lines between data cells.
        HPEN pen = CreatePen(PS_SOLID, 1, OptionColor(m_model.GetOption(kOptLineColor), COLOR_3DFACE));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        if (m_model.GetOption(kOptHorizontalLines)) {
            for (int row : rows) {
                if (row < m_model.HeaderRows())
                    continue;
                // The line takes the row's last pixel line, inside the row: top 20 and height 18
                // give y = 37.
                int y = g.RowTop(row) + g.RowHeight(row) - 1;
                MoveToEx(dc, g.HeaderWidth(), y, nullptr);
                LineTo(dc, right, y);
            }
        }
        if (m_model.GetOption(kOptVerticalLines)) {
            for (int column : columns) {
                // A column of width 0 would put its line at ColumnLeft() - 1, on the pixels of the
                // column before it.
                if (column < m_model.HeaderColumns() || m_model.ColumnWidth(column) == 0)
                    continue;
                int x = g.ColumnLeft(column) + m_model.ColumnWidth(column) - 1;
                MoveToEx(dc, x, g.HeaderHeight(), nullptr);
                LineTo(dc, x, bottom);
            }
        }
        SelectObject(dc, oldPen);
        DeleteObject(pen);

        long accent = m_model.GetOption(kOptAccentColor);
        // Both 0 and kSystemColor mean no band here, so black cannot be chosen as accent. The band
        // covers the lowest 3 pixels of the header: with a header height of 20 it fills y 17 to
        // 19.
        if (accent != 0 && accent != kSystemColor && g.HeaderHeight() > 3) {
            RECT band = {g.HeaderWidth(), g.HeaderHeight() - 3, right, g.HeaderHeight()};
            FillColor(dc, band, COLORREF(accent));
        }

        // Without the focus the cursor shows as a frame (option 1).
        if (!m_hasFocus && m_model.GetOption(kOptShowCursorAlways) && m_model.HasDataCells()) {
            GridRect r;
            if (g.CellRect(m_model.CursorColumn(), m_model.CursorRow(), r)) {
                RECT frame = {r.left, r.top, r.right, r.bottom};
                // Two nested one-pixel frames make a border two pixels thick; it is drawn last so
                // that the grid lines do not cross it.
                HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
                FrameRect(dc, &frame, brush);
                InflateRect(&frame, -1, -1);
                FrameRect(dc, &frame, brush);
                DeleteObject(brush);
            }
        }
        BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc, area.left, area.top,
               SRCCOPY);
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Draws one cell completely, background included. Header cells return early; data cells go on to
// check box, picture, control or plain text, in that order of precedence.
void SysGrid::PaintCell(HDC dc, const GridGeometry&, int column, int row, const RECT& cell, HFONT rowFont)
{
    // Has to precede GetText(), since the owner may supply the missing text during this call.
    AskForText(column, row);
    if (IsGone())
        return;
    // A copy of its own, so the text stays the same if the owner changes the cell during a later
    // notification.
    const std::string text = m_model.GetText(column, row);
    gridtext::CellKind kind = gridtext::KindOf(text);
    bool header = row < m_model.HeaderRows() || column < m_model.HeaderColumns();

    if (header) {
        bool pressed = column < m_model.HeaderColumns() && m_model.IsLineSelected(row);
        FillColor(dc, cell, GetSysColor(COLOR_BTNFACE));
        RECT edge = cell;
        DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
        if (kind == gridtext::CellKind::Picture) {
            int size[2] = {0, 0};
            Notify(SGN_PICTURESIZE, reinterpret_cast<WPARAM>(size), MAKELPARAM(column, row));
            if (IsGone())
                return;
            PictureScope scope(dc, cell);
            Notify(SGN_DRAWPICTURE, reinterpret_cast<WPARAM>(dc), MAKELPARAM(column, row));
            return;
        }
        HGDIOBJ old = SelectObject(dc, m_font);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        // A check cell in a header is drawn without text, which keeps its mark byte off the
        // screen.
        std::vector<std::string> lines =
            gridtext::HeaderLines(kind == gridtext::CellKind::Check ? std::string() : text);
        int total = int(lines.size()) * m_textHeight;
        // Centres the lines as one block: two lines of 14 pixels in a cell 40 high start 6 pixels
        // below its top.
        int y = cell.top + (cell.bottom - cell.top - total) / 2;
        for (const std::string& line : lines) {
            RECT r = {cell.left + 2, y, cell.right - 2, y + m_textHeight};
            DrawTextA(dc, line.c_str(), int(line.size()), &r,
                      DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            y += m_textHeight;
        }
        SelectObject(dc, old);
        return;
    }

    bool isCursor = column == m_model.CursorColumn() && row == m_model.CursorRow();
    // A selected line is highlighted with or without the focus, the cursor cell only with it and
    // while no editor is open. Highlighted cells do not ask the owner for a colour.
    bool selected = m_model.IsLineSelected(row) || (isCursor && m_hasFocus && !(m_editing && isCursor));
    COLORREF background = OptionColor(m_model.GetOption(kOptBackground), COLOR_WINDOW);
    bool custom = false;
    if (selected) {
        background = GetSysColor(COLOR_HIGHLIGHT);
    } else if (m_model.GetOption(kOptAskColor)) {
        LRESULT color = Notify(SGN_CELLCOLOR, WPARAM(column), row);
        if (IsGone())
            return;
        // An answer of 0 means no colour, so the owner cannot request pure black; the mask drops
        // the bits above the 24-bit RGB value.
        if (color != 0) {
            background = COLORREF(color) & 0xFFFFFF;
            custom = true;
        }
    }
    FillColor(dc, cell, background);
    COLORREF textColor = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                         : custom ? COLORREF(gridtext::ContrastTextColor(background))
                                  : GetSysColor(COLOR_WINDOWTEXT);
    HGDIOBJ oldFont = SelectObject(dc, rowFont ? static_cast<HGDIOBJ>(rowFont) : static_cast<HGDIOBJ>(m_font));
    SetTextColor(dc, textColor);

    SysGridControl* control = GetControlObject(m_model.GetControl(column, row));
    if (kind == gridtext::CellKind::Check) {
        RECT box;
        if (CheckBoxRect(cell, box))
            DrawFrameControl(dc, &box, DFC_BUTTON,
                             DFCS_BUTTONCHECK | DFCS_FLAT | (gridtext::IsChecked(text) ? DFCS_CHECKED : 0));
    } else if (kind == gridtext::CellKind::Picture) {
        int size[2] = {0, 0};
        Notify(SGN_PICTURESIZE, reinterpret_cast<WPARAM>(size), MAKELPARAM(column, row));
        if (!IsGone()) {
            PictureScope scope(dc, cell);
            Notify(SGN_DRAWPICTURE, reinterpret_cast<WPARAM>(dc), MAKELPARAM(column, row));
        }
    } else if (control) {
        control->DrawCell(dc, cell, text, textColor);
    } else {
        RECT r = cell;
        if (m_model.GetOption(kOptBeforeText)) {
            GridTextRecord record = {
                column, row, int(cell.left), int(cell.top), int(cell.right), int(cell.bottom), selected ? 1 : 0};
            // The saved state keeps fonts, colours or clipping set by the owner from leaking into
            // the text drawn below.
            int saved = SaveDC(dc);
            Notify(SGN_BEFORETEXT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&record));
            RestoreDC(dc, saved);
            if (IsGone())
                return;
            // Only a move to the right counts, and it ends at the cell's right edge. For a cell
            // from 100 to 180, a record.left of 130 is taken, 200 becomes 180 and 90 is ignored.
            if (record.left > r.left)
                r.left = record.left < r.right ? record.left : r.right;
        }
        // Finding out whether the column is masked can involve the owner (kOptAskPassword), so
        // IsGone() is tested again before drawing.
        std::string shown = IsPasswordColumn(column) ? gridtext::PasswordMask(text) : gridtext::SingleLine(text);
        if (IsGone())
            return;
        r.left += 3;
        r.right -= 2;
        SetTextColor(dc, textColor);
        DrawTextA(dc, shown.c_str(), int(shown.size()), &r,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, oldFont);
}
