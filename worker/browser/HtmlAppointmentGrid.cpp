// The appointment grid of one day: a column of time labels, one column per calendar with its
// working time and free slots, and the day's appointments as boxes side by side, written as one
// table with row and column spans.
#include "DayPage.h"
#include "DayPageSupport.h"
#include "OmbraKalender.h"
#include "WebSessionState.h"

#include <algorithm>
#include <memory>
#include <vector>

using daypage::Appendf;

namespace {

constexpr int32_t Silver = 0xC0C0C0;
// Height in pixels of the heading row and of each time step, whatever the number of minutes in a
// step.
constexpr int RowHeight = 21;
constexpr int TimeColumn = 50;

// Minutes since midnight, the unit of the whole axis: 9:30 is 570.
int Minutes(const XTime& t)
{
    return t.GetHour() * 60 + t.GetMinute();
}

// Maps minutes of the day to pixels below the table's top. The step must not be 0, and start and
// end are expected to be multiples of it, so that the step rows meet the end exactly.
struct Axis {
    int gs = 0, ge = 0, step = 30;
    int Y(int minute) const
    {
        // Times outside the shown day land on its first or last edge, so no result lies above the
        // first step row or below the last.
        minute = std::clamp(minute, gs, ge);
        // With a start of 480 and a step of 30, minute 570 gives 21 + 90 * 21 / 30 = 84.
        // Multiplying first keeps the part of a step: minute 495 gives 21 + 315 / 30 = 31, where
        // dividing first would lose the quarter hour.
        return RowHeight + (minute - gs) * RowHeight / step;
    }
};

// One calendar's strip of the grid, with x and y in pixels of the table. The pointers are
// borrowed: the calendar belongs to the engine and the appointments to the day's list, so both
// must outlive the column.
struct Column {
    const OmbraBenutzer* calendar = nullptr;
    int32_t left = 0, right = 0;
    struct Box {
        const OmbraTermin* termin;
        int32_t x1, x2, y1, y2;
    };
    std::vector<Box> boxes;
    bool working = false;
    int a1 = 0, e1 = 0, a2 = 0, e2 = 0;   // y of the working times
};

// Skips empty entries and returns a pointer into the list, valid only as long as the list is. Null
// when the id isn't among the day's appointments.
const OmbraTermin* FindTermin(const KalTerminList& day, int32_t id)
{
    for (const auto& a : day)
        if (a && a->GetId() == id)
            return a.get();
    return nullptr;
}

// The box of a laid-out appointment in its column, or false when it is not drawn. A box of no
// width or height is widened to one pixel, and a box that leaves its column is clipped to it, so
// that every box placed is a rectangle of the column.
bool BoxOf(const GridSpan& span, const OmbraTermin& a, const Axis& axis, const Column& col, Column::Box& box)
{
    // Begin and end are first cut to the shown hours. An appointment that lies wholly outside, has
    // no length or ends before it begins fails the next test; one that starts exactly at the axis
    // end is cut to zero length and isn't drawn either.
    int start = std::max(Minutes(a.GetVon()), axis.gs);
    int end = std::min(Minutes(a.GetBis()), axis.ge);
    if (start > axis.ge || end < axis.gs || start == end || start > end)
        return false;
    // The left edge stops one pixel short of the column's right edge, so that a box widened to one
    // pixel still fits in.
    int32_t x1 = std::clamp(span.Left, col.left, col.right - 1);
    int32_t x2 = std::clamp(span.Right, col.left, col.right);
    if (x2 <= x1)
        x2 = x1 + 1;
    int32_t y1 = axis.Y(start), y2 = axis.Y(end);
    const int32_t bottom = axis.Y(axis.ge);
    // Short appointments can round to the same pixel row: with a step of 30, minutes 480 and 481
    // both give y 21, and the box then becomes 21 to 22.
    if (y2 <= y1) {
        if (y1 >= bottom)
            y1 = bottom - 1;
        y2 = y1 + 1;
    }
    box = {&a, x1, x2, y1, y2};
    return true;
}

// The free-slot pieces of one step row of a column.
void PlaceFreeSlots(GridCell* cells, const SortedLongSet& rows, const SortedLongSet& cols, const Column& col, int top,
                    int t)
{
    const int bottom = top + RowHeight;
    const int32_t kal = col.calendar->GetId();
    // The slot's start time is packed into negative numbers: 480 becomes -482. That keeps it apart
    // from -1, which means no time, and from values of 0 and up, which are the labels of the time
    // column. The rendering turns it back with the same formula.
    const int32_t tv = -2 - t;
    // Drops pieces without height, so the callers below may pass limits that meet or cross.
    auto piece = [&](int y1, int y2, int32_t colour, bool reachesBottom) {
        if (y1 < y2)
            SplitGridCells(cells, rows, cols, col.left, col.right, y1, y2, reachesBottom ? 12 : 4, colour, -1, kal, tv);
    };
    // Without working time the whole step is one silver piece, still a link for a new appointment.
    if (!col.working) {
        piece(top, bottom, Silver, true);
        return;
    }
    const int32_t colour = col.calendar->GetFarbe();
    // The tests walk down the row through the limits a1, e1, a2 and e2, which must ascend for the
    // pieces to fill it without overlap. For a row from 84 to 105 with a1 at 94 and e1 further
    // down, 84 to 94 is silver and 94 to 105 has the calendar's colour.
    if (col.a1 > top)
        piece(top, std::min(bottom, col.a1), Silver, col.a1 >= bottom);
    if (col.a1 < bottom && col.e1 >= top)
        piece(std::max(col.a1, top), std::min(bottom, col.e1), colour, col.e1 >= bottom);
    if (col.e1 < bottom && col.a2 >= top)
        piece(std::max(col.e1, top), std::min(bottom, col.a2), Silver, col.a2 >= bottom);
    if (col.a2 < bottom && col.e2 >= top)
        piece(std::max(col.a2, top), std::min(bottom, col.e2), colour, col.e2 >= bottom);
    if (col.e2 < bottom)
        piece(std::max(col.e2, top), bottom, Silver, true);
}

const char* const LeftAlign = " align=\"left\" valign=\"top\"";
const char* const CentreAlign = " align=\"center\" valign=\"top\"";
const char* const Pixel = "<img src=\"pixtrans.gif\" width=\"1\" height=\"1\" border=\"0\">";

void TimeLabel(std::string& out, int value)
{
    // Writes twelve-hour labels, with the half of the day named only in the noon hour and at
    // midnight: 0 gives "12:AM", 570 "09:30", 720 "12:PM", 750 "12:30 PM" and 810 "01:30".
    const int h = value / 60, m = value % 60;
    out += "<table border=\"0\"><tr><td valign=\"middle\"><img src=\"pixtrans.gif\" width=\"5\" height=\"1\" "
           "border=\"0\"><span style=\"Font-Size:14px; Font-Family:Arial,Helvetica; color:#000080\">";
    if (h == 0 && m == 0)
        out += "12:AM";
    else if (h < 12)
        Appendf(out, "%02d:%02d", h, m);
    else if (h == 12 && m == 0)
        out += "12:PM";
    else if (h == 12)
        Appendf(out, "12:%02d PM", m);
    else
        Appendf(out, "%02d:%02d", h - 12, m);
    out += "</span></td></tr></table>";
}

}   // namespace

