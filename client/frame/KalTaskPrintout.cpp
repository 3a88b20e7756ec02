/*
 * Lays the task list out on pages and draws it, in two steps that must run in this order. Prepare
 * turns the line count of each entry into common measures and one place per entry, and returns the
 * number of pages. PrintPage then draws the heading and the entries placed on the requested page,
 * reading the stored m_metrics and m_places. Entries and places belong together by index, so both
 * lists must keep the same order.
 */
#include "KalTaskPrintout.h"

#include <utility>

#include "KalBitmapDrawing.h"
#include "KalTaskPaneTexts.h"

namespace {

// GDI's LineTo leaves out the end point; in the heading's frame the next side starts there and
// closes the corner. The inner call needs its :: because this function hides the GDI one.
void LineTo(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
}

HFONT HeadingFont(int h, int weight)
{
    // A negative height asks for the character height without internal leading. A sixth of the
    // line stays free above and below: h = 60 gives 60 - 2 * 10 = 40.
    return CreateFontA(-(h - 2 * (h / 6)), 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

}   // namespace

KalTaskPrintout::KalTaskPrintout(std::string heading, std::vector<KalTaskPrintEntry> entries, HINSTANCE module)
    : m_heading(std::move(heading)), m_entries(std::move(entries)), m_module(module)
{
}

int KalTaskPrintout::Prepare(HDC, int, int height)
{
    // Starts at 1 for the heading's line: tasks of 1, 2 and 1 lines make 5.
    int lines = 1;
    std::vector<int> blockLines;
    for (const KalTaskPrintEntry& e : m_entries) {
        lines += e.lines;
        blockLines.push_back(e.lines);
    }
    m_metrics = KalListPrintMetricsFor(height, lines);
    m_places = KalPlacePrintBlocks(blockLines, m_metrics.lineHeight, height);
    return KalPrintPageCount(m_places);
}

void KalTaskPrintout::PrintPage(HDC dc, int page, int width, int)
{
    const int h = m_metrics.lineHeight;
    const int s = m_metrics.symbolSize;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HFONT bold = HeadingFont(h, FW_BOLD);
    HFONT normal = HeadingFont(h, FW_NORMAL);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldFont = SelectObject(dc, bold);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));

    // The heading.
    LineTo(dc, 10, 10, width - 10, 10);
    LineTo(dc, width - 10, 10, width - 10, h + 10);
    LineTo(dc, width - 10, h + 10, 10, h + 10);
    LineTo(dc, 10, h + 10, 10, 10);
    TextOutA(dc, 20, 10 + h / 6, m_heading.c_str(), int(m_heading.size()));
    TEXTMETRICA metrics = {};
    // Must happen while the bold font is selected, since the check column's width is based on its
    // average character.
    GetTextMetricsA(dc, &metrics);
    const int c = metrics.tmAveCharWidth;
    SelectObject(dc, normal);

    // The overdue pattern (bitmap 203: red diagonals from top left to bottom right on white)
    // drawn as the same hatch: a printer driver need not take a bitmap as a pattern (Wine's
    // PostScript driver fills such a brush black), every driver takes a hatch.
    HBRUSH pattern = CreateHatchBrush(HS_FDIAGONAL, RGB(255, 0, 0));
    const int checkRight = 5 * c + 10;
    for (size_t i = 0; i < m_entries.size() && i < m_places.size(); ++i) {
        const KalPrintBlockPlace& place = m_places[i];
        if (place.page != page)
            continue;
        const KalTaskPrintEntry& e = m_entries[i];
        const int top = place.top, bottom = place.bottom;
        // With c = 20 the check column ends at 110 and the symbols begin at 120. Two symbols of
        // size 40 then end at 200.
        const int symbolsLeft = 5 * c + 20;
        const int symbolsRight = symbolsLeft + int(e.symbols.size()) * s;

        // The task's colour (or the overdue pattern) in the gap after the check column and
        // right of the symbols.
        HBRUSH colour = CreateSolidBrush(e.colour);
        // If the hatch brush could not be created, an overdue task falls back to its own colour.
        HBRUSH fill = e.overdue && pattern ? pattern : colour;
        RECT gap = {checkRight + 1, top, symbolsLeft, bottom};
        RECT rest = {symbolsRight, top, width - 10, bottom};
        SetBkColor(dc, RGB(255, 255, 255));
        // In opaque mode the space between the hatch lines is filled with the white background
        // colour. Transparent mode returns afterwards so that the text does not cover the task's
        // colour.
        SetBkMode(dc, OPAQUE);
        FillRect(dc, &gap, fill);
        FillRect(dc, &rest, fill);
        SetBkMode(dc, TRANSPARENT);
        DeleteObject(colour);

        LineTo(dc, 10, top, 10, bottom);
        LineTo(dc, width - 10, top, width - 10, bottom);
        LineTo(dc, 10, bottom, width - 10, bottom);
        LineTo(dc, checkRight, top, checkRight, bottom);
        if (e.done && s > 0)
            DrawBitmapDib(dc, 10 + 5 * c / 2 - s / 2, top + (h - s) / 2, IDB_TASK_CHECKMARK, 16, s);
        // A symbol without a bitmap is not drawn but still uses up its position, because k counts
        // it.
        for (size_t k = 0; k < e.symbols.size(); ++k)
            if (e.symbols[k].bitmap && s > 0)
                DrawBitmapDib(dc, symbolsLeft + int(k) * s, top + (h - s) / 2, WORD(e.symbols[k].bitmap), 16, s);
        RECT text = {symbolsRight + 10, top + h / 6, width - 10, bottom - h / 6};
        // Without DT_WORDBREAK the text breaks only at its own line breaks, in keeping with the
        // block height taken from e.lines. DT_NOPREFIX prints an ampersand as it stands.
        DrawTextA(dc, e.text.c_str(), int(e.text.size()), &text, DT_EXPANDTABS | DT_NOPREFIX);
    }
    if (pattern)
        DeleteObject(pattern);
    // The old objects go back first, because a pen or font must not be deleted while it is
    // selected into a device context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    DeleteObject(bold);
    DeleteObject(normal);
    DeleteObject(pen);
}
