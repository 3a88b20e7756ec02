#include "KalDayView.h"

#include <algorithm>
#include <cstdio>

#include "FileManager.h"
#include "KalDayObjects.h"
#include "KalDayTexts.h"
#include "KalWindow.h"
#include "KalWindowSettings.h"
#include "ResString.h"

namespace {

// Measures the band's texts with the view's device context and the band font (Arial, h - 4).
class DcTextMeasure : public KalTextMeasure {
public:
    DcTextMeasure(HWND window, int rowHeight) : m_window(window), m_dc(GetDC(window))
    {
        LOGFONTA font = {};
        font.lfHeight = rowHeight - 4;
        font.lfWeight = FW_NORMAL;
        lstrcpyA(font.lfFaceName, "Arial");
        m_font = CreateFontIndirectA(&font);
        m_old = SelectObject(m_dc, m_font);
    }
    ~DcTextMeasure() override
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
        ReleaseDC(m_window, m_dc);
    }
    int TextHeight(const std::string& text) override
    {
        RECT rect = {0, 0, 0, 0};
        UINT format = DT_CALCRECT | DT_EXPANDTABS;
        if (text.find('\n') == std::string::npos)
            format |= DT_SINGLELINE;
        return DrawTextA(m_dc, text.c_str(), int(text.size()), &rect, format);
    }

private:
    HWND m_window;
    HDC m_dc;
    HFONT m_font;
    HGDIOBJ m_old;
};

HINSTANCE ViewModule()
{
    return GetModuleHandleA(nullptr);
}

}   // namespace

KalDayView::KalDayView(OmbraKalender* kalender) : KalDayPane(kalender) {}

KalDayView::~KalDayView()
{
    if (m_editorFont)
        DeleteObject(m_editorFont);
}

HWND KalDayView::Create(HWND parent, int x, int y, int width, int height, int childId)
{
    ReadSettings();
    HWND window = KalDayPane::Create(parent, x, y, width, height, childId);
    if (!window)
        return nullptr;
    KalAddScrollBars(window);
    FinishCreate();
    CreateEditor();
    return window;
}

void KalDayView::ReadSettings()
{
    if (!m_delegate)
        return;
    const KalWindowSettings& s = m_delegate->GetSettings();
    auto read = [&s](const char* name, int32_t& target) {
        int32_t value = s.Option(name);
        if (value >= 0 || std::string(name) == "TagAutoTarv")
            target = value;
    };
    int32_t mpr = 30, h = 20;
    read("TagEintragMinuten", mpr);
    read("TagEntrySize", h);
    // A row must be at least a minute and a day must have whole rows; a row at least 6 pixels.
    if (mpr <= 0 || mpr > 1440 || 1440 % mpr != 0)
        mpr = 30;
    if (h < 6)
        h = 6;
    m_frame.minutesPerRow = mpr;
    m_frame.rowHeight = h;
    m_frame.scrollMinute = m_frame.scrollMinute / mpr * mpr;
    read("TagAutoTarv", m_autoTarv);
    read("TagShowAsk", m_showAsk);
    read("TagShowMnr", m_showMnr);
    read("TagShowAlarm", m_showAlarm);
    read("TagShowWied", m_showWied);
    read("TagShowNotiz", m_showNotiz);
    read("TagShowPrivat", m_showPrivat);
    read("TagAutoZumo", m_autoZumo);
    read("TagAutoFendral", m_autoFendral);
    read("TagSicherheitMaus", m_confirmMouse);
    read("TagSicherheitTastatur", m_confirmKeyboard);
    read("TagGraueTrennlinien", m_greyLines);
    read("TagRahmenUmTermin", m_frameBoxes);
    read("TagErledigtDisplay", m_completedDisplay);
    read("TagSicherheitLoeschen", m_confirmDelete);
    read("TagDoubleProperty", m_doubleProperty);
    read("TagStartAt", m_startMinute);
    read("TagPrintOnlyActual", m_printOnlyActual);
    read("TagPrintUseColors", m_printUseColors);
    read("TagPrintStartMinute", m_printStartMinute);
    read("TagPrintStopMinute", m_printStopMinute);
    // The widths the window read ("TagWidthKal<id>..."), in the window's order; the first
    // read stands at the head as the settings had it.
    const auto& widths = m_delegate->KalWidths();
    for (auto it = widths.rbegin(); it != widths.rend(); ++it)
        m_widths.Set(it->first, it->second);
}

