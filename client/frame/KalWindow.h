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
// 101) and its six panes (child ids 102 to 107, KalPaneFactory.h), reloads and shows the panes
// of the display mode, places the window, calls InitialShow on every pane, gives the focus to
// the pane of the display mode, starts the one-second refresh timer, sets up the reminders and
// shows the confirmation requests the settings ask for at start (dialog 122). A cancelled or
// failed login leaves the object without a window (GetHwnd() null): the caller destroys it.
// The object is the framework's AppWindowObject of its window (made through CreateWindowAppl,
// so an MDI child of class "QUKalWindow"). Once Open has made the window the object lives until
// the window is destroyed and then deletes itself; when a handler of the window, or a command,
// dialog or menu that a pane runs on it (KalBusyScope), is still running at that moment, once
// the last of them has returned. A window destroyed while Open still runs leaves the object to
// Open's caller, which finds no window and destroys it.
//
// At WM_CLOSE the window ends every pane's editing (CancelEdit), writes every display setting
// back (in one changing sub-transaction) and destroys itself. It answers the private messages
// KM_ACTIVATE (1912), KM_SHOWOBJECT (1913: wParam a date value, lParam an object id: the date
// becomes the shown date and the pane of the object's kind shows it) and KM_CANSEEOBJECT
// (1914: lParam an object id), and imports files handed over by another client (WM_COPYDATA
// 666, checked as FileHandOver.h says). The hand-over only takes the name and answers at once;
// the import runs from the window's own message queue right after, so the sender never waits
// for an import or its dialogs. An import that fails shows its error ("Error during import");
// one that collected warnings shows them in dialog 143 "Warnings occured!"; the panes are
// refreshed after each.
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
// Panes (KalWinWindow.h, KalPaneFactory.h): six slots filled while the window opens; the pane
// of the display mode is the day view (0), the week view (1), the empty view (2) or the task
// view (3). Commands (KalWindowCommands.cpp): ExecuteCommand is the dispatcher behind every
// pane; before any command but IDM_REFRESH and IDM_AUTOREFRESH, unknown ids included, it calls
// CancelEdit on every pane. The refresh timer ticks every second and runs IDM_AUTOREFRESH when
// its count exceeds the display mode's interval while the suspend counter is 0. Keys, focus,
// date and search: KalWindowPanes.cpp, KalWindowSearch.cpp; layout and splitters:
// KalWindowSplitters.cpp. Dialogs, sheets and guarded saves of other parts of the client are
// reached through KalWindowOpeners.h.
//
// The typed password lives only until the login call that uses it. The password of the
// successful login is kept for this session in memory alone (GetSessionPassword): the
// synchronisation with another installation logs in there with it for "use the current user".
// It is wiped when the window closes and never written anywhere.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "KalCalendarExport.h"
#include "KalSearch.h"
#include "KalWindowSettings.h"
#include "AppWindowObject.h"
#include "OmbraKalender.h"
#include "String.h"
#include "XDatum.h"

class KalWinWindow;
class KalObjectPane;
class KalDayPane;
class KalNavigatorPane;
class OmbraTermin;
class OmbraTerminW;
class OmbraEreignis;
class OmbraEreignisW;
class OmbraAufgabe;
class OmbraAufgabeW;
struct KalCommandContext;
struct KalObjectSheet;
struct KalUserDialogState;

// The host's function that shows a member: automatic-entry source id, member number.
using KalMemberCallback = void (*)(long sourceId, long memberNumber);

class KalWindow : public AppWindowObject {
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
    static constexpr int kMaxLoginText = 48;   // characters taken from the login and password edits
    static constexpr int kWarningsDialog = 143;
    static constexpr int kWarningsText = 1026;
    static constexpr int kConfirmationResultDialog = 122;
    static constexpr int kConfirmationSearchDialog = 141;
    static constexpr int kExportSelectionDialog = 142;
    static constexpr int kOutlookSyncOptionsDialog = 144;
    // Posted to itself after a hand-over: import the files taken and not yet imported.
    static constexpr UINT kImportHandedFiles = WM_APP + 66;
    static constexpr UINT_PTR kRefreshTimer = 1;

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
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    ~KalWindow() override;
    virtual void Open();
    // The dispatcher (KalWindowCommands.cpp): the panes pass on the ids they do not handle.
    // It passes no id on to a pane; an id it does not know does nothing (after CancelEdit).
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
    // The same for a pane that knows it holds the focus (it has just given it to its own
    // window): the focus is not asked for again. Nothing while the window opens.
    void UpdateToolbarFor(KalWinWindow* focusPane);

