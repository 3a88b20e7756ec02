#pragma once
// KalMonthNavigator: the calendar window's month sheets (child 106). Win32 only.
//
// Shows as many whole months as fit (KalMonthSheets), marks the days with appointments or
// events in blue (KalMonthMarks, read on demand and kept for 24 months), sets holidays and
// days without working time of the current calendar in bold and circles today in red. The
// user picks the calendar window's date by a click on a day (also one of a neighbouring month)
// or with the keys: Left, Right, Up, Down by a day or a week, Page Up and Page Down by a month
// (the day lowered to the month's end); with Shift or Ctrl the calendar window's key handling
// acts alone. The arrows of the first sheet show the previous or next month first.
//
// The views tell it about changed objects: MarksChanged (events, appointments) reloads when
// shown marks changed; MonthChanged (date, events, appointments) forgets that month's marks.
// Reload empties all marks. A paint that reads marks holds the engine's table lock from the
// first read to its end; the calendar window's refresh is suspended for the paint's length.
// IDM_PRINT prints the day: the day view reloads and prints.
#include "KalMonthMarks.h"
#include "KalMonthSheets.h"
#include "KalWinWindow.h"

class KalMonthNavigator : public KalNavigatorPane {
public:
    explicit KalMonthNavigator(OmbraKalender* kalender);
    ~KalMonthNavigator() override;

    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND Create(HWND parent, int x, int y, int width, int height, int childId) override;
    void ExecuteCommand(int command) override;
    int IsCommandEnabled(int command) override;
    void Reload(int mode, int32_t kalId) override;
    void SetDatum(XDatum date) override;
    void MarksChanged(int eventsChanged, int appointmentsChanged) override;
    void MonthChanged(XDatum date, int eventsChanged, int appointmentsChanged) override;
    int HasTermin(int day, int month, int year) { return m_marks.HasTermin(day, month, year); }
    int HasEreignis(int day, int month, int year) { return m_marks.HasEreignis(day, month, year); }

    // Read once the calendar window's settings are there (Create does it), and at every Reload.
    void ReadMarkSettings();
    XDatum GetSelectedDate() const { return m_selected; }
    const KalMonthSheets& Sheets() const { return m_sheets; }
    const KalMonthMarks& Marks() const { return m_marks; }

private:
    void Paint();
    void PaintSheet(HDC dc, int k, XDatum today, int hasFocus);
    int IsBoldDay(XDatum date);
    void InvalidateDay(XDatum date);
    void ShowSelectedMonth();
    void Select(XDatum date);
    void OnKey(int key);
    void OnButton(int x, int y);

    KalMonthSheets m_sheets;
    KalMonthMarks m_marks;
    XDatum m_selected;
    HFONT m_bold = nullptr;
    HFONT m_normal = nullptr;
};
