// KalDayView: printing the day. The options dialog (121), then the client's print run
// (KalPrintRun.h) with the day printout: title, events, calendar header and the time grid with
// the appointments laid out as in the view. The measures and pages: KalDayPrintLayout.h.
#include "KalDayView.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "KalBitmapDrawing.h"
#include "KalDayPrintLayout.h"
#include "KalDaySymbols.h"
#include "KalDayTexts.h"
#include "KalDialogThunks.h"
#include "KalPrintRun.h"
#include "KalWindow.h"
#include "ResString.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr int kColoursBox = 1087, kOnlyCurrentBox = 1067, kBeginPicker = 1003, kEndPicker = 1004;

// The caller owns the font and has to delete it. A positive lfHeight is the height of the
// character cell, so a sixth of r stays free above and below the text: r = 60 gives 60 - 2 * 10 =
// 40. Event and Title start their text r / 6 down to match.
HFONT PrintFont(int r, int weight, bool strike = false)
{
    LOGFONTA font = {};
    font.lfHeight = r - 2 * (r / 6);
    font.lfWeight = weight;
    font.lfStrikeOut = strike ? 1 : 0;
    font.lfCharSet = ANSI_CHARSET;
    lstrcpyA(font.lfFaceName, "Arial");
    return CreateFontIndirectA(&font);
}

void Fill(HDC dc, int l, int t, int r, int b, COLORREF colour)
{
    // Empty or inverted rectangles are dropped here, so callers may pass edges they have clipped
    // without checking them first, as the working-time bands in Grid do.
    if (r <= l || b <= t)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect = {l, t, r, b};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// None of the formats used here includes DT_NOCLIP, so text that does not fit is cut off at the
// rectangle.
void Text(HDC dc, const std::string& text, RECT rect, UINT format)
{
    DrawTextA(dc, text.c_str(), int(text.size()), &rect, format);
}

}   // namespace

// The day printout of one view: what it prints is taken when it is made.
class KalDayPrintout : public KalPrintout {
public:
    // Events and calendars are chosen here, while the title, date and appointments are read from
    // the view as a page is drawn. The event pointers are borrowed from the view's list, so the
    // view and those events must outlive the printout.
    KalDayPrintout(KalDayView& view, bool onlyCurrent, bool colours, int firstMinute, int lastMinute, bool twelveHour)
        : v(view), m_colours(colours), m_twelveHour(twelveHour), m_first(firstMinute), m_last(lastMinute)
    {
        OmbraKalender* k = v.m_kalender;
        OmbraBenutzer* akt = k->GetAktBenutzer();
        for (const auto& e : v.m_ereignisse) {
            // With onlyCurrent set and no current user, no event is printed, and the calendar list
            // below stays empty as well.
            bool printed = onlyCurrent ? akt && e->GetIdList().IsIdIn(akt->GetId())
                                       : k->IsToShowEreignis(e.get(), v.ShowDoneFlag()) != 0;
            if (printed)
                m_events.push_back(e.get());
        }
        if (onlyCurrent) {
            if (akt)
                m_calendars.push_back(akt);
        } else {
            m_calendars = v.ShownCalendars();
        }
    }

    // Has to run before PrintPage, which reads its pages and row heights from m_plan. The result
    // is the number of pages, and only the height of the paper enters the plan.
    int Prepare(HDC, int width, int height) override
    {
        std::vector<int> lines;
        // An event without text still takes one line. Event applies the same minimum, so the drawn
        // heights agree with the planned ones.
        for (OmbraEreignis* e : m_events)
            lines.push_back(std::max(1, int(e->GetNumberOfLines())));
        m_plan = KalPlanDayPrint(height, v.m_frame.minutesPerRow, m_first, m_last, lines);
        (void)width;
        return int(m_plan.pages.size());
    }

