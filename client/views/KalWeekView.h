#pragma once
// KalWeekView: the pane of display mode 1 (child 104): Monday to Sunday of the week around the
// engine's current date, in two bands (Monday to Wednesday above; Thursday, Friday and one
// weekend cell below) or in one band scrolled by days; per day a header, a band of event rows,
// a row of calendar names and one time grid per shown calendar with the appointments as boxes.
// Win32 only; the geometry, the lists, the reload of single days, the selection repair and the
// overlap layout are portable (KalWeekLayout.h, KalWeekModel.h), the selection and key rules
// those of the day view (KalDaySelection.h).
//
// Files: KalWeekView.cpp (settings, slots, scrolling to the selection, messages),
// KalWeekViewPaint.cpp (WM_PAINT), KalWeekViewInput.cpp (mouse, drags, scroll bars, keys),
// KalWeekViewEdit.cpp (the quick entry), KalWeekViewCommands.cpp (commands and menus).
//
// Settings: the "Woch..." options of the calendar window are read at every reload; what the
// view changes itself (the layout, the day and calendar widths) goes back into the window's
// options, which the window writes when it closes.
//
// The week printout is installed from outside (SetKalWeekPrinter; the program installs
// KalPrintWeekView): the view's print command and F10 call it; without one the print command
// is disabled and F10 does nothing.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DateTimeTexts.h"
#include "KalDaySymbols.h"
#include "KalTextPictures.h"
#include "KalWeekModel.h"
#include "KalWinWindow.h"

class KalWeekView;
// The week printout (the view's print command); empty: none yet.
void SetKalWeekPrinter(std::function<void(KalWeekView&)> printer);
// The week printout of the view (KalWeekViewPrint.cpp): dialog 135 on the window's "WochPrint..."
// options (stored back afterwards), the printer, and the shown week from the view's own lists,
// display values and overlap layout (its layout cache cleared around every layout the
// printout asks for).
void KalPrintWeekView(KalWeekView& view);
struct KalWeekPrintSource;
// What KalPrintWeekView hands to the printout; it refers to the view, which must outlive it.
KalWeekPrintSource KalWeekViewPrintSource(KalWeekView& view);

class KalWeekView : public KalDayPane {
public:
    static constexpr int kChildId = 104;
    static constexpr int kEditorId = 99;
    static constexpr UINT KM_CHILDNOTIFY = 1690;
    static constexpr UINT_PTR kDragTimer = 1;

    enum DragMode {
        DragNone = 0,
        DragDayWidth = 1,
        DragKalWidth = 2,
        DragRange = 3,
        DragStart = 4,
        DragEnd = 5,
        DragMove = 6
    };

    explicit KalWeekView(OmbraKalender* kalender);
    ~KalWeekView() override;

    HWND Create(HWND parent, int x, int y, int width, int height, int childId) override;
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- the pane's slots ------------------------------------------------------------------
    void InitialShow() override;
    void Reload(int mode, int32_t kalId) override;
    void DateChanged() override;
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

    // ---- commands ----------------------------------------------------------------------------
    void ExecuteCommand(int command) override;
    int IsCommandEnabled(int command) override;
    int IsCommandChecked(int command) override;
    void FillContextMenu(HMENU popup) override;

    // ---- model and geometry ------------------------------------------------------------------
    // Reads the lists of one day of the shown week (a date outside it: the whole week), or of
    // the whole week without a date; see KalWeekModel::ReloadDays.
    void ReloadDays(XDatum date, bool repair, int mode, int32_t kalId);
    RECT GetDayRect(int weekday) const;
    bool GetTerminRect(int weekday, const OmbraBenutzer* kal, const OmbraTermin* termin, RECT& rect, bool clip);
    void SetScrollRange();
    int CountShownEreignisse(int weekday) const { return m_model.CountShownEreignisse(weekday); }
    void InvalidateSelection();
    void InvalidateDragRect();

    // The whole paint into a device context of that size (WM_PAINT and the paint timing).
    void PaintTo(HDC dc, int width, int height);

