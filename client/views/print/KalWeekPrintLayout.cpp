/*
 * Turns page size, options and calendar count into the integer measures of the week drawing, and
 * builds its labels, without touching a device. KalPlanWeekPrint checks its input first and
 * returns early on a refusal. After that each step feeds the next: rounded minutes give slots,
 * slots give rows, rows give the row height h, and h gives the widths, symbol size and font
 * height. The remaining functions work from their arguments alone, so they can be called in any
 * order.
 */
#include "KalWeekPrintLayout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Two(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}   // namespace

std::vector<std::vector<int>> KalWeekPrintBlocks(int oneLine, int sunday)
{
    if (oneLine)
        return {{0, 1, 2, 3, 4, 5, 6}};
    return {{0, 1, 2}, {3, 4, sunday ? 6 : 5}};
}

KalWeekPrintPlan KalPlanWeekPrint(int pageWidth, int pageHeight, const KalWeekPrintOptions& o, int calendars,
                                  int minutesPerRow)
{
    KalWeekPrintPlan p;
    p.pageWidth = pageWidth;
    p.pageHeight = pageHeight;
    // The checks come before the arithmetic because minutesPerRow is a divisor below. A refused
    // plan carries only the page size and the refusal; its other fields keep their defaults, so
    // look at refusal before using any measure.
    if (minutesPerRow < 1) {
        p.refusal = KalWeekPrintRefusal::MinutesPerRow;
        return p;
    }
    if (o.pagesAcross < 1 || o.pagesDown < 1 || o.pagesAcross > kKalWeekPrintMaxPages ||
        o.pagesDown > kKalWeekPrintMaxPages) {
        p.refusal = KalWeekPrintRefusal::Pages;
        return p;
    }
    if (o.printEvents && (o.eventRows < 0 || o.eventRows > kKalWeekPrintMaxEventRows)) {
        p.refusal = KalWeekPrintRefusal::EventRows;
        return p;
    }
    p.pagesAcross = o.pagesAcross;
    p.pagesDown = o.pagesDown;
    p.minutesPerRow = minutesPerRow;
    int first = o.firstMinute < 0 ? 0 : o.firstMinute > 1440 ? 1440 : o.firstMinute;
    int last = o.lastMinute < 0 ? 0 : o.lastMinute > 1440 ? 1440 : o.lastMinute;
    // The start is cut down to its hour and the end is raised: 510 gives 480, and 1030 gives 1089
    // / 60 * 60 = 1080. An end of 1440 stays 1440.
    p.firstMinute = first / 60 * 60;
    p.lastMinute = (last + 59) / 60 * 60;
    // An end before the start becomes an empty grid, which keeps slots from going negative and
    // rows, the divisor below, at 2 or more.
    if (p.lastMinute < p.firstMinute)
        p.lastMinute = p.firstMinute;
    p.slots = (p.lastMinute - p.firstMinute) / minutesPerRow;
    p.eventRows = o.printEvents ? o.eventRows : 0;
    p.rowsPerBlock = p.slots + p.eventRows + 2;
    p.blocks = KalWeekPrintBlocks(o.oneLine, o.sunday);
    p.rows = p.rowsPerBlock * int(p.blocks.size());
    const long tall = long(p.pagesDown) * pageHeight;
    long h = tall / p.rows;
    const long most = long(pageHeight - 20) * p.pagesDown / 50;
    if (h > most)
        h = most;
    if (h < 1)
        h = 1;
    p.h = int(h);
    p.timeWidth = 2 * p.h;
    const int perLine = o.oneLine ? 7 : 3;
    p.dayWidth = (p.pagesAcross * pageWidth - p.timeWidth) / perLine;
    if (p.dayWidth < 0)
        p.dayWidth = 0;
    p.calendars = calendars > 0 ? calendars : 0;
    p.kalWidth = p.calendars > 0 ? p.dayWidth / p.calendars : 0;
    // With h = 59 this is 57 / 16 * 16 = 48. With h = 5 the fixed 8 is lowered to 7.
    int s = p.h <= 18 ? 8 : (p.h - 2) / 16 * 16;
    if (s > p.h + 2)
        s = p.h + 2;
    p.symbolSize = s < 0 ? 0 : s;
    p.fontHeight = p.h - 2 * (p.h / 3);
    return p;
}

KalWeekPrintLabel KalWeekPrintTimeLabel(int minute, int minutesPerRow, bool twelveHour)
{
    KalWeekPrintLabel label;
    const int hour = minute / 60 % 24, minutes = minute % 60;
    if (minutesPerRow > 30) {
        if (twelveHour && minutes == 0 && hour == 12)
            label.left = "12 PM";
        else if (twelveHour && minutes == 0 && hour == 0)
            label.left = "12 AM";
        else
            label.left = Two(twelveHour ? hour % 12 : hour) + ":" + Two(minutes);
        return label;
    }
    if (minutes == 0) {
        label.leftBold = true;
        label.left = Two(twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour);
        label.right = twelveHour && hour == 12 ? "PM" : twelveHour && hour == 0 ? "AM" : "00";
        return label;
    }
    label.right = Two(minutes);
    return label;
}

std::string KalWeekPrintDayHeader(int day, int month, const std::string& weekday, const std::string& holiday)
{
    std::string header = Two(day) + "." + Two(month) + ". " + weekday;
    if (!holiday.empty())
        header += " " + holiday;
    return header;
}

KalWeekEventRows KalWeekPrintEventRows(int events, int rows)
{
    KalWeekEventRows r;
    if (rows < 0)
        rows = 0;
    r.shown = events < rows ? events : rows;
    // With no event rows there is no last row to hold the marker, so more stays false however many
    // events exist.
    r.more = events > rows && rows > 0;
    return r;
}

int KalWeekPrintSymbolColumns(int count, int boxHeight, int h)
{
    if (count <= 0)
        return 0;
    int rows = h > 0 ? boxHeight / h : 1;
    if (rows < 1)
        rows = 1;
    return (count + rows - 1) / rows;
}

bool KalReadPrintNumber(const std::string& text, long low, long high, long& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    size_t end = text.size();
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    const std::string number = text.substr(i, end - i);
    if (number.empty())
        return false;
    size_t k = number[0] == '-' || number[0] == '+' ? 1 : 0;
    if (k == number.size())
        return false;
    // strtoll would accept "2x" as 2, so every character is checked beforehand.
    for (; k < number.size(); ++k)
        if (number[k] < '0' || number[k] > '9')
            return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // reject a good number.
    errno = 0;
    const long long parsed = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed < low || parsed > high)
        return false;
    value = long(parsed);
    return true;
}
