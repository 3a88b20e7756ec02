/*
 * Converts between weekdays, calendar columns, time rows and pixels for the week view, and works
 * out its scroll limits, box positions and week dates. The hit tests DayAt and KalAt undo DayLeft
 * and the column widths, so drawing and clicking agree only while both use the same cell sizes.
 * Nothing here changes the geometry it is given; each answer follows from the arguments and the
 * geometry's fields.
 */
#include "KalWeekLayout.h"

#include <cstdio>

bool KalWeekGeometry::IsDayShown(int day) const
{
    if (day < 0 || day > 6)
        return false;
    if (twoBands)
        return day < 5 || day == WeekendDay();
    return day >= firstDay;
}

int KalWeekGeometry::DayLeft(int day) const
{
    if (twoBands) {
        // Thursday and Friday restart at cells 0 and 1, and both weekend days share cell 2. At
        // width 630 a cell is 200 wide, so Friday starts at 30 + 200 = 230.
        int cell = day < 3 ? day : (day < 5 ? day - 3 : 2);
        return kTimeColumn + cell * ((width - kTimeColumn) / 3);
    }
    return kTimeColumn + (day - firstDay) * dayWidth;
}

KalWeekRect KalWeekGeometry::DayRect(int day) const
{
    if (day < 0 || day > 6)
        return {};
    if (!twoBands && day < firstDay)
        return {};
    int band = BandOf(day);
    int left = DayLeft(day);
    return {left, BandTop(band) + rowHeight + 3, left + CellWidth(), BandBottom(band)};
}

int KalWeekGeometry::RowAt(int band, int y) const
{
    if (rowHeight <= 0)
        return ScrollRow();
    int d = y - TimeTop(band);
    // Plain division would put points just above the time area into row 0. With 14-pixel rows, d =
    // -1 and d = -14 both give -1, and d = -15 gives -2.
    int rows = d >= 0 ? d / rowHeight : -((-d + rowHeight - 1) / rowHeight);
    return rows + ScrollRow();
}

int KalWeekGeometry::DayAt(int band, int x) const
{
    if (x < kTimeColumn)
        return -1;
    for (int day = 0; day < 7; ++day) {
        // The hidden weekend day has the same cell as the shown one; without this test Saturday
        // would be found even when Sunday is drawn.
        if (!IsDayShown(day) || BandOf(day) != band)
            continue;
        int left = DayLeft(day);
        if (x >= left && x < left + CellWidth())
            return day;
    }
    return -1;
}

int KalWeekGeometry::KalAt(int day, int x, int shownCalendars) const
{
    if (kalWidth <= 0)
        return -1;
    int left = DayLeft(day);
    if (x < left || x >= left + CellWidth())
        return -1;
    int i = (x - left) / kalWidth;
    // With 3 shown calendars and 1 skipped, only indexes 0 and 1 exist.
    if (i >= shownCalendars - firstKalColumn)
        return -1;
    return i;
}

KalScrollRange KalWeekVerticalRange(const KalWeekGeometry& g)
{
    KalScrollRange range;
    if (g.minutesPerRow > 0 && g.rowHeight > 0) {
        int dayPixels = (1440 / g.minutesPerRow) * g.rowHeight;
        // Subtracts what lies above the time area, as TimeTop does. A 400-pixel band with 2 event
        // rows of 14 leaves 400 - 6 - 56 = 338.
        int available = g.BandHeight() - 6 - (g.eventRows + 2) * g.rowHeight;
        if (available >= 0 && dayPixels > available) {
            // The extra row covers a partly visible one: 672 day pixels against 338 give 334 / 14
            // + 1 = 24 rows, or 720 minutes at 30 per row.
            range.maximum = (dayPixels - available) / g.rowHeight + 1;
            range.maxScrollMinute = range.maximum * g.minutesPerRow;
        }
    }
    if (g.ScrollRow() > range.maximum)
        range.maximum = g.ScrollRow();
    return range;
}

int KalWeekHorizontalMaximum(const KalWeekGeometry& g, int shownCalendars)
{
    int visible = g.CellWidth();
    int sum = 0, fitting = 0, notFitting = 0;
    for (int i = 0; i < shownCalendars; ++i) {
        sum += g.kalWidth;
        // An exact fit counts as not fitting. In a 200-pixel cell, five calendars of 60 give three
        // fitting and a maximum of 2.
        if (sum < visible)
            ++fitting;
        else
            ++notFitting;
    }
    int maximum = fitting == 0 ? notFitting - 1 : notFitting;
    if (maximum < 0)
        maximum = 0;
    if (g.firstKalColumn > maximum)
        maximum = g.firstKalColumn;
    return maximum;
}

std::vector<KalColumnBox> KalWeekLayoutDay(const std::vector<KalMinuteSpan>& spans, int x, int w)
{
    std::vector<KalColumnBox> boxes = KalAssignColumns(spans);
    for (KalColumnBox& box : boxes) {
        int n = box.columns;
        // For w = 100 and two columns, cw is 46: the boxes span x + 5 to x + 51 and x + 52 to x +
        // 98. The column count must be at least 1.
        int cw = (w - n - 6) / n;
        if (cw < 0)
            cw = 0;
        box.left = box.column * (cw + 1) + 5 + x;
        box.right = box.left + (box.spanEnd - box.column) * (cw + 1) - 1;
    }
    return boxes;
}

XDatum KalWeekDate(XDatum date, int weekday)
{
    if (!date.IsValid())
        return date;
    // Goes back to Monday, then forward: from a Wednesday (2), weekday 4 gives date + 2.
    return date - date.GetDayOfWeek() + weekday;
}

bool KalSameWeek(XDatum a, XDatum b)
{
    if (!a.IsValid() || !b.IsValid())
        return false;
    int offA = 0, offB = 0;
    int weekA = a.GetWeekOfYear(&offA), weekB = b.GetWeekOfYear(&offB);
    // The offset moves a date near New Year to the year its week belongs to, so both sides of the
    // turn can compare equal.
    return weekA == weekB && a.GetYear() + offA == b.GetYear() + offB;
}

std::string KalWeekTimeLabel(int minute, bool twelveHour)
{
    int hour = minute / 60, min = minute % 60;
    char text[16];
    // Hours 0 and 12 would both come out as 00 from the modulo below.
    if (twelveHour && (hour == 0 || hour == 12)) {
        if (min == 0)
            return hour == 0 ? "12AM" : "12PM";
        snprintf(text, sizeof text, "12:%02d", min);
        return text;
    }
    snprintf(text, sizeof text, "%02d:%02d", twelveHour ? hour % 12 : hour, min);
    return text;
}
