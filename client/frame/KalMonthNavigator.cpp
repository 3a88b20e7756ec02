/*
 * Shows a grid of month sheets with the marked days, the selected day and today, and lets the user
 * pick a date by mouse or keyboard. Paint measures the window and hands the layout to m_sheets;
 * hit testing and the invalidation of single days rely on that same object. A choice made here
 * runs through Select, which reports it to the delegate, while SetDatum takes over a date from
 * outside and reports nothing. Marks come from m_marks, which may lock the tables while a paint
 * reads them, so Paint ends by releasing that lock.
 */
#include "KalMonthNavigator.h"

#include <cstdio>
#include <string>

#include "ClientTexts.h"
#include "KalBitmapDrawing.h"
#include "KalCommandIds.h"
#include "KalWindow.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "ResString.h"
#include "SubTransaction.h"

namespace {

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// FillRect leaves out the right and bottom edges, so areas that share a coordinate meet without
// overlapping.
void Fill(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    RECT r = {left, top, right, bottom};
    FillRect(dc, &r, brush);
}

void Line(HDC dc, HPEN pen, const POINT* points, int count)
{
    // The former pen is put back because GDI does not delete a pen that is still selected, and
    // PaintTools deletes its pens after the paint.
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, points, count);
    SelectObject(dc, old);
}

XDatum Today()
{
    // Local time, so the day changes at the user's own midnight.
    SYSTEMTIME now;
    GetLocalTime(&now);
    return XDatum(now.wDay, now.wMonth, now.wYear);
}

// The drawing objects of one paint, deleted with it.
struct PaintTools {
    HPEN white = CreatePen(PS_SOLID, 1, kWhite);
    HPEN black = CreatePen(PS_SOLID, 1, kBlack);
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HPEN red = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    HBRUSH faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HBRUSH whiteBrush = CreateSolidBrush(kWhite);
    HBRUSH blackBrush = CreateSolidBrush(kBlack);
    HBRUSH blueBrush = CreateSolidBrush(kBlue);
    ~PaintTools()
    {
        for (HGDIOBJ o : {HGDIOBJ(white), HGDIOBJ(black), HGDIOBJ(shadow), HGDIOBJ(face), HGDIOBJ(red),
                          HGDIOBJ(faceBrush), HGDIOBJ(whiteBrush), HGDIOBJ(blackBrush), HGDIOBJ(blueBrush)})
            DeleteObject(o);
    }
};

// PaintSheet uses the pointer without a test, so it may be called just while Paint has it set.
PaintTools* g_tools = nullptr;   // the tools of the paint running on the user-interface thread

}   // namespace

KalMonthNavigator::KalMonthNavigator(OmbraKalender* kalender) : KalNavigatorPane(kalender), m_marks(*kalender)
{
    // The engine's date decides the first selection, and today stands in when that date is
    // invalid, so the sheets begin with a real month.
    m_selected = kalender->GetDatum();
    if (!m_selected.IsValid())
        m_selected = Today();
    m_sheets.SetFirst(m_selected.GetMonth(), m_selected.GetYear());
}

KalMonthNavigator::~KalMonthNavigator()
{
    // A second EndPaint in the destructor of m_marks does nothing, because this one has reset the
    // lock flag.
    m_marks.EndPaint();
}

HWND KalMonthNavigator::Create(HWND parent, int x, int y, int width, int height, int childId)
{
    HWND hwnd = KalWinWindow::Create(parent, x, y, width, height, childId);
    if (!hwnd)
        return nullptr;
    ReadMarkSettings();
    FinishCreate();
    return hwnd;
}

void KalMonthNavigator::ReadMarkSettings()
{
    // Without a delegate the defaults of KalMarkOptions stay in force: mode 1 with both kinds
    // shown.
    if (!m_delegate)
        return;
    const KalWindowSettings& settings = m_delegate->GetSettings();
    KalMarkOptions options;
    options.mode = settings.Option("DayTabShowMode");
    options.showTermin = settings.Option("DayTabShowTermin") != 0;
    options.showEreignis = settings.Option("DayTabShowEreignis") != 0;
    m_marks.SetOptions(options);
}

