// KalWeekView: WM_PAINT, band by band (one band, or the upper and the lower one), each top to
// bottom and left to right: the raised header frame, the week number, the time column, the
// days with their headers, event rows, calendar names, working times, grid, selection and
// boxes, then the weekend or day-scroll arrows. Painting covers the whole client area
// (WM_ERASEBKGND erases nothing).
#include "KalWeekView.h"

#include <algorithm>
#include <cstdio>

#include "KalBitmapDrawing.h"
#include "KalDayDrawing.h"
#include "KalDaySymbols.h"
#include "KalWindow.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// Fills the clip rectangle with the button face colour and writes the text over it in one call, so
// callers need no fill of their own. ETO_OPAQUE does this even while the background mode is
// transparent. Text outside the rectangle is cut off.
void OpaqueText(HDC dc, int x, int y, const RECT& clip, const std::string& text)
{
    COLORREF old = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &clip, text.c_str(), UINT(text.size()), nullptr);
    SetBkColor(dc, old);
}

// A 7 x 7 arrow bitmap copied as it is.
void Arrow(HDC dc, int x, int y, int id)
{
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    if (!bitmap)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, 7, 7, memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before DeleteObject, because GDI does not delete a
    // bitmap that is still selected.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

}   // namespace

// Holds the state of a single paint: the constructor makes the GDI objects and reads the display
// values, All draws, and the destructor releases the objects. Band draws the frame and time
// column, then runs Header, Events and Columns for its days, and Columns calls Box. Later steps
// paint over earlier ones, so their order matters. The member current mirrors the font selected in
// the DC and must be reset wherever RestoreDC may have changed that font.
class KalWeekPainter {
public:
    // The initialisers use g for h, so g has to stay declared before h in the class.
    KalWeekPainter(KalWeekView& view, HDC dc, int width, int height)
        : v(view), m(view.m_model), g(view.m_model.geometry), dc(dc), W(width), H(height), h(g.rowHeight)
    {
        white = CreatePen(PS_SOLID, 0, kWhite);
        black = CreatePen(PS_SOLID, 0, kBlack);
        shadow = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
        facePen = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNFACE));
        face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        whiteBrush = CreateSolidBrush(kWhite);
        blackBrush = CreateSolidBrush(kBlack);
        greyBrush = CreateSolidBrush(kGrey);
        shadowBrush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        // Text is one pixel lower than the row, and the time labels stop growing at 14: a row
        // height of 20 gives 19 for the other fonts and 14 for small, while a row height of 12
        // gives 11 for both.
        bold = KalMakeFont("Arial", h - 1, 700);
        boldStruck = KalMakeFont("Arial", h - 1, 700, true);
        normal = KalMakeFont("Arial", h - 1, 400);
        normalStruck = KalMakeFont("Arial", h - 1, 400, true);
        small = KalMakeFont("Arial", std::min(h - 1, 14), 400);
        // Entries with the same index in fonts and described belong together. If a font's
        // description cannot be read, its handle is not recorded, so Box draws the text without a
        // description.
        HFONT made[5] = {bold, boldStruck, normal, normalStruck, small};
        for (int i = 0; i < 5; ++i) {
            fonts[i] = made[i];
            if (!made[i] || !GetObjectA(made[i], sizeof described[i], &described[i]))
                fonts[i] = nullptr;
        }
        // The DC's own font and pen are kept for the destructor. From here on current has to name
        // the selected font, as Select relies on it.
        oldFont = SelectObject(dc, normal);
        current = normal;
        oldPen = SelectObject(dc, black);
        // The locale value "0" stands for the 12-hour clock. The preset "1" leaves the labels at
        // 24 hours if the call fails.
        char clock[4] = "1";
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ITIME, clock, sizeof clock);
        twelveHour = clock[0] == '0';
        symbolSize = KalSymbolSize(h);
        flags = view.Flags();
        // Selections are drawn only with the focus. The window is tested first because GetFocus
        // can return null, which would equal a missing window.
        focused = view.m_window && GetFocus() == view.m_window;
        selectedDay = m.SelectedDay();
        shown = m.ShownCalendars();
        // The header's first string is the day's title; a second one that is not empty makes
        // Columns treat the day as a holiday.
        for (int day = 0; day < 7; ++day)
            if (g.IsDayShown(day))
                headers[day] = view.DayHeader(day);
    }
    ~KalWeekPainter()
    {
        // The old font and pen go back first, since the painter's objects must not be selected in
        // the DC when they are deleted.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldPen);
        for (HGDIOBJ o : {HGDIOBJ(white), HGDIOBJ(black), HGDIOBJ(shadow), HGDIOBJ(facePen), HGDIOBJ(face),
                          HGDIOBJ(whiteBrush), HGDIOBJ(blackBrush), HGDIOBJ(greyBrush), HGDIOBJ(shadowBrush),
                          HGDIOBJ(bold), HGDIOBJ(boldStruck), HGDIOBJ(normal), HGDIOBJ(normalStruck), HGDIOBJ(small)})
            DeleteObject(o);
    }

    // The description a painter's font was made from (for the box texts' pictures).
    const LOGFONTA* Described(HFONT font) const
    {
        for (int i = 0; i < 5; ++i)
            if (fonts[i] == font)
                return &described[i];
        return nullptr;
    }

    // Selects a font unless it is the one selected (a box after a box of the same kind).
    void Select(HFONT font)
    {
        // Skipping is right only while current is true. RestoreDC brings back an earlier font
        // without passing here, which is why callers set current to null after it.
        if (font == current)
            return;
        SelectObject(dc, font);
        current = font;
    }

    // Completed entries are struck through only when completedDisplay is 0; with 1, Events and Box
    // turn them grey instead. A completed entry of type 1 with completedDisplay 0 gets boldStruck.
    HFONT TextFont(int done, int type)
    {
        if (done && m.completedDisplay == 0)
            return type == 1 ? boldStruck : normalStruck;
        return type == 1 ? bold : normal;
    }

    int BandBottom(int band) const { return g.BandBottom(band); }

    // The time text of a minute of the day, formatted once per paint.
    const std::string& TimeText(int minute, XTime time)
    {
        // The minute is only the key and the text comes from time, so both must describe the same
        // moment. The 1441 entries give minute 1440, the end of the day, a place of its own. The
        // vector is not resized while painting, so two returned references can be used in one
        // expression.
        std::string& text = timeTexts[std::clamp(minute, 0, 1440)];
        if (text.empty())
            text = v.m_texts.GetZeitText(time).GetS();
        return text;
    }

    // Light lines at the top and left and dark ones at the bottom and right make the strip look
    // raised. It covers the rows t to t + h + 2, and the code below it starts at t + h + 3.
    void Frame(int band)
    {
        int t = g.BandTop(band);
        KalLine(dc, facePen, {{0, t + h + 1}, {0, t}, {W - 1, t}});
        KalLine(dc, white, {{1, t + h + 1}, {1, t}, {W - 1, t}});
        KalLine(dc, black, {{1, t + h + 2}, {W - 1, t + h + 2}, {W - 1, t - 1}});
        KalLine(dc, shadow, {{2, t + h + 1}, {W - 2, t + h + 1}, {W - 2, t}});
        SetBkMode(dc, TRANSPARENT);
        Select(bold);
        char week[16];
        snprintf(week, sizeof week, "%d", m.Kalender()->GetDatum().GetWeekOfYear());
        RECT clip = {2, t + 1, 30, t + h + 1};
        OpaqueText(dc, 3, t + 1, clip, week);
    }

    // Draws the strip from x = 0 to 30 beside the days: the event rows, the name row and the time
    // labels, which have to line up with what Events and Columns draw.
    void TimeColumn(int band)
    {
        int t = g.BandTop(band), bottom = BandBottom(band);
        KalLine(dc, black, {{30, t + h + 3}, {30, bottom}});
        for (int i = 0; i < g.eventRows; ++i) {
            // Fill and line meet without a gap: with t = 0 and h = 16, row 0 fills from 19 and has
            // its line at 34, and row 1 starts at 35. The last row gets a black line to close the
            // block.
            int y = t + (i + 2) * h + 2;
            KalFill(dc, 0, t + (i + 1) * h + 3, 30, y, face);
            KalLine(dc, i == g.eventRows - 1 ? black : shadow, {{0, y}, {30, y}});
        }
        KalFill(dc, 0, g.NameRowTop(band), 30, g.NameRowBottom(band) + 1, face);
        // The last label may reach below the band, so the clip keeps it out of what lies beneath.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, 0, t, W, bottom);
        int top = g.TimeTop(band);
        KalLine(dc, black, {{0, top - 1}, {30, top - 1}});
        Select(small);
        int y = top;
        int limit = g.LabelBottom(band);
        // Minute and y advance together from the scroll position: starting at 480 with 30 minutes
        // per row and h = 16, the label for 510 stands 16 pixels below the first. The loop ends at
        // midnight or below the label limit, whichever comes first.
        for (int minute = g.scrollMinute; minute < 1440 && y <= limit; minute += g.minutesPerRow) {
            KalLine(dc, shadow, {{0, y + h - 1}, {30, y + h - 1}});
            RECT clip = {0, y, 30, y + h - 1};
            OpaqueText(dc, 1, y + 1, clip, KalWeekTimeLabel(minute, twelveHour));
            y += h;
        }
        KalFill(dc, 0, y, 30, bottom, face);
        RestoreDC(dc, saved);
        // RestoreDC has put back the font from before SaveDC while current still names small. Null
        // forces the next Select to set its font.
        current = nullptr;
    }

    void Header(int day, int x, int width, bool lastCell)
    {
        int band = g.BandOf(day), t = g.BandTop(band);
        KalLine(dc, black, {{x, t + 1}, {x, t + h + 2}});
        Select(bold);
        int textX = x + 3;
        // In one band, the first shown day carries the arrow back to earlier days. Its title moves
        // from x + 3 to x + 12 to clear the arrow, which covers x + 2 to x + 8.
        bool leftArrow = !g.twoBands && day == g.firstDay && g.firstDay > 0;
        if (leftArrow)
            textX = x + 12;
        // In two bands the last cell leaves two pixels free at its right, so the opaque text does
        // not wipe out the right edge drawn by Frame.
        RECT clip = {x + 1, t + 1, x + width - (lastCell && g.twoBands ? 2 : 0), t + h + 1};
        OpaqueText(dc, textX, t + 1, clip, headers[day].first);
        // The arrow comes after the title because the title's opaque rectangle would cover it.
        if (leftArrow)
            Arrow(dc, x + 2, t + (h - 5) / 2, 4);
    }

    // Draws the fixed number of event rows, white where no event is left. The day's own scroll
    // offset picks the events: with firstEventRow 2, the top row shows the event with index 2.
    void Events(int day, int x, int width)
    {
        int band = g.BandOf(day);
        std::vector<OmbraEreignis*> events = m.ShownEreignisse(day);
        int first = m.firstEventRow[day];
        int right = x + width;
        for (int i = 0; i < g.eventRows; ++i) {
            int index = first + i;
            int top = g.EventRowTop(band, i + 1), bottom = g.EventRowBottom(band, i + 1);
            OmbraEreignis* e = index < int(events.size()) ? events[size_t(index)] : nullptr;
            COLORREF colour = kWhite;
            if (e) {
                colour = COLORREF(m.Kalender()->GetColorEreignis(e));
                if (e->GetErledigt() && m.completedDisplay == 1)
                    colour = kGrey;
            }
            // The selection stores an index into the day's event list, not a row on screen, so the
            // mark moves with its event when the rows scroll.
            bool selected = m.selection.IsBand() && day == selectedDay && focused && m.selection.first == index;
            // A selected row borrows the painter's black brush, otherwise a brush is created for
            // this row. The delete at the end of the loop must keep to that distinction.
            HBRUSH rowBrush = selected ? blackBrush : CreateSolidBrush(colour);
            int sx = x + 1;
            if (e) {
                int32_t kal = m.Kalender()->GetBenutzerEreignis(e);
                // The symbols are drawn with masks, so the row colour is filled in beneath each
                // one first. Afterwards sx is where the rest of the row and its text begin. A
                // 16-pixel symbol in a row of 19 sits 2 pixels down.
                for (const KalSymbol& s : KalObjectSymbols(*e, e->GetTyp(), kal, flags, symbolSize == 16, selected)) {
                    KalFill(dc, sx, top, sx + symbolSize, bottom, rowBrush);
                    DrawBitmap(dc, sx, top + (h - symbolSize + 1) / 2, WORD(s.bitmap), WORD(s.mask), symbolSize);
                    sx += symbolSize;
                }
            }
            KalFill(dc, sx, top, right, bottom, rowBrush);
            KalLine(dc, shadow, {{x + 1, bottom - 1}, {right, bottom - 1}});
            int textRight = right - 2;
            // The up arrow appears in the top row once the list is scrolled, the down arrow in the
            // bottom row whenever that row holds an event.
            bool up = i == 0 && first > 0;
            bool down = i == g.eventRows - 1 && e != nullptr;
            if (up) {
                // With a single event row both arrows share it: the up arrow moves to right - 17,
                // beside the down arrow at right - 9, and the text ends at right - 20.
                int ax = right - (g.eventRows == 1 && down ? 17 : 9);
                DrawBitmap(dc, ax, top + (h - 7) / 2, selected ? 157 : 153, 154, 7);
                textRight -= 9;
            }
            if (down) {
                DrawBitmap(dc, right - 9, top + (h - 7) / 2, selected ? 158 : 155, 156, 7);
                textRight -= 9;
            }
            std::string text = e ? e->GetText().GetS() : "";
            Select(e ? TextFont(e->GetErledigt(), e->GetTyp()) : normal);
            SetTextColor(dc, selected ? kWhite : kBlack);
            RECT rect = {sx + 2, top + 1, textRight, bottom};
            DrawTextA(dc, text.c_str(), int(text.size()), &rect, DT_EXPANDTABS);
            // Later texts in this paint expect black, so the white of a selected row must not
            // remain set.
            SetTextColor(dc, kBlack);
            if (!selected)
                DeleteObject(rowBrush);
        }
        int below = g.EventRowBottom(band, g.eventRows);
        KalLine(dc, black, {{x, below}, {right, below}});
    }

    // Draws the calendars side by side from firstKalColumn until the day's width is used up.
    // Within a column the order is name, background, grid, selected time, boxes and drag frame,
    // each covering what came before.
    void Columns(int day, int x, int width)
    {
        int band = g.BandOf(day);
        int bandBottom = BandBottom(band);
        int timeTop = g.TimeTop(band);
        int right = x + width;
        XDatum date = m.DateOf(day);
        bool holiday = !headers[day].second.empty();
        int cx = x;
        const KalDaySelection& sel = m.selection;
        for (size_t i = size_t(std::max(0, g.firstKalColumn)); i < shown.size() && cx < right; ++i) {
            OmbraBenutzer* kal = shown[i];
            // Columns count from 1 and include those scrolled away, matching the selection's kind.
            int column = int(i) + 1;
            int cw = g.kalWidth;
            // cr is cut at the day's edge while cw stays whole. Layout, centring and grid use cw,
            // so a partly visible column keeps its proportions and is merely clipped.
            int cr = std::min(cx + cw, right);
            // Name row.
            Select(normal);
            // The alignment is put back because the other texts are placed by their left edge.
            UINT oldAlign = SetTextAlign(dc, TA_CENTER);
            RECT nameClip = {cx + 1, g.NameRowTop(band), cr, g.NameRowBottom(band)};
            OpaqueText(dc, cx + cw / 2, g.NameRowTop(band), nameClip, kal->GetText().GetS());
            SetTextAlign(dc, oldAlign);
            KalLine(dc, black, {{cx, g.NameRowBottom(band)}, {cr, g.NameRowBottom(band)}});
            KalLine(dc, black, {{cx, g.NameRowTop(band)}, {cx, g.NameRowBottom(band)}});

            const auto& boxes = m.LayoutDay(day, kal, cx, cw);
            std::vector<KalWeekBox> laid(boxes.begin(), boxes.end());
            // The column's background, grid and selection first, the boxes over them (each box
            // fills itself): no clip region per box.
            int saved = SaveDC(dc);
            IntersectClipRect(dc, cx, timeTop, cr, bandBottom);
            // Background.
            auto yOf = [&](int minute) { return g.MinuteY(band, minute); };
            int dayEnd = yOf(1440);
            // A calendar with a connection error gets a black column instead of its working times;
            // grid and boxes are still drawn over it.
            if (m.Kalender()->GetConnectionErrorCode(kal) != 0) {
                KalFill(dc, cx, timeTop, cr, bandBottom, blackBrush);
            } else {
                XTime b1, e1, b2, e2;
                if (!holiday)
                    kal->GetArbeitszeit(date, b1, e1, b2, e2, m.Kalender());
                if (!holiday && b1.IsValid()) {
                    HBRUSH colour = CreateSolidBrush(COLORREF(kal->GetFarbe()));
                    // Five stripes alternate between face and the calendar's colour. With 480 to
                    // 720 and 780 to 1020, colour fills those two ranges and face the time before,
                    // between and after. Without a second period its limits collapse to the first
                    // one's end, so the two middle stripes are empty and face continues from 720.
                    int wa = KalTimeMinute(b1), wb = KalTimeMinute(e1), wc = KalTimeMinute(b2), wd = KalTimeMinute(e2);
                    if (!b2.IsValid())
                        wc = wd = wb;
                    KalFill(dc, cx, timeTop, cr, yOf(wa), face);
                    KalFill(dc, cx, yOf(wa), cr, yOf(wb), colour);
                    KalFill(dc, cx, yOf(wb), cr, yOf(wc), face);
                    KalFill(dc, cx, yOf(wc), cr, yOf(wd), colour);
                    KalFill(dc, cx, yOf(wd), cr, bandBottom, face);
                    DeleteObject(colour);
                } else {
                    KalFill(dc, cx, timeTop, cr, bandBottom, face);
                }
                if (dayEnd < bandBottom)
                    KalFill(dc, cx, dayEnd, cr, bandBottom, face);
            }
            // Grid.
            HPEN gridPen = v.m_greyLines ? shadow : black;
            // The right-hand line stops at midnight when the day ends above the band's bottom.
            KalLine(dc, gridPen, {{cx + cw - 1, timeTop}, {cx + cw - 1, std::min(bandBottom, dayEnd)}});
            // The row lines in one call: a column has a line per row.
            gridPoints.clear();
            // Both vectors are members, so their storage is reused from column to column; they
            // must be emptied together, as each count of 2 covers two points.
            gridCounts.clear();
            for (int row = g.ScrollRow(); row < g.RowsPerDay(); ++row) {
                int y = g.RowTop(band, row) + h - 1;
                if (y > bandBottom)
                    break;
                gridPoints.push_back({cx, y});
                gridPoints.push_back({cx + cw - 1, y});
                gridCounts.push_back(2);
            }
            if (!gridCounts.empty()) {
                HGDIOBJ oldPen = SelectObject(dc, gridPen);
                PolyPolyline(dc, gridPoints.data(), gridCounts.data(), DWORD(gridCounts.size()));
                SelectObject(dc, oldPen);
            }
            // Selected time range.
            if (focused && sel.kind == column && day == selectedDay) {
                // Whole rows are filled except at the ends, where quarters trim them. With h = 16,
                // startQuarter 1 lowers the top by 4 and endQuarter 3 raises the bottom by 4;
                // endQuarter 0 keeps the last row whole. The bottom is computed before the top
                // moves, so a range within one row can be trimmed at both ends.
                for (int row = sel.first; row <= sel.last; ++row) {
                    int top = g.RowTop(band, row), bottom = top + h - 1;
                    if (row == sel.first)
                        top += sel.startQuarter * h / 4;
                    if (row == sel.last && sel.endQuarter > 0)
                        bottom -= (4 - sel.endQuarter) * h / 4;
                    KalFill(dc, cx + 1, top, cx + cw - 1, bottom, blackBrush);
                }
            }
            RestoreDC(dc, saved);
            current = nullptr;
            // Boxes.
            saved = SaveDC(dc);
            IntersectClipRect(dc, cx, timeTop, cr, bandBottom);
            for (const KalWeekBox& b : laid)
                Box(b, kal, band);
            // Drag feedback.
            int mode = v.m_dragMode;
            // The frame belongs to the column where both the dragged day and the calendar match,
            // so it is drawn once the boxes of that column are in place.
            if ((mode == KalWeekView::DragStart || mode == KalWeekView::DragEnd || mode == KalWeekView::DragMove) &&
                v.m_dragDay == day && v.m_dragKalId == kal->GetId()) {
                // The clip is widened from the column to the whole day, since the drag rectangle
                // with its 2-pixel border may reach beyond the column. Intersecting alone could
                // only shrink it. RestoreDC brings the old clip back.
                SelectClipRgn(dc, nullptr);
                IntersectClipRect(dc, x, timeTop, right, bandBottom);
                HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kBlack);
                const RECT& d = v.m_dragRect;
                KalFill(dc, d.left - 2, d.top - 2, d.right + 2, d.top, hatch);
                KalFill(dc, d.left - 2, d.bottom, d.right + 2, d.bottom + 2, hatch);
                KalFill(dc, d.left - 2, d.top, d.left, d.bottom, hatch);
                KalFill(dc, d.right, d.top, d.right + 2, d.bottom, hatch);
                DeleteObject(hatch);
            }
            RestoreDC(dc, saved);
            current = nullptr;
            cx += cw;
        }
        // The rest of the day right of the last column.
        if (cx < right) {
            // Without any shown calendar cx is still x, so this fills the whole day.
            KalFill(dc, cx, g.NameRowTop(band), right, g.NameRowBottom(band) + 1, face);
            KalFill(dc, cx, timeTop, right, bandBottom, face);
        }
    }

    // The layout supplies left and right, the appointment's times supply top and bottom. The fill
    // comes first, then the edge, symbols and text, and last the selection frame, which has to
    // stay visible over them.
    void Box(const KalWeekBox& b, OmbraBenutzer* kal, int band)
    {
        const OmbraTermin* t = b.termin;
        int mpr = g.minutesPerRow;
        int start = KalTimeMinute(t->GetVon()), end = KalTimeMinute(t->GetBis());
        int left = b.left, right = b.right, top = g.MinuteY(band, start), bottom = g.MinuteY(band, end);
        bool done = t->GetErledigt() != 0;
        bool grey = done && m.completedDisplay == 1;
        KalFill(dc, left, top, right, bottom, grey ? greyBrush : whiteBrush);
        if (v.m_frameBoxes)
            KalLine(dc, black,
                    {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}});
        else
            KalFill(dc, left, bottom - 1, right, bottom, shadowBrush);
        // Without detail the box shows neither symbols nor the appointment's text, though it may
        // still show its times.
        bool detail = m.Kalender()->IsToShowTerminDetail(t) != 0;
        int c = 0;
        if (detail) {
            auto symbols = KalObjectSymbols(*t, t->GetTyp(), kal->GetId(), flags, symbolSize == 16, false);
            int n = int(symbols.size());
            // k is the number of symbol rows the box has room for, at least one, and c the columns
            // then needed, rounded up. A box 50 high with h = 16 has 3 rows, so 5 symbols need 2
            // columns and stand as 2, 2 and 1. Without symbols c is 0, and the loop that divides
            // by it is not entered.
            int k = std::max(1, (bottom - top) / h);
            c = (n + k - 1) / k;
            int lower = h >= 20 ? 1 : 0;
            if (n > 0) {
                // The symbols are clipped to the box inset by 1; the text clips itself.
                int saved = SaveDC(dc);
                IntersectClipRect(dc, left + 1, top + 1, right - 1, bottom - 1);
                for (int i = 0; i < n; ++i)
                    DrawBitmap(dc, left + (i % c) * symbolSize, top + (i / c) * h + lower,
                               WORD(symbols[size_t(i)].bitmap), WORD(symbols[size_t(i)].mask), symbolSize);
                RestoreDC(dc, saved);
                current = nullptr;
            }
        }
        std::string text;
        // Times are written out only when the grid rows cannot show them exactly: with 30-minute
        // rows a start at 555 leaves a remainder of 15, whereas 540 to 600 needs no text.
        if (start % mpr != 0 || end % mpr != 0)
            text = TimeText(start, t->GetVon()) + "-" + TimeText(end, t->GetBis()) + ": ";
        if (detail)
            text += t->GetText().GetS();
        Select(TextFont(done, t->GetTyp()));
        // The text begins right of the symbol columns: two columns of 16 pixels put it at left +
        // 34, none at left + 1. In a narrow or flat box nothing may be left, hence the test below.
        RECT rect = {left + 1 + c * symbolSize + (c > 0 ? 1 : 0), top + 1, right - 1, bottom - 1};
        // The text's rectangle lies inside the box's fill (the frame and the symbols are outside).
        if (rect.right > rect.left && rect.bottom > rect.top) {
            const COLORREF back = grey ? kGrey : kWhite;
            if (const LOGFONTA* font = Described(current))
                v.m_textPictures.Draw(dc, text, rect, DT_WORDBREAK | DT_EXPANDTABS, back, *font);
            else
                v.m_textPictures.Draw(dc, text, rect, DT_WORDBREAK | DT_EXPANDTABS, back);
        }
        const KalDaySelection& sel = m.selection;
        // The ids must match for this calendar, and FindTermin must return this very object for
        // the selected day. An appointment shown on several days is thus marked only where it was
        // selected.
        if (focused && sel.IsAppointment() && sel.objectId == t->GetId() && sel.linkedKalId == t->GetLinkedKalId() &&
            sel.kalId == kal->GetId() && m.FindTermin(selectedDay, t->GetId(), t->GetLinkedKalId()) == t) {
            KalFill(dc, left, top, right, top + 2, blackBrush);
            KalFill(dc, left, bottom - 2, right, bottom, blackBrush);
            KalFill(dc, left, top, left + 2, bottom, blackBrush);
            KalFill(dc, right - 2, top, right, bottom, blackBrush);
        }
    }

    void Band(int band)
    {
        Frame(band);
        TimeColumn(band);
        for (int day = 0; day < 7; ++day) {
            if (!g.IsDayShown(day) || g.BandOf(day) != band)
                continue;
            int x = g.DayLeft(day), width = g.CellWidth();
            if (x >= W)
                continue;   // wholly past the right edge: nothing to draw
            // With two bands, day 2 and days 5 and 6 count as the last cell of their band; Header
            // then spares the frame's edge.
            bool lastCell = g.twoBands && (day == 2 || day >= 5);
            int saved = SaveDC(dc);
            // Header, Events and Columns draw to the cell's full width and rely on this clip at
            // the window's edge.
            IntersectClipRect(dc, x, g.BandTop(band), std::min(W, x + width), BandBottom(band));
            Header(day, x, width, lastCell);
            Events(day, x, width);
            Columns(day, x, width);
            RestoreDC(dc, saved);
            current = nullptr;
        }
        // Right of the last day (one band).
        if (!g.twoBands) {
            // After the last day of the week nothing else paints this area, and the window's
            // background is not erased.
            int end = g.DayLeft(6) + g.CellWidth();
            if (end < W)
                KalFill(dc, end, g.BandTop(band) + h + 3, W, H, face);
        }
    }

    // Runs after the bands because its arrows lie over the headers.
    void Marks()
    {
        if (g.twoBands) {
            int t = g.BandTop(1), x = W - 10, y = t + (h - 5) / 2;
            // The arrow concerns the weekend day that is not shown: with Sunday shown, entries on
            // day 5 select bitmap 160 instead of 4; otherwise entries on day 6 select 159 instead
            // of 3.
            int id = g.sundayShown ? (m.HasEntries(5) ? 160 : 4) : (m.HasEntries(6) ? 159 : 3);
            Arrow(dc, x, y, id);
        } else if (g.DaysCutRight()) {
            // The patch removes any title text under the arrow and stops at W - 2 to keep the
            // frame's right edge.
            KalFill(dc, W - 12, 1, W - 2, h + 1, face);
            Arrow(dc, W - 10, (h - 5) / 2, 3);
        }
    }

    void All()
    {
        SetBkMode(dc, TRANSPARENT);
        for (int band = 0; band < g.Bands(); ++band)
            Band(band);
        Marks();
    }