void WriteAppointmentGrid(OmbraKalender& engine, const WebSessionState& state, const char* parameter, std::string& out)
{
    const daypage::ListTag tag = daypage::ParseListTag(parameter, false);
    if (engine.GetBenutzer(state.ActCal))
        engine.SetAktBenutzer(state.ActCal);
    daypage::MarkShown(engine, state.ShowCals);
    // A negative selector limits the grid to the active calendar and a positive one to the nth
    // shown calendar; with 0 the filter stays off and every shown calendar gets a column.
    int32_t only = 0;
    if (tag.selector < 0) {
        only = state.ActCal;
    } else if (tag.selector > 0) {
        const OmbraBenutzer* nth = daypage::NthShown(engine, tag.selector);
        // Nothing has been written yet, so a tag that asks for more calendars than are shown
        // leaves the output unchanged.
        if (!nth)
            return;
        only = nth->GetId();
    }
    const XDatum date = tag.hasModifier ? daypage::ModifiedDate(state.CurrentDate, tag.modifier) : state.CurrentDate;
    engine.SetDatum(date);
    // "DD.MM.YYYY" of the links, written once: the grid holds hundreds of them.
    std::string dateText;
    Appendf(dateText, "%02d.%02d.%04d", date.GetDay(), date.GetMonth(), date.GetYear());
    const bool holiday = engine.GetFeierTagName(date, state.Zone, state.Bundesland).Length() > 0;
    // Kept for the whole function: the boxes collected below point at its appointments and are
    // read until the cells are placed.
    const KalTerminList day = engine.GetTermine(date);

    Axis axis;
    // The fallback also protects the divisions by the step that follow.
    axis.step = state.StepInMinutes > 0 ? state.StepInMinutes : 30;
    // The begin is rounded down and the end up to whole steps, so the shown range never loses
    // minutes. With a step of 30, a begin of 500 becomes 480 and an end of 1070 becomes 1080.
    axis.gs = state.StartTime / axis.step * axis.step;
    axis.ge = (state.EndTime + axis.step - 1) / axis.step * axis.step;

    // These sets collect the lower edge of each row and the right edge of each column; the edge at
    // 0 is implied. Every edge used by a later split has to be in them before the cells are
    // allocated, because a new edge would shift the indexes.
    SortedLongSet rows, cols;
    rows.Insert(RowHeight);
    int k = 0;
    for (int t = axis.gs; t < axis.ge; t += axis.step, ++k)
        rows.Insert(RowHeight + RowHeight * (k + 1));
    cols.Insert(TimeColumn);

    std::vector<Column> columns;
    for (const OmbraBenutzer* c = engine.GetBenutzer(); c; c = c->GetNext()) {
        // Hidden calendars are left out before the column number is taken, so the columns stand
        // next to each other without gaps.
        if (!c->GetShow() || (only != 0 && c->GetId() != only))
            continue;
        Column col;
        col.calendar = c;
        const int i = int(columns.size());
        col.left = TimeColumn + state.CalWidth * i;
        col.right = TimeColumn + state.CalWidth * (i + 1);
        cols.Insert(col.right);
        GridSpan* spans = LayoutDayGrid(engine, day, c, state.DoneTermin, col.left, state.CalWidth);
        for (const GridSpan* s = spans; s; s = s->Next) {
            const OmbraTermin* a = FindTermin(day, s->TerminId);
            Column::Box box;
            // An appointment that isn't drawn adds no edges either, which keeps the table free of
            // needless rows and columns.
            if (!a || !BoxOf(*s, *a, axis, col, box))
                continue;
            col.boxes.push_back(box);
            cols.Insert(box.x1);
            cols.Insert(box.x2);
            rows.Insert(box.y1);
            rows.Insert(box.y2);
        }
        // The spans can go here because the boxes hold copies of their positions and point at the
        // appointments, not at the spans.
        FreeGridSpans(spans);
        XTime b1, e1, b2, e2;
        c->GetArbeitszeit(date, b1, e1, b2, e2, &engine);
        // On a holiday, or without a begin of the first period, the column stays non-working and
        // is painted silver from top to bottom.
        if (!holiday && b1.GetValue() != 0) {
            // The pieces of a row need ascending times: a missing end or second period
            // (no time) collapses onto the time before it.
            col.working = true;
            col.a1 = axis.Y(Minutes(b1));
            col.e1 = std::max(col.a1, e1.GetValue() ? axis.Y(Minutes(e1)) : col.a1);
            col.a2 = std::max(col.e1, b2.GetValue() ? axis.Y(Minutes(b2)) : col.e1);
            col.e2 = std::max(col.a2, e2.GetValue() ? axis.Y(Minutes(e2)) : col.a2);
            // Working time may begin or end within a step, so its limits become row edges too; the
            // free-slot pieces can then change colour there.
            rows.Insert(col.a1);
            rows.Insert(col.e1);
            rows.Insert(col.a2);
            rows.Insert(col.e2);
        }
        columns.push_back(std::move(col));
    }

    const int nr = rows.Count(), nc = cols.Count();
    // One cell for each pair of row and column edges, stored row by row: cell (r, c) is at r * nc
    // + c. The vector owns the memory and must not be resized while the raw pointer is in use.
    std::vector<GridCell> cellStore(size_t(nr) * size_t(nc));
    GridCell* cells = cellStore.data();
    // Painting goes from back to front: the corner, the time labels, then for each calendar its
    // heading, its free slots and last its boxes. A later split cuts into the cells placed
    // earlier, so boxes placed before the slots would be covered by them.
    SplitGridCells(cells, rows, cols, 0, TimeColumn, 0, RowHeight, 12, Silver, -1, -1, -1);
    k = 0;
    for (int t = axis.gs; t < axis.ge; t += axis.step, ++k)
        SplitGridCells(cells, rows, cols, 0, TimeColumn, RowHeight * (k + 1), RowHeight * (k + 2), 12, Silver, -1, -1,
                       t);
    for (const Column& col : columns) {
        const int32_t kal = col.calendar->GetId();
        SplitGridCells(cells, rows, cols, col.left, col.right, 0, RowHeight, 12, Silver, -1, kal, -1);
        k = 0;
        for (int t = axis.gs; t < axis.ge; t += axis.step, ++k)
            PlaceFreeSlots(cells, rows, cols, col, RowHeight * (k + 1), t);
        for (const Column::Box& b : col.boxes) {
            // A completed appointment is marked in one of two ways, depending on DoneTermin: with
            // 1 its box is silver, with 0 its text is struck through when rendered.
            const int32_t colour = b.termin->GetErledigt() && state.DoneTermin == 1 ? Silver : 0xFFFFFF;
            SplitGridCells(cells, rows, cols, b.x1, b.x2, b.y1, b.y2, 0, colour, b.termin->GetId(), kal, -1);
        }
    }

    // Rendering.
    auto colWidth = [&](int c) { return cols[c] - (c > 0 ? cols[c - 1] : 0); };
    // The distance to the edge before, with 0 before the first: edges at 21 and 42 give two rows
    // of 21 pixels.
    auto rowHeight = [&](int r) { return rows[r] - (r > 0 ? rows[r - 1] : 0); };
    // A cell takes some 300 bytes: room for all of them at once, not a copy per doubling.
    out.reserve(out.size() + size_t(nr) * size_t(nc) * 160 + 4096);
    // With a fixed table layout the browser takes the column widths from the first row. That is
    // why a line of one-pixel cells, one for each column, comes before the real rows, whose cells
    // may span several columns.
    out += "<table id=\"appointtable\" style=\"table-layout:fixed\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">";
    out += "<tr><td width=\"1\" height=\"1\" bgcolor=#000080><img src=\"pixtrans.gif\" height=\"1\" width=\"1\"></td>";
    static const daypage::GridFormat headFormat(
        "<td width=\"%d\" height=\"1\" bgcolor=#000080><img src=\"pixtrans.gif\" height=\"1\" width=\"%d\"></td>");
    for (int c = 0; c < nc; ++c)
        headFormat.Append(out, {colWidth(c), colWidth(c)});
    out += "</tr>";
    std::string align, link, linkEnd, content;   // of one cell, their room kept from cell to cell
    static const daypage::GridFormat rowFormat(
        "<tr><td width=\"1\" height=\"%d\" bgcolor=#000080><img src=\"pixtrans.gif\" height=\"%d\" width=\"1\"></td>");
    static const daypage::GridFormat editLinkFormat(
        "<a href=\"EditTermin.add?TerminId=%d&KalId=%d&TerminDate=%s&JumpTo=%s\">");
    static const daypage::GridFormat newLinkFormat(
        "<a href=\"CreateNewTermin.add?Date=%s&TimeValue=%d&KalId=%d&JumpTo=%s\">");
    static const daypage::GridFormat boxFormat(
        "<table width=\"%d\" height=\"%d\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr "
        "valign=\"top\"><td width=\"2\"><img src=\"pixtrans.gif\" width=\"2\" height=\"1\" "
        "border=\"0\"></td><td>%s<span style=\"Font-Size:14px; Font-Family:Arial,Helvetica; "
        "color:#000000\">%s%s%s%s%s%s%s</span>%s</td></tr></table>");
    static const daypage::GridFormat cellFormat(
        "<td width=\"%d\" height=\"%d\" bgcolor=\"%s\" style=\"%s%s%s%s\" colspan=\"%d\" rowspan=\"%d\"%s>%s"
        "<div style=\"max-width:%d; max-height:%d; height:%d; overflow:hidden\">");
    // A grid has a few colours only: each one's text is made once.
    int32_t colour = -1;
    std::string colourText;
    for (int r = 0; r < nr; ++r) {
        rowFormat.Append(out, {rowHeight(r), rowHeight(r)});
        for (int c = 0; c < nc; ++c) {
            const GridCell& cell = cells[r * nc + c];
            // Such a cell is covered by the row or column span of another, and a td of its own
            // would push the rest of the row to the right.
            if (cell.Owner != -1)
                continue;
            // Size in pixels of the whole spanned area, needed because the inner table and the div
            // are given explicit sizes.
            int w = 0, h = 0;
            for (int i = 0; i < cell.ColSpan; ++i)
                w += colWidth(c + i);
            for (int i = 0; i < cell.RowSpan; ++i)
                h += rowHeight(r + i);
            // The strings are reused, so a link or text left from the previous cell would
            // otherwise turn up in this one.
            align.clear();
            link.clear();
            linkEnd.clear();
            content.clear();
            // The order of the branches tells the kinds of cell apart: first an appointment, then
            // a calendar without a time (heading or remnant), then a time label, then a free slot,
            // and last the blank corner.
            if (cell.TerminId != -1) {
                const OmbraTermin* a = FindTermin(day, cell.TerminId);
                if (!a) {
                    content = "?";
                    align = LeftAlign;
                } else {
                    std::string text, symbols, time;
                    // Without the right to see details, text, symbols and link stay empty, but the
                    // box is still drawn and may show its time, so the calendar is seen to be
                    // occupied.
                    if (engine.IsToShowTerminDetail(a)) {
                        editLinkFormat.Append(link, {int(a->GetId()), int(cell.KalId), dateText, tag.url});
                        linkEnd = "</a>";
                        daypage::AppendEscaped(text, a->GetText());
                        symbols =
                            HtmlObjectSymbols(daypage::ObjectFacts(*a), cell.KalId, state.TerminBitm, a->GetTyp(), 0)
                                .GetS();
                    }
                    // The time is printed only when the row labels can't show it exactly: with a
                    // step of 30, 9:15 is 555 and leaves 15, while 9:00 to 10:30 prints none.
                    if (Minutes(a->GetVon()) % axis.step != 0 || Minutes(a->GetBis()) % axis.step != 0)
                        Appendf(time, "%s-%s ", HtmlTime(a->GetVon()).GetS(), HtmlTime(a->GetBis()).GetS());
                    const bool bold = a->GetTyp() == 1;
                    const bool strike = a->GetErledigt() && state.DoneTermin == 0;
                    boxFormat.Append(content, {w, h, link, symbols, bold ? "<b>" : "", strike ? "<strike>" : "", time,
                                               text, strike ? "</strike>" : "", bold ? "</b>" : "", linkEnd});
                    align = LeftAlign;
                }
            } else if (cell.KalId != -1 && cell.TimeValue == -1) {
                // Row 0 ends at the heading's lower edge, and boxes and slots begin below it, so a
                // calendar cell without a time there can only be a heading.
                if (r == 0) {
                    const OmbraBenutzer* cal = engine.GetBenutzer(cell.KalId);
                    if (cal) {
                        content = "<table border=\"0\"><tr><td valign=\"middle\"><b><span style=\"Font-Size:14px; "
                                  "Font-Family:Arial,Helvetica; color:#000080\">";
                        daypage::AppendEscaped(content, cal->GetText());
                        content += "</span></b></td></tr></table>";
                    } else {
                        content = "?";
                    }
                    align = CentreAlign;
                } else {
                    // What is left of a box that a later box cut: an empty cell.
                    content = Pixel;
                }
            } else if (cell.TimeValue >= 0) {
                TimeLabel(content, cell.TimeValue);
                align = LeftAlign;
            } else if (cell.TimeValue <= -2) {
                content = Pixel;
                // Undoes the packing of the free slots: -482 becomes 480, the minute of the day at
                // which the new appointment starts. A slot split by a working-time limit gives the
                // same start in each of its pieces.
                newLinkFormat.Append(link, {dateText, int(-2 - cell.TimeValue), int(cell.KalId), tag.url});
                linkEnd = "</a>";
            } else {
                content = Pixel;
            }
            // The test for an empty text covers the very first cell, whose colour could happen to
            // equal the start value.
            if (cell.Color != colour || colourText.empty()) {
                colour = cell.Color;
                colourText = HtmlColor(uint32_t(cell.Color)).GetS();
            }
            // The top and bottom borders take a pixel each from the cell: a cell of 21 with both
            // leaves 19 for the div, so the row doesn't grow and the columns stay aligned with the
            // time labels.
            const int inner = h - ((cell.Borders & GridEdgeTop) ? 1 : 0) - ((cell.Borders & GridEdgeBottom) ? 1 : 0);
            cellFormat.Append(out,
                              {w, h, colourText,
                               (cell.Borders & GridEdgeTop)
                                   ? " border-top-width:1; border-top-style:solid; border-top-color:#000080;"
                                   : "",
                               (cell.Borders & GridEdgeBottom)
                                   ? " border-bottom-width:1; border-bottom-style:solid; border-bottom-color:#000080;"
                                   : "",
                               (cell.Borders & GridEdgeLeft)
                                   ? " border-left-width:1; border-left-style:solid; border-left-color:#000080;"
                                   : "",
                               (cell.Borders & GridEdgeRight)
                                   ? " border-right-width:1; border-right-style:solid; border-right-color:#000080;"
                                   : "",
                               int(cell.ColSpan), int(cell.RowSpan), align, link, w, h, inner});
            out += content;
            out += "</div>";
            // Closed after the div because the cell format opens the link before it; the whole
            // area of a free slot can thus be clicked. It is empty for cells without a link.
            out += linkEnd;
            out += "</td>";
        }
        out += "</tr>";
    }
    out += "</table>\r\n<script type=\"text/javascript\">\r\n<!--\r\n"
           "document.getElementById(\"appointtable\").width=document.getElementById(\"appointtable\").width+1;\r\n"
           "//-->\r\n</script>\r\n";
}

// Builds the grid in a local string first and hands it to the output in one piece. The result is 1
// even when the tag names no shown calendar and nothing was written. The engine pointer is used
// without a test and must be set.
int HtmlAppointments(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    std::string out;
    WriteAppointmentGrid(*page.engine, page.state, parameter, out);
    daypage::AppendTo(output, out);
    return 1;
}
