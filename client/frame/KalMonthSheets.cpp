/*
 * Lays month sheets out in a grid and converts between dates and pixels both ways. Measure sets
 * the grid; SetFirst, ShiftFirst and ShowMonthOf set the month it starts with. The cell and hit
 * functions work from that state alone, so it must be current before they are asked. Sheet months
 * are counted as year * 12 + month - 1, which carries over year ends by itself.
 */
#include "KalMonthSheets.h"

#include <algorithm>

void KalMonthSheets::Measure(int charWidth, int clientWidth, int clientHeight)
{
    // Set before SheetWidth() is read below, and at least 1 because HitTest divides by it. With 10
    // a sheet is 206 wide, so a client width of 640 holds 3 columns.
    m_charWidth = std::max(charWidth, 1);
    m_columns = std::max(clientWidth / SheetWidth(), 1);
    m_rows = std::max(clientHeight / SheetHeight, 1);
}

void KalMonthSheets::SetFirst(int month, int year)
{
    m_firstMonth = month;
    m_firstYear = year;
}

void KalMonthSheets::ShiftFirst(int months)
{
    // December 2023 is 24287; one month on, 24288 splits into year 2024 and month 1.
    const int index = MonthIndex(m_firstMonth, m_firstYear) + months;
    m_firstYear = index / 12;
    m_firstMonth = index % 12 + 1;
}

void KalMonthSheets::SheetMonth(int k, int& month, int& year) const
{
    const int index = MonthIndex(m_firstMonth, m_firstYear) + k;
    year = index / 12;
    month = index % 12 + 1;
}

void KalMonthSheets::SheetOrigin(int k, int& x, int& y) const
{
    x = Margin + (k % m_columns) * SheetWidth();
    y = Margin + (k / m_columns) * SheetHeight;
}

XDatum KalMonthSheets::FirstShownDay(int month, int year)
{
    const XDatum first(1, month, year);
    return first - first.GetDayOfWeek();
}

KalSheetRect KalMonthSheets::DayCell(int k, XDatum date) const
{
    int month = 0, year = 0, x = 0, y = 0;
    SheetMonth(k, month, year);
    SheetOrigin(k, x, y);
    // Counted from the sheet's top left cell; 42 is six rows of seven, so a neighbouring month's
    // days within that block get a cell too.
    const int64_t offset = date - FirstShownDay(month, year);
    if (!date.IsValid() || offset < 0 || offset >= 42)
        return {};
    const int column = int(offset % 7), row = int(offset / 7);
    const int left = x + 3 * column * m_charWidth;
    const int top = y + FirstRowTop + RowHeight * row;
    return {left, top, left + 2 * m_charWidth, top + RowHeight};
}

KalSheetRect KalMonthSheets::CellOf(XDatum date) const
{
    if (!date.IsValid())
        return {};
    const int k = MonthIndex(date.GetMonth(), date.GetYear()) - MonthIndex(m_firstMonth, m_firstYear);
    if (k < 0 || k >= m_columns * m_rows)
        return {};
    return DayCell(k, date);
}

KalSheetHit KalMonthSheets::HitTest(int px, int py) const
{
    const int width = SheetWidth();
    for (int k = 0; k < m_columns * m_rows; ++k) {
        int x = 0, y = 0;
        SheetOrigin(k, x, y);
        if (k == 0 && py >= y && py < y + TitleHeight) {
            if (px >= x && px < x + 10)
                return {KalSheetHitPrevious, {}};
            if (px >= x + width - 15 && px < x + width - 5)
                return {KalSheetHitNext, {}};
        }
        // The last column's cell is followed by a gap of one pixel only.
        if (px < x || px > x + 20 * m_charWidth || py < y + FirstRowTop || py >= y + FirstRowTop + 6 * RowHeight)
            continue;
        // The gap after a number belongs to the day on its left. With character width 10 and the
        // sheet at (5, 5), a press at (70, 75) gives column 65 / 30 = 2 and row 26 / 22 = 1, the
        // ninth day after the first shown.
        const int column = std::min((px - x) / (3 * m_charWidth), 6);
        const int row = (py - y - FirstRowTop) / RowHeight;
        int month = 0, year = 0;
        SheetMonth(k, month, year);
        return {KalSheetHitDay, FirstShownDay(month, year) + (row * 7 + column)};
    }
    return {};
}

int KalMonthSheets::ShowMonthOf(XDatum date)
{
    if (!date.IsValid())
        return 0;
    const int wanted = MonthIndex(date.GetMonth(), date.GetYear());
    const int first = MonthIndex(m_firstMonth, m_firstYear);
    const int shown = m_columns * m_rows;
    // Scrolls no further than needed: an earlier month becomes the first sheet, a later one the
    // last. With 3 sheets from January, May starts the grid at March.
    int newFirst = first;
    if (wanted < first)
        newFirst = wanted;
    else if (wanted >= first + shown)
        newFirst = wanted - (shown - 1);
    if (newFirst == first)
        return 0;
    m_firstYear = newFirst / 12;
    m_firstMonth = newFirst % 12 + 1;
    return 1;
}

XDatum KalNavigatorMove(XDatum date, int key)
{
    if (!date.IsValid())
        return {};
    switch (key) {
    case KalNavLeft: return date - 1;
    case KalNavRight: return date + 1;
    case KalNavUp: return date - 7;
    case KalNavDown: return date + 7;
    case KalNavPageUp:
    case KalNavPageDown: {
        int day = 0, month = 0, year = 0;
        date.Get(&day, &month, &year);
        month += key == KalNavPageDown ? 1 : -1;
        // The year is wrapped before the day is lowered, because GetDaysOfMonth must get the new
        // month and year.
        if (month > 12) {
            month = 1;
            ++year;
        } else if (month < 1) {
            month = 12;
            --year;
        }
        return XDatum(std::min(day, XDatum::GetDaysOfMonth(month, year)), month, year);
    }
    default: return {};
    }
}