    // What the tests, the printout and the window read.
    KalWeekModel& Model() { return m_model; }
    const KalWeekGeometry& Geometry() const { return m_model.geometry; }
    const KalDaySelection& Selection() const { return m_model.selection; }
    int GetDragMode() const { return m_dragMode; }
    HWND GetEditor() const { return m_editor; }
    int SelectedDay() const { return m_model.SelectedDay(); }
    // The symbols the boxes show ("WochShow..." options) and the window's time texts.
    KalSymbolFlags Flags() const;
    const DateTimeTexts& Texts() const { return m_texts; }
    // The "Woch..." option of that base name as the view reads it.
    int32_t Option(const char* base, int32_t fallback) const;

    // ---- the quick entry (KalWeekViewEdit.cpp) ----------------------------------------------
    int StartEdit();
    void EndEdit(int commit);
    static LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class KalWeekPainter;

    void ReadSettings();
    void StoreOption(const char* base, int32_t value);
    void UpdateGeometrySize();
    OmbraBenutzer* SelectedKal() const;
    void SelectAppointmentEntry(const OmbraTermin* termin, const OmbraBenutzer* kal);
    void MoveDate(XDatum date);
    void MarkAppointmentChange(const OmbraTermin* termin);
    void ReloadAfterSave(const OmbraObject* object, int32_t out);
    std::string DayHeaderText(int weekday);
    // The day's header text ("%s %s": long date, holiday name) and the holiday's name alone.
    std::pair<std::string, std::string> DayHeader(int weekday);
    void SwitchWeekend();

    // Paint.
    void Paint();

    // Input (KalWeekViewInput.cpp).
    void OnMouseMove(int x, int y);
    void OnButtonDown(int x, int y);
    void OnButtonUp(UINT message, int x, int y);
    void OnDoubleClick(int x, int y);
    void OnTimer();
    void OnVScroll(int code, int thumb);
    void OnHScroll(int code, int thumb);
    void OnWheel(WPARAM wParam);
    void OnKeyDown(int key);
    bool OnSysKeyDown(int key);
    void OnChar(WPARAM wParam, LPARAM lParam);
    void KeyTail(UINT message, int key);
    bool MoveAppointmentSelection(int key);
    void MoveRangeAcrossDays(int key);
    void DeleteSelected();
    void MoveSelectedInTime(int delta);
    void MoveSelectedToCalendar(int direction, bool keepOld);
    void ChangeSelectedEnd(int endMinute);
    void MoveSelectedDate(int key);
    void FinishDrag(int x, int y);

    // Commands (KalWeekViewCommands.cpp).
    void Paste();
    void SaveMark(int command);
    void MailSelected(int command);
    void ExportSelected();
    void SetLineMode(int twoBands);

    // Quick entry (KalWeekViewEdit.cpp).
    void CreateEditor();
    void EndEditEvent(const std::string& text);
    void EndEditRange(const std::string& text);
    void EndEditAppointment(const std::string& text);

    KalWeekModel m_model;
    int m_reloading = 0;
    int m_maxScrollMinute = 0;
    int m_tickCounter = 0;
    int m_dragMode = DragNone;
    int m_dragAnchor = 0;
    int m_grabX = 0, m_grabY = 0;
    RECT m_dragRect = {};
    int m_dragDay = 0;
    int32_t m_dragKalId = 0;
    int m_dragStartDay = 0;
    int32_t m_dragStartKalId = 0;
    HWND m_editor = nullptr;
    int m_editorBordered = 0;
    WNDPROC m_editorOldProc = nullptr;
    HFONT m_editorFont = nullptr;

    // Settings ("Woch..." options).
    int32_t m_startMinute = 480;
    int32_t m_showAsk = 1, m_showMnr = 1, m_showAlarm = 1, m_showWied = 1, m_showNotiz = 1, m_showPrivat = 1;
    int32_t m_autoTarv = 0, m_autoZumo = 0, m_autoFendral = 0;
    int32_t m_confirmMouse = 0, m_confirmKeyboard = 0;
    int32_t m_greyLines = 1, m_frameBoxes = 0, m_confirmDelete = 1, m_doubleProperty = 0;

    DateTimeTexts m_texts;
    KalTextPictures m_textPictures;   // the boxes' texts as painted before
};
