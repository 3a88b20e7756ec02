#pragma once
// KalDayView: the pane of display mode 0 (child 103): the engine's current date as a title row,
// a band of the day's events, a header row with the names of the shown calendars and one time
// grid per shown calendar, side by side, with the day's appointments as boxes. Win32 only; the
// geometry and the selection rules are portable (KalDayLayout.h, KalDaySelection.h).
//
// Files: KalDayView.cpp (model, settings, layout, scrolling, the pane's slots),
// KalDayViewPaint.cpp (WM_PAINT), KalDayViewInput.cpp (mouse, keys, drags),
// KalDayViewEdit.cpp (the quick entry), KalDayViewCommands.cpp (commands and menus).
//
// Lists and selection: the reload fills the event and the appointment list of the shown date
// (the appointments in ascending order of start). The selection (KalDaySelection) names a band
// row, a time range of a calendar column (1-based over all shown calendars, also those
// scrolled out at the left) or one appointment by id, linked-calendar id and column calendar;
// the selected appointment is always looked up afresh in the list.
//
// Settings: the "Tag..." options of the calendar window (KalWindowSettings) are read at every
// reload (the window reads them after it made its panes; the display properties change them);
// the column widths start from the window's "TagWidthKal..." values, and every width set here
// goes back to the window, which writes them when it closes.
//
// While the quick entry's editor is visible the view does not reload and its scroll ranges are
// not recomputed.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DateTimeTexts.h"
#include "KalDayLayout.h"
#include "KalDaySelection.h"
#include "KalWinWindow.h"
#include "OmbraKalender.h"

class KalPrintout;

class KalDayView : public KalDayPane {
public:
    static constexpr int kChildId = 103;
    static constexpr int kEditorId = 99;
    static constexpr UINT KM_CHILDNOTIFY = 1690;
    static constexpr UINT_PTR kDragTimer = 1;
    static constexpr int kTimeColumn = 50;

    enum DragMode { DragNone = 0, DragWidth = 1, DragRange = 2, DragStart = 3, DragEnd = 4, DragMove = 5 };

    explicit KalDayView(OmbraKalender* kalender);
    ~KalDayView() override;

    HWND Create(HWND parent, int x, int y, int width, int height, int childId) override;
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- the pane's slots (KalDayView.cpp) ------------------------------------------------
    void InitialShow() override;
    void Reload(int mode, int32_t kalId) override;
    void TakeFocus() override;
    void FocusFirst() override;
    void CancelEdit() override;
    int32_t GetCurrentKal() override;
    XTime GetSelectedVon() override;
    XTime GetSelectedBis() override;
    void ShowById(int32_t objectId, int32_t linkedKalId) override;
    void ShowEreignisById(int32_t objectId, int32_t linkedKalId) override;
    void SelectRange(int32_t kalId, XTime from, XTime to) override;
    void SelectTime(int32_t kalId, XTime time) override;
    void ScrollToSelection(int endFlag) override;

    // ---- commands (KalDayViewCommands.cpp) -------------------------------------------------
    void ExecuteCommand(int command) override;
    int IsCommandEnabled(int command) override;
    int IsCommandChecked(int command) override;
    void FillContextMenu(HMENU popup) override;

    // The whole paint into a device context of that size (WM_PAINT and the paint timing).
    void PaintTo(HDC dc, int width, int height);

    // ---- printing (KalDayViewPrint.cpp) ---------------------------------------------------
    // The options dialog (121): 1 OK (the options taken), 0 cancelled.
    int PrintOptionsDlg();
    INT_PTR PrintOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // The day printout with the present options (the print run or a test draws it).
    std::unique_ptr<KalPrintout> MakePrintout();

    // ---- model and layout ------------------------------------------------------------------
    int32_t GetKalWidth(int32_t kalId) const { return m_widths.Get(kalId); }
    void SetKalWidth(int32_t kalId, int32_t width);
    void LayoutEreignisse();
    // Lays out the calendar's shown appointments for a column at x of that width (kept until
    // another calendar is laid out or the layout is forgotten).
    void LayoutKal(const OmbraBenutzer* kal, int x, int width);
    // The box of one of the calendar's shown appointments in client coordinates; false when it
    // is not shown there.
    bool GetTerminRect(const OmbraBenutzer* kal, const OmbraTermin* termin, RECT& rect);
    void SetScrollRange();
    void InvalidateSelection(int32_t kind, int32_t row);

    // What the tests and the week view read.
    const KalDaySelection& Selection() const { return m_selection; }
    KalDaySelection& MutableSelection() { return m_selection; }
    const KalDayFrame& Frame() const { return m_frame; }
    const KalBand& Band() const { return m_band; }
    const KalTerminList& Termine() const { return m_termine; }
    const KalEreignisList& Ereignisse() const { return m_ereignisse; }
    int GetFirstColumn() const { return m_firstColumn; }
    int GetDragMode() const { return m_dragMode; }
    HWND GetEditor() const { return m_editor; }
    int ShowDoneFlag() const { return m_completedDisplay != 2; }

    // The title of the day (screen and printout): the long date, " Week %d" and the holiday's
    // name on a holiday.
    std::string TitleText();
    bool IsHoliday();

