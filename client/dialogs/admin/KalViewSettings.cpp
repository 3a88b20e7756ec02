// The display properties sheet: the calendar window's EditViewSettings and its four pages over
// the page tables of ViewSettingPages.h.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "DateTimeTexts.h"
#include "KalCommandIds.h"
#include "KalDialogThunks.h"
#include "KalPropertySheet.h"
#include "KalUserDialogs.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "UserDialogTexts.h"
#include "ViewSettingPages.h"

namespace {

// Large enough for a text well past kEditLimit. GetDlgItemTextA cuts at this size and still ends
// the text with a null.
constexpr int kEditText = 100;   // an edit is read up to 99 characters
constexpr int kEditLimit = 10;

// Lets LoadViewPage and ApplyViewPage reach a page's controls by id without knowing about windows.
// It holds nothing but the page handle, so PageMessage can build a new one for each message; all
// lasting state sits in the controls themselves.
class PageControls : public ViewPageControls {
public:
    explicit PageControls(HWND page) : m_page(page) {}

    bool Ticked(int id) override { return IsDlgButtonChecked(m_page, id) == BST_CHECKED; }
    void SetTicked(int id, bool ticked) override { CheckDlgButton(m_page, id, ticked ? BST_CHECKED : BST_UNCHECKED); }
    std::string Text(int id) override
    {
        char text[kEditText] = {};
        GetDlgItemTextA(m_page, id, text, kEditText);
        return text;
    }
    void SetText(int id, const std::string& text) override
    {
        // EM_LIMITTEXT restricts typing only. A longer text set by the next line still appears
        // whole, and Text reads it back whole up to 99 characters.
        SendDlgItemMessageA(m_page, id, EM_LIMITTEXT, kEditLimit, 0);
        SetDlgItemTextA(m_page, id, text.c_str());
    }
    void SetMinutesList(int id, int selected) override
    {
        // Without the reset a second call would append the ten entries again. The texts must stand
        // consecutively from MinutesFirst, because the list index is also the offset into them;
        // selected and MinutesSelection use that same index, with -1 for no selection.
        SendDlgItemMessageA(m_page, id, CB_RESETCONTENT, 0, 0);
        for (int i = 0; i < 10; ++i)
            SendDlgItemMessageA(m_page, id, CB_ADDSTRING, 0, LPARAM(UserDialogText(UserText::MinutesFirst + i)));
        SendDlgItemMessageA(m_page, id, CB_SETCURSEL, WPARAM(selected), 0);
    }
    int MinutesSelection(int id) override { return int(SendDlgItemMessageA(m_page, id, CB_GETCURSEL, 0, 0)); }
    void SetTimeMinutes(int id, int32_t minutes) override
    {
        HWND picker = GetDlgItem(m_page, id);
        SendMessageA(picker, DTM_SETFORMATA, 0, LPARAM(DateTimeTexts().GetTimePicture().c_str()));
        // Keeps the value inside one day, so the hour and minute below are valid: -5 becomes 0
        // (00:00), 1500 becomes 1439 (23:59).
        const int32_t shown = minutes < 0 ? 0 : (minutes > 23 * 60 + 59 ? 23 * 60 + 59 : minutes);
        // The picker wants a complete valid date even when it shows only a time. A zeroed month or
        // day would be refused, so a fixed day is filled in; TimeMinutes ignores it.
        SYSTEMTIME time = {};
        time.wYear = 1990;
        time.wMonth = 1;
        time.wDay = 1;
        time.wDayOfWeek = 1;   // a Monday
        time.wHour = WORD(shown / 60);
        time.wMinute = WORD(shown % 60);
        SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&time));
    }
    int32_t TimeMinutes(int id) override
    {
        SYSTEMTIME time = {};
        // A picker without a valid time counts as midnight. Otherwise 13:45 gives 13 * 60 + 45 =
        // 825, the form SetTimeMinutes takes.
        if (SendDlgItemMessageA(m_page, id, DTM_GETSYSTEMTIME, 0, LPARAM(&time)) != GDT_VALID)
            return 0;
        return time.wHour * 60 + time.wMinute;
    }

private:
    HWND m_page;
};

// Both functions hold a reference to the window's settings, so the result must not outlive the
// window. PageMessage uses it only within a single call.
ViewSettingAccess SettingsOf(KalWindow& window)
{
    KalWindowSettings& settings = window.GetSettings();
    return {[&settings](const char* key) { return settings.Option(key); },
            [&settings](const char* key, int32_t value) { settings.SetOption(key, value); }};
}

// Shared body of the four page procedures: the settings go into the controls on WM_INITDIALOG and
// come back on PSN_APPLY. Between the two, edits live only in the controls, so cancelling the
// sheet writes nothing from here.
INT_PTR PageMessage(KalWindow& window, const ViewPage& page, HWND dialog, UINT message, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        PageControls controls(dialog);
        LoadViewPage(page, controls, SettingsOf(window));
        return TRUE;
    }
    if (message != WM_NOTIFY)
        return FALSE;
    switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
    case PSN_APPLY: {
        PageControls controls(dialog);
        ApplyViewPage(page, controls, SettingsOf(window));
        return AnswerSheet(dialog, PSNRET_NOERROR);
    }
    // Switching pages is allowed without checking the input.
    case PSN_KILLACTIVE: return AllowLeavingPage(dialog);
    default: return FALSE;
    }
}

}   // namespace

void InstallViewSettings(KalWindowOpeners& openers)
{
    openers.editViewSettings = [](KalWindow& window) {
        // The index in each row must match the one its procedure passes to PageMessage. If they
        // differ, a page would be loaded and applied with the control table of another template.
        const KalSheetPage pages[4] = {
            {kViewPages[0].templateId, kViewPages[0].icon, kViewPages[0].title,
             &KalPageThunk<KalWindow, &KalWindow::DayViewPageProc>},
            {kViewPages[1].templateId, kViewPages[1].icon, kViewPages[1].title,
             &KalPageThunk<KalWindow, &KalWindow::WeekViewPageProc>},
            {kViewPages[2].templateId, kViewPages[2].icon, kViewPages[2].title,
             &KalPageThunk<KalWindow, &KalWindow::TaskViewPageProc>},
            {kViewPages[3].templateId, kViewPages[3].icon, kViewPages[3].title,
             &KalPageThunk<KalWindow, &KalWindow::MonthNavigatorPageProc>},
        };
        KalSheetHeader header;
        header.captionId = UserText::DisplayProperties;
        RunOwnedPropertySheet(window, window.Instance(), window.GetHwnd(), header, pages, 4);
        window.ExecuteCommand(IDM_REFRESH);   // the views take the values in effect, after OK or Cancel
    };
}

// The thunk takes the member function as a template argument and carries no page number, so each
// page needs its own procedure to supply its index.
INT_PTR KalWindow::DayViewPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    return PageMessage(*this, kViewPages[0], page, message, lParam);
}

INT_PTR KalWindow::WeekViewPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    return PageMessage(*this, kViewPages[1], page, message, lParam);
}

INT_PTR KalWindow::TaskViewPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    return PageMessage(*this, kViewPages[2], page, message, lParam);
}

INT_PTR KalWindow::MonthNavigatorPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    return PageMessage(*this, kViewPages[3], page, message, lParam);
}