    // ---- panes (KalWindowPanes.cpp) ---------------------------------------------------------
    // The pane whose window, or whose window's parent or grandparent, has the keyboard focus;
    // null while the window opens or when no pane has it.
    KalWinWindow* GetFocusPane();
    // The pane of the display mode: day view, week view, empty view or task view.
    KalObjectPane* GetModePane() const;
    KalDayPane* GetDayModePane() const;   // the same in modes 0 to 2, else null
    KalObjectPane* GetTaskPane() const { return m_taskPane; }
    KalDayPane* GetDayView() const { return m_dayView; }
    KalDayPane* GetWeekView() const { return m_weekView; }
    KalDayPane* GetEmptyView() const { return m_emptyView; }
    KalNavigatorPane* GetMonthNavigator() const { return m_monthNavigator; }
    KalObjectPane* GetTaskView() const { return m_taskView; }
    // A pane going away (its destructor): its slot is emptied.
    void ForgetPane(KalWinWindow* pane);
    // The window that gets the focus back when the calendar window is activated (panes call it
    // at WM_SETFOCUS).
    void SetLastFocusWindow(HWND window) { m_lastFocusWindow = window; }
    HWND GetLastFocusWindow() const { return m_lastFocusWindow; }
    // The shared key map (KalPaneKeys.h); the panes call it from WM_KEYDOWN and WM_CHAR.
    void TranslatePaneKey(UINT message, int key, int shift, int control);
    // Makes the date the shown date: the engine, the task pane (not in mode 3), the pane of the
    // display mode (DateChanged) and the month navigator.
    void SetDatum(XDatum date);
    // Reloads the pane of the display mode, the month navigator and (not in mode 3) the task pane.
    void ReloadPanes(int mode, int32_t kalId);
    // Calls the host's member callback (its placement remembered first); nothing without one.
    void ShowMember(long sourceId, long memberNumber);
    // Builds the context menu (the focused pane's items, then menu 107), tracks it at the
    // screen position and destroys it; the chosen item comes back as WM_COMMAND.
    void TrackContextMenu(int x, int y);
    // Sends itself WM_SIZE for its client area, so that bars and panes move.
    void Layout();

    // ---- search (KalWindowSearch.cpp) -------------------------------------------------------
    // Starts the window's search and, unless its hits go into a list, shows the first hit.
    void BeginSearch();
    // The next hit: with the output-into-list flag set, the hit itself (the caller owns it);
    // otherwise the hit is shown (date, focus, the pane selects it) and null answered.
    std::unique_ptr<OmbraObject> SearchNext();
    KalSearch& GetSearch() { return m_search; }
    int GetSearchToList() const { return m_searchToList; }
    void SetSearchToList(int on) { m_searchToList = on; }
    int GetSearchMode() const { return m_searchMode; }
    void SetSearchMode(int mode) { m_searchMode = mode; }
    HWND GetFocusAfterDialog() const { return m_focusAfterDialog; }
    void SetFocusAfterDialog(HWND window) { m_focusAfterDialog = window; }
    int GetConfirmationMode() const { return m_confirmationMode; }
    // 1 while the confirmation list opened at start-up is shown (it closes itself when empty).
    int GetStartupConfirmations() const { return m_startupConfirmations; }
    // What the confirmation list shows: open ones of the current calendar, denied, open and
    // accepted ones of the login (1 each when the window is made).
    int32_t* ConfirmationCriteria() { return m_confirmationCriteria; }

    // ---- the guarded saves, sheets and openers (KalWindowOpeners.h) -----------------------
    int SaveTerminChecked(OmbraTermin* stored, OmbraTermin* neu, int32_t* out);
    int SaveEreignisChecked(OmbraEreignis* stored, OmbraEreignis* neu, int32_t* out);
    int SaveAufgabeChecked(OmbraAufgabe* stored, OmbraAufgabe* neu, int32_t* out);
    int32_t EditTermin(OmbraTermin* appointment, const char* text, int source, int isNew);
    int32_t EditTerminW(OmbraTerminW* appointment, int isNew);
    int32_t EditEreignis(OmbraEreignis* event, int isNew);
    int32_t EditEreignisW(OmbraEreignisW* event, int isNew);
    int32_t EditAufgabe(OmbraAufgabe* task, int isNew);
    int32_t EditAufgabeW(OmbraAufgabeW* task, int isNew);
    void EditKalender();
    void EditArbeitszeit();
    void EditFeiertage();
    void EditKalSelections();
    void EditViewSettings();
    void DeleteOlder();
    void Search(int mode);
    void SearchFreeTime();
    void ApplyKalSelection(int32_t selectionId);
    // Shows "<what> is not available yet." in a message box owned by the window.
    void ShowNotAvailable(const char* what);

