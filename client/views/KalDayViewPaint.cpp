// KalDayView: WM_PAINT. The order: title row, event band, header row, time column, the calendar
// columns with their rows and boxes, the drag hatch. Painting covers the whole client area
// (WM_ERASEBKGND erases nothing).
#include "KalDayView.h"

#include <algorithm>
#include <cstdio>

#include "KalBitmapDrawing.h"
#include "KalDayDrawing.h"
#include "KalDaySymbols.h"
#include "KalDayTexts.h"
#include "KalWindow.h"
#include "ResString.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// Text drawn opaque on the button face, the background colour restored after.
void OpaqueText(HDC dc, int x, int y, const RECT& clip, const std::string& text, UINT options = ETO_OPAQUE)
{
    // ETO_OPAQUE fills the whole clip rectangle with this colour even though the DC is in
    // TRANSPARENT mode, so no separate fill is needed. Text is cut at the rectangle only when the
    // caller also passes ETO_CLIPPED, as the header names do.
    COLORREF old = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    ExtTextOutA(dc, x, y, options, &clip, text.c_str(), UINT(text.size()), nullptr);
    SetBkColor(dc, old);
}

}   // namespace

// The drawing objects of one paint, made at its start and deleted at its end.
class KalDayPainter {
public:
    // Row height and minutes per row are copied from the frame here, before the body uses h to
    // size the fonts.
    KalDayPainter(KalDayView& view, HDC dc, int width, int height)
        : v(view), dc(dc), W(width), H(height), h(view.m_frame.rowHeight), mpr(view.m_frame.minutesPerRow)
    {
        white = CreatePen(PS_SOLID, 0, kWhite);
        black = CreatePen(PS_SOLID, 0, kBlack);
        shadow = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
        facePen = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNFACE));
        face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        whiteBrush = CreateSolidBrush(kWhite);
        blackBrush = CreateSolidBrush(kBlack);
        greyBrush = CreateSolidBrush(kGrey);
        title = KalMakeFont("Arial", h - 4, 700);
        normal = KalMakeFont("Arial", h - 4, 400);
        bold = KalMakeFont("Arial", h - 4, 700);
        struckNormal = KalMakeFont("Arial", h - 4, 400, true);
        struckBold = KalMakeFont("Arial", h - 4, 700, true);
        label = KalMakeFont("Courier New", h - 4, 400);
        // The hour font takes the full h instead of h - 4 because its label spans two rows in
        // TimeColumn.
        hour = KalMakeFont("Courier New", h, 700);
        // The DC's own font and pen are kept so that the destructor can put them back.
        oldFont = SelectObject(dc, normal);
        oldPen = SelectObject(dc, black);
        // DrawTextA in the event band and the boxes relies on this to leave the fill behind the
        // letters intact.
        SetBkMode(dc, TRANSPARENT);
        char clock[4] = "1";
        // LOCALE_ITIME yields "0" for a 12-hour and "1" for a 24-hour clock. The buffer starts as
        // "1", so a failed call leaves the 24-hour form.
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ITIME, clock, sizeof clock);
        twelveHour = clock[0] == '0';
        symbolSize = KalSymbolSize(h);
        flags = {view.m_showAsk,  view.m_showMnr,   view.m_showAlarm,
                 view.m_showWied, view.m_showNotiz, view.m_showPrivat};
        // Selections are drawn only while the view has the focus. Reading it once keeps the band,
        // columns and boxes of one paint in agreement.
        focused = GetFocus() == view.m_window;
    }
    ~KalDayPainter()
    {
        // A GDI object cannot be deleted properly while it is selected, so the original font and
        // pen go back in before the loop.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldPen);
        for (HGDIOBJ o : {HGDIOBJ(white), HGDIOBJ(black), HGDIOBJ(shadow), HGDIOBJ(facePen), HGDIOBJ(face),
                          HGDIOBJ(whiteBrush), HGDIOBJ(blackBrush), HGDIOBJ(greyBrush), HGDIOBJ(title), HGDIOBJ(normal),
                          HGDIOBJ(bold), HGDIOBJ(struckNormal), HGDIOBJ(struckBold), HGDIOBJ(label), HGDIOBJ(hour)})
            DeleteObject(o);
    }

    // Draws edges only, light at the left and top and dark at the right and bottom. The bar takes
    // h + 3 pixels: with h = 20 and y0 = 0 its lowest black line lies at y = 22. The interior is
    // left to the caller.
    void RaisedBar(int y0)
    {
        KalLine(dc, facePen, {{0, y0 + h + 1}, {0, y0}, {W - 1, y0}});
        KalLine(dc, white, {{1, y0 + h + 1}, {1, y0 + 1}, {W - 1, y0 + 1}});
        KalLine(dc, black, {{1, y0 + h + 2}, {W - 1, y0 + h + 2}, {W - 1, y0 + 1}});
        KalLine(dc, shadow, {{2, y0 + h + 1}, {W - 2, y0 + h + 1}, {W - 2, y0 + 1}});
    }

    void TitleRow()
    {
        RaisedBar(0);
        std::string text = v.TitleText();
        SelectObject(dc, title);
        RECT clip = {1, 1, W - 2, h + 1};
        OpaqueText(dc, 5, 3, clip, text);
    }

    // Completed entries are struck through only in display mode 0. In mode 1 the callers grey the
    // background instead, and the font stays as for open entries. Type 1 is bold in either case.
    HFONT TextFont(int done, int type)
    {
        if (done && v.m_completedDisplay == 0)
            return type == 1 ? struckBold : struckNormal;
        return type == 1 ? title : normal;
    }

    void EventBand()
    {
        auto shown = v.ShownEreignisse();
        // The band starts on the title bar's bottom line, which the first row paints over.
        int y = h + 2;
        int d = h >= 20 ? 2 : 1;
        for (int i = 0; i < v.m_band.RowCount(); ++i) {
            int r = v.m_band.rows[size_t(i)].height;
            // The band may have more rows than there are events. The surplus rows get a null event
            // and are painted white and empty, since nothing else erases them.
            OmbraEreignis* e = i < int(shown.size()) ? shown[size_t(i)] : nullptr;
            COLORREF colour = kWhite;
            if (e) {
                colour = COLORREF(v.m_kalender->GetColorEreignis(e));
                if (e->GetErledigt() && v.m_completedDisplay == 1)
                    colour = kGrey;
            }
            bool selected = v.m_selection.IsBand() && v.m_selection.first == i && focused;
            HBRUSH rowBrush = selected ? blackBrush : CreateSolidBrush(colour);
            SetTextColor(dc, selected ? kWhite : kBlack);
            int x = 0;
            if (e) {
                int32_t kal = v.m_kalender->GetBenutzerEreignis(e);
                for (const KalSymbol& s : KalObjectSymbols(*e, e->GetTyp(), kal, flags, symbolSize == 16, selected)) {
                    // Each symbol cell is filled before its bitmap is drawn, and x moves on, so
                    // the later fill and the text begin right of the last symbol. Centring
                    // example: with r = 20, d = 2 and a 16-pixel symbol, the offset is (20 + 2 -
                    // 16) / 2 = 3.
                    KalFill(dc, x, y, x + symbolSize, y + r + 2, rowBrush);
                    DrawBitmap(dc, x, y + (r + d - symbolSize) / 2, WORD(s.bitmap), WORD(s.mask), symbolSize);
                    x += symbolSize;
                }
            }
            KalFill(dc, x, y, W, y + r + 2, rowBrush);
            KalLine(dc, shadow, {{0, y}, {W, y}, {W, y + r + 2}, {0, y + r + 2}, {0, y}});
            std::string text = e ? e->GetText().GetS() : "";
            SelectObject(dc, e ? TextFont(e->GetErledigt(), e->GetTyp()) : normal);
            RECT rect = {x + 2, y + 1, W - 2, y + r + 1};
            DrawTextA(dc, text.c_str(), int(text.size()), &rect, DT_EXPANDTABS);
            // A selected row borrows the shared blackBrush, which the destructor deletes. Only the
            // brush created for this row may be deleted here.
            if (!selected)
                DeleteObject(rowBrush);
            // The step equals the frame height, so neighbouring rows share one border line.
            y += r + 2;
        }
        // A selected row leaves white text behind, and the header names are drawn in the current
        // text colour.
        SetTextColor(dc, kBlack);
    }

    void HeaderRow()
    {
        int yh = v.m_frame.HeaderTop();
        SelectObject(dc, bold);
        int x = KalDayView::kTimeColumn;
        auto shown = v.ShownCalendars();
        for (size_t k = size_t(v.m_firstColumn); k < shown.size(); ++k) {
            int w = v.GetKalWidth(shown[k]->GetId());
            UINT oldAlign = SetTextAlign(dc, TA_CENTER);
            RECT clip = {x + 1, yh + 2, x + w, yh + h + 2};
            std::string name = shown[k]->GetText().GetS();
            // With TA_CENTER the x argument is the middle of the text. For x = 50 and w = 100 it
            // is 51 + 99 / 2 = 100. Clipping keeps a long name out of the next column.
            OpaqueText(dc, (x + 1) + ((x + w) - (x + 1)) / 2, yh + 2, clip, name, ETO_OPAQUE | ETO_CLIPPED);
            SetTextAlign(dc, oldAlign);
            KalLine(dc, black, {{x, yh}, {x, yh + h + 2}});
            x += w;
        }
        KalLine(dc, black, {{x, yh}, {x, yh + h + 2}});
        // The bar comes after the names and separators so that its edges lie on top of them. The
        // two fills then clear its inside over the time column and right of the last calendar.
        RaisedBar(yh);
        KalFill(dc, 2, yh + 2, 50, yh + h + 1, face);
        KalFill(dc, x + 1, yh + 2, W - 2, yh + h + 1, face);
        // Columns paints nothing right of the last calendar, so that area is filled here.
        if (x < W + 1)
            KalFill(dc, x, yh + h + 3, W + 1, H + 1, face);
    }

    void TimeColumn()
    {
        const KalDayFrame& f = v.m_frame;
        int O = f.Origin();
        int rows = f.RowsPerDay();
        for (int r = 0; r < rows; ++r) {
            int m = r * mpr;
            // One row above the scroll position is still drawn, because an hour label starting
            // there reaches into the first visible row. With 30 minutes per row and scrollMinute
            // 480, drawing begins at minute 450. The clip set in All cuts off the part above the
            // grid.
            if (m < f.scrollMinute - mpr)
                continue;
            int y = O + r * h, y2 = y + h;
            if (y > H)
                break;
            KalTimeLabel l = KalTimeLabelFor(m, mpr, twelveHour);
            // A full hour gets a line across the column. Other rows get one only over the right
            // half, so a two-row hour label is not crossed.
            KalLine(dc, shadow, {{l.fullHour ? 0 : 25, y}, {50, y}});
            SelectObject(dc, label);
            if (l.kind == KalTimeLabel::Full) {
                RECT clip = {0, y + 1, 50, y2};
                OpaqueText(dc, 2, y + 2, clip, l.left);
            } else if (l.kind == KalTimeLabel::Minutes) {
                RECT clip = {25, y + 1, 50, y2};
                OpaqueText(dc, 25, y + 2, clip, l.right);
                // The left half is cleared only on request, since an hour label from the row above
                // may extend into this row and would be erased.
                if (l.fillLeft)
                    KalFill(dc, 0, y, 25, y2, face);
            } else {
                SelectObject(dc, hour);
                // This rectangle covers two rows on the left, while the minutes at the right stay
                // within their own row.
                RECT clip = {0, y + 1, 25, y + 2 * h};
                OpaqueText(dc, 2, y + h / 2 + 2, clip, l.left);
                SelectObject(dc, label);
                RECT right = {25, y + 1, 50, y2};
                OpaqueText(dc, 25, y + 2, right, l.right);
            }
        }
        int ye = O + rows * h;
        KalLine(dc, shadow, {{0, ye}, {50, ye}});
        // Nothing else paints below the last row of the day, so the full width is filled here.
        KalFill(dc, 0, ye + 1, W + 1, H + 1, face);
    }

    void Columns()
    {
        const KalDayFrame& f = v.m_frame;
        int O = f.Origin();
        XDatum date = v.m_kalender->GetDatum();
        bool holiday = v.IsHoliday();
        // Maps a minute of the day to a y position. Multiplying before dividing keeps positions
        // inside a row: with h = 20 and mpr = 30, minute 45 gives O + 30, whereas dividing first
        // would give O + 20.
        auto yOf = [&](int t) { return O + h * t / mpr; };
        auto shown = v.ShownCalendars();
        int x = KalDayView::kTimeColumn;
        const KalDaySelection& sel = v.m_selection;
        for (size_t i = size_t(v.m_firstColumn); i < shown.size(); ++i) {
            OmbraBenutzer* kal = shown[i];
            // Column selections store the calendar's position counted from 1, so k is compared
            // with sel.kind below.
            int k = int(i) + 1;
            int w = v.GetKalWidth(kal->GetId());
            if (x > W)
                break;
            int saved = SaveDC(dc);
            v.m_layoutKalId = 0;
            // m_layout holds the boxes of one calendar at a time, matched by index with
            // ShownTermine. It must be filled before the clipping below and used by Box before the
            // next column replaces it.
            v.LayoutKal(kal, x, w);
            auto termine = v.ShownTermine(kal);
            // The appointment areas are cut out of the clip region, so the row backgrounds and
            // lines do not paint where the boxes will go.
            for (size_t a = 0; a < termine.size() && a < v.m_layout.size(); ++a)
                ExcludeClipRect(dc, v.m_layout[a].left, yOf(KalTimeMinute(termine[a]->GetVon())), v.m_layout[a].right,
                                yOf(KalTimeMinute(termine[a]->GetBis())));
            XTime b1, e1, b2, e2;
            kal->GetArbeitszeit(date, b1, e1, b2, e2, v.m_kalender);
            int wa = KalTimeMinute(b1), wb = KalTimeMinute(e1), wc = KalTimeMinute(b2), wd = KalTimeMinute(e2);
            // Without a second working period its face and colour bands are empty.
            if (!b2.IsValid())
                wc = wd = wb;
            bool unreachable = v.m_kalender->GetConnectionErrorCode(kal) != 0;
            HBRUSH colour = CreateSolidBrush(COLORREF(kal->GetFarbe()));
            for (int r = f.ScrollRow(); r < f.RowsPerDay(); ++r) {
                RECT R = {x, O + r * h, x + w, O + (r + 1) * h};
                if (R.top > H)
                    break;
                bool inSelection = k == sel.kind && r >= sel.first && r <= sel.last && focused;
                // A quarter value of 0 means the whole row is selected. A partial row keeps its
                // normal background and is blackened over part of its height.
                bool partial = (sel.startQuarter > 0 && r == sel.first) || (sel.endQuarter > 0 && r == sel.last);
                HPEN outline = v.m_greyLines ? shadow : black;
                if (inSelection && !partial) {
                    FillRect(dc, &R, blackBrush);
                    outline = white;
                } else {
                    if (unreachable)
                        FillRect(dc, &R, blackBrush);
                    else if (!b1.IsValid() || holiday)
                        FillRect(dc, &R, face);
                    else {
                        // Limits a band to the current row, so that a working period can begin or
                        // end inside it. With h = 20, mpr = 30 and work from 08:15, the 08:00 row
                        // gets 10 pixels of face and then 10 of the calendar's colour.
                        auto band = [&](int from, int to, HBRUSH brush) {
                            KalFill(dc, R.left, std::max<int>(R.top, from), R.right, std::min<int>(R.bottom, to),
                                    brush);
                        };
                        band(R.top, yOf(wa), face);
                        band(yOf(wa), yOf(wb), colour);
                        band(yOf(wb), yOf(wc), face);
                        band(yOf(wc), yOf(wd), colour);
                        band(yOf(wd), R.bottom, face);
                    }
                    if (inSelection) {
                        // With h = 20, startQuarter 1 moves the top down 5 pixels and endQuarter 3
                        // puts the bottom 15 pixels below the row's top. If one row is both first
                        // and last, both limits apply.
                        int top = R.top, bottom = R.bottom;
                        if (r == sel.first && sel.startQuarter > 0)
                            top = R.top + h * sel.startQuarter / 4;
                        if (r == sel.last && sel.endQuarter > 0)
                            bottom = R.top + h * sel.endQuarter / 4;
                        KalFill(dc, x, top, x + w, bottom, blackBrush);
                        outline = white;
                    }
                }
                KalLine(dc, outline,
                        {{x, int(R.top)},
                         {x + w, int(R.top)},
                         {x + w, int(R.bottom)},
                         {x, int(R.bottom)},
                         {x, int(R.top)}});
            }
            DeleteObject(colour);
            // The cut-out areas must be open again before the boxes are drawn, or the boxes would
            // be clipped away.
            RestoreDC(dc, saved);
            for (size_t a = 0; a < termine.size() && a < v.m_layout.size(); ++a)
                Box(termine[a], kal, v.m_layout[a], yOf);
            x += w;
        }
    }

    // Takes the column's own yOf, so that a box lands exactly on the area cut out for it.
    template <class YOf>
    void Box(OmbraTermin* t, OmbraBenutzer* kal, const KalColumnBox& place, const YOf& yOf)
    {
        int start = KalTimeMinute(t->GetVon()), end = KalTimeMinute(t->GetBis());
        int left = place.left, right = place.right, top = yOf(start), bottom = yOf(end);
        // At least 1, because the symbol layout divides by it and a short appointment can be lower
        // than one row.
        int rowsHigh = std::max(1, (bottom - top) / h);
        // The grid shows the times of appointments that fit its rows. Others get them as a text
        // prefix: with 30-minute rows, 09:15 to 10:00 does and 09:30 to 10:00 does not.
        bool offGrid = start % mpr != 0 || end % mpr != 0;
        bool done = t->GetErledigt() != 0;
        KalFill(dc, left, top, right, bottom, done && v.m_completedDisplay == 1 ? greyBrush : whiteBrush);
        if (v.m_frameBoxes)
            KalLine(dc, black,
                    {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}});
        else
            KalLine(dc, shadow, {{left, top}, {right, top}});
        RECT inner = {left + 3, top + 1, right - 3, bottom - 1};
        // Without detail the symbols and the text are withheld. The box itself and an off-grid
        // time prefix still appear.
        bool detail = v.m_kalender->IsToShowTerminDetail(t) != 0;
        int c = 0;
        if (detail) {
            auto symbols = KalObjectSymbols(*t, t->GetTyp(), kal->GetId(), flags, symbolSize == 16, false);
            int n = int(symbols.size());
            // Rounds up to the number of symbol columns needed. Five symbols in a box two rows
            // high give (5 + 1) / 2 = 3 columns, and the fourth symbol starts the second line.
            // With no symbols c is 0, and the loop that divides by it is not entered.
            c = (n + rowsHigh - 1) / rowsHigh;
            int e = h >= 20 ? 1 : 0;
            if (n > 0) {
                int saved = SaveDC(dc);
                IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
                for (int i = 0; i < n; ++i)
                    DrawBitmap(dc, inner.left + (i % c) * symbolSize, inner.top + (i / c) * h + e,
                               WORD(symbols[size_t(i)].bitmap), WORD(symbols[size_t(i)].mask), symbolSize);
                RestoreDC(dc, saved);
            }
        }
        int textLeft = inner.left + c * symbolSize + (c > 0 ? 1 : 0);
        std::string text;
        if (offGrid)
            text = std::string(v.m_texts.GetZeitText(t->GetVon()).GetS()) + "-" +
                   v.m_texts.GetZeitText(t->GetBis()).GetS() + ": ";
        if (detail)
            text += t->GetText().GetS();
        SelectObject(dc, TextFont(done, t->GetTyp()));
        RECT rect = {textLeft, inner.top, inner.right, inner.bottom};
        DrawTextA(dc, text.c_str(), int(text.size()), &rect, DT_WORDBREAK | DT_EXPANDTABS);
        SelectObject(dc, normal);
        const KalDaySelection& sel = v.m_selection;
        // The calendar ids are compared as well as the object id, so the mark is tied to this
        // calendar's box. It is drawn last, as a 3-pixel frame over the box's edges.
        if (sel.IsAppointment() && sel.objectId == t->GetId() && sel.linkedKalId == t->GetLinkedKalId() &&
            sel.kalId == kal->GetId() && focused) {
            KalFill(dc, left, top, left + 3, bottom, blackBrush);
            KalFill(dc, right - 3, top, right, bottom, blackBrush);
            KalFill(dc, left, top, right, top + 3, blackBrush);
            KalFill(dc, left, bottom - 3, right, bottom, blackBrush);
        }
    }

    void DragHatch()
    {
        int mode = v.m_dragMode;
        if (mode != KalDayView::DragStart && mode != KalDayView::DragEnd && mode != KalDayView::DragMove)
            return;
        HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kBlack);
        int saved = SaveDC(dc);
        // Keeps the frame off the time column and the rows above the grid when the dragged
        // rectangle reaches beyond them.
        IntersectClipRect(dc, 50, v.m_frame.GridTop() + 1, W, H);
        const RECT& d = v.m_dragRect;
        KalFill(dc, d.left, d.top, d.right, d.top + 3, hatch);
        KalFill(dc, d.left, d.bottom - 3, d.right, d.bottom, hatch);
        KalFill(dc, d.left, d.top, d.left + 3, d.bottom, hatch);
        KalFill(dc, d.right - 3, d.top, d.right, d.bottom, hatch);
        RestoreDC(dc, saved);
        DeleteObject(hatch);
    }

    void All()
    {
        TitleRow();
        EventBand();
        HeaderRow();
        // Scrolled rows and boxes can begin above the grid, so the clip protects the title, band
        // and header already painted. DragHatch comes after the restore, sets its own clip and
        // lies over everything else.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, 0, v.m_frame.GridTop() + 1, W, H);
        SetTextColor(dc, kBlack);
        TimeColumn();
        Columns();
        RestoreDC(dc, saved);
        DragHatch();
    }

private:
    KalDayView& v;
    HDC dc;
    int W, H, h, mpr;
    HPEN white, black, shadow, facePen;
    HBRUSH face, whiteBrush, blackBrush, greyBrush;
    HFONT title, normal, bold, struckNormal, struckBold, label, hour;
    HGDIOBJ oldFont, oldPen;
    bool twelveHour = false;
    int symbolSize = 16;
    KalSymbolFlags flags;
    bool focused = false;
};

void KalDayView::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_window, &ps);
    RECT client = {};
    GetClientRect(m_window, &client);
    PaintTo(dc, client.right, client.bottom);
    EndPaint(m_window, &ps);
}

// Draws to whichever DC and size it is given, but the focus still comes from the view's window.
void KalDayView::PaintTo(HDC dc, int width, int height)
{
    // The painter is destroyed when this function returns, so its objects are out of the DC before
    // Paint calls EndPaint.
    KalDayPainter painter(*this, dc, width, height);
    painter.All();
}
