/*
 * Asks for the options of a week printout and draws the week, over several sheets if the plan says
 * so. KalPrintWeek leads: it checks the minutes per row, runs the options dialog on the caller's
 * record, builds a KalWeekPrintout and passes it to KalPrintRun. Prepare must come before
 * PrintPage, as it fixes the calendars and the plan that the drawing reads. Each PrintPage draws
 * the whole week again under a shifted origin, so the drawing methods use plan coordinates and
 * need not know the page. They share m_font, which Use replaces and PrintPage finally deletes.
 */
#include "KalWeekPrint.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "KalBitmapDrawing.h"
#include "KalDayLayout.h"
#include "KalDaySelection.h"
#include "KalDaySymbols.h"
#include "KalDialogThunks.h"
#include "KalWeekPrintTexts.h"
#include "KalWindowSettings.h"
#include "OmbraBenutzer.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "ResString.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Serves both for entries that are done (erledigtDisplay 1) and for the hours outside a calendar's
// working time.
constexpr COLORREF kGrey = RGB(128, 128, 128);

// Control ids of the options dialog; they have to agree with the template IDD_WEEK_PRINT.
enum {
    kOnlyCurrent = 1067,
    kColours = 1087,
    kEvents = 1068,
    kEventRows = 101,
    kSunday = 1070,
    kLandscape = 1071,
    kAcross = 1109,
    kDown = 1110,
    kBegin = 1003,
    kEnd = 1004,
    kOneLine = 1011,
    kTwoLines = 1012,
};

// LineTo leaves out the end pixel but moves the pen there, which Box uses to go on from corner to
// corner.
void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// Walks round all four corners back to the start, so the pixels at right and bottom belong to the
// box. Boxes from 0 to 20 and from 20 to 40 therefore share the line at 20.
void Box(HDC dc, int left, int top, int right, int bottom)
{
    Line(dc, left, top, right, top);
    LineTo(dc, right, bottom);
    LineTo(dc, left, bottom);
    LineTo(dc, left, top);
}

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    // An empty or reversed area is skipped. DrawCalendar counts on this when clamping a working
    // time to the grid leaves no height. Unlike Box, the fill stops short of right and bottom.
    if (right <= left || bottom <= top)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r = {left, top, right, bottom};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Text(HDC dc, const std::string& text, RECT rect, UINT flags)
{
    SetBkMode(dc, TRANSPARENT);
    // DT_NOPREFIX prints an ampersand in a name as it is, instead of underlining the letter after
    // it.
    DrawTextA(dc, text.c_str(), int(text.size()), &rect, flags | DT_NOPREFIX);
}