void KalDayView::SetKalWidth(int32_t kalId, int32_t width)
{
    m_widths.Set(kalId, width);
    if (m_delegate)
        m_delegate->SetKalWidth(kalId, m_widths.Get(kalId));
}

// ---- model ---------------------------------------------------------------------------------

namespace {
String HolidayName(OmbraKalender* kalender)
{
    return kalender->GetFeierTagName(kalender->GetDatum(), KalWindow::GetHolidayCountry(),
                                     KalWindow::GetHolidayState());
}
}   // namespace

std::string KalDayView::TitleText()
{
    XDatum date = m_kalender->GetDatum();
    std::string text = GetLongDatumText(date).GetS();
    char week[64];
    snprintf(week, sizeof week, LoadResString(ViewModule(), IDS_DAY_WEEK).c_str(), date.GetWeekOfYear());
    text += week;
    std::string holiday = HolidayName(m_kalender).GetS();
    if (!holiday.empty())
        text += " " + holiday;
    return text;
}

bool KalDayView::IsHoliday()
{
    return HolidayName(m_kalender).Length() > 0;
}

std::vector<OmbraBenutzer*> KalDayView::ShownCalendars() const
{
    std::vector<OmbraBenutzer*> shown;
    for (OmbraBenutzer* kal = m_kalender->GetBenutzer(); kal; kal = kal->GetNext())
        if (kal->GetShow())
            shown.push_back(kal);
    return shown;
}

std::vector<OmbraEreignis*> KalDayView::ShownEreignisse() const
{
    std::vector<OmbraEreignis*> shown;
    for (const auto& e : m_ereignisse)
        if (m_kalender->IsToShowEreignis(e.get(), ShowDoneFlag()))
            shown.push_back(e.get());
    return shown;
}

std::vector<OmbraTermin*> KalDayView::ShownTermine(const OmbraBenutzer* kal) const
{
    std::vector<OmbraTermin*> shown;
    for (const auto& t : m_termine)
        if (m_kalender->IsToShowTermin(t.get(), kal, ShowDoneFlag()))
            shown.push_back(t.get());
    return shown;
}

OmbraTermin* KalDayView::SelectedTermin() const
{
    if (!m_selection.IsAppointment())
        return nullptr;
    for (const auto& t : m_termine)
        if (t->GetId() == m_selection.objectId && t->GetLinkedKalId() == m_selection.linkedKalId)
            return t.get();
    return nullptr;
}

OmbraEreignis* KalDayView::SelectedEreignis() const
{
    if (!m_selection.IsBand())
        return nullptr;
    auto shown = ShownEreignisse();
    if (m_selection.first < 0 || m_selection.first >= int(shown.size()))
        return nullptr;
    return shown[size_t(m_selection.first)];
}

OmbraBenutzer* KalDayView::SelectedKal() const
{
    if (m_selection.IsAppointment())
        return m_kalender->GetBenutzer(m_selection.kalId);
    if (!m_selection.IsRange())
        return nullptr;
    auto shown = ShownCalendars();
    return m_selection.kind <= int(shown.size()) ? shown[size_t(m_selection.kind - 1)] : nullptr;
}

int KalDayView::ColumnNumber(int32_t kalId) const
{
    auto shown = ShownCalendars();
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i]->GetId() == kalId)
            return int(i) + 1;
    return 0;
}

std::vector<int32_t> KalDayView::ShownWidths() const
{
    std::vector<int32_t> widths;
    for (OmbraBenutzer* kal : ShownCalendars())
        widths.push_back(GetKalWidth(kal->GetId()));
    return widths;
}

std::vector<int32_t> KalDayView::VisibleWidths() const
{
    auto widths = ShownWidths();
    if (m_firstColumn > 0)
        widths.erase(widths.begin(), widths.begin() + std::min<size_t>(m_firstColumn, widths.size()));
    return widths;
}