    // The day view's column widths by calendar id ("TagWidthKal<id>..."), as read when the
    // window opened and as the day view changed them since; written back when it closes.
    const std::vector<std::pair<int32_t, int32_t>>& KalWidths() const { return m_kalWidths; }
    void SetKalWidth(int32_t kalId, int32_t width)
    {
        for (auto& entry : m_kalWidths)
            if (entry.first == kalId) {
                entry.second = width;
                return;
            }
        m_kalWidths.emplace_back(kalId, width);
    }

    // The ids of the predefined calendar selections as the View menu lists them last
    // (item 8000 + n is entry n).
    const std::vector<int32_t>& GetKalSelectionIds() const { return m_kalSelectionIds; }

    OmbraKalender& GetKalender() { return m_kalender; }
    const KalWindowSettings& GetSettings() const { return m_settings; }
    KalWindowSettings& GetSettings() { return m_settings; }
    int GetSavePerUser() const { return m_savePerUser; }
    int GetDisplayMode() const { return m_settings.displayMode; }
    int GetRefreshSuspend() const { return m_refreshSuspend; }
    int GetRefreshTicks() const { return m_refreshTicks; }
    // The export's options (dialog 142 fills them).
    KalExportOptions& GetExportOptions() { return m_exportOptions; }
    // Every file taken by a hand-over, in the order taken.
    const std::vector<std::string>& GetHandedFiles() const { return m_handedFiles; }
    // The warning lines dialog 143 shows (CR LF between lines).
    const std::string& GetWarningText() const { return m_warningText; }
    void SetWarningText(const std::string& text) { m_warningText = text; }
    // Shows the warnings dialog (143) over the main window with the given text.
    void ShowWarnings(const std::string& text);
    // The workstation key number: the instance's workstation number plus 1.
    static int GetPlatzNr();
    // The object of a calendar window, or null.
    static KalWindow* FromWindow(HWND window);
    static int GetHolidayCountry() { return s_holidayCountry; }
    static int GetHolidayState() { return s_holidayState; }
    // The country and state chosen in the country dialog, for the whole process.
    static void SetHolidayZone(int country, int state)
    {
        s_holidayCountry = country;
        s_holidayState = state;
    }
    HINSTANCE Instance() const;

    void SuspendRefresh() { ++m_refreshSuspend; }
    void ResumeRefresh()
    {
        if (m_refreshSuspend > 0)
            --m_refreshSuspend;
    }

    // The login dialog's handler (dialog 137, through its trampoline): the name, password and
    // message of the try; centred on the screen; OK takes at most 48 characters of each, every
    // other command but Cancel is answered 1 and does nothing.
    INT_PTR LoginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Moves a dialog to the middle of the screen, keeping its size.
    static void CentreOnScreen(HWND dialog);
    // The password typed last (the login's or dialog 138's), and its wiping.
    const char* GetLoginPassword() const { return m_password; }
    void ClearPassword();
    // The password of this session's successful login ("" when the login took none).
    const char* GetSessionPassword() const { return m_sessionPassword; }
    void ClearSessionPassword();

    // ---- the small dialogs (client/dialogs/admin, KalSmallDialogs.h) ----------------------
    INT_PTR GeneralSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR ConfirmPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR NoAccessRightsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // What dialog 139 shows: the text, and whether it offers the confirm-mark button.
    void SetNoRights(const std::string& text, int offerMark)
    {
        m_noRightsText = text;
        m_noRightsOfferMark = offerMark;
    }

    // ---- the searches (client/dialogs/search, SearchDialogs.h) ------------------------------
    INT_PTR SearchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR FreeTimeSearchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR SearchResultDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR ConfirmationSearchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR ConfirmationResultDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // The grid of the open result or confirmation list (null while none is open) and its font.
    HWND GetResultGrid() const { return m_resultGrid; }
    void SetResultGrid(HWND grid) { m_resultGrid = grid; }
    HFONT GetResultFont() const { return m_resultFont; }
    void SetResultFont(HFONT font) { m_resultFont = font; }