std::string Number(long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

// The state of one run of dialog 135.
class WeekPrintDialog {
public:
    WeekPrintDialog(KalWeekPrintOptions& options, int proposed, const std::string& picture, HINSTANCE module)
        : m_options(options), m_proposed(proposed), m_picture(picture), m_module(module)
    {
    }

    INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
    {
        if (message == WM_INITDIALOG) {
            Init(dialog);
            return 1;
        }
        if (message != WM_COMMAND)
            return 0;
        const int id = LOWORD(wParam);
        // The field for the number of event rows can be edited only while events are to be
        // printed; Init sets the same state at the start.
        if (id == kEvents && HIWORD(wParam) == BN_CLICKED) {
            EnableWindow(GetDlgItem(dialog, kEventRows), IsDlgButtonChecked(dialog, kEvents) == BST_CHECKED);
            return 1;
        }
        // Clicks, Enter and Esc arrive with code 0. Change notices of the other controls carry
        // other codes and stay unhandled.
        if (HIWORD(wParam) != 0)
            return 0;
        if (id == IDOK) {
            // While Read refuses a number the dialog stays open, with the focus on the field
            // concerned.
            if (Read(dialog))
                EndDialog(dialog, 1);
            return 1;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, 0);
            return 1;
        }
        return 0;
    }

private:
    void Init(HWND dialog)
    {
        auto check = [dialog](int id, int on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); };
        check(kOnlyCurrent, m_options.onlyCurrent);
        check(kColours, m_options.useColours);
        check(kEvents, m_options.printEvents);
        check(kSunday, m_options.sunday);
        check(kLandscape, m_options.landscape);
        check(kOneLine, m_options.oneLine);
        // The two choices are set as opposites, so Read needs to look at kOneLine alone.
        check(kTwoLines, !m_options.oneLine);
        // The field starts with the proposed number, not with the eventRows of the options.
        SetDlgItemTextA(dialog, kEventRows, Number(m_proposed).c_str());
        EnableWindow(GetDlgItem(dialog, kEventRows), m_options.printEvents != 0);
        SetDlgItemTextA(dialog, kAcross, Number(m_options.pagesAcross).c_str());
        SetDlgItemTextA(dialog, kDown, Number(m_options.pagesDown).c_str());
        for (auto [id, minute] :
             {std::pair{int(kBegin), m_options.firstMinute}, std::pair{int(kEnd), m_options.lastMinute}}) {
            HWND picker = GetDlgItem(dialog, id);
            SendMessageA(picker, DTM_SETFORMATA, 0, LPARAM(m_picture.c_str()));
            SYSTEMTIME time = {};
            // The picker takes a SYSTEMTIME only with a valid date, so some date has to be given;
            // Read uses the hour and minute alone.
            time.wYear = 1990;
            time.wMonth = 1;
            time.wDay = 1;
            // The clamp keeps the hour below 24: 1440, the end of the day, is shown as 23:59,
            // while 510 is shown as 8:30.
            time.wHour = WORD(std::clamp(minute, 0, 1439) / 60);
            time.wMinute = WORD(std::clamp(minute, 0, 1439) % 60);
            SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&time));
        }
    }

    static std::string Item(HWND dialog, int id)
    {
        // Holds 99 characters and the closing zero; longer input is cut, and a failed call leaves
        // the text empty.
        char text[100] = {};
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }

    void Refuse(HWND dialog, int textId, int bound, int focus)
    {
        const std::string text = FormatResString(m_module, textId, {Number(bound)});
        MessageBoxA(dialog, text.c_str(), LoadResString(m_module, IDS_WEEK_PRINT_REFUSED_CAPTION).c_str(),
                    MB_ICONEXCLAMATION);
        // Set after the message box has closed, because closing it gives the focus back to the
        // dialog.
        SetFocus(GetDlgItem(dialog, focus));
    }

    // Every option read back; false (and nothing changed) while a number is refused.
    bool Read(HWND dialog)
    {
        const int events = IsDlgButtonChecked(dialog, kEvents) == BST_CHECKED;
        long rows = 0, across = 0, down = 0;
        // The rows are checked only while events are ticked, so whatever stands in the disabled
        // field cannot block OK. 0 rows are allowed here, whereas the page counts below start at
        // 1.
        if (events && !KalReadPrintNumber(Item(dialog, kEventRows), 0, kKalWeekPrintMaxEventRows, rows)) {
            Refuse(dialog, IDS_WEEK_PRINT_BAD_EVENT_ROWS, kKalWeekPrintMaxEventRows, kEventRows);
            return false;
        }
        if (!KalReadPrintNumber(Item(dialog, kAcross), 1, kKalWeekPrintMaxPages, across)) {
            Refuse(dialog, IDS_WEEK_PRINT_BAD_PAGES, kKalWeekPrintMaxPages, kAcross);
            return false;
        }
        if (!KalReadPrintNumber(Item(dialog, kDown), 1, kKalWeekPrintMaxPages, down)) {
            Refuse(dialog, IDS_WEEK_PRINT_BAD_PAGES, kKalWeekPrintMaxPages, kDown);
            return false;
        }
        // From here on nothing can be refused. The options are written only after all the numbers
        // have passed, so they never hold half of an input.
        m_options.onlyCurrent = IsDlgButtonChecked(dialog, kOnlyCurrent) == BST_CHECKED;
        m_options.useColours = IsDlgButtonChecked(dialog, kColours) == BST_CHECKED;
        m_options.printEvents = events;
        m_options.eventRows = events ? int(rows) : 0;
        m_options.sunday = IsDlgButtonChecked(dialog, kSunday) == BST_CHECKED;
        m_options.landscape = IsDlgButtonChecked(dialog, kLandscape) == BST_CHECKED;
        m_options.pagesAcross = int(across);
        m_options.pagesDown = int(down);
        m_options.oneLine = IsDlgButtonChecked(dialog, kOneLine) == BST_CHECKED;
        SYSTEMTIME time = {};
        // A picker that reports no valid time leaves the minute as it was. 8:30 is stored as 8 *
        // 60 + 30 = 510.
        if (SendDlgItemMessageA(dialog, kBegin, DTM_GETSYSTEMTIME, 0, LPARAM(&time)) == GDT_VALID)
            m_options.firstMinute = time.wHour * 60 + time.wMinute;
        if (SendDlgItemMessageA(dialog, kEnd, DTM_GETSYSTEMTIME, 0, LPARAM(&time)) == GDT_VALID)
            m_options.lastMinute = time.wHour * 60 + time.wMinute;
        return true;
    }

    // The caller's own record, not a copy: what Read stores is seen by KalPrintWeek as soon as the
    // dialog ends.
    KalWeekPrintOptions& m_options;
    int m_proposed;
    std::string m_picture;
    HINSTANCE m_module;
};

}   // namespace