    // Shown calendars, events and appointments (list order).
    std::vector<OmbraBenutzer*> ShownCalendars() const;
    std::vector<OmbraEreignis*> ShownEreignisse() const;
    std::vector<OmbraTermin*> ShownTermine(const OmbraBenutzer* kal) const;
    // The selected appointment (the first entry with the selection's id and linked-calendar id)
    // and the selected event (the shown event of the selected band row), or null.
    OmbraTermin* SelectedTermin() const;
    OmbraEreignis* SelectedEreignis() const;
    // The calendar of the selection's column (kind k, or the appointment's column calendar).
    OmbraBenutzer* SelectedKal() const;

    // ---- the quick entry (KalDayViewEdit.cpp) ----------------------------------------------
    int StartEdit();
    void EndEdit(int commit);
    static LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class KalDayPainter;
    friend class KalDayPrintout;

    void ReadSettings();
    int ClientWidth() const;
    int ClientHeight() const;
    std::vector<int32_t> VisibleWidths() const;
    std::vector<int32_t> ShownWidths() const;
    // The left edge of the shown column k (1-based over all shown calendars); 50 for one
    // scrolled out at the left.
    int ColumnLeft(int k) const;
    int ColumnNumber(int32_t kalId) const;   // 1-based among the shown calendars, 0 when not shown
    void InvalidateSelectionRows();
    void InvalidateDragRect();
    void RepairSelection();
    void MarkAppointmentChange(const OmbraTermin* termin);
    void MarkEventChange(const OmbraEreignis* ereignis);

    // Paint (KalDayViewPaint.cpp).
    void Paint();

    // Input (KalDayViewInput.cpp).
    void OnMouseMove(int x, int y);
    void OnButtonDown(int x, int y);
    void OnButtonUp(UINT message, int x, int y);
    void OnDoubleClick(WPARAM wParam, int x, int y);
    void OnTimer();
    void OnVScroll(int code, int thumb);
    void OnHScroll(int code, int thumb);
    void OnWheel(WPARAM wParam);
    void OnKeyDown(int key);
    void OnSysKeyDown(WPARAM wParam, LPARAM lParam, bool& handled);
    void OnChar(WPARAM wParam, LPARAM lParam);
    void KeyTail(UINT message, int key);
    void SelectAppointmentEntry(OmbraTermin* termin, const OmbraBenutzer* kal);
    bool MoveAppointmentSelection(int key);
    void DeleteSelected();
    void MoveSelectedInTime(int delta);
    void MoveSelectedToCalendar(int direction, bool keepOld);
    void ChangeSelectedEnd(int endMinute, bool reloadOnSave);
    void MoveSelectedDate(int key);
    void SetDragCursor(LPCSTR cursor);

    // Commands (KalDayViewCommands.cpp).
    void CopySelected(int cut);
    void Paste();
    void ToggleCompleted();
    void TogglePrivate();
    void SetConfirmation(int command);
    void MailSelected(int command);
    void ExportSelected();
    void PrintDay();

    // Quick entry (KalDayViewEdit.cpp).
    void CreateEditor();
    void EndEditEvent(const std::string& text);
    void EndEditRange(const std::string& text);
    void EndEditAppointment(const std::string& text);
    int32_t SaveNewWithLookup(OmbraTermin* termin, const std::string& text);

public:
    // The client lookup of the automatic-entry source for an appointment (KalClientLookup.h):
    // one hit names the client; none or several open the property sheet with the typed text.
    int32_t LookupClient(const std::string& typed, OmbraTermin* termin);

private:
    KalTerminList m_termine;
    KalEreignisList m_ereignisse;
    KalDayFrame m_frame;   // minutes per row, row height, band height, scroll minute
    int m_maxScrollMinute = 0;
    int m_firstColumn = 0;
    int m_tickCounter = 0;
    KalColumnWidths m_widths;
    KalDaySelection m_selection;
    KalBand m_band;
    std::vector<KalColumnBox> m_layout;
    std::vector<int32_t> m_layoutIds;   // the appointments of m_layout, in order
    int32_t m_layoutKalId = 0;
    int m_dragMode = DragNone;
    int m_draggedColumn = 0;
    RECT m_dragRect = {};
    int m_grabOffset = 0;
    HWND m_editor = nullptr;
    int m_editorBordered = 0;
    WNDPROC m_editorOldProc = nullptr;
    HFONT m_editorFont = nullptr;
    int m_editSymbolOffset = 0;

    // Settings ("Tag..." options).
    int32_t m_autoTarv = 0;
    int32_t m_showAsk = 1, m_showMnr = 1, m_showAlarm = 1, m_showWied = 1, m_showNotiz = 1, m_showPrivat = 1;
    int32_t m_autoZumo = 0, m_autoFendral = 0;
    int32_t m_confirmMouse = 0, m_confirmKeyboard = 0;
    int32_t m_greyLines = 1;
    int32_t m_frameBoxes = 0;
    int32_t m_completedDisplay = 0;
    int32_t m_confirmDelete = 1;
    int32_t m_doubleProperty = 0;
    int32_t m_startMinute = 480;
    int32_t m_printOnlyActual = 0, m_printUseColors = 0;
    int32_t m_printStartMinute = 480, m_printStopMinute = 1080;

    DateTimeTexts m_texts;
};