int KalDayView::ColumnLeft(int k) const
{
    if (k - 1 < m_firstColumn)
        return kTimeColumn;
    return KalColumnLeft(VisibleWidths(), k - 1 - m_firstColumn);
}

int KalDayView::ClientWidth() const
{
    RECT r = {};
    GetClientRect(m_window, &r);
    return r.right;
}

int KalDayView::ClientHeight() const
{
    RECT r = {};
    GetClientRect(m_window, &r);
    return r.bottom;
}

// ---- layout ----------------------------------------------------------------------------------

void KalDayView::LayoutEreignisse()
{
    std::vector<std::pair<int32_t, std::string>> shown;
    for (OmbraEreignis* e : ShownEreignisse())
        shown.emplace_back(e->GetId(), e->GetText().GetS());
    if (!m_window) {
        m_band = KalBand();
        return;
    }
    DcTextMeasure measure(m_window, m_frame.rowHeight);
    m_band = KalLayoutBand(shown, measure);
    m_frame.bandHeight = m_band.height;
}

void KalDayView::LayoutKal(const OmbraBenutzer* kal, int x, int width)
{
    if (!kal)
        return;
    if (m_layoutKalId == kal->GetId() && m_layoutKalId != 0)
        return;
    std::vector<KalMinuteSpan> spans;
    m_layoutIds.clear();
    for (OmbraTermin* t : ShownTermine(kal)) {
        spans.push_back({KalTimeMinute(t->GetVon()), KalTimeMinute(t->GetBis())});
        m_layoutIds.push_back(t->GetId());
    }
    m_layout = KalLayoutColumns(spans, x, width);
    m_layoutKalId = kal->GetId();
}

bool KalDayView::GetTerminRect(const OmbraBenutzer* kal, const OmbraTermin* termin, RECT& rect)
{
    if (!kal || !termin)
        return false;
    int k = ColumnNumber(kal->GetId());
    if (k == 0)
        return false;
    int x = ColumnLeft(k);
    // The layout of this calendar may be cached for another x (a scrolled column): forget it.
    m_layoutKalId = 0;
    LayoutKal(kal, x, GetKalWidth(kal->GetId()));
    auto shown = ShownTermine(kal);
    for (size_t i = 0; i < shown.size() && i < m_layout.size(); ++i)
        if (shown[i] == termin) {
            rect.left = m_layout[i].left;
            rect.right = m_layout[i].right;
            rect.top = m_frame.MinuteY(KalTimeMinute(termin->GetVon()));
            rect.bottom = m_frame.MinuteY(KalTimeMinute(termin->GetBis()));
            return true;
        }
    return false;
}

void KalDayView::SetScrollRange()
{
    if (!m_window || IsCreating() || (m_editor && IsWindowVisible(m_editor)))
        return;
    KalScrollRange range = KalVerticalScrollRange(m_frame.minutesPerRow, m_frame.rowHeight, ClientHeight(),
                                                  m_frame.bandHeight, m_frame.ScrollRow());
    m_maxScrollMinute = range.maxScrollMinute;
    SCROLLINFO info = {sizeof info, SIF_ALL | SIF_DISABLENOSCROLL, 0, range.maximum, 1, m_frame.ScrollRow(), 0};
    SetScrollInfo(m_window, SB_VERT, &info, TRUE);
    int maximum = KalHorizontalScrollMaximum(ShownWidths(), ClientWidth(), m_firstColumn);
    SCROLLINFO hinfo = {sizeof hinfo, SIF_ALL | SIF_DISABLENOSCROLL, 0, maximum, 1, m_firstColumn, 0};
    SetScrollInfo(m_window, SB_HORZ, &hinfo, TRUE);
}

// ---- invalidation ---------------------------------------------------------------------------