private:
    KalWeekView& v;
    KalWeekModel& m;
    KalWeekGeometry& g;
    HDC dc;
    int W, H, h;
    HPEN white, black, shadow, facePen;
    HBRUSH face, whiteBrush, blackBrush, greyBrush, shadowBrush;
    HFONT bold, boldStruck, normal, normalStruck, small;
    HFONT current = nullptr;   // the font Select chose last
    HFONT fonts[5] = {};       // the painter's fonts and what each was made from
    LOGFONTA described[5] = {};
    HGDIOBJ oldFont, oldPen;
    bool twelveHour = false;
    int symbolSize = 8;
    KalSymbolFlags flags;
    bool focused = false;
    int selectedDay = 0;
    std::vector<OmbraBenutzer*> shown;
    std::vector<POINT> gridPoints;
    std::vector<DWORD> gridCounts;
    std::pair<std::string, std::string> headers[7];
    std::vector<std::string> timeTexts = std::vector<std::string>(1441);   // per day: "%s %s" and the holiday's name
};

// BeginPaint and EndPaint must stay paired; BeginPaint also validates the update region, without
// which WM_PAINT would keep coming.
void KalWeekView::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_window, &ps);
    RECT client = {};
    GetClientRect(m_window, &client);
    PaintTo(dc, client.right, client.bottom);
    EndPaint(m_window, &ps);
}

// The painter refers to the model's own geometry, so the target's size is entered there while it
// draws and the former size is put back afterwards. Other geometry values are not restored.
void KalWeekView::PaintTo(HDC dc, int width, int height)
{
    KalWeekGeometry saved = m_model.geometry;
    m_model.geometry.width = width;
    m_model.geometry.height = height;
    {
        // The inner block ends the painter's life, and with it its hold on the DC, before the size
        // is put back and the caller releases the DC.
        KalWeekPainter painter(*this, dc, width, height);
        painter.All();
    }
    m_model.geometry.width = saved.width;
    m_model.geometry.height = saved.height;
}
