// The month navigator: a title bar with the month's name (and, for the current date's month,
// arrows to the neighbouring months) over six weeks of day links.
#include "DayPage.h"
#include "DayPageSupport.h"
#include "DayPageTexts.h"
#include "OmbraKalender.h"
#include "WebSessionState.h"

using daypage::Appendf;

namespace {

// The image gives the cell a fixed size in pixels, which keeps the narrow border columns and row
// heights from collapsing.
void Spacer(std::string& out, int width, int height)
{
    Appendf(out, "<td><img border=\"0\" src=\"pixtrans.gif\" width=\"%d\" height=\"%d\"></td>", width, height);
}

// Changes month and year in place and expects a month from 1 to 12: January 2024 (1, 2024) becomes
// (12, 2023).
void MonthBack(int& m, int& y)
{
    if (--m < 1) {
        m = 12;
        --y;
    }
}

// The counterpart for the other direction: (12, 2023) becomes (1, 2024).
void MonthForward(int& m, int& y)
{
    if (++m > 12) {
        m = 1;
        ++y;
    }
}

// Lowers the day until it exists in the given month, so 31 becomes 29 for February 2024 and 28 for
// February 2023. A day that already fits is left alone.
void FitDay(int& d, int m, int y)
{
    while (d > XDatum::GetDaysOfMonth(m, y))
        --d;
}

}   // namespace

