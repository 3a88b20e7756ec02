#pragma once
// KalDayPrintLayout: the measures and pages of the day printout, without a device.
//
// The printout shows a title box, the day's events (one box each, as many lines high as the
// event's text), a header row with the printed calendars and a time grid from the first to the
// last minute, rounded out to full hours for the printout (the stored options keep the values
// as entered). Row height r and symbol size s follow the list printouts (KalPrintLayout.h) for
// slots + event lines + 2 rows; the grid's row pitch p is r + 1.
//
// Pages: everything stands on one page when it fits at the smallest pitch (4). Otherwise
// nothing is dropped silently: the events go onto pages of their own (with the title), each
// page taking the events that fit below the title, and the grid follows on a page of its own
// whose pitch is computed for its slots alone; a grid that does not fit even then prints the
// slots that fit and its page says how many rows were left out.
#include <vector>

struct KalDayPrintPage {
    int firstEvent = 0;
    int endEvent = 0;   // exclusive
    bool grid = false;
    int slotsPrinted = 0;   // grid pages: the slots drawn
    int slotsLeftOut = 0;   // grid pages: the slots that did not fit
};

struct KalDayPrintPlan {
    int firstMinute = 0;   // rounded down to a full hour
    int lastMinute = 0;    // rounded up to a full hour, at most 1440
    int slots = 0;
    int rowHeight = 0;       // r (the events' pages and a one-page printout)
    int gridRowHeight = 0;   // r of the grid's page
    int symbolSize = 0;
    std::vector<KalDayPrintPage> pages;

    int Pitch() const { return gridRowHeight + 1; }
};

// eventLines: the line count of each printed event, in order.
KalDayPrintPlan KalPlanDayPrint(int pageHeight, int minutesPerRow, int firstMinute, int lastMinute,
                                const std::vector<int>& eventLines);

// Columns of the grid: the time column is 2r wide (its right line at 2r + 10); each calendar
// column is (w - (2r + 20)) / columns wide.
inline int KalDayPrintColumnWidth(int pageWidth, int rowHeight, int columns)
{
    return columns > 0 ? (pageWidth - (2 * rowHeight + 20)) / columns : 0;
}
inline int KalDayPrintColumnLeft(int rowHeight, int columnWidth, int index)
{
    return 2 * rowHeight + 10 + index * columnWidth;
}
// The y of a minute in the grid whose first row starts at gridTop.
inline int KalDayPrintMinuteY(int gridTop, int minute, int firstMinute, int pitch, int minutesPerRow)
{
    return gridTop + (minute - firstMinute) * pitch / minutesPerRow;
}