    // ---- the export selection (client/dialogs/interchange, ExportSelectionDialog.h) ---------
    INT_PTR ExportSelectionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Dialog 144, the Outlook synchronisation's options (client/dialogs/interchange).
    INT_PTR OutlookSyncOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // ---- the object property sheets (client/dialogs/sheets, ObjectSheets.h) ---------------
    // The pages' handlers, through their page trampolines; they work on the sheet open over
    // the window (GetObjectSheet: its working copy, applied flag and page state), which lives
    // on the stack of the sheet's member (EditTermin ...) while the sheet runs, else null.
    INT_PTR TerminPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR TerminWPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR EreignisPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR EreignisWPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR AufgabePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR AufgabeWPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR KalenderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR ErinnerungPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR WiederkehrendPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    KalObjectSheet* GetObjectSheet() const { return m_objectSheet; }
    void SetObjectSheet(KalObjectSheet* sheet) { m_objectSheet = sheet; }
    // ---- users, rights schemas and display properties (client/dialogs/admin, KalUserDialogs.h)
    INT_PTR UsersDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR RightSchemaDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR ConfigureUsersDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR DayViewPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR WeekViewPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR TaskViewPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR MonthNavigatorPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    // The state of those dialogs while one is open (KalUserDialogState.h), made at first use.
    KalUserDialogState& UserDialogs();

    // ---- the guarded saves' parts (client/dialogs/save, KalWindowSave.h) -----------------
    // Changed by another computer since loaded? 1 go on (one changing sub-transaction open,
    // the caller's), 0 refused (none open).
    int CheckTerminChanged(OmbraTermin* object);
    int CheckAufgabeChanged(OmbraAufgabe* object);
    int CheckEreignisChanged(OmbraEreignis* object);
    // The external save through the linked calendar's connection: 1, 0 or -1.
    int SaveTerminExternal(OmbraTermin* previous, OmbraTermin* edited);
    int SaveEreignisExternal(OmbraEreignis* previous, OmbraEreignis* edited);
    int SaveAufgabeExternal(OmbraAufgabe* previous, OmbraAufgabe* edited);
    // The overlap check after an appointment was stored, and its message (1 go on, 0 stop).
    void OverlapCheck(OmbraTermin* edited, OmbraTermin* previous);
    int OverlapMessage(OmbraTermin* other, OmbraBenutzer* calendar);
    // The warnings dialog's handler (dialog 143): shows the warning text; OK and Cancel end it
    // with 0.
    INT_PTR WarningsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Imports an iCalendar or vCalendar file into the window's calendar engine, with the
    // current calendar for objects whose calendar the file does not settle, and shows its error
    // (under the caption string given) or its warnings.
    void ImportFile(const std::string& name, int errorCaption);

private:
    KalSettingEnding Ending() const;
    std::string Get(const std::string& name);
    void Set(const std::string& name, const std::string& value);
    bool LogIn();
    void ReadCalendarSettings();
    void ReadPaneSettings();
    void WriteSettings();
    void CreatePanes();
    void ShowPanesByMode();
    void ShowBars();
    void OnTimer();
    void OnClose(HWND hwnd);
    LRESULT OnSetFocus(HWND hwnd, WPARAM wParam, LPARAM lParam);
    bool OnCommand(WPARAM wParam);
    LRESULT OnCopyData(HWND hwnd, WPARAM wParam, LPARAM lParam);
    void OnImportHandedFiles();
    LRESULT OnNcDestroy(HWND hwnd, WPARAM wParam, LPARAM lParam);
    void OnMdiActivate(HWND hwnd, LPARAM lParam);
    void SetUpReminder();
    void RunStartupConfirmations();
    LRESULT ShowObject(WPARAM wParam, LPARAM lParam);
    LRESULT CanSeeObject(LPARAM lParam);
    KalCommandContext CommandContext() const;
    void OnInitMenuPopup(HMENU popup, LPARAM lParam);
    void SetMenuStates(HMENU popup);
    void RebuildCalendarSubmenu(HMENU view, int place);
    LRESULT OnTooltip(WPARAM wParam, LPARAM lParam);

    // Panes and focus (KalWindowPanes.cpp).
    void CancelEditAll();
    void MoveFocus(bool forward);
    // Switches the display mode (0 day, 1 week, 3 task view) as the commands do.
    void SwitchDisplayMode(int mode);
    void ToggleArrangement();
    void FocusModePane();
    void RememberPlacement();