// Appends the navigator to out without changing the session: parameter moves only the month on
// view, while the current date stays as it is. A new date is chosen through the AdaptDate links.
void WriteMonthNavigator(OmbraKalender& engine, const WebSessionState& state, const char* parameter, XDatum today,
                         std::string& out)
{
    long k = daypage::LeadingNumber(parameter);
    // An offset of more than twelve months either way is not cut to the limit but dropped: 13
    // shows the current date's month, just as 0 does.
    if (k < -12 || k > 12)
        k = 0;
    int d = state.CurrentDate.GetDay(), m = state.CurrentDate.GetMonth(), y = state.CurrentDate.GetYear();
    // At most one of these two loops runs, depending on the sign of k. From November 2024, an
    // offset of 2 leads to January 2025.
    for (long i = 0; i < k; ++i)
        MonthForward(m, y);
    for (long i = 0; i > k; --i)
        MonthBack(m, y);
    FitDay(d, m, y);

    std::string leftArrow, rightArrow;
    // Only the view without an offset gets arrows. In the other views both strings stay empty, but
    // their cells are still written, so the title bar keeps its three parts.
    if (k == 0) {
        int ld = d, lm = m, ly = y;
        MonthBack(lm, ly);
        // The neighbouring month may be shorter, and the link must name an existing date: from 31
        // March 2023 the left arrow leads to Date28.02.2023.
        FitDay(ld, lm, ly);
        int rd = ld, rm = m, ry = y;
        MonthForward(rm, ry);
        FitDay(rd, rm, ry);
        Appendf(leftArrow,
                "<a href=\"javascript:AdaptDate('Date%02d.%02d.%04d')\"><img border=\"0\" src=\"arrowleft.gif\" "
                "width=\"20\" height=\"20\"></a>",
                ld, lm, ly);
        Appendf(rightArrow,
                "<a href=\"javascript:AdaptDate('Date%02d.%02d.%04d')\"><img border=\"0\" src=\"arrowright.gif\" "
                "width=\"20\" height=\"20\"></a>",
                rd, rm, ry);
    }

    // Title bar.
    out += "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" bgcolor=\"#C0C0C0\"><tr>";
    Spacer(out, 1, 1);
    Spacer(out, 203, 1);
    Spacer(out, 1, 1);
    out += "</tr><tr>";
    Spacer(out, 1, 1);
    out += "<td border=\"0\" valign=middle><table border=\"0\" width=\"203\" cellpadding=\"0\" cellspacing=\"0\" "
           "bgcolor=\"#C0C0C0\"><td valign=middle>";
    out += leftArrow;
    out += "</td><td valign=middle align=\"center\"><span style=\"Font-Size:14px; Font-Family:Arial,Helvetica; "
           "color:#000080\">";
    out += XDatum::GetMonthName(m);
    out += "</span></td><td valign=middle align=\"right\">";
    out += rightArrow;
    out += "</td></table></td>";
    Spacer(out, 1, 20);
    out += "</tr><tr>";
    for (int i = 0; i < 3; ++i)
        out += "<td bgcolor=#000080><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"2\"></td>";
    out += "</tr></table>";

    // Day table head.
    out += "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" bgcolor=#FFFFFF><tr>";
    Spacer(out, 1, 1);
    out += "<td colspan=\"7\"><img border=\"0\" src=\"pixtrans.gif\" width=\"203\" height=\"1\"></td>";
    Spacer(out, 1, 1);
    out += "</tr><tr>";
    Spacer(out, 1, 21);
    // The seven headings are the consecutive texts 298 to 304, in the order of the grid's columns,
    // which begin with Monday.
    for (int i = 0; i < 7; ++i)
        Appendf(out,
                "<td align=\"center\"><span style=\"Font-Size:12px; Font-Family:Arial,Helvetica; "
                "color:#000000\">%s</span></td>",
                DayPageText(298 + i));
    Spacer(out, 1, 1);
    out += "</tr><tr bgcolor=\"#000080\">";
    Spacer(out, 1, 1);
    for (int i = 0; i < 7; ++i)
        out += "<td align=\"center\"><img border=\"0\" src=\"pixtrans.gif\" width=\"29\" height=\"1\"></td>";
    Spacer(out, 1, 1);
    out += "</tr>";

    // Six weeks from the Monday on or before the first of the month.
    const OmbraBenutzer* act = engine.GetBenutzer(state.ActCal);
    // For a calendar that is not visible here, the pointer is cleared. Its working hours then have
    // no influence on the display, and only holidays are set in bold.
    if (!DayPageCalendarVisible(engine, act))
        act = nullptr;
    XDatum day(1, m, y);
    // The weekday number counts from Monday as 0. May 2024 begins on a Wednesday, so 2 is
    // subtracted and the grid runs from 29 April to 9 June.
    day -= day.GetDayOfWeek();
    // A month can touch six weeks: 31 days beginning on a Sunday need 37 cells, more than the 35
    // of five weeks. The fixed number also gives the table the same number of rows in every month.
    for (int week = 0; week < 6; ++week) {
        out += " <tr>  <td><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"21\"></td>";
        for (int i = 0; i < 7; ++i, day += 1) {
            const int dd = day.GetDay(), dm = day.GetMonth(), dy = day.GetYear();
            // Days of the neighbouring months are grey but can still be chosen. They skip the
            // holiday and working time lookups, and continue still moves on to the next day
            // because the loop head does the counting.
            if (dm != m || dy != y) {
                Appendf(out,
                        "  <td align=\"center\"><a href=\"javascript:AdaptDate('Date%02d.%02d.%04d')\"><span "
                        "style=\"Font-Size:12px; Font-Family:Arial,Helvetica; color:#C0C0C0\">%d</span></a></td>",
                        dd, dm, dy, dd);
                continue;
            }
            // A day is bold if it has a holiday name for the session's Zone and Bundesland.
            // Working hours are asked for only when that is not so and a visible calendar is at
            // hand; a first start value of 0 then makes the day bold too.
            bool bold = engine.GetFeierTagName(day, state.Zone, state.Bundesland).Length() > 0;
            if (!bold && act) {
                XTime b1, e1, b2, e2;
                act->GetArbeitszeit(day, b1, e1, b2, e2, &engine);
                bold = b1.GetValue() == 0;
            }
            const bool current = day == state.CurrentDate;
            Appendf(out,
                    "  <td align=\"center\"%s%s><a href=\"javascript:AdaptDate('Date%02d.%02d.%04d')\"><span "
                    "style=\"Font-Size:12px; Font-Family:Arial,Helvetica; color:%s\">%s%d%s</span></a></td>",
                    current ? " bgcolor=\"#000080\"" : "",
                    day == today ? "style=\"border-width:3; border-style:solid; border-color:#FF0000; padding: 0\""
                                 : "",
                    dd, dm, dy, current ? "#FFFFFF" : "#000000", bold ? "<b>" : "", dd, bold ? "</b>" : "");
        }
        out += "  <td><img border=\"0\" src=\"pixtrans.gif\" width=\"1\" height=\"1\"></td> </tr>";
    }
    out += "</table>";
}

// Takes today from SetLocal and passes it on, so the drawing code itself does not ask the clock.
// The page must have an engine, as the pointer is dereferenced without a test.
int HtmlCalendar(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    XDatum today;
    today.SetLocal();
    std::string out;
    WriteMonthNavigator(*page.engine, page.state, parameter, today, out);
    daypage::AppendTo(output, out);
    return 1;
}
