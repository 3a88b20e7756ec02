#pragma once
// KalMonthSheets: the geometry and the date moves of the month navigator, without a window.
//
// Sheets are sheetWidth = 20 x character width + 6 by 181 pixels, from 5 pixels off the left
// and top edge, months running left to right and then down from the first shown month. In a
// sheet at (x, y): a title band of 22 pixels, the weekday line from y + 22 to y + 43, six rows
// of seven days from y + 44, each 22 pixels high; day column c begins at x + 3 c x character
// width and its number cell is two characters wide. The first day of a sheet is the Monday on
// or before the first of its month. On the first sheet only, a press within x to x + 10 and
// y to y + 22 shows the previous month first, one within x + sheetWidth - 15 to
// x + sheetWidth - 5 the next.
#include "XDatum.h"

struct KalSheetRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const KalSheetRect&) const = default;
};

enum KalSheetHitKind { KalSheetHitNone = 0, KalSheetHitDay, KalSheetHitPrevious, KalSheetHitNext };

struct KalSheetHit {
    KalSheetHitKind kind = KalSheetHitNone;
    XDatum date;   // the day pressed (also one of a neighbouring month)
};

class KalMonthSheets {
public:
    static constexpr int Margin = 5;
    static constexpr int SheetHeight = 181;
    static constexpr int TitleHeight = 22;
    static constexpr int FirstRowTop = 44;
    static constexpr int RowHeight = 22;

    // Measures: character width of the bold font and the client size; columns and rows are
    // at least 1.
    void Measure(int charWidth, int clientWidth, int clientHeight);
    int CharWidth() const { return m_charWidth; }
    int SheetWidth() const { return 20 * m_charWidth + 6; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }

    int FirstMonth() const { return m_firstMonth; }
    int FirstYear() const { return m_firstYear; }
    void SetFirst(int month, int year);
    // The first shown month moved by that many months.
    void ShiftFirst(int months);

    // The month (and year) of sheet k (0 = the first shown).
    void SheetMonth(int k, int& month, int& year) const;
    // The top left corner of sheet k.
    void SheetOrigin(int k, int& x, int& y) const;
    // The first day shown on a sheet of that month (the Monday on or before the first).
    static XDatum FirstShownDay(int month, int year);
    // The number cell of the date on sheet k; an empty rectangle when the sheet does not show it.
    KalSheetRect DayCell(int k, XDatum date) const;
    // The number cell of a day of its own month, wherever that month's sheet is; empty when
    // the month is not shown.
    KalSheetRect CellOf(XDatum date) const;

    KalSheetHit HitTest(int x, int y) const;

    // Brings the date's month into view: 1 when the first shown month changed (the whole
    // window is repainted then), else 0.
    int ShowMonthOf(XDatum date);

private:
    static int MonthIndex(int month, int year) { return year * 12 + (month - 1); }

    int m_charWidth = 10;
    int m_columns = 1;
    int m_rows = 1;
    int m_firstMonth = 1;
    int m_firstYear = 2000;
};

// The navigator's keys (virtual-key codes).
enum KalNavigatorKey {
    KalNavPageUp = 0x21,
    KalNavPageDown = 0x22,
    KalNavLeft = 0x25,
    KalNavUp = 0x26,
    KalNavRight = 0x27,
    KalNavDown = 0x28,
};

// The date a key moves to: a day back or forward (Left, Right), a week (Up, Down), the same
// day of the previous or next month, lowered to that month's last day when needed (Page Up,
// Page Down). No date for any other key.
XDatum KalNavigatorMove(XDatum date, int key);