    // Draws from top to bottom: Title and Event each return the y at which the next part starts,
    // and Grid takes what follows the last event.
    void PrintPage(HDC dc, int index, int w, int h) override
    {
        const KalDayPrintPage& page = m_plan.pages[size_t(index)];
        // The separate grid row height applies only to a grid page of a plan with several pages.
        // Title and events on that page use it too, since r is handed to all of them.
        int r = page.grid && m_plan.pages.size() > 1 ? m_plan.gridRowHeight : m_plan.rowHeight;
        m_s = m_plan.symbolSize;
        // The fonts depend on r, which can differ between pages, so they are made for each page
        // and deleted at its end. Between pages the members hold dead handles.
        m_title = PrintFont(r, 700);
        m_normal = PrintFont(r, 400);
        m_bold = PrintFont(r, 700);
        m_struckNormal = PrintFont(r, 400, true);
        m_struckBold = PrintFont(r, 700, true);
        // Width 0 gives a pen one device pixel wide whatever the mapping of the DC.
        HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldFont = SelectObject(dc, m_title);
        // Without transparent mode each text would paint its own background box over the coloured
        // fills.
        SetBkMode(dc, TRANSPARENT);
        int y = Title(dc, w, r);
        for (int i = page.firstEvent; i < page.endEvent; ++i)
            y = Event(dc, m_events[size_t(i)], y, w, r);
        if (page.grid)
            Grid(dc, page, y, w, h, r);
        // The old font and pen go back first, because a GDI object must not be deleted while it is
        // selected into a DC.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        for (HFONT f : {m_title, m_normal, m_bold, m_struckNormal, m_struckBold})
            DeleteObject(f);
    }

    const KalDayPrintPlan& Plan() const { return m_plan; }

private:
    // Done entries are struck out only when m_completedDisplay is 0; for 1 they get a grey
    // background in Event and Appointments instead. Type 1 is set in bold, done or not.
    HFONT TextFont(int done, int type)
    {
        if (done && v.m_completedDisplay == 0)
            return type == 1 ? m_struckBold : m_struckNormal;
        return type == 1 ? m_bold : m_normal;
    }

    int Title(HDC dc, int w, int r)
    {
        Rectangle(dc, 10, 10, w - 10, 10 + r);
        std::string text = v.TitleText();
        SelectObject(dc, m_title);
        TextOutA(dc, 20, 10 + r / 6, text.c_str(), int(text.size()));
        // With r = 60 the box covers y 10 to 69, since Rectangle leaves out its bottom edge, and
        // the next part starts at 71.
        return r + 11;
    }

    std::vector<KalSymbol> Symbols(const OmbraObject& object, int type, int32_t kalId)
    {
        KalSymbolFlags flags{v.m_showAsk, v.m_showMnr, v.m_showAlarm, v.m_showWied, v.m_showNotiz, v.m_showPrivat};
        return KalObjectSymbols(object, type, kalId, flags, true, false);
    }

    // Returns the y just below the bottom line: an event of two lines at y = 71 with r = 60 has
    // its line at 191, and the next one starts at 192.
    int Event(HDC dc, OmbraEreignis* e, int y, int w, int r)
    {
        int lines = std::max(1, int(e->GetNumberOfLines()));
        int bottom = y + lines * r;
        COLORREF background = kWhite;
        if (m_colours)
            background = COLORREF(v.m_kalender->GetColorEreignis(e));
        // Tested after the calendar colour so that grey wins for done events, also when colours
        // are switched off.
        if (e->GetErledigt() && v.m_completedDisplay == 1)
            background = kGrey;
        int x = 20;
        auto symbols = Symbols(*e, e->GetTyp(), v.m_kalender->GetBenutzerEreignis(e));
        for (const KalSymbol& s : symbols) {
            // Symbols are centred in the first row only, however many lines the event has: r = 60
            // and a symbol size of 32 leave 14 above.
            DrawBitmapDib(dc, x, y + (r - m_s) / 2, WORD(s.bitmap), 16, m_s);
            x += m_s;
        }
        // Symbols stay on the bare paper and the background begins 10 to the right of the last
        // one. Without symbols it begins at 11, next to the left border at 10.
        int textLeft = symbols.empty() ? 11 : x + 10;
        Fill(dc, textLeft, y, w - 10, bottom, background);
        // Only three sides are drawn; the bottom line of the event above, at y - 1, closes the
        // top.
        Line(dc, 10, y, 10, bottom);
        Line(dc, 10, bottom, w - 10, bottom);
        Line(dc, w - 10, bottom, w - 10, y);
        SelectObject(dc, TextFont(e->GetErledigt(), e->GetTyp()));
        RECT rect = {symbols.empty() ? 20 : textLeft, y + r / 6, w - 10, bottom - r / 6};
        Text(dc, e->GetText().GetS(), rect, DT_EXPANDTABS);
        return bottom + 1;
    }

