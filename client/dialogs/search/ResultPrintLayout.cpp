/*
 * Works out the printout's geometry as plain numbers, with no device calls. The metrics come
 * first, since the icon size feeds the columns and the line height feeds the places. Line counts
 * from ResultTextLines then become page, top and bottom values, and the last of these gives the
 * page count.
 */
#include "ResultPrintLayout.h"

#include <algorithm>

#include "ResultRows.h"
#include "ResultTexts.h"

ResultPrintMetrics ResultPrintMetricsFor(int printableHeight, int gridRows)
{
    ResultPrintMetrics m;
    const int a = printableHeight - 20;
    m.usableHeight = a;
    int q = gridRows > 0 ? a / gridRows : a;
    if (q < 4)
        q = 4;
    // This cap comes after the floor of 4 and so wins over it. With A = 6000 and 11 rows, q falls
    // from 545 to 120, giving L = 119, P = 19, F = 81 and B = 112.
    if (q > a / 50)
        q = a / 50;
    m.lineHeight = std::max(q - 1, a / 70);
    m.margin = m.lineHeight / 6;
    m.fontHeight = m.lineHeight - 2 * m.margin;
    int b = m.lineHeight <= 18 ? 8 : (m.lineHeight - 2) / 16 * 16;
    if (b > m.lineHeight + 2)
        b = m.lineHeight + 2;
    m.iconSize = std::max(b, 0);
    return m;
}

ResultPrintColumns ResultPrintColumnsFor(int searchFor, int a, int iconSize)
{
    ResultPrintColumns c;
    const int x0 = 20;
    switch (searchFor) {
    case kResultAppointments:
    case kResultOverlapping: {
        const int s1 = x0 + 15 * a + 10, x1 = s1 + 10, s2 = x1 + 8 * a + 10, x2 = s2 + 10, s3 = x2 + 8 * a + 10;
        c.cellX = {x0, x1, x2};
        c.separators = {s1, s2, s3};
        c.titleIds = {IDS_PRINT_DATE, IDS_PRINT_BEGIN, IDS_PRINT_END, IDS_PRINT_APPOINTMENT};
        c.textX = s3 + 10;
        break;
    }
    case kResultEvents: {
        const int s1 = x0 + 15 * a + 10, x1 = s1 + 10, s2 = x1 + 8 * a + 10;
        c.cellX = {x0, x1};
        c.separators = {s1, s2};
        c.titleIds = {IDS_PRINT_EVENT_DATE, IDS_PRINT_DAYS, IDS_PRINT_EVENT};
        c.textX = s2 + 10;
        break;
    }
    case kResultTasks: {
        const int s1 = x0 + 5 * a + 10, x1 = s1 + 10, s2 = x1 + 25 * a + 10;
        // The -1 keeps cellX in step with the row's cells while telling the drawing code to use
        // tickX.
        c.cellX = {-1, x1};
        c.separators = {s1, s2};
        c.titleIds = {0, IDS_PRINT_TASK_DATE, IDS_PRINT_TASK};
        c.textX = s2 + 10;
        c.tickX = x0 + 5 * a / 2 - iconSize / 2;
        break;
    }
    default: break;
    }
    return c;
}

std::vector<ResultPrintPlace> ResultPrintPlaces(const std::vector<int>& hitLines, const ResultPrintMetrics& m)
{
    std::vector<ResultPrintPlace> places;
    places.reserve(hitLines.size());
    const int first = 2 * m.lineHeight + 10;
    int page = 0, y = first;
    bool pageEmpty = true;
    for (int lines : hitLines) {
        // The sum is taken in 64 bits so that a text with very many lines cannot overflow before
        // it is cut.
        long long bottom = y + (long long)std::max(lines, 1) * m.lineHeight;
        // With L = 100 and A = 1000, hits of 3, 3 and 2 lines end at 510 and 810, then 1010, so
        // the third moves to page 1 at 210. The pageEmpty test stops an oversized hit from leaving
        // a blank page.
        if (bottom >= m.usableHeight && !pageEmpty) {
            ++page;
            y = first;
            pageEmpty = true;
            bottom = y + (long long)std::max(lines, 1) * m.lineHeight;
        }
        if (bottom >= m.usableHeight)
            bottom = std::max(m.usableHeight, y);   // taller than a page: cut
        places.push_back({page, y, int(bottom)});
        y = int(bottom);
        pageEmpty = false;
    }
    return places;
}

int ResultPrintPageCount(const std::vector<ResultPrintPlace>& places)
{
    // Page numbers never fall along the list, so the last place holds the highest one.
    return places.empty() ? 0 : places.back().page + 1;
}

int ResultTextLines(const std::string& text)
{
    return 1 + int(std::count(text.begin(), text.end(), '\r'));
}