void KalDayView::InvalidateSelection(int32_t kind, int32_t row)
{
    if (!m_window)
        return;
    RECT r = {};
    int W = ClientWidth();
    int G = m_frame.GridTop();
    if (kind == KalDaySelection::kBand) {
        if (row < 0 || row >= m_band.RowCount())
            return;
        r.left = 0;
        r.right = W;
        r.top = m_band.RowTop(row, m_frame.rowHeight + 2);
        r.bottom = r.top + m_band.rows[size_t(row)].height + 2;
    } else if (kind == KalDaySelection::kAppointment) {
        if (!GetTerminRect(SelectedKal(), SelectedTermin(), r))
            return;
    } else {
        auto shown = ShownCalendars();
        if (kind > int(shown.size()))
            return;
        r.left = ColumnLeft(kind);
        r.right = r.left + GetKalWidth(shown[size_t(kind - 1)]->GetId()) + 1;
        r.top = m_frame.RowTop(row);
        r.bottom = r.top + m_frame.rowHeight + 1;
        if (r.bottom < G)
            return;
        if (r.top < G)
            r.top = G;
    }
    InvalidateRect(m_window, &r, TRUE);
}

void KalDayView::InvalidateSelectionRows()
{
    for (int32_t r = m_selection.first; r <= m_selection.last; ++r)
        InvalidateSelection(m_selection.kind, r);
}

void KalDayView::InvalidateDragRect()
{
    RECT r = m_dragRect;
    int G = m_frame.GridTop();
    if (r.bottom < G)
        return;
    if (r.top < G)
        r.top = G;
    InvalidateRect(m_window, &r, TRUE);
}

// ---- marks ------------------------------------------------------------------------------------

void KalDayView::MarkAppointmentChange(const OmbraTermin* termin)
{
    KalNavigatorPane* navigator = m_delegate ? m_delegate->GetMonthNavigator() : nullptr;
    if (!navigator)
        return;
    if (termin && termin->IsWiederkehrend())
        navigator->MarksChanged(0, 1);
    else
        navigator->MonthChanged(m_kalender->GetDatum(), 0, 1);
}

void KalDayView::MarkEventChange(const OmbraEreignis* ereignis)
{
    KalNavigatorPane* navigator = m_delegate ? m_delegate->GetMonthNavigator() : nullptr;
    if (!navigator)
        return;
    if (ereignis && ereignis->IsWiederkehrend())
        navigator->MarksChanged(1, 0);
    else
        navigator->MonthChanged(m_kalender->GetDatum(), 1, 0);
}

// ---- the pane's slots -------------------------------------------------------------------------

void KalDayView::InitialShow()
{
    int k = 1;
    if (OmbraBenutzer* akt = m_kalender->GetAktBenutzer())
        k = std::max(1, ColumnNumber(akt->GetId()));
    int mpr = m_frame.minutesPerRow;
    int row = m_startMinute / mpr;
    if (row * mpr > 1439 || row < 0)
        row = 0;
    m_selection.SelectRow(k, row);
    m_frame.scrollMinute = row * mpr;
    SetScrollRange();
    if (m_window) {
        InvalidateRect(m_window, nullptr, TRUE);
        UpdateWindow(m_window);
    }
    ScrollToSelection(0);
    SetScrollRange();
}

void KalDayView::Reload(int mode, int32_t kalId)
{
    int oldLoop = FileManager::SwitchMessageLoop(0);
    if (m_editor && IsWindowVisible(m_editor)) {
        FileManager::SwitchMessageLoop(oldLoop);
        return;
    }
    if (m_delegate)
        m_delegate->SuspendRefresh();
    // The window reads the options after it made its panes, and the display properties change
    // them: the view takes them at every reload.
    ReadSettings();
    if (mode == 0 && kalId == 0) {
        m_kalender->LockTables(1);
        m_ereignisse = m_kalender->UpdateEreignisse(std::move(m_ereignisse), 1, 0, 0, XDatum());
        m_termine = m_kalender->UpdateTermine(std::move(m_termine), 1, 0, 0, XDatum());
        m_kalender->UnLockTables();
    } else {
        m_ereignisse = m_kalender->UpdateEreignisse(std::move(m_ereignisse), 1, mode, kalId, XDatum());
        m_termine = m_kalender->UpdateTermine(std::move(m_termine), 1, mode, kalId, XDatum());
    }
    LayoutEreignisse();
    m_layoutKalId = 0;
    if (m_window)
        InvalidateRect(m_window, nullptr, TRUE);
    RepairSelection();
    FileManager::SwitchMessageLoop(oldLoop);
    SetScrollRange();
    if (m_delegate) {
        m_delegate->UpdateToolbar();
        m_delegate->ResumeRefresh();
    }
}