void KalMonthNavigator::ExecuteCommand(int command)
{
    if (command == IDM_PRINT && m_delegate) {
        // Printing is done by the day view, which is reloaded first so that it prints current
        // data. Without a day view the command ends here and does not reach the base class.
        if (KalDayPane* day = m_delegate->GetDayView()) {
            day->Reload(0, 0);
            day->ExecuteCommand(IDM_PRINT);
        }
        return;
    }
    KalWinWindow::ExecuteCommand(command);
}

int KalMonthNavigator::IsCommandEnabled(int command)
{
    if (command == IDM_PRINT)
        return 1;
    return KalWinWindow::IsCommandEnabled(command);
}

void KalMonthNavigator::Reload(int, int32_t)
{
    ReadMarkSettings();   // the display properties may have changed them
    // SetOptions has already emptied the cache when there is a delegate; this covers the case in
    // which ReadMarkSettings returned early.
    m_marks.Clear();
    ShowSelectedMonth();
    if (m_window)
        InvalidateRect(m_window, nullptr, TRUE);
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

void KalMonthNavigator::SetDatum(XDatum date)
{
    // Select stores the date before it tells the delegate, so a call that comes back with the same
    // date ends here.
    if (date == m_selected)
        return;
    // The old cell has to be invalidated before m_selected is overwritten, or the former highlight
    // would stay on the screen.
    InvalidateDay(m_selected);
    m_selected = date;
    InvalidateDay(m_selected);
    ShowSelectedMonth();
}

void KalMonthNavigator::MarksChanged(int eventsChanged, int appointmentsChanged)
{
    if (m_marks.MarksChanged(eventsChanged, appointmentsChanged))
        Reload(0, 0);
}

void KalMonthNavigator::MonthChanged(XDatum date, int eventsChanged, int appointmentsChanged)
{
    if (m_marks.MonthChanged(date, eventsChanged, appointmentsChanged))
        InvalidateDay(date);
}

void KalMonthNavigator::InvalidateDay(XDatum date)
{
    if (!m_window)
        return;
    const KalSheetRect cell = m_sheets.CellOf(date);
    // An empty rectangle means there is no cell to repaint.
    if (cell.right <= cell.left)
        return;
    // The red circle around today is larger than the cell: it begins at left - 1 and can end at
    // right + 2, drawn with a pen two pixels wide. The wider rectangle lets a repaint of the day
    // cover it.
    RECT r = {cell.left - 2, cell.top, cell.right + 3, cell.bottom};
    InvalidateRect(m_window, &r, FALSE);
}

void KalMonthNavigator::ShowSelectedMonth()
{
    if (!m_window)
        return;
    // Carries out a pending paint first. Paint calls Measure, so ShowMonthOf then decides with the
    // layout of the present window size.
    UpdateWindow(m_window);
    if (m_sheets.ShowMonthOf(m_selected))
        InvalidateRect(m_window, nullptr, TRUE);
}

void KalMonthNavigator::Select(XDatum date)
{
    if (!date.IsValid())
        return;
    InvalidateDay(m_selected);
    m_selected = date;
    InvalidateDay(m_selected);
    ShowSelectedMonth();
    // Comes last, so that the pane already holds the new date if the delegate asks or calls back.
    if (m_delegate)
        m_delegate->SetDatum(date);
}

void KalMonthNavigator::OnKey(int key)
{
    const int shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    // The delegate sees the key first, with or without Shift and Control. The pane itself moves
    // the selection just for plain keys, and a key for which KalNavigatorMove gives an invalid
    // date changes nothing.
    if (m_delegate)
        m_delegate->TranslatePaneKey(WM_KEYDOWN, key, shift, control);
    if (shift || control || !m_window)
        return;
    const XDatum moved = KalNavigatorMove(m_selected, key);
    if (moved.IsValid())
        Select(moved);
}

void KalMonthNavigator::OnButton(int x, int y)
{
    // Taking the focus sends WM_SETFOCUS at once, so the toolbar is updated before the click is
    // evaluated.
    if (GetFocus() != m_window)
        SetFocus(m_window);
    const KalSheetHit hit = m_sheets.HitTest(x, y);
    switch (hit.kind) {
    case KalSheetHitPrevious:
    case KalSheetHitNext:
        // Scrolls the sheets by one month and leaves m_selected alone, so the selected day may
        // move out of view.
        m_sheets.ShiftFirst(hit.kind == KalSheetHitNext ? 1 : -1);
        InvalidateRect(m_window, nullptr, TRUE);
        break;
    case KalSheetHitDay: Select(hit.date); break;
    default: break;
    }
}

int KalMonthNavigator::IsBoldDay(XDatum date)
{
    // A day is bold when it has a holiday name, whoever the current user is. Otherwise it is bold
    // when the current user's first working time is invalid, which stands for a day without work;
    // with no current user, just holidays are bold.
    if (m_kalender->GetFeierTagName(date, KalWindow::GetHolidayCountry(), KalWindow::GetHolidayState()).Length() > 0)
        return 1;
    const OmbraBenutzer* current = m_kalender->GetAktBenutzer();
    if (!current)
        return 0;
    XTime b1, e1, b2, e2;
    current->GetArbeitszeit(date, b1, e1, b2, e2, m_kalender);
    return !b1.IsValid();
}

void KalMonthNavigator::PaintSheet(HDC dc, int k, XDatum today, int hasFocus)
{
    PaintTools& t = *g_tools;
    int x = 0, y = 0, month = 0, year = 0;
    m_sheets.SheetOrigin(k, x, y);
    m_sheets.SheetMonth(k, month, year);
    const int w = m_sheets.SheetWidth();
    const int cw = m_sheets.CharWidth();

    // The title band, raised.
    Fill(dc, x, y, x + w - 5, y + 22, t.faceBrush);
    // Polyline does not draw its last point, so these lines end one pixel before the final
    // coordinate: the top line of face runs to x + w - 5. Light lines at the left and top and dark
    // ones at the right and bottom give the raised look.
    const POINT face[] = {{x, y + 21}, {x, y}, {x + w - 4, y}};
    const POINT light[] = {{x + 1, y + 21}, {x + 1, y + 1}, {x + w - 5, y + 1}};
    const POINT dark[] = {{x + 1, y + 21}, {x + w - 5, y + 21}, {x + w - 5, y - 1}};
    const POINT shade[] = {{x + 2, y + 20}, {x + w - 6, y + 20}, {x + w - 6, y}};
    Line(dc, t.face, face, 3);
    Line(dc, t.white, light, 3);
    Line(dc, t.black, dark, 3);
    Line(dc, t.shadow, shade, 3);
    char title[64];
    std::snprintf(title, sizeof title, "%s %d", XDatum::GetMonthName(month), year);
    SelectObject(dc, m_bold);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kBlack);
    RECT band = {x + 1, y + 1, x + w - 6, y + 21};
    DrawTextA(dc, title, -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The weekday line and the day numbers expect an opaque background.
    SetBkMode(dc, OPAQUE);
    if (k == 0) {
        DrawBitmap(dc, x + 3, y + 7, 4, 0, 7);
        DrawBitmap(dc, x + w - 15, y + 7, 3, 0, 7);
    }

    // The weekday line.
    Fill(dc, x, y + 22, x + w - 5, y + 44, t.whiteBrush);
    const std::string weekdays =
        LoadResString(m_delegate ? m_delegate->Instance() : GetModuleHandleA(nullptr), IDS_NAVIGATOR_WEEKDAYS);
    RECT line = {x, y + 22, x + w - 5, y + 43};
    SetBkColor(dc, kWhite);
    SetTextColor(dc, kBlack);
    // A column takes three characters, two for the number and one as a gap, and the last column
    // needs no gap: 7 * 3 - 1 = 20. The bold fixed-pitch font is still selected from the title, so
    // the letters line up with the cells below.
    ExtTextOutA(dc, x, y + 24, ETO_CLIPPED, &line, weekdays.c_str(), UINT(weekdays.size() < 20 ? weekdays.size() : 20),
                nullptr);
    const POINT under[] = {{x, y + 43}, {x + w - 5, y + 43}};
    Line(dc, t.black, under, 2);
    // The strips that separate the sheets.
    Fill(dc, x + w - 5, y, x + w, y + KalMonthSheets::SheetHeight, t.faceBrush);
    Fill(dc, x, y + 176, x + w, y + KalMonthSheets::SheetHeight, t.faceBrush);

    // The days.
    const XDatum first = KalMonthSheets::FirstShownDay(month, year);
    // Six weeks of seven days hold any month, whichever weekday it begins on. For i = 16 the cell
    // is in column 2 of row 2, and its left edge is x + 6 * cw.
    for (int i = 0; i < 42; ++i) {
        const XDatum date = first + i;
        const int column = i % 7, row = i / 7;
        const int left = x + 3 * column * cw, top = y + KalMonthSheets::FirstRowTop + KalMonthSheets::RowHeight * row;
        const int right = left + 2 * cw, bottom = top + KalMonthSheets::RowHeight;
        // Paints the gap to the next column; after the last column one pixel is enough.
        Fill(dc, right, top, column == 6 ? right + 1 : right + cw, bottom, t.whiteBrush);
        int day = 0, dayMonth = 0, dayYear = 0;
        date.Get(&day, &dayMonth, &dayYear);
        char number[8];
        std::snprintf(number, sizeof number, "%d", day);
        RECT cell = {left, top, right, bottom};
        RECT text = {left, top + 2, right, bottom};
        // Days of the neighbouring months are drawn pale and skip all that follows, so selection,
        // marks and the circle for today appear just on the sheet of the date's own month.
        if (dayMonth != month) {
            SelectObject(dc, m_bold);
            Fill(dc, left, top, right, bottom, t.whiteBrush);
            SetBkColor(dc, kWhite);
            SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
            DrawTextA(dc, number, -1, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
            continue;
        }
        const int selected = date == m_selected;
        const int marked = HasTermin(day, month, year) || HasEreignis(day, month, year);
        // Four looks result: selected and marked is white on blue, selected alone white on black,
        // marked alone blue on white, and a plain day black on white.
        const COLORREF back = selected ? (marked ? kBlue : kBlack) : kWhite;
        COLORREF fore = selected ? kWhite : kBlack;
        HBRUSH backBrush = selected ? (marked ? t.blueBrush : t.blackBrush) : t.whiteBrush;
        Fill(dc, left, top, right, bottom, backBrush);
        const int isToday = date == today;
        // The circle is filled with white, so a selected today needs dark digits instead of white
        // ones. This has to come before the next test, which turns a marked today that is not
        // selected blue.
        if (isToday) {
            HGDIOBJ oldPen = SelectObject(dc, t.red);
            HGDIOBJ oldBrush = SelectObject(dc, t.whiteBrush);
            Ellipse(dc, left - 1, top + 1, right + 1 + (column % 2 == 0 ? 1 : 0), top + 21);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            fore = kBlack;
        }
        if (marked && !selected)
            fore = kBlue;
        SelectObject(dc, IsBoldDay(date) ? m_bold : m_normal);
        SetTextColor(dc, fore);
        SetBkColor(dc, back);
        // For today the background must stay transparent: when it is also selected, an opaque one
        // would put a black or blue box over the white circle.
        SetBkMode(dc, isToday ? TRANSPARENT : OPAQUE);
        DrawTextA(dc, number, -1, &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        SetBkMode(dc, OPAQUE);
        // DrawFocusRect inverts pixels, so a second call on the same spot would erase the frame.
        // The cell has been filled again above, which makes the frame appear whole.
        if (selected && hasFocus)
            DrawFocusRect(dc, &cell);
    }
}

void KalMonthNavigator::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_window, &ps);
    PaintTools tools;
    g_tools = &tools;
    // Paired with ResumeRefresh at the end; an early return in between would leave the refresh
    // suspended.
    if (m_delegate)
        m_delegate->SuspendRefresh();
    const XDatum today = Today();

    // The fonts live for one paint. Both have a fixed pitch, so the width of a single letter
    // measured below serves for all cells.
    m_bold = CreateFontA(16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    m_normal = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    HGDIOBJ oldFont = SelectObject(dc, m_bold);
    SIZE o = {};
    GetTextExtentPoint32A(dc, "O", 1, &o);
    RECT client;
    GetClientRect(m_window, &client);
    // Has to precede the loop over the sheets, since the number of columns and rows and the sheet
    // width are read from m_sheets afterwards.
    m_sheets.Measure(o.cx, client.right, client.bottom);

    Fill(dc, 0, 0, client.right, KalMonthSheets::Margin, tools.faceBrush);
    Fill(dc, 0, 0, KalMonthSheets::Margin, client.bottom, tools.faceBrush);
    {
        // The block ends the subtransaction before the paint is finished. The table lock is given
        // back inside it, after the last sheet has asked for its marks.
        SubTransaction reading(1);
        const int hasFocus = GetFocus() == m_window;
        const int sheets = m_sheets.Columns() * m_sheets.Rows();
        for (int k = 0; k < sheets; ++k)
            PaintSheet(dc, k, today, hasFocus);
        const int right = KalMonthSheets::Margin + m_sheets.Columns() * m_sheets.SheetWidth();
        const int bottom = KalMonthSheets::Margin + m_sheets.Rows() * KalMonthSheets::SheetHeight;
        // Covers what remains to the right of and below the whole sheets, because the background
        // is not erased separately.
        Fill(dc, right, 0, client.right, client.bottom, tools.faceBrush);
        Fill(dc, 0, bottom, client.right, client.bottom, tools.faceBrush);
        m_marks.EndPaint();
    }
    // PaintSheet leaves one of the two fonts selected, so the original must be back in the device
    // context before they are deleted.
    SelectObject(dc, oldFont);
    EndPaint(m_window, &ps);
    DeleteObject(m_bold);
    DeleteObject(m_normal);
    m_bold = m_normal = nullptr;
    // Cleared while tools still exists, so the pointer does not outlive the object it points to.
    g_tools = nullptr;
    if (m_delegate)
        m_delegate->ResumeRefresh();
}

LRESULT KalMonthNavigator::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Reports the background as erased, so Windows does not clear the window before Paint fills
    // it; this avoids flicker, also after InvalidateRect with TRUE.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN: OnKey(int(wParam)); return 0;
    case WM_CHAR:
        if (m_delegate)
            m_delegate->TranslatePaneKey(message, int(wParam), GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
        return 0;
    case WM_LBUTTONDOWN:
    // The casts to short keep the sign of the coordinates. The right button selects the day under
    // it as the left one does, so the context menu on release opens with that day selected.
    case WM_RBUTTONDOWN: OnButton(short(LOWORD(lParam)), short(HIWORD(lParam))); return 0;
    case WM_RBUTTONUP:
        if (m_delegate) {
            POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
            // Mouse messages carry client coordinates, while the menu is given a screen position.
            ClientToScreen(hwnd, &p);
            m_delegate->TrackContextMenu(p.x, p.y);
        }
        return 0;
    case WM_SETFOCUS:
        NoteFocus(hwnd);
        if (m_delegate)
            m_delegate->UpdateToolbar();
        // The focus frame is drawn just while the pane has the focus, so the selected cell is
        // repainted here and again when the focus goes.
        InvalidateDay(m_selected);
        return 0;
    case WM_KILLFOCUS: InvalidateDay(m_selected); return 0;
    default: return KalWinWindow::HandleMessage(hwnd, message, wParam, lParam);
    }
}