    // Commands (KalWindowCommands.cpp).
    void NewObject(int command);
    void SetCurrentCalendar(int index);
    void ToggleShownCalendar(int index);
    void ApplySelectionAt(int index);
    void ConfirmationsFromNow();
    void Reconnect();
    void RepairDatabase();
    void BackupDatabase();
    void OpenHelp();
    void ExportCalendar();
    void ImportCalendar();
    void SyncOutlook();
    void SyncInstallation();
    INT_PTR RunDialog(int dialogId, const char* what);
    int SaveChecked(int32_t kind, OmbraObject* stored, OmbraObject* neu, int32_t* out);
    int32_t EditSheet(OmbraObject& object, const char* text, int source, int isNew);
    bool IsAdministrator() const;

    // Layout and splitters (KalWindowSplitters.cpp).
    void OnSize(int width, int height);
    void OnMouseMove(LPARAM lParam);
    void OnLButtonDown(LPARAM lParam);
    void OnLButtonUp();
    void ClientSize(int& width, int& height) const;
    static void KeepBarsExact(HWND bar);

    // Search (KalWindowSearch.cpp).
    void ShowHit(std::unique_ptr<OmbraObject> hit);
    void ShowFreeTime(std::unique_ptr<OmbraObject> hit);

    int m_opening = 0;   // 1 while Open makes the window and its panes
    int m_menuId;
    int m_draggedSplitter = 0;   // 1 the first bar, 0 the second (while the mouse is captured)
    int m_contextMenu = 0;       // 1 while the context menu is tracked
    HWND m_lastFocusWindow = nullptr;
    int m_refreshTicks = 0;
    int m_refreshSuspend = 0;
    KalObjectSheet* m_objectSheet = nullptr;   // the object sheet open over the window
    KalMemberCallback m_callback;
    WINDOWPLACEMENT m_savedPlacement = {};
    int m_placementValid = 0;
    int m_savePerUser = 0;
    KalWindowSettings m_settings;
    // Day view column widths read at open, by calendar id, written back as read.
    std::vector<std::pair<int32_t, int32_t>> m_kalWidths;
    KalExportOptions m_exportOptions;
    int m_searchMode = 0;
    int m_searchToList = 0;
    HWND m_focusAfterDialog = nullptr;
    int m_confirmationMode = 0;
    int m_startupConfirmations = 0;
    HWND m_resultGrid = nullptr;
    HFONT m_resultFont = nullptr;
    int32_t m_confirmationCriteria[4] = {1, 1, 1, 1};
    char m_loginName[kMaxLoginText + 2] = {};   // 50 characters
    char m_password[kMaxLoginText + 2] = {};
    char m_sessionPassword[kMaxLoginText + 2] = {};
    std::string m_noRightsText;
    int m_noRightsOfferMark = 0;
    std::string m_loginMessage;
    OmbraKalender m_kalender{30};
    HWND m_firstBar = nullptr;
    HWND m_secondBar = nullptr;
    HMENU m_menu = nullptr;       // the menu bar (the framework owns it once the window exists)
    HMENU m_viewMenu = nullptr;   // the View popup, remembered when its selections are built
    std::vector<int32_t> m_kalSelectionIds;
    KalSearch m_search{10, 0, 1};
    KalObjectPane* m_taskView = nullptr;
    KalObjectPane* m_taskPane = nullptr;
    KalDayPane* m_dayView = nullptr;
    KalDayPane* m_weekView = nullptr;
    KalDayPane* m_emptyView = nullptr;
    KalNavigatorPane* m_monthNavigator = nullptr;
    std::vector<std::string> m_handedFiles;
    size_t m_importedFiles = 0;   // how many of m_handedFiles have been imported
    int m_importing = 0;          // 1 while the hand-over's imports run (one run at a time)
    std::string m_warningText;
    // The users, rights-schema and user-table dialogs' state (shared_ptr: its type is theirs).
    std::shared_ptr<KalUserDialogState> m_userDialogs;

    static bool s_firstWindowDone;
    static int s_holidayCountry;
    static int s_holidayState;
};

// Marks a command, dialog or menu that runs on the window from outside its window procedure
// (a pane's handler, another part of the client) as a running handler of the window: the
// window, when it was destroyed meanwhile, is deleted as the last such handler ends. Gone()
// reports a window destroyed meanwhile, so the handler returns at once.
class KalBusyScope : public AppWindowObject::HandlerScope {
public:
    explicit KalBusyScope(KalWindow& window) : HandlerScope(window) {}
};

// The program's entry points for a host, exported by name.
extern "C" {
__declspec(dllexport) void KalenderEdit(KalMemberCallback callback);
__declspec(dllexport) void KalenderEditExisting(KalMemberCallback callback, XDatum date, long objectId);
__declspec(dllexport) int KalenderAskRight(long objectId);
}
