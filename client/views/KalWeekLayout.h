#pragma once
// KalWeekLayout: the geometry of the week view, without a window. Portable: the Win32 view
// (KalWeekView) and the week printout ask these functions and draw what they answer.
//
// Terms: W, H the client size; h the row height; E the event rows per day; mpr the minutes per
// row; t the top of a band. All divisions truncate toward zero, except the row under a point
// (RowAt), which rounds down so that a point above the time area lies in a row before it.
//
// Days: Monday 0 .. Sunday 6 of the week around a date (KalWeekDate). Two bands: band 0 (top
// 0, H/2 high) holds Monday to Wednesday, band 1 (top H/2) Thursday, Friday and one weekend
// cell that shows Sunday when the Sunday flag is set, else Saturday; cell i of a band spans
// 30 + i (W - 30) / 3 for (W - 30) / 3 pixels. One band: day d >= the first day stands at
// 30 + (d - first day) day width, one day width wide; days past the right edge are cut off.
// The left 30 pixels of each band are the time column.
//
// Rows of a band: the header t .. t + h + 2; event row i (1..E) t + i h + 3 .. t + (i + 1) h + 2;
// the calendar-name row t + (E + 1) h + 3 .. t + (E + 2) h + 5; the time area from
// t + (E + 2) h + 6, where time row r starts at that + (r - scroll minute / mpr) h.
//
// Overlap layout (KalWeekLayoutDay): the columns are those of the day view (KalAssignColumns:
// clusters, first fit, widening up to the nearest overlapping neighbour); in pixels, with the
// column left x, its width w and n columns in the cluster: cw = (w - n - 6) / n (0 when
// negative), left = c (cw + 1) + 5 + x, right = left + (span) (cw + 1) - 1. One box alone in a
// column of width w at x spans x + 5 .. x + w - 2.
#include <cstdint>
#include <string>
#include <vector>

#include "KalDayLayout.h"
#include "XDatum.h"

struct KalWeekRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const KalWeekRect&) const = default;
};

struct KalWeekGeometry {
    int width = 0;        // W
    int height = 0;       // H
    int rowHeight = 14;   // h
    int eventRows = 2;    // E
    int minutesPerRow = 30;
    int scrollMinute = 300;
    bool twoBands = true;
    bool sundayShown = false;   // two bands: the weekend cell shows Sunday
    int firstDay = 0;           // one band: the weekday at the left
    int dayWidth = 100;         // one band
    int kalWidth = 60;
    int firstKalColumn = 0;   // shown calendars skipped at the left of every day

    static constexpr int kTimeColumn = 30;

    int RowsPerDay() const { return minutesPerRow > 0 ? 1440 / minutesPerRow : 0; }
    int LastRow() const { return RowsPerDay() - 1; }
    int ScrollRow() const { return minutesPerRow > 0 ? scrollMinute / minutesPerRow : 0; }

    int Bands() const { return twoBands ? 2 : 1; }
    int BandOf(int day) const { return twoBands && day >= 3 ? 1 : 0; }
    int BandTop(int band) const { return twoBands && band == 1 ? height / 2 : 0; }
    int BandHeight() const { return twoBands ? height / 2 : height; }
    // The bottom of a day (GetDayRect): H/2 for band 0 of two, else H.
    int BandBottom(int band) const { return twoBands && band == 0 ? height / 2 : height; }
    // How far the time labels of a band may reach (band 0 of two: H/2 + 1).
    int LabelBottom(int band) const { return twoBands && band == 0 ? height / 2 + 1 : height; }

    // The weekday drawn in the weekend cell (two bands).
    int WeekendDay() const { return sundayShown ? 6 : 5; }
    // Whether the day is drawn at all (the hidden weekend day and, in one band, the days
    // before the first day are not; a day past the right edge is, and is clipped away).
    bool IsDayShown(int day) const;
    // The width of a day cell (two bands: (W - 30) / 3; one band: the day width).
    int CellWidth() const { return twoBands ? (width - kTimeColumn) / 3 : dayWidth; }
    int DayLeft(int day) const;
    // GetDayRect: the day below its header row; all 0 for a day before the first day (one
    // band). Saturday and Sunday get the weekend cell's rectangle.
    KalWeekRect DayRect(int day) const;

    int HeaderBottom(int band) const { return BandTop(band) + rowHeight + 2; }
    int EventRowTop(int band, int i) const { return BandTop(band) + i * rowHeight + 3; }   // i = 1..E
    int EventRowBottom(int band, int i) const { return BandTop(band) + (i + 1) * rowHeight + 2; }
    int NameRowTop(int band) const { return BandTop(band) + (eventRows + 1) * rowHeight + 3; }
    int NameRowBottom(int band) const { return BandTop(band) + (eventRows + 2) * rowHeight + 5; }
    int TimeTop(int band) const { return BandTop(band) + (eventRows + 2) * rowHeight + 6; }
    int RowTop(int band, int row) const { return TimeTop(band) + (row - ScrollRow()) * rowHeight; }
    int MinuteY(int band, int minute) const
    {
        return minutesPerRow > 0 ? (minute - scrollMinute) * rowHeight / minutesPerRow + TimeTop(band) : TimeTop(band);
    }
    // The minute of an edge's y: (y - time top) mpr / h + scroll minute.
    int MinuteAt(int band, int y) const
    {
        return rowHeight > 0 ? (y - TimeTop(band)) * minutesPerRow / rowHeight + scrollMinute : scrollMinute;
    }
    // The time row under y (rounding down), not clamped.
    int RowAt(int band, int y) const;
    // The band under y.
    int BandAt(int y) const { return twoBands && y >= height / 2 ? 1 : 0; }
    // The shown day whose cell holds x in band (-1 none; the time column is none).
    int DayAt(int band, int x) const;
    // The left edge of the visible calendar column i (0-based after the skipped ones) of a day.
    int KalLeft(int day, int visibleIndex) const { return DayLeft(day) + visibleIndex * kalWidth; }
    // The visible calendar column under x in a day (0-based after the skipped ones), -1 none.
    int KalAt(int day, int x, int shownCalendars) const;
    // One band: some days are cut off at the right edge.
    bool DaysCutRight() const { return !twoBands && (7 - firstDay) * dayWidth + kTimeColumn > width && firstDay < 6; }
};

// The vertical scroll bar: the maximum (rows) and the largest scroll minute; both 0 when the
// band leaves no room (available < 0) or the day fits. The maximum is raised to the present
// scroll row when that is larger.
KalScrollRange KalWeekVerticalRange(const KalWeekGeometry& g);
// The horizontal bar's maximum: walking the shown calendars from the last, a calendar fits
// while the running width including it stays below the visible day width; the maximum is the
// number not fitting, one less when none fits (not below 0); raised to the first column.
int KalWeekHorizontalMaximum(const KalWeekGeometry& g, int shownCalendars);

// The overlap layout of one calendar's shown appointments of a day (spans sorted by start)
// for the column at x of width w, in the week view's pixels (see above).
std::vector<KalColumnBox> KalWeekLayoutDay(const std::vector<KalMinuteSpan>& spans, int x, int w);

// The date of weekday d in the week of date (Monday 0).
XDatum KalWeekDate(XDatum date, int weekday);
// Whether two dates lie in the same week (ISO week number and its year).
bool KalSameWeek(XDatum a, XDatum b);

// The time column's label of a row: "%02d:%02d"; in 12-hour form "12AM" at 00:00, "12PM" at
// 12:00, "12:%02d" in the other minutes of hours 0 and 12, else the hour modulo 12.
std::string KalWeekTimeLabel(int minute, bool twelveHour);