    void Grid(HDC dc, const KalDayPrintPage& page, int y, int w, int h, int r)
    {
        // Counts at least one column, so that an empty calendar list still gives a valid column
        // width and the time scale is printed.
        int columns = std::max(1, int(m_calendars.size()));
        int c = KalDayPrintColumnWidth(w, r, columns);
        int mpr = v.m_frame.minutesPerRow;
        // A slot is one text row plus one pixel for its line.
        int p = r + 1;
        // Header row.
        Rectangle(dc, 10, y, w - 10, y + r + 1);
        Line(dc, 2 * r + 10, y, 2 * r + 10, y + r);
        SelectObject(dc, m_normal);
        for (size_t i = 0; i < m_calendars.size(); ++i) {
            int left = KalDayPrintColumnLeft(r, c, int(i));
            Line(dc, left, y, left, y + r);
            RECT rect = {left + 10, y, left + c - 10, y + r};
            Text(dc, m_calendars[i]->GetText().GetS(), rect, DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE);
        }
        // The grid starts on the bottom line of the header box, so the first slot needs no gap.
        // With r = 40, ten slots end at G + 410.
        int G = y + r;
        int first = m_plan.firstMinute;
        int slots = page.slotsPrinted;
        int gridBottom = G + slots * p;
        XDatum date = v.m_kalender->GetDatum();
        bool holiday = v.IsHoliday();
        auto yOf = [&](int minute) { return KalDayPrintMinuteY(G, minute, first, p, mpr); };
        // Cells: working-time colours first, then the lines over them.
        if (m_colours)
            for (size_t i = 0; i < m_calendars.size(); ++i) {
                OmbraBenutzer* kal = m_calendars[i];
                int left = KalDayPrintColumnLeft(r, c, int(i));
                // The whole column is greyed first and working hours are painted over it. On a
                // holiday, or without a valid first start time, it stays grey.
                Fill(dc, left, G, left + c, gridBottom, kGrey);
                XTime b1, e1, b2, e2;
                kal->GetArbeitszeit(date, b1, e1, b2, e2, v.m_kalender);
                if (holiday || !b1.IsValid())
                    continue;
                auto band = [&](XTime from, XTime to) {
                    if (!from.IsValid())
                        return;
                    // Working hours may reach beyond the printed range, so both edges are limited
                    // to the grid. A band wholly outside comes out empty or inverted and Fill
                    // skips it.
                    int top = std::max(G, yOf(KalTimeMinute(from))),
                        bottom = std::min(gridBottom, yOf(KalTimeMinute(to)));
                    Fill(dc, left, top, left + c, bottom, COLORREF(kal->GetFarbe()));
                };
                band(b1, e1);
                band(b2, e2);
            }
        for (int i = 0; i < slots; ++i) {
            // With first = 480 and 30 minutes per row, slot 3 stands for minute 570, which is
            // 9:30.
            int minute = first + i * mpr;
            int top = G + i * p;
            KalTimeLabel label = KalTimeLabelFor(minute, mpr, m_twelveHour);
            // Lines at full hours run through the hour column too; the others start to the right
            // of it, which leaves the hour one undivided field.
            Line(dc, label.fullHour ? 10 : r + 10, top, w - 10, top);
            if (label.kind == KalTimeLabel::Full) {
                SelectObject(dc, m_normal);
                TextOutA(dc, 20, top, label.left.c_str(), int(label.left.size()));
            } else if (label.kind == KalTimeLabel::Hour) {
                SelectObject(dc, m_title);
                TextOutA(dc, 20, top, label.left.c_str(), int(label.left.size()));
                SelectObject(dc, m_normal);
                TextOutA(dc, r + 20, top, label.right.c_str(), int(label.right.size()));
            } else {
                SelectObject(dc, m_normal);
                TextOutA(dc, r + 20, top, label.right.c_str(), int(label.right.size()));
            }
            for (size_t k = 0; k < m_calendars.size(); ++k) {
                int left = KalDayPrintColumnLeft(r, c, int(k));
                Line(dc, left, top, left, top + p);
                Line(dc, left, top + p, left + c, top + p);
            }
        }
        Line(dc, 10, G, 10, gridBottom);
        Line(dc, w - 10, G, w - 10, gridBottom);
        Line(dc, 10, gridBottom, w - 10, gridBottom);
        Line(dc, 2 * r + 10, G, 2 * r + 10, gridBottom);
        // Comes after the grid lines, because the filled boxes have to cover them.
        Appointments(dc, G, gridBottom, c, r, p);
        if (page.slotsLeftOut > 0) {
            char note[160];
            snprintf(note, sizeof note, "%d rows of the day did not fit on the page and are not printed.",
                     page.slotsLeftOut);
            SelectObject(dc, m_normal);
            // The note goes just under the grid, but never lower than h - r, so that a row of text
            // still fits on the page.
            TextOutA(dc, 20, std::min(gridBottom + 2, h - r), note, int(strlen(note)));
        }
    }