// Neither sunday nor eventRows comes from the settings: KalPrintWeek takes sunday from its source,
// and the dialog supplies the rows. A key changed here has to change in KalStoreWeekPrintOptions
// too.
KalWeekPrintOptions KalWeekPrintOptionsFrom(const KalWindowSettings& s)
{
    KalWeekPrintOptions o;
    o.onlyCurrent = s.Option("WochPrintOnlyActual");
    o.useColours = s.Option("WochPrintUseColors");
    o.printEvents = s.Option("WochPrintEreignisse");
    o.landscape = s.Option("WochPrintQuerformat");
    o.firstMinute = s.Option("WochPrintStartMinute");
    o.lastMinute = s.Option("WochPrintStopMinute");
    o.pagesAcross = s.Option("WochPrintSeitenX");
    o.pagesDown = s.Option("WochPrintSeitenY");
    o.oneLine = s.Option("WochPrintOneRow");
    return o;
}

// KalPrintWeek does not call this; a caller that wants the choices kept has to store them after
// the run.
void KalStoreWeekPrintOptions(KalWindowSettings& s, const KalWeekPrintOptions& o)
{
    s.SetOption("WochPrintOnlyActual", o.onlyCurrent);
    s.SetOption("WochPrintUseColors", o.useColours);
    s.SetOption("WochPrintEreignisse", o.printEvents);
    s.SetOption("WochPrintQuerformat", o.landscape);
    s.SetOption("WochPrintStartMinute", o.firstMinute);
    s.SetOption("WochPrintStopMinute", o.lastMinute);
    s.SetOption("WochPrintSeitenX", o.pagesAcross);
    s.SetOption("WochPrintSeitenY", o.pagesDown);
    s.SetOption("WochPrintOneRow", o.oneLine);
}

int KalWeekPrintDialog(HWND owner, HINSTANCE module, KalWeekPrintOptions& options, int proposedEventRows,
                       const std::string& timePicture)
{
    RegisterKalDialogClass(module);
    // The time pickers need their window class before the dialog is created, otherwise its
    // creation fails.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    // The state can live on the stack, since DialogBoxParamA returns only after the dialog has
    // closed.
    WeekPrintDialog state(options, proposedEventRows, timePicture, module);
    return int(DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_WEEK_PRINT), owner,
                               &KalDialogThunk<WeekPrintDialog, &WeekPrintDialog::Proc>, LPARAM(&state)));
}

// ---- the printout ------------------------------------------------------------------------------