void KalDayView::RepairSelection()
{
    KalDaySelection& s = m_selection;
    if (s.IsBand()) {
        if (s.first >= m_band.RowCount())
            s.SelectBandRow(m_band.RowCount() - 1);
    } else if (s.IsAppointment()) {
        OmbraTermin* termin = SelectedTermin();
        OmbraBenutzer* kal = m_kalender->GetBenutzer(s.kalId);
        if (termin && kal && m_kalender->IsToShowTermin(termin, kal, ShowDoneFlag()))
            return;
        int k = std::max(1, ColumnNumber(s.kalId));
        s.SelectRow(k, KalTimeMinute(s.start) / m_frame.minutesPerRow);
    } else {
        int shown = int(ShownCalendars().size());
        if (s.kind > shown)
            s.kind = std::max(1, shown);
    }
}

void KalDayView::TakeFocus()
{
    if (m_window)
        SetFocus(m_window);
    InvalidateSelectionRows();
    m_selection.SelectBandRow(0);
    InvalidateSelection(0, 0);
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

void KalDayView::FocusFirst()
{
    if (m_window)
        SetFocus(m_window);
    InvalidateSelectionRows();
    OmbraTermin* candidate = nullptr;
    OmbraBenutzer* candidateKal = nullptr;
    for (OmbraBenutzer* kal : ShownCalendars())
        for (OmbraTermin* t : ShownTermine(kal)) {
            candidate = t;
            candidateKal = kal;
        }
    if (candidate) {
        SelectAppointmentEntry(candidate, candidateKal);
        ScrollToSelection(0);
    } else {
        m_selection.SelectRow(1, m_frame.ScrollRow());
    }
    InvalidateSelection(m_selection.kind, m_selection.first);
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

void KalDayView::CancelEdit()
{
    EndEdit(0);
}

int32_t KalDayView::GetCurrentKal()
{
    if (m_selection.IsAppointment())
        return m_selection.kalId;
    if (m_selection.IsRange()) {
        OmbraBenutzer* kal = SelectedKal();
        return kal ? kal->GetId() : 0;
    }
    return 0;
}

XTime KalDayView::GetSelectedVon()
{
    return KalSelectionTime(m_selection, SelectedTermin(), m_frame.minutesPerRow, false);
}

XTime KalDayView::GetSelectedBis()
{
    return KalSelectionTime(m_selection, SelectedTermin(), m_frame.minutesPerRow, true);
}

void KalDayView::SelectAppointmentEntry(OmbraTermin* termin, const OmbraBenutzer* kal)
{
    m_selection.SelectAppointment(termin->GetId(), termin->GetLinkedKalId(), kal->GetId(), termin->GetVon());
}

void KalDayView::ShowById(int32_t objectId, int32_t linkedKalId)
{
    for (const auto& t : m_termine) {
        if (t->GetId() != objectId || t->GetLinkedKalId() != linkedKalId)
            continue;
        for (OmbraBenutzer* kal : ShownCalendars())
            if (m_kalender->IsToShowTermin(t.get(), kal, ShowDoneFlag())) {
                SelectAppointmentEntry(t.get(), kal);
                return;
            }
        break;
    }
    ResMessageBox(m_window, ViewModule(), IDS_DAY_APPOINTMENT_NOT_SHOWN, IDS_DAY_NOTE_NOT_SHOWN, MB_ICONEXCLAMATION);
}

void KalDayView::ShowEreignisById(int32_t objectId, int32_t linkedKalId)
{
    int count = 0;
    for (const auto& e : m_ereignisse) {
        bool shown = m_kalender->IsToShowEreignis(e.get(), ShowDoneFlag());
        if (e->GetId() == objectId && e->GetLinkedKalId() == linkedKalId) {
            for (OmbraBenutzer* kal : ShownCalendars())
                if (shown && e->GetIdList().IsIdIn(kal->GetId())) {
                    m_selection.SelectBandRow(count);
                    return;
                }
            break;
        }
        if (shown)
            ++count;
    }
    ResMessageBox(m_window, ViewModule(), IDS_DAY_EVENT_NOT_SHOWN, IDS_DAY_NOTE_EVENT_NOT_SHOWN, MB_ICONEXCLAMATION);
}

void KalDayView::SelectRange(int32_t kalId, XTime from, XTime to)
{
    int k = ColumnNumber(kalId);
    if (k == 0)
        return;
    InvalidateSelectionRows();
    KalSelectRange(m_selection, k, KalTimeMinute(from), KalTimeMinute(to), m_frame.minutesPerRow);
    InvalidateSelectionRows();
    ScrollToSelection(0);
}

void KalDayView::SelectTime(int32_t kalId, XTime time)
{
    int minute = KalTimeMinute(time);
    SelectRange(kalId, time, KalMinuteTime(std::min(minute + m_frame.minutesPerRow, 1440)));
}

void KalDayView::ScrollToSelection(int endFlag)
{
    if (!m_window)
        return;
    const KalDaySelection& s = m_selection;
    if (s.IsBand())
        return;
    int H = ClientHeight(), W = ClientWidth();
    int G = m_frame.GridTop(), h = m_frame.rowHeight, mpr = m_frame.minutesPerRow;
    auto scrollTo = [this](int row) { SendMessageA(m_window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, row), 0); };
    int k = s.kind;
    if (s.IsAppointment()) {
        OmbraTermin* termin = SelectedTermin();
        OmbraBenutzer* kal = SelectedKal();
        k = kal ? ColumnNumber(kal->GetId()) : 0;
        RECT box = {};
        if (!termin || !GetTerminRect(kal, termin, box))
            return;
        int start = KalTimeMinute(termin->GetVon()), end = KalTimeMinute(termin->GetBis());
        if (box.bottom < G + h)
            scrollTo(start / mpr);
        else if ((endFlag == 0 && box.top > H - h) || (endFlag == 1 && box.bottom > H))
            scrollTo(std::max(0, end / mpr - (H - G) / h));
    } else {
        int r = endFlag ? s.last : s.first;
        if (m_frame.ScrollRow() > r)
            scrollTo(r);
        if ((r - m_frame.ScrollRow() + 1) * h > H - G)
            scrollTo(std::max(0, std::min(r, r - (H - G) / h + 1)));
    }
    if (k <= 0)
        return;
    int c = k - 1;
    if (c < m_firstColumn)
        SendMessageA(m_window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c), 0);
    auto widths = ShownWidths();
    while (c > m_firstColumn) {
        int right = kTimeColumn;
        for (int i = m_firstColumn; i <= c && i < int(widths.size()); ++i)
            right += widths[size_t(i)];
        if (right <= W)
            break;
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE;
        GetScrollInfo(m_window, SB_HORZ, &info);
        if (m_firstColumn >= info.nMax)
            break;
        SendMessageA(m_window, WM_HSCROLL, SB_LINERIGHT, 0);
    }
}