    void Appointments(HDC dc, int G, int gridBottom, int c, int r, int p)
    {
        int mpr = v.m_frame.minutesPerRow;
        int first = m_plan.firstMinute;
        // Clipping cuts appointments that begin before or end after the printed range. The + 1
        // keeps the bottom line of the grid, as the clip edge is exclusive. RestoreDC lifts the
        // clip and brings back the earlier font.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, 10, G, 100000, gridBottom + 1);
        for (size_t i = 0; i < m_calendars.size(); ++i) {
            OmbraBenutzer* kal = m_calendars[i];
            int left = KalDayPrintColumnLeft(r, c, int(i));
            // spans, boxes and termine share one index, so their order must not change between
            // here and the drawing loop.
            std::vector<KalMinuteSpan> spans;
            auto termine = v.ShownTermine(kal);
            for (OmbraTermin* t : termine)
                spans.push_back({KalTimeMinute(t->GetVon()), KalTimeMinute(t->GetBis())});
            auto boxes = KalLayoutColumns(spans, left, c);
            for (size_t a = 0; a < termine.size(); ++a) {
                OmbraTermin* t = termine[a];
                int start = spans[a].start, end = spans[a].end;
                int top = KalDayPrintMinuteY(G, start, first, p, mpr);
                int bottom = KalDayPrintMinuteY(G, end, first, p, mpr);
                if (bottom < G || top > gridBottom)
                    continue;
                bool done = t->GetErledigt() != 0;
                // Filled even when colours are off, so that the grid lines do not show through the
                // text.
                Fill(dc, boxes[a].left, top, boxes[a].right, bottom,
                     done && v.m_completedDisplay == 1 ? kGrey : kWhite);
                // Rectangle also fills with the selected brush; the null brush keeps the
                // background just painted. Stock objects need no deleting.
                HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
                Rectangle(dc, boxes[a].left, top, boxes[a].right, bottom);
                SelectObject(dc, oldBrush);
                RECT inner = {boxes[a].left + 3, top + 1, boxes[a].right - 3, bottom - 1};
                // Without permission for details, the box shows no symbols and no text, at most
                // the times added below.
                bool detail = v.m_kalender->IsToShowTerminDetail(t) != 0;
                int columns = 0;
                if (detail) {
                    auto symbols = Symbols(*t, t->GetTyp(), kal->GetId());
                    // Symbols run down the rows the box spans, then on to the next column: five
                    // symbols in two rows need (5 + 1) / 2 = 3 columns, and symbol 3 lands in
                    // column 1, row 1. At least one row is assumed, which avoids dividing by zero
                    // for short appointments.
                    int rows = std::max(1, (bottom - top) / p);
                    columns = (int(symbols.size()) + rows - 1) / rows;
                    for (size_t k = 0; k < symbols.size(); ++k)
                        DrawBitmapDib(dc, inner.left + int(k) / rows * m_s, inner.top + 1 + int(k) % rows * p,
                                      WORD(symbols[k].bitmap), 16, m_s);
                }
                std::string text;
                // Times are written out only when the rows cannot show them exactly: at 30 minutes
                // per row 9:15 to 10:00 gets them, 9:00 to 10:00 does not.
                if (start % mpr != 0 || end % mpr != 0)
                    text = std::string(v.m_texts.GetZeitText(t->GetVon()).GetS()) + "-" +
                           v.m_texts.GetZeitText(t->GetBis()).GetS() + ": ";
                if (detail)
                    text += t->GetText().GetS();
                SelectObject(dc, TextFont(done, t->GetTyp()));
                RECT rect = {inner.left + columns * m_s + (columns > 0 ? 1 : 0), inner.top, inner.right,
                             std::min<LONG>(inner.bottom, gridBottom)};
                Text(dc, text, rect, DT_WORDBREAK | DT_EXPANDTABS);
            }
        }
        RestoreDC(dc, saved);
    }

