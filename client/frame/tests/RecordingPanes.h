/*
 * Test doubles derive from the real pane classes, so the calendar window creates and drives them
 * like its own panes while their calls land in one shared list of lines. The factory functions
 * below decide which double fills which slot, and the child id passed to Create then gives the
 * pane the name that starts its lines. Some calls are logged and passed on to the real pane,
 * others end at the log, and a few queries are answered from fields the test sets.
 */
#pragma once
// Panes that record every call the calendar window makes on them, for the window's Windows
// tests: one log for all six slots, each line "<slot> <operation> <arguments>" (slots: task,
// day, week, empty, nav, taskview). InstallRecordingPanes puts them into every slot of the
// windows opened afterwards; the default factory comes back with RestoreDefaultPanes.
#include "KalPaneFactory.h"
#include "KalWinWindow.h"

#include <string>
#include <vector>

namespace kalwintest {

// Lines stand in call order across the slots. Nothing here empties the log, so a test that
// compares all of it clears it first.
inline std::vector<std::string> g_paneLog;

inline const char* SlotName(int childId)
{
    // These ids must match the child ids the window passes to Create; another id logs as "?".
    switch (childId) {
    case 102: return "task";
    case 103: return "day";
    case 104: return "week";
    case 105: return "empty";
    case 106: return "nav";
    case 107: return "taskview";
    default: return "?";
    }
}

template <class Base>
class RecordingPane : public Base {
public:
    explicit RecordingPane(OmbraKalender* kalender) : Base(kalender) {}

    HWND Create(HWND parent, int x, int y, int width, int height, int childId) override
    {
        // Set before the base creates the window, so calls that arrive during creation already
        // carry the slot's name.
        m_slot = SlotName(childId);
        HWND window = Base::Create(parent, x, y, width, height, childId);
        this->FinishCreate();
        return window;
    }
    void InitialShow() override { Log("InitialShow"); }
    // Paints its slot's name on white, so that a screenshot shows which pane lies where.
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PAINT)
            return Base::HandleMessage(hwnd, message, wParam, lParam);
        // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawTextA(dc, m_slot.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    void ExecuteCommand(int command) override
    {
        // Logged before the base runs, so lines caused by the command itself follow this one.
        Log("Execute " + std::to_string(command));
        Base::ExecuteCommand(command);
    }
    int IsCommandEnabled(int command) override
    {
        // A command listed in enabled wins over the base's answer; the query itself leaves no
        // line.
        for (int own : enabled)
            if (own == command)
                return 1;
        return Base::IsCommandEnabled(command);
    }
    // Not passed on: the base pane reloads nothing, and the test sees only the request.
    void Reload(int mode, int32_t kalId) override
    {
        Log("Reload " + std::to_string(mode) + " " + std::to_string(kalId));
    }
    void DateChanged() override { Log("DateChanged"); }
    void TakeFocus() override
    {
        Log("TakeFocus");
        Base::TakeFocus();
    }
    void FocusFirst() override
    {
        Log("FocusFirst");
        Base::FocusFirst();
    }
    void CancelEdit() override { Log("CancelEdit"); }
    // This getter and the next two return what the test put into the fields, whatever the real
    // pane has selected.
    int32_t GetCurrentKal() override { return selectedKal; }
    XTime GetSelectedVon() override { return selectedVon; }
    XTime GetSelectedBis() override { return selectedBis; }

    std::vector<int> enabled;   // commands this pane answers enabled itself
    int32_t selectedKal = 0;
    XTime selectedVon, selectedBis;

protected:
    void Log(const std::string& line) { g_paneLog.push_back(m_slot + " " + line); }

private:
    std::string m_slot = "?";
};

class RecordingObjectPane : public RecordingPane<KalObjectPane> {
public:
    using RecordingPane::RecordingPane;
    void ShowById(int32_t id, int32_t link) override
    {
        Log("ShowById " + std::to_string(id) + " " + std::to_string(link));
    }
};

// Serves the day, week and empty slots alike; only the slot name tells their lines apart.
class RecordingDayPane : public RecordingPane<KalDayPane> {
public:
    using RecordingPane::RecordingPane;
    void ShowById(int32_t id, int32_t link) override
    {
        Log("ShowById " + std::to_string(id) + " " + std::to_string(link));
    }
    void SelectRange(int32_t kal, XTime from, XTime to) override
    {
        // Numbers are not padded: calendar 3 from 09:05 to 10:00 in the day slot logs "day
        // SelectRange 3 9:5-10:0".
        Log("SelectRange " + std::to_string(kal) + " " + std::to_string(from.GetHour()) + ":" +
            std::to_string(from.GetMinute()) + "-" + std::to_string(to.GetHour()) + ":" +
            std::to_string(to.GetMinute()));
    }
    // The time is left out of the line, so a test can check only the calendar.
    void SelectTime(int32_t kal, XTime) override { Log("SelectTime " + std::to_string(kal)); }
    void ShowEreignisById(int32_t id, int32_t link) override
    {
        Log("ShowEreignisById " + std::to_string(id) + " " + std::to_string(link));
    }
    void ScrollToSelection(int flag) override { Log("ScrollToSelection " + std::to_string(flag)); }
};

class RecordingNavigator : public RecordingPane<KalNavigatorPane> {
public:
    using RecordingPane::RecordingPane;
    void SetDatum(XDatum date) override
    {
        // Day, month and year without leading zeros, as in "nav SetDatum 4.12.2023".
        Log("SetDatum " + std::to_string(date.GetDay()) + "." + std::to_string(date.GetMonth()) + "." +
            std::to_string(date.GetYear()));
    }
    void MarksChanged(int events, int appointments) override
    {
        Log("MarksChanged " + std::to_string(events) + " " + std::to_string(appointments));
    }
};

inline void InstallRecordingPanes()
{
    KalPaneFactory f;
    f.taskPane = [](OmbraKalender* k) { return new RecordingObjectPane(k); };
    f.dayView = [](OmbraKalender* k) { return new RecordingDayPane(k); };
    f.weekView = [](OmbraKalender* k) { return new RecordingDayPane(k); };
    f.emptyView = [](OmbraKalender* k) { return new RecordingDayPane(k); };
    f.monthNavigator = [](OmbraKalender* k) { return new RecordingNavigator(k); };
    f.taskView = [](OmbraKalender* k) { return new RecordingObjectPane(k); };
    SetKalPaneFactory(f);
}

inline void RestoreDefaultPanes()
{
    // A default-constructed factory replaces the recording one; the log keeps its lines.
    SetKalPaneFactory(KalPaneFactory{});
}

}   // namespace kalwintest
