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
// Menu and toolbar (KalWindowMenu.cpp, KalWindowToolbar.cpp): the window brings menu 12 and the
// 43 toolbar entries of KalToolbar to the main window and styles its menu with the pictures of
// the toolbar's image strip (message 2045). Menu commands, pressed buttons and the states of
// menu items and buttons go through the pane that has the keyboard focus (GetFocusPane): with
// no focused pane a command is dropped, every item of the Calendar, Edit, View, Settings and
// Database menus is grey and the buttons that follow the panes are grey and unpressed. Every
// time the View menu opens, its three calendar submenus are built anew from the engine's
// calendar list, the shown flags and the predefined calendar selections (KalCalendarMenu).
//
// The typed password lives only until the login call that uses it.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "KalSearch.h"
#include "KalWindowSettings.h"
#include "OmbraKalender.h"
#include "String.h"
#include "XDatum.h"

class KalWinWindow;
struct KalCommandContext;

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

    // Child ids of the six panes.
    static constexpr int kTaskPaneId = 102;
    static constexpr int kDayViewId = 103;
    static constexpr int kWeekViewId = 104;
    static constexpr int kEmptyViewId = 105;
    static constexpr int kMonthNavigatorId = 106;
    static constexpr int kTaskViewId = 107;
    // The framework's messages of the toolbar and the menu pictures.
    static constexpr UINT kMsgTooltip = 2027;
    static constexpr UINT kMsgButton = 2028;
    static constexpr UINT kMsgMenuImages = 2045;

    KalWindow(KalMemberCallback callback, int menuId);
    KalWindow(const KalWindow&) = delete;
    KalWindow& operator=(const KalWindow&) = delete;

    // The toolbar entries that the main window shows while this window is active; count gets 43.
    virtual const TBBUTTON* GetToolbarButtons(int& count);
    virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual ~KalWindow();
    virtual void Open();
    // The window's own commands (the panes pass on the ids they do not handle). They work on
    // the panes and dialogs; without them every id ends here, as an id that nothing handles.
    virtual void ExecuteCommand(int command);
    // The window's own answers (KalCommandState), asked by the panes for ids they do not know.
    virtual int IsCommandEnabled(int command);
    virtual int IsCommandChecked(int command);
    // A button's tooltip (buttons 100 to 133), else the empty text.
    virtual String GetToolTip(int buttonId);
    // A pressed button: its command to the focused pane; nothing without one.
    virtual void RunButtonCommand(int buttonId);
    // Sets the states of the buttons that follow the focused pane in the main window's toolbar.
    virtual void UpdateToolbar();

    // The pane whose window, or whose window's parent or grandparent, has the keyboard focus;
    // null while the window opens or when no pane has it.
    KalWinWindow* GetFocusPane();
    // Puts a pane into its slot (a child id of 102 to 107) and makes this window its delegate;
    // 0, or -1 for another id. The pane's window is a child of this window.
    int SetPane(int childId, KalWinWindow* pane);
    // Builds the context menu (the focused pane's items, then menu 107), tracks it at the
    // screen position and destroys it; the chosen item comes back as WM_COMMAND.
    void TrackContextMenu(int x, int y);
    // The ids of the predefined calendar selections as the View menu lists them last
    // (item 8000 + n is entry n).
    const std::vector<int32_t>& GetKalSelectionIds() const { return m_kalSelectionIds; }
    KalSearch& GetSearch() { return m_search; }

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
    KalCommandContext CommandContext() const;
    void OnInitMenuPopup(HMENU popup, LPARAM lParam);
    void SetMenuStates(HMENU popup);
    void RebuildCalendarSubmenu(HMENU view, int place);
    LRESULT OnTooltip(WPARAM wParam, LPARAM lParam);

    int m_opening = 0;
    int m_menuId;
    int m_contextMenu = 0;   // 1 while the context menu is tracked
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
    HMENU m_menu = nullptr;       // the menu bar (the framework owns it once the window exists)
    HMENU m_viewMenu = nullptr;   // the View popup, remembered when its selections are built
    std::vector<int32_t> m_kalSelectionIds;
    KalSearch m_search{10, 0, 1};
    KalWinWindow* m_taskView = nullptr;
    KalWinWindow* m_taskPane = nullptr;
    KalWinWindow* m_dayView = nullptr;
    KalWinWindow* m_weekView = nullptr;
    KalWinWindow* m_emptyView = nullptr;
    KalWinWindow* m_monthNavigator = nullptr;
    std::vector<std::string> m_handedFiles;
    size_t m_importedFiles = 0;   // how many of m_handedFiles have been imported
    int m_importing = 0;
    std::string m_warningText;

    // A handler that shows dialogs or menus (the import, the context menu) may outlive the
    // window: the object then goes when the last such handler returns.
    bool HandlerRunning() const { return m_importing || m_contextMenu; }
    void DeleteIfClosed() {
        if (!m_hwnd && !HandlerRunning()) delete this;
    }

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