    KalDayView& v;
    bool m_colours, m_twelveHour;
    int m_first, m_last;
    std::vector<OmbraEreignis*> m_events;
    std::vector<OmbraBenutzer*> m_calendars;
    KalDayPrintPlan m_plan;
    int m_s = 16;
    HFONT m_title = nullptr, m_normal = nullptr, m_bold = nullptr, m_struckNormal = nullptr, m_struckBold = nullptr;
};

// Returns 1 for handled messages and 0 for the rest. The members change only on OK, so Cancel
// leaves the earlier options in force.
INT_PTR KalDayView::PrintOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        CheckDlgButton(dialog, kOnlyCurrentBox, m_printOnlyActual ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kColoursBox, m_printUseColors ? BST_CHECKED : BST_UNCHECKED);
        for (auto [id, minute] :
             {std::pair{kBeginPicker, m_printStartMinute}, std::pair{kEndPicker, m_printStopMinute}}) {
            HWND picker = GetDlgItem(dialog, id);
            SendMessageA(picker, DTM_SETFORMATA, 0, LPARAM(m_texts.GetTimePicture().c_str()));
            // The picker takes a complete date, so a fixed valid day accompanies the time. A
            // stored minute of 1440 is limited to 1439 and appears as 23:59.
            SYSTEMTIME time = {};
            time.wYear = 2000;
            time.wMonth = 1;
            time.wDay = 1;
            time.wHour = WORD(std::clamp(minute, 0, 1439) / 60);
            time.wMinute = WORD(std::clamp(minute, 0, 1439) % 60);
            SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&time));
        }
        return 1;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == 0) {
        if (LOWORD(wParam) == IDOK) {
            m_printOnlyActual = IsDlgButtonChecked(dialog, kOnlyCurrentBox) == BST_CHECKED;
            m_printUseColors = IsDlgButtonChecked(dialog, kColoursBox) == BST_CHECKED;
            SYSTEMTIME time = {};
            // If the picker reports no valid time, the earlier minute is kept.
            if (SendDlgItemMessageA(dialog, kBeginPicker, DTM_GETSYSTEMTIME, 0, LPARAM(&time)) == GDT_VALID)
                m_printStartMinute = time.wHour * 60 + time.wMinute;
            if (SendDlgItemMessageA(dialog, kEndPicker, DTM_GETSYSTEMTIME, 0, LPARAM(&time)) == GDT_VALID)
                m_printStopMinute = time.wHour * 60 + time.wMinute;
            // The choice holds for this view even without a delegate; it is then just not written
            // to the settings.
            if (m_delegate) {
                KalWindowSettings& settings = m_delegate->GetSettings();
                settings.SetOption("TagPrintOnlyActual", m_printOnlyActual);
                settings.SetOption("TagPrintUseColors", m_printUseColors);
                settings.SetOption("TagPrintStartMinute", m_printStartMinute);
                settings.SetOption("TagPrintStopMinute", m_printStopMinute);
            }
            EndDialog(dialog, 1);
            return 1;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return 1;
        }
    }
    return 0;
}

// Returns 0 on Cancel and 1 on OK, the values given to EndDialog.
int KalDayView::PrintOptionsDlg()
{
    HINSTANCE module = GetModuleHandleA(nullptr);
    RegisterKalDialogClass(module);
    // The date and time picker class has to be registered before the dialog is created, or its
    // controls cannot be made.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    // The modal dialog keeps dispatching messages, so refreshing is held back meanwhile; each
    // suspend needs the matching resume below.
    if (m_delegate)
        m_delegate->SuspendRefresh();
    INT_PTR result =
        DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_DAY_PRINT), m_window,
                        &KalDialogThunk<KalDayView, &KalDayView::PrintOptionsProc>, reinterpret_cast<LPARAM>(this));
    if (m_delegate)
        m_delegate->ResumeRefresh();
    return int(result);
}

std::unique_ptr<KalPrintout> KalDayView::MakePrintout()
{
    // LOCALE_ITIME yields "0" for a 12-hour clock. The preset "1" means 24 hours if the call
    // writes nothing.
    char clock[4] = "1";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ITIME, clock, sizeof clock);
    return std::make_unique<KalDayPrintout>(*this, m_printOnlyActual != 0, m_printUseColors != 0, m_printStartMinute,
                                            m_printStopMinute, clock[0] == '0');
}

void KalDayView::PrintDay()
{
    if (PrintOptionsDlg() == 0)
        return;
    auto printout = MakePrintout();
    KalPrintRun(m_window, *printout, GetModuleHandleA(nullptr));
}