// ---- messages ----------------------------------------------------------------------------------

LRESULT KalDayView::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
    switch (message) {
    case WM_SIZE:
        if (!IsCreating())
            SetScrollRange();
        break;
    case WM_SETFOCUS:
        InvalidateSelectionRows();
        if (m_delegate) {
            m_delegate->SetLastFocusWindow(hwnd);
            m_delegate->UpdateToolbar();
        }
        break;
    case WM_KILLFOCUS: InvalidateSelectionRows(); break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_CHAR: OnChar(wParam, lParam); break;
    case WM_KEYDOWN: OnKeyDown(int(wParam)); return 0;
    case WM_SYSKEYDOWN: {
        bool handled = false;
        OnSysKeyDown(wParam, lParam, handled);
        if (handled)
            return 0;
        break;
    }
    case WM_TIMER: OnTimer(); return 0;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), short(HIWORD(wParam))); return 0;
    case WM_HSCROLL: OnHScroll(LOWORD(wParam), short(HIWORD(wParam))); return 0;
    case WM_MOUSEWHEEL: OnWheel(wParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(x, y); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: OnButtonDown(x, y); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: OnButtonUp(message, x, y); return 0;
    case WM_LBUTTONDBLCLK: OnDoubleClick(wParam, x, y); return 0;
    case KM_CHILDNOTIFY: EndEdit(int(wParam)); return 0;
    default: break;
    }
    return KalDayPane::HandleMessage(hwnd, message, wParam, lParam);
}
