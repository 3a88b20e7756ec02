#pragma once
// KalWindow: the object behind one calendar window, an MDI child of class "QUKalWindow" in the
// framework's main window, with its own calendar engine on file set 30, its login and its
// display settings. Win32 only.
//
// Open logs in (the login last used at this workstation, setting "AktLoginPlatz<key>"; when
// that does not log in by itself, the login dialog 137 up to three times, with the text
// "Username and/or password are invalid. Please try again." after a failed try), reads the
// display settings (KalWindowSettings) and the calendars' shown flags, widths and sort order,
// sets the current calendar, creates the window with its two splitter bars (child ids 100 and
// 101) and lays it out; the six pane slots (child ids 102 to 107) stay empty until the panes
// exist. A cancelled or failed login leaves the object without a window (GetHwnd() null):
// the caller destroys it. Once the window exists the object lives until the window is
// destroyed and then deletes itself.
//
// At WM_CLOSE the window writes every display setting back (in one changing sub-transaction)
// and destroys itself. It answers the private messages KM_ACTIVATE (1912), KM_SHOWOBJECT
// (1913: wParam a date value, lParam an object id) and KM_CANSEEOBJECT (1914: lParam an
// object id), and imports files handed over by another client (WM_COPYDATA 666, checked as
// FileHandOver.h says). The hand-over only takes the name and answers at once; the import runs
// from the window's own message queue right after, so the sender never waits for an import or
// its dialogs. An import that fails shows its error ("Error during import"); one that collected
// warnings shows them in dialog 143 "Warnings occured!".
//
// The typed password lives only until the login call that uses it.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "KalWindowSettings.h"
#include "OmbraKalender.h"
#include "XDatum.h"

// The host's function that shows a member: automatic-entry source id, member number.
using KalMemberCallback = void (*)(long sourceId, long memberNumber);

class KalWindow {
public:
    static constexpr UINT KM_ACTIVATE = 1912;
    static constexpr UINT KM_SHOWOBJECT = 1913;
    static constexpr UINT KM_CANSEEOBJECT = 1914;
    static constexpr int kFirstBarId = 100;
    static constexpr int kSecondBarId = 101;
    static constexpr int kLoginDialog = 137;
    static constexpr int kLoginName = 1008;
    static constexpr int kLoginPassword = 1009;
    static constexpr int kLoginMessage = 1010;
    static constexpr int kMaxLoginText = 49;
    static constexpr int kWarningsDialog = 143;
    static constexpr int kWarningsText = 1026;
    // Posted to itself after a hand-over: import the files taken and not yet imported.
    static constexpr UINT kImportHandedFiles = WM_APP + 66;

    KalWindow(KalMemberCallback callback, int menuId);
    virtual ~KalWindow();
    KalWindow(const KalWindow&) = delete;
    KalWindow& operator=(const KalWindow&) = delete;

    virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void Open();

    HWND GetHwnd() const { return m_hwnd; }
    OmbraKalender& GetKalender() { return m_kalender; }
    const KalWindowSettings& GetSettings() const { return m_settings; }
    int GetSavePerUser() const { return m_savePerUser; }
    int GetDisplayMode() const { return m_settings.displayMode; }
    // Every file taken by a hand-over, in the order taken.
    const std::vector<std::string>& GetHandedFiles() const { return m_handedFiles; }
    // The warning lines dialog 143 shows (CR LF between lines).
    const std::string& GetWarningText() const { return m_warningText; }
    void SetWarningText(const std::string& text) { m_warningText = text; }
    // The workstation key number: the instance's workstation number plus 1.
    static int GetPlatzNr();
    // The object of a calendar window, or null.
    static KalWindow* FromWindow(HWND window);
    static int GetHolidayCountry() { return s_holidayCountry; }
    static int GetHolidayState() { return s_holidayState; }

    void SuspendRefresh() { ++m_refreshSuspend; }
    void ResumeRefresh() { if (m_refreshSuspend > 0) --m_refreshSuspend; }

    // The login dialog's handler (dialog 137, through its trampoline).
    INT_PTR LoginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // The warnings dialog's handler (dialog 143): shows the warning text; OK and Cancel end it
    // with 0.
    INT_PTR WarningsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Imports an iCalendar or vCalendar file into the window's calendar engine, with the
    // current calendar for objects whose calendar the file does not settle, and shows its error
    // or its warnings.
    void ImportFile(const std::string& name);

    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    KalSettingEnding Ending() const;
    std::string Get(const std::string& name);
    void Set(const std::string& name, const std::string& value);
    bool LogIn();
    void ReadCalendarSettings();
    void ReadPaneSettings();
    void WriteSettings();
    void Layout(int width, int height);
    void ShowBars();
    void OnTimer();
    void SetUpReminder();
    LRESULT ShowObject(WPARAM wParam, LPARAM lParam);
    LRESULT CanSeeObject(LPARAM lParam);
    HINSTANCE Instance() const;
    void ClearPassword();

    int m_opening = 0;
    int m_menuId;
    int m_refreshTicks = 0;
    int m_refreshSuspend = 0;
    KalMemberCallback m_callback;
    WINDOWPLACEMENT m_savedPlacement = {};
    int m_placementValid = 0;
    int m_savePerUser = 0;
    KalWindowSettings m_settings;
    // Day view column widths read at open, by calendar id, written back as read.
    std::vector<std::pair<int32_t, int32_t>> m_kalWidths;
    char m_loginName[kMaxLoginText + 1] = {};
    char m_password[kMaxLoginText + 1] = {};
    std::string m_loginMessage;
    OmbraKalender m_kalender{30};
    HWND m_hwnd = nullptr;
    HWND m_firstBar = nullptr;
    HWND m_secondBar = nullptr;
    std::vector<std::string> m_handedFiles;
    size_t m_importedFiles = 0;   // how many of m_handedFiles have been imported
    int m_importing = 0;
    std::string m_warningText;

    static bool s_firstWindowDone;
    static int s_holidayCountry;
    static int s_holidayState;
};

// The program's entry points for a host, exported by name.
extern "C" {
__declspec(dllexport) void KalenderEdit(KalMemberCallback callback);
__declspec(dllexport) void KalenderEditExisting(KalMemberCallback callback, XDatum date, long objectId);
__declspec(dllexport) int KalenderAskRight(long objectId);
}
