/*
 * Plans the day printout by rounding the time range to hours, counting slots and event lines, and
 * testing whether they fit on one page. If not, events are spread over pages first and the grid
 * gets the last page, with its own row height. The caller receives the measures and page ranges
 * together.
 */
#include "KalDayPrintLayout.h"

#include <algorithm>

#include "KalPrintLayout.h"

namespace {
constexpr int kSmallestPitch = 4;
}

KalDayPrintPlan KalPlanDayPrint(int pageHeight, int minutesPerRow, int firstMinute, int lastMinute,
                                const std::vector<int>& eventLines)
{
    KalDayPrintPlan plan;
    if (minutesPerRow <= 0)
        minutesPerRow = 30;
    // Minutes 500 to 1010 become 480 to 1020.
    plan.firstMinute = std::clamp(firstMinute, 0, 1440) / 60 * 60;
    plan.lastMinute = std::min((std::clamp(lastMinute, 0, 1440) + 59) / 60 * 60, 1440);
    // An empty or reversed range becomes one hour, except at 1440, where no slot remains.
    if (plan.lastMinute <= plan.firstMinute)
        plan.lastMinute = std::min(plan.firstMinute + 60, 1440);
    plan.slots = (plan.lastMinute - plan.firstMinute) / minutesPerRow;
    int lines = 0;
    for (int n : eventLines)
        lines += std::max(1, n);
    int usable = pageHeight - 20;
    KalListPrintMetrics metrics = KalListPrintMetricsFor(pageHeight, plan.slots + lines + 2);
    plan.rowHeight = plan.gridRowHeight = metrics.lineHeight;
    plan.symbolSize = metrics.symbolSize;
    // The 2 stands for the title and header rows.
    if ((plan.slots + lines + 2) * kSmallestPitch <= usable) {
        KalDayPrintPage page;
        page.endEvent = int(eventLines.size());
        page.grid = true;
        page.slotsPrinted = plan.slots;
        plan.pages.push_back(page);
        return plan;
    }
    // The grid alone on its page.
    KalListPrintMetrics gridMetrics = KalListPrintMetricsFor(pageHeight, plan.slots + 2);
    plan.gridRowHeight = gridMetrics.lineHeight;
    plan.rowHeight = gridMetrics.lineHeight;
    plan.symbolSize = gridMetrics.symbolSize;
    int r = plan.rowHeight;
    // The events' pages: from y = r + 11, each event lines x r + 1 high, up to h - 10.
    int first = 0, y = r + 11;
    for (int i = 0; i < int(eventLines.size()); ++i) {
        int height = std::max(1, eventLines[size_t(i)]) * r;
        // An event taller than a page still gets placed: i > first prevents an empty page before
        // it.
        if (y + height > pageHeight - 10 && i > first) {
            plan.pages.push_back({first, i, false, 0, 0});
            first = i;
            y = r + 11;
        }
        y += height + 1;
    }
    if (!eventLines.empty())
        plan.pages.push_back({first, int(eventLines.size()), false, 0, 0});
    KalDayPrintPage grid;
    grid.firstEvent = grid.endEvent = int(eventLines.size());
    grid.grid = true;
    // Title and header take two rows of r + 1; the slots that fit below them.
    int fitting = (usable - 2 * (r + 1)) / plan.Pitch();
    // With usable 780 and r = 19, 37 slots fit; of 48, 11 are left out.
    grid.slotsPrinted = std::clamp(fitting, 0, plan.slots);
    grid.slotsLeftOut = plan.slots - grid.slotsPrinted;
    plan.pages.push_back(grid);
    return plan;
}