namespace {

// With onlyCurrent the current calendar is taken even if its GetShow is off, and the list is empty
// when there is none. The pointers are borrowed from kalender, which must outlive the printing.
std::vector<const OmbraBenutzer*> PrintedCalendars(const OmbraKalender& kalender, int onlyCurrent)
{
    std::vector<const OmbraBenutzer*> list;
    if (onlyCurrent) {
        if (const OmbraBenutzer* current = kalender.GetAktBenutzer())
            list.push_back(current);
        return list;
    }
    for (const OmbraBenutzer* k = kalender.GetBenutzer(); k; k = k->GetNext())
        if (k->GetShow())
            list.push_back(k);
    return list;
}

// Chooses the events of one weekday (0 to 6) both for the proposal in the dialog and for the
// drawing, so the two count by the same rule. A missing list or kalender gives no events.
std::vector<const OmbraEreignis*> EventsOf(const KalWeekPrintSource& source, int onlyCurrent, int weekday)
{
    std::vector<const OmbraEreignis*> printed;
    const KalEreignisList* list = source.events[size_t(weekday)];
    if (!list || !source.kalender)
        return printed;
    const OmbraBenutzer* current = source.kalender->GetAktBenutzer();
    for (const auto& e : *list) {
        // With onlyCurrent, belonging to the current calendar is enough and a done event stays in
        // the list. Otherwise IsToShowEreignis decides, and erledigtDisplay 2 tells it to leave
        // done events out.
        const bool shown = onlyCurrent ? current && e->GetIdList().IsIdIn(current->GetId())
                                       : source.kalender->IsToShowEreignis(e.get(), source.erledigtDisplay != 2) != 0;
        if (shown)
            printed.push_back(e.get());
    }
    return printed;
}

}   // namespace

// Days with 3, 0 and 5 events give 5; a week without events gives 0.
int KalWeekPrintFullestDay(const KalWeekPrintSource& source, int onlyCurrent)
{
    int most = 0;
    for (int day = 0; day < 7; ++day)
        most = std::max(most, int(EventsOf(source, onlyCurrent, day).size()));
    return most;
}

KalWeekPrintout::KalWeekPrintout(const KalWeekPrintSource& source, const KalWeekPrintOptions& options, HINSTANCE module,
                                 bool twelveHour)
    : m_source(source), m_options(options), m_module(module), m_twelveHour(twelveHour)
{
}

KalWeekPrintout::~KalWeekPrintout()
{
    // PrintPage sets m_font back to null at its end, so this frees only the font of a page that
    // was left early.
    if (m_font)
        DeleteObject(m_font);
}

int KalWeekPrintout::Prepare(HDC, int width, int height)
{
    // The calendars come first because the plan divides the day by their number.
    m_calendars = m_source.kalender ? PrintedCalendars(*m_source.kalender, m_options.onlyCurrent)
                                    : std::vector<const OmbraBenutzer*>{};
    m_plan = KalPlanWeekPrint(width, height, m_options, int(m_calendars.size()), m_source.minutesPerRow);
    // A refused plan answers 0 pages, so KalPrintDocument calls no PrintPage.
    return m_plan.refusal == KalWeekPrintRefusal::None ? m_plan.Pages() : 0;
}

