/*
 * Copies a result grid's cells and draws them as printed pages. PrintResultList builds the
 * printout and hands it to the print run; the constructor takes the copy, so later steps work on
 * m_rows and not on the grid. Prepare has to run before PrintPage, because it sets the metrics,
 * columns and places that PrintPage draws from, and it returns the page count. PrintPage then
 * draws the title row and just those hits whose place lies on the requested page.
 */
#include "ResultListPrint.h"

#include <cstdio>

#include "KalBitmapDrawing.h"
#include "ResString.h"
#include "ResultRows.h"
#include "ResultTexts.h"
#include "SysGridProtocol.h"

namespace {

constexpr WORD kTickBitmap = 152;
constexpr int kBitmapSize = 16;

// Reading goes through the grid's input cell: the first message sets it, the second asks for the
// text, so their order matters and nothing here puts the earlier input cell back. A null answer
// becomes an empty string.
std::string CellText(HWND grid, int column, int row)
{
    SendMessageA(grid, sysgrid::SGM_SETINPUTCELL, WPARAM(column), LPARAM(row));
    const char* text = reinterpret_cast<const char*>(SendMessageA(grid, sysgrid::SGM_GETTEXT, 0, 0));
    return text ? text : "";
}

void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void Text(HDC dc, int x, int y, const std::string& text)
{
    TextOutA(dc, x, y, text.c_str(), int(text.size()));
}

}   // namespace

ResultListPrintout::ResultListPrintout(HWND grid, int searchFor, HINSTANCE module)
    : m_searchFor(searchFor), m_module(module)
{
    const ResultColumns columns = ResultColumnsOf(searchFor);
    // A kind without columns has a flagsColumn of -1; returning here leaves m_rows empty, which
    // later gives zero pages.
    if (!grid || columns.shown.empty())
        return;
    const int rows = int(SendMessageA(grid, sysgrid::SGM_GETEXTENTY, 0, 0));
    const int shown = int(SendMessageA(grid, sysgrid::SGM_GETEXTENTX, 0, 0));
    // Row 0 is the header row, so the hits start at 1.
    for (int r = 1; r < rows; ++r) {
        Row row;
        for (int c = 0; c < shown; ++c)
            row.cells.push_back(CellText(grid, c, r));
        row.flags = CellText(grid, columns.flagsColumn, r);
        m_rows.push_back(std::move(row));
    }
}

HFONT ResultListPrintout::MakeFont(int weight) const
{
    LOGFONTA font = {};
    // A positive lfHeight sets the height of the whole character cell, so a text line fits between
    // the two margins of a row line.
    font.lfHeight = m_metrics.fontHeight;
    font.lfWeight = weight;
    font.lfCharSet = ANSI_CHARSET;
    lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
    return CreateFontIndirectA(&font);
}

int ResultListPrintout::Prepare(HDC dc, int, int height)
{
    // The metrics must be set before MakeFont, which takes its height from them. The added 1
    // counts the header row.
    m_metrics = ResultPrintMetricsFor(height, int(m_rows.size()) + 1);
    HFONT title = MakeFont(FW_BOLD);
    HGDIOBJ old = SelectObject(dc, title);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    m_averageWidth = tm.tmAveCharWidth;
    // GDI objects must be deselected before they are deleted, so the old font goes back first.
    SelectObject(dc, old);
    DeleteObject(title);
    m_columns = ResultPrintColumnsFor(m_searchFor, m_averageWidth, m_metrics.iconSize);
    std::vector<int> lines;
    const ResultColumns grid = ResultColumnsOf(m_searchFor);
    for (const Row& row : m_rows)
        lines.push_back(ResultTextLines(grid.textColumn < int(row.cells.size()) ? row.cells[grid.textColumn] : ""));
    m_places = ResultPrintPlaces(lines, m_metrics);
    return ResultPrintPageCount(m_places);
}