// The caller owns the font and normally gives it to Use. The negative height asks for the height
// of the characters rather than of their cell. Needs the plan, so it works only after Prepare.
HFONT KalWeekPrintout::Font(int weight, int strikeOut)
{
    // Made per change of weight or strike-out; the one before goes at once.
    HFONT font =
        CreateFontA(-m_plan.fontHeight, 0, 0, 0, weight, 0, 0, strikeOut ? TRUE : FALSE, ANSI_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    return font;
}

void KalWeekPrintout::PrintPage(HDC dc, int page, int, int)
{
    if (m_plan.refusal != KalWeekPrintRefusal::None)
        return;
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    m_font = Font(FW_NORMAL, 0);
    HGDIOBJ oldFont = SelectObject(dc, m_font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    // The shifted origin brings this sheet's part of the week onto the paper, and the device cuts
    // off the rest. The old origin is kept because SetViewportOrgEx replaces it instead of adding
    // to it.
    POINT oldOrigin;
    SetViewportOrgEx(dc, m_plan.OriginX(page), m_plan.OriginY(page), &oldOrigin);
    DrawWeek(dc);
    SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    // The old objects go back first, since GDI does not delete a pen or font that is still
    // selected. By now m_font is whichever font Use set last, not the one made above.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    DeleteObject(m_font);
    m_font = nullptr;
}

namespace {

// Selects a new font into the DC and deletes the one that was selected before (ours).
void Use(HDC dc, HFONT& current, HFONT font)
{
    // Selecting before deleting matters: the old font must be out of the device context to be
    // deleted.
    SelectObject(dc, font);
    if (current)
        DeleteObject(current);
    current = font;
}

}   // namespace

// Each block is a strip of days with a time column of its own. The index i is the day's column in
// the strip, the stored value its weekday.
void KalWeekPrintout::DrawWeek(HDC dc)
{
    for (size_t b = 0; b < m_plan.blocks.size(); ++b) {
        DrawTimeColumn(dc, int(b));
        for (size_t i = 0; i < m_plan.blocks[b].size(); ++i)
            DrawDay(dc, int(b), int(i), m_plan.blocks[b][i]);
    }
}

void KalWeekPrintout::DrawTimeColumn(HDC dc, int b)
{
    const KalWeekPrintPlan& p = m_plan;
    const int h = p.h, w = p.timeWidth, top = p.BlockTop(b);
    Box(dc, 0, top, w, top + h);
    // The week number stands in the first block only; the corner of the others stays empty.
    if (b == 0) {
        Use(dc, m_font, Font(FW_BOLD, 0));
        const std::string week = Number(m_source.date.GetWeekOfYear());
        Text(dc, week, RECT{0, top, w, top + h}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    for (int i = 0; i < p.eventRows; ++i)
        Box(dc, 0, p.EventRowTop(b, i), w, p.EventRowTop(b, i) + h);
    Box(dc, 0, p.NameRowTop(b), w, p.NameRowTop(b) + h);
    Line(dc, 0, p.SlotTop(b, 0), 0, p.GridBottom(b));
    Line(dc, w, p.SlotTop(b, 0), w, p.GridBottom(b));
    Line(dc, 0, p.GridBottom(b), w, p.GridBottom(b));
    for (int slot = 0; slot < p.slots; ++slot) {
        // With firstMinute 480 and 30 minutes per row, slot 3 begins at 570, which is 9:30.
        const int minute = p.firstMinute + slot * p.minutesPerRow;
        const int y = p.SlotTop(b, slot);
        const KalWeekPrintLabel label = KalWeekPrintTimeLabel(minute, p.minutesPerRow, m_twelveHour);
        // The line of a full hour crosses the whole column. The others start at h, which leaves
        // the space under the hour label open.
        Line(dc, minute % 60 == 0 ? 0 : h, y, w, y);
        if (!label.left.empty()) {
            Use(dc, m_font, Font(label.leftBold ? FW_BOLD : FW_NORMAL, 0));
            // A plain label with nothing to its right may use the whole column; otherwise it keeps
            // to the first h pixels, as the right label starts at h + 2.
            const RECT left = {2, y, label.right.empty() && !label.leftBold ? w : h, y + h};
            Text(dc, label.left, left, DT_SINGLELINE | DT_VCENTER);
        }
        if (!label.right.empty()) {
            Use(dc, m_font, Font(FW_NORMAL, 0));
            Text(dc, label.right, RECT{h + 2, y, w, y + h}, DT_SINGLELINE | DT_VCENTER);
        }
    }
}

std::vector<const OmbraEreignis*> KalWeekPrintout::PrintedEvents(int weekday) const
{
    return EventsOf(m_source, m_options.onlyCurrent, weekday);
}

void KalWeekPrintout::DrawDay(HDC dc, int b, int index, int weekday)
{
    const KalWeekPrintPlan& p = m_plan;
    const int h = p.h, left = p.DayLeft(index), right = left + p.dayWidth, top = p.BlockTop(b);
    // Goes back to day 0 of the week and then forward: from a date with day of week 3, weekday 5
    // is two days later.
    const XDatum date = m_source.date - m_source.date.GetDayOfWeek() + weekday;
    OmbraKalender* kalender = m_source.kalender;
    const String holiday =
        kalender ? kalender->GetFeierTagName(date, m_source.holidayCountry, m_source.holidayState) : String("");
    Box(dc, left, top, right, top + h);
    Use(dc, m_font, Font(FW_BOLD, 0));
    const std::string header =
        KalWeekPrintDayHeader(date.GetDay(), date.GetMonth(), XDatum::GetWeekDayName(weekday), holiday.GetS());
    // The text is inset by a third of the row on both sides, 10 pixels when h is 30.
    Text(dc, header, RECT{left + h / 3, top, right - h / 3, top + h}, DT_VCENTER | DT_EXPANDTABS | DT_SINGLELINE);

    DrawEvents(dc, b, left, weekday);

    // The name row and the slot rows; with calendars, their columns draw into them.
    Box(dc, left, p.NameRowTop(b), right, p.NameRowTop(b) + h);
    Line(dc, right, p.SlotTop(b, 0), right, p.GridBottom(b));
    Line(dc, left, p.GridBottom(b), right, p.GridBottom(b));
    // Without calendars the slot lines and the left edge are drawn here; otherwise DrawCalendar
    // draws them for each of its columns.
    if (m_calendars.empty()) {
        for (int slot = 0; slot < p.slots; ++slot)
            Line(dc, left, p.SlotTop(b, slot), right, p.SlotTop(b, slot));
        Line(dc, left, p.SlotTop(b, 0), left, p.GridBottom(b));
        return;
    }
    for (size_t k = 0; k < m_calendars.size(); ++k)
        DrawCalendar(dc, b, p.KalLeft(index, int(k)), weekday, *m_calendars[k]);
}

void KalWeekPrintout::DrawEvents(HDC dc, int b, int left, int weekday)
{
    const KalWeekPrintPlan& p = m_plan;
    const int h = p.h, s = p.symbolSize, right = left + p.dayWidth;
    const std::vector<const OmbraEreignis*> events = PrintedEvents(weekday);
    const KalWeekEventRows rows = KalWeekPrintEventRows(int(events.size()), p.eventRows);
    const KalSymbolFlags flags{m_source.showAsk,  m_source.showMnr,   m_source.showAlarm,
                               m_source.showWied, m_source.showNotiz, m_source.showPrivat};
    // Runs over all planned rows, not just the filled ones, so that days with few events still get
    // their empty boxes.
    for (int i = 0; i < p.eventRows; ++i) {
        const int top = p.EventRowTop(b, i);
        if (i < rows.shown) {
            // An event can exist here only if m_source.kalender is set, because EventsOf returns
            // none without it; the calls below rely on that.
            const OmbraEreignis& e = *events[size_t(i)];
            COLORREF background = kWhite;
            if (m_options.useColours)
                background = COLORREF(m_source.kalender->GetColorEreignis(&e));
            // Grey replaces the calendar's colour for done events, but only while colours are on.
            // With colours off the row stays white.
            if (m_options.useColours && e.GetErledigt() && m_source.erledigtDisplay == 1)
                background = kGrey;
            // Filled before the box and the text, which would otherwise be painted over.
            Fill(dc, left, top, right, top + h, background);
            int x = left + 2;
            for (const KalSymbol& symbol :
                 KalObjectSymbols(e, e.GetTyp(), m_source.kalender->GetBenutzerEreignis(&e), flags, true, false)) {
                if (symbol.bitmap && s > 0)
                    DrawBitmapDib(dc, x, top + (h - s) / 2, WORD(symbol.bitmap), 16, s);
                // A symbol without a bitmap still takes up its width, so the ones after it keep
                // their place.
                x += s;
            }
            // Done events are struck out only with erledigtDisplay 0; with 1 the grey background
            // marks them instead.
            Use(dc, m_font,
                Font(e.GetTyp() == 1 ? FW_BOLD : FW_NORMAL, e.GetErledigt() && m_source.erledigtDisplay == 0));
            // In the last shown row, when there are more events, the text stops 10 pixels before
            // the edge to make room for the 7 pixel mark that starts at right - 9.
            Text(dc, e.GetText().GetS(), RECT{x + 2, top, right - (rows.more && i == rows.shown - 1 ? 10 : 1), top + h},
                 DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER);
            if (rows.more && i == rows.shown - 1)
                DrawBitmapDib(dc, right - 9, top + (h - 7) / 2, IDB_WEEK_PRINT_MORE, 7, 7);
        }
        Box(dc, left, top, right, top + h);
    }
}

void KalWeekPrintout::DrawCalendar(HDC dc, int b, int left, int weekday, const OmbraBenutzer& kal)
{
    const KalWeekPrintPlan& p = m_plan;
    const int h = p.h, s = p.symbolSize, K = p.kalWidth, right = left + K;
    const int gridTop = p.SlotTop(b, 0), gridBottom = p.GridBottom(b);
    // Not null here: DrawDay calls this only for calendars that Prepare took from this very
    // object.
    OmbraKalender* kalender = m_source.kalender;
    const XDatum date = m_source.date - m_source.date.GetDayOfWeek() + weekday;

    Use(dc, m_font, Font(FW_NORMAL, 0));
    Line(dc, left, p.NameRowTop(b), left, p.NameRowTop(b) + h);
    Text(dc, kal.GetText().GetS(), RECT{left + 2, p.NameRowTop(b), right - 2, p.NameRowTop(b) + h},
         DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER);

    if (m_options.useColours) {
        // The whole column turns grey first and the working time is painted over it. A holiday, or
        // a day whose first period has no valid start, therefore stays grey throughout.
        Fill(dc, left, gridTop, right, gridBottom, kGrey);
        XTime b1, e1, b2, e2;
        kal.GetArbeitszeit(date, b1, e1, b2, e2, kalender);
        const bool holiday =
            kalender->GetFeierTagName(date, m_source.holidayCountry, m_source.holidayState).Length() > 0;
        if (!holiday && b1.IsValid()) {
            auto band = [&](XTime from, XTime to) {
                if (!from.IsValid() || !to.IsValid())
                    return;
                // Clamped to the grid so that work before or after the printed hours does not
                // colour the rows around it. If gridTop is 100 and the period ends at y 80, top
                // becomes 100 and Fill draws nothing.
                Fill(dc, left, std::max(gridTop, p.MinuteY(b, KalTimeMinute(from))), right,
                     std::min(gridBottom, p.MinuteY(b, KalTimeMinute(to))), COLORREF(kal.GetFarbe()));
            };
            band(b1, e1);
            band(b2, e2);
        }
    }
    // The lines follow the fills, which would cover them.
    for (int slot = 0; slot < p.slots; ++slot)
        Line(dc, left, p.SlotTop(b, slot), right, p.SlotTop(b, slot));
    Line(dc, left, gridTop, left, gridBottom);

    // The appointments, clipped to the column's slot rows.
    const KalTerminList* list = m_source.termine[size_t(weekday)];
    if (!list || K <= 0)
        return;
    const int showDone = m_source.erledigtDisplay != 2;
    std::vector<const OmbraTermin*> shown;
    for (const auto& t : *list)
        if (kalender->IsToShowTermin(t.get(), &kal, showDone))
            shown.push_back(t.get());
    std::vector<std::pair<int, int>> boxes;
    // Boxes and shown are matched by index, so layoutDay has to answer in the order of the
    // appointments filtered above. The drawing loop stops at the shorter of the two.
    if (m_source.layoutDay) {
        boxes = m_source.layoutDay(weekday, kal, left, K);
    } else {
        std::vector<KalMinuteSpan> spans;
        for (const OmbraTermin* t : shown)
            spans.push_back({KalTimeMinute(t->GetVon()), KalTimeMinute(t->GetBis())});
        for (const KalColumnBox& box : KalLayoutColumns(spans, left, K))
            boxes.push_back({box.left, box.right});
    }
    const int saved = SaveDC(dc);
    // The extra pixel lets the right and bottom borders through, as a clip rectangle leaves out
    // its own right and bottom edge.
    IntersectClipRect(dc, left, gridTop, right + 1, gridBottom + 1);
    const KalSymbolFlags flags{m_source.showAsk,  m_source.showMnr,   m_source.showAlarm,
                               m_source.showWied, m_source.showNotiz, m_source.showPrivat};
    for (size_t i = 0; i < shown.size() && i < boxes.size(); ++i) {
        const OmbraTermin& t = *shown[i];
        const int start = KalTimeMinute(t.GetVon()), end = KalTimeMinute(t.GetBis());
        const int top = p.MinuteY(b, start), bottom = p.MinuteY(b, end);
        const int boxLeft = boxes[i].first, boxRight = boxes[i].second;
        // Unlike events, appointments turn grey when done even with colours off; the others stand
        // white on the coloured column.
        Fill(dc, boxLeft, top, boxRight, bottom, t.GetErledigt() && m_source.erledigtDisplay == 1 ? kGrey : kWhite);
        Box(dc, boxLeft, top, boxRight, bottom);
        const RECT inner = {boxLeft + 2, top + 1, boxRight - 2, bottom - 1};
        // Without detail neither symbols nor the appointment's text are drawn. The box then shows
        // its times at most.
        const bool detail = kalender->IsToShowTerminDetail(&t) != 0;
        int textLeft = inner.left;
        if (detail) {
            const std::vector<KalSymbol> symbols = KalObjectSymbols(t, t.GetTyp(), kal.GetId(), flags, true, false);
            const int m = KalWeekPrintSymbolColumns(int(symbols.size()), int(inner.bottom - inner.top), h);
            // The symbols fill m columns row by row, each row one line height tall. With m = 2, s
            // = 16 and h = 20, the symbol with k = 3 sits 16 to the right and 20 down.
            for (size_t k = 0; k < symbols.size(); ++k)
                if (symbols[k].bitmap && s > 0)
                    DrawBitmapDib(dc, inner.left + int(k) % m * s, inner.top + int(k) / m * h, WORD(symbols[k].bitmap),
                                  16, s);
            // The text starts beside the symbol columns with a gap of one pixel: m = 2 and s = 16
            // move it by 33. Without symbol columns it does not move.
            textLeft += m * s + (m > 0 ? 1 : 0);
        }
        std::string text;
        // The times are written out only when the box's edges do not both meet row lines, where
        // the time column would already tell them.
        if (!p.OnRowBoundary(start) || !p.OnRowBoundary(end)) {
            const auto time = [this](XTime value) {
                if (m_source.timeText)
                    return m_source.timeText(value);
                // The fallback without timeText is the 24 hour form: minute 550 becomes 09:10.
                const int minute = KalTimeMinute(value);
                char text[16];
                std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
                return std::string(text);
            };
            text = time(t.GetVon()) + "-" + time(t.GetBis()) + ": ";
        }
        if (detail)
            text += t.GetText().GetS();
        if (!text.empty()) {
            Use(dc, m_font,
                Font(t.GetTyp() == 1 ? FW_BOLD : FW_NORMAL, t.GetErledigt() && m_source.erledigtDisplay == 0));
            // Ends the text at the grid's bottom when the box reaches further. The cast is there
            // because std::min needs two equal types and a RECT member is a LONG.
            RECT rect = {textLeft, inner.top, inner.right, std::min(int(inner.bottom), gridBottom)};
            Text(dc, text, rect, DT_WORDBREAK | DT_EXPANDTABS);
        }
    }
    RestoreDC(dc, saved);
}

// Writes the dialog's choices into the caller's options, where they remain even if the print
// dialog is cancelled afterwards.
int KalPrintWeek(HWND owner, HINSTANCE module, KalWeekPrintOptions& options, const KalWeekPrintSource& source)
{
    // Checked before anything else, since the plan and the time labels are built on this number
    // and a row must last at least a minute.
    if (source.minutesPerRow < 1) {
        MessageBoxA(owner, LoadResString(module, IDS_WEEK_PRINT_BAD_MINUTES).c_str(),
                    LoadResString(module, IDS_WEEK_PRINT_REFUSED_CAPTION).c_str(), MB_ICONSTOP);
        return 0;
    }
    options.sunday = source.sunday;
    // The proposal is counted before the dialog opens, with onlyCurrent as the caller passed it.
    if (!KalWeekPrintDialog(owner, module, options, KalWeekPrintFullestDay(source, options.onlyCurrent),
                            source.timePicture))
        return 0;
    char clock[9] = "1";
    // Windows answers "0" for a 12 hour clock and "1" for 24 hours; if the query fails, 24 hours
    // are assumed.
    if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ITIME, clock, sizeof clock))
        clock[0] = '1';
    KalWeekPrintout printout(source, options, module, clock[0] == '0');
    KalPrintJob job;
    job.documentName = "Qu-Kalender";
    job.waitCaption = LoadResString(module, IDS_WEEK_PRINT_WAIT_CAPTION);
    job.waitMessage = LoadResString(module, IDS_WEEK_PRINT_WAIT_MESSAGE);
    // Never 0, so SetOrientation always runs and the choice made in the options dialog wins over
    // the one in the print dialog.
    job.orientation = options.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    return KalPrintRun(owner, printout, job);
}