void ResultListPrintout::PrintPage(HDC dc, int page, int width, int)
{
    const int l = m_metrics.lineHeight, p = m_metrics.margin, b = m_metrics.iconSize;
    const int textColumn = ResultColumnsOf(m_searchFor).textColumn;
    HFONT title = MakeFont(FW_BOLD);
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, title);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));

    char number[64];
    std::snprintf(number, sizeof number, LoadResString(m_module, IDS_PRINT_PAGE).c_str(), page + 1);
    Text(dc, 10, 10, number);

    // The title row.
    const int top = l + 10, bottom = 2 * l + 10;
    Line(dc, 10, top, width - 10, top);
    Line(dc, width - 10, top, width - 10, bottom);
    Line(dc, width - 10, bottom, 10, bottom);
    Line(dc, 10, bottom, 10, top);
    for (size_t i = 0; i < m_columns.titleIds.size(); ++i) {
        // The last title belongs to the text column, which has no entry in cellX and takes its x
        // from textX. In the other columns a negative x stands for the tick.
        const bool isText = i + 1 == m_columns.titleIds.size();
        const int x = isText ? m_columns.textX : m_columns.cellX[i];
        if (x < 0)
            DrawBitmapDib(dc, m_columns.tickX, top + (l - b) / 2, kTickBitmap, kBitmapSize, b);
        else
            Text(dc, x, top + p, LoadResString(m_module, m_columns.titleIds[i]));
    }
    for (int s : m_columns.separators)
        Line(dc, s, top, s, bottom);

    SelectObject(dc, oldFont);
    DeleteObject(title);
    HFONT rowFont = MakeFont(FW_NORMAL);
    SelectObject(dc, rowFont);

    for (size_t r = 0; r < m_rows.size(); ++r) {
        const ResultPrintPlace& place = m_places[r];
        if (place.page != page)
            continue;
        const Row& row = m_rows[r];
        const int y = place.top, yEnd = place.bottom;
        // No top edge is drawn: the bottom edge of the hit above, or of the title frame at 2L +
        // 10, already lies at y.
        Line(dc, 10, y, 10, yEnd);
        Line(dc, 10, yEnd, width - 10, yEnd);
        Line(dc, width - 10, yEnd, width - 10, y);
        for (size_t c = 0; c < m_columns.cellX.size() && c < row.cells.size(); ++c) {
            const std::string& cell = row.cells[c];
            // The done cell is a mark character followed by "X" or a space, so the second
            // character decides whether a tick is drawn.
            if (m_columns.cellX[c] >= 0)
                Text(dc, m_columns.cellX[c], y + p, cell);
            else if (cell.size() > 1 && cell[1] == 'X')
                DrawBitmapDib(dc, m_columns.tickX, y + (l - b) / 2, kTickBitmap, kBitmapSize, b);
        }
        for (int s : m_columns.separators)
            Line(dc, s, y, s, yEnd);
        int x = m_columns.textX;
        // Each icon moves x right by its printed size, and the text box below starts from the x
        // that is left.
        for (const ResultIcon& icon : ResultRowIcons(row.flags, false)) {
            DrawBitmapDib(dc, x, y + (l - b) / 2, WORD(icon.bitmap), kBitmapSize, b);
            x += b;
        }
        if (textColumn >= 0 && textColumn < int(row.cells.size())) {
            RECT box = {x + 10, y + p, width - 20, yEnd - p};
            const std::string& text = row.cells[textColumn];
            DrawTextA(dc, text.c_str(), int(text.size()), &box, DT_LEFT | DT_TOP | DT_EXPANDTABS | DT_NOPREFIX);
        }
    }

    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    DeleteObject(rowFont);
}

int PrintResultList(HWND owner, HWND grid, int searchFor, HINSTANCE module)
{
    ResultListPrintout printout(grid, searchFor, module);
    return KalPrintRun(owner, printout, module);
}
