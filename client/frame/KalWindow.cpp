/*
 * Runs a calendar window from login to close. Open works in a fixed order: login, the settings
 * that choose the calendars, the frame window and its panes, the panes' settings, the first
 * reload, then timer, reminder and start lists; OnClose writes the settings back. In between,
 * HandleMessage passes commands to the focused pane and requests from outside to the object and
 * import methods. Dialogs let other messages run, so the window can close under a running method,
 * and m_hwnd is tested again after several of them. The exported functions at the end reach open
 * windows by class name and message.
 */
#include "KalWindow.h"

#include <cstring>

#include "ApplicationManager.h"
#include "ClientTexts.h"
#include "DataBase.h"
#include "FileHandOver.h"
#include "KalAMInst.h"
#include "KalBatchedImport.h"
#include "KalDialogThunks.h"
#include "KalImportEngineKalender.h"
#include "KalImportTexts.h"
#include "KalImportVCal.h"
#include "KalCommandIds.h"
#include "KalPaneFactory.h"
#include "KalToolbar.h"
#include "KalWinWindow.h"
#include "ResString.h"
#include "SubTransaction.h"

#include <cstdlib>
#include <cstring>

namespace {
const char* const kClassName = "QUKalWindow";

void CopyText(char* target, const char* source)
{
    // strncpy does not terminate a source of kMaxLoginText or more characters, so the next line
    // does; the target needs room for kMaxLoginText + 1.
    std::strncpy(target, source ? source : "", KalWindow::kMaxLoginText);
    target[KalWindow::kMaxLoginText] = '\0';
}
}   // namespace

bool KalWindow::s_firstWindowDone = false;
int KalWindow::s_holidayCountry = 10;
int KalWindow::s_holidayState = 0;

KalWindow::KalWindow(KalMemberCallback callback, int menuId) : m_menuId(menuId), m_callback(callback) {}

KalWindow::~KalWindow()
{
    ClearPassword();
    ClearSessionPassword();
}

void KalWindow::ClearPassword()
{
    // Not memset, which the compiler may drop when the memory is not read again, as in the
    // destructor.
    SecureZeroMemory(m_password, sizeof m_password);
}

void KalWindow::ClearSessionPassword()
{
    SecureZeroMemory(m_sessionPassword, sizeof m_sessionPassword);
}

HINSTANCE KalWindow::Instance() const
{
    ApplicationManager* manager = ApplicationManager::GetInstance();
    HINSTANCE instance = manager ? manager->GetProgramInstance() : nullptr;
    return instance ? instance : GetModuleHandleA(nullptr);
}

int KalWindow::GetPlatzNr()
{
    KalAMInst* instance = KalAMInst::Current();
    // The place counts from 0 and the result from 1, which leaves 0 to mean that there is no
    // instance: place 0 gives the name "AktLoginPlatz1" in LogIn.
    return instance ? int(instance->GetPlatz()) + 1 : 0;
}

KalWindow* KalWindow::FromWindow(HWND window)
{
    char name[32] = {};
    // The class is tested before the cast below, since the object behind a window of another class
    // would not be a KalWindow.
    if (!window || !GetClassNameA(window, name, sizeof name) || lstrcmpA(name, kClassName) != 0)
        return nullptr;
    return static_cast<KalWindow*>(AppWindowObject::FromWindow(window));
}

KalSettingEnding KalWindow::Ending() const
{
    // The ending carries the login id and the place key along with the per-user flag. The values
    // are copied here, so m_savePerUser has to be read before an ending is built.
    KalSettingEnding ending;
    ending.perUser = m_savePerUser != 0;
    OmbraLogin* login = m_kalender.GetAktLogin();
    ending.loginId = login ? login->GetId() : 0;
    ending.platzKey = GetPlatzNr();
    return ending;
}

std::string KalWindow::Get(const std::string& name)
{
    return m_kalender.GetSetting(name.c_str()).GetS();
}

void KalWindow::Set(const std::string& name, const std::string& value)
{
    // A failing write is the store's to report (its error slot).
    m_kalender.SetSetting(name.c_str(), value.c_str());
}

INT_PTR KalWindow::LoginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(dialog, kLoginName, EM_LIMITTEXT, kMaxLoginText, 0);
        SendDlgItemMessageA(dialog, kLoginPassword, EM_LIMITTEXT, kMaxLoginText, 0);
        SetDlgItemTextA(dialog, kLoginName, m_loginName);
        SetDlgItemTextA(dialog, kLoginPassword, m_password);
        SetDlgItemTextA(dialog, kLoginMessage, m_loginMessage.c_str());
        CentreOnScreen(dialog);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) != 0)
            return FALSE;
        if (LOWORD(wParam) == IDOK) {
            GetDlgItemTextA(dialog, kLoginName, m_loginName, kMaxLoginText + 1);
            GetDlgItemTextA(dialog, kLoginPassword, m_password, kMaxLoginText + 1);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, 0);
        return TRUE;
    default: return FALSE;
    }
}

void KalWindow::CentreOnScreen(HWND dialog)
{
    RECT r;
    GetWindowRect(dialog, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    MoveWindow(dialog, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width,
               height, TRUE);
}

INT_PTR KalWindow::WarningsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(dialog, kWarningsText, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_warningText.c_str()));
        // The focus on OK: the text shows from its start, not selected.
        SetFocus(GetDlgItem(dialog, IDOK));
        // FALSE keeps the focus set above; TRUE would let the dialog manager set it to a control
        // of its own choice.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

void KalWindow::ShowWarnings(const std::string& text)
{
    // Kept in the member because WarningsDlgProc reads it in WM_INITDIALOG, while this method
    // waits for the dialog.
    m_warningText = text;
    RunOwnedDialog(*this, Instance(), kWarningsDialog, ApplicationManager::mainwin,
                   &KalDialogThunk<KalWindow, &KalWindow::WarningsDlgProc>);
}

void KalWindow::ImportFile(const std::string& name, int errorCaption)
{
    OmbraBenutzer* current = m_kalender.GetAktBenutzer();
    KalImportEngineKalender engine(m_kalender);
    // Stored in batches of transactions: a large file imports at about the rate of one
    // transaction, and what was stored before an error stays (KalBatchedImport.h).
    KalBatchedImport reader(engine, m_kalender, current ? current->GetId() : 0);
    HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    String error = reader.ImportFile(name.c_str());
    // SetCursor returned null if there was no cursor before; the arrow then replaces the wait
    // cursor.
    SetCursor(before ? before : LoadCursor(nullptr, IDC_ARROW));
    // The window may have been closed while the import showed a dialog; errors and warnings are
    // then dropped.
    if (!m_hwnd)
        return;
    if (error.Length() > 0) {
        std::string text = error.GetS();
        // The text of a file that cannot be opened names no file: the name follows on a line.
        if (text == KalImportText(KalTextIdFileNotOpened))
            text += "\n" + name;
        MessageBoxA(m_hwnd, text.c_str(), LoadResString(Instance(), errorCaption).c_str(), MB_ICONHAND);
    } else if (reader.warnings.Length() > 0) {
        ShowWarnings(reader.warnings.GetS());
    }
}

// Returns true with a login in place, false after Cancel or three failed attempts: the dialog runs
// with attempts at 0, 1 and 2, and the next pass gives up at 3.
bool KalWindow::LogIn()
{
    auto tx = std::make_unique<SubTransaction>(1);
    std::string last = Get("AktLoginPlatz" + std::to_string(GetPlatzNr()));
    // The nameless login is tried only when no login was saved for this place; otherwise the saved
    // name goes into the dialog and the user adds the password.
    if (last.empty())
        m_kalender.Login(nullptr, nullptr);
    CopyText(m_loginName, last.c_str());
    ClearPassword();
    ClearSessionPassword();
    m_loginMessage.clear();
    int attempts = 0;
    while (!m_kalender.IsLoggedIn()) {
        // Ended before the dialog, so that no sub-transaction stays open while the user types; a
        // new one begins once there is an answer.
        tx->End();
        if (attempts >= 3)
            return false;
        INT_PTR answer = RunOwnedDialog(*this, Instance(), kLoginDialog, ApplicationManager::mainwin,
                                        &KalDialogThunk<KalWindow, &KalWindow::LoginDlgProc>);
        if (answer != 1) {
            ClearPassword();
            return false;
        }
        tx = std::make_unique<SubTransaction>(1);
        m_kalender.Login(m_loginName, m_password);
        ClearSessionPassword();
        // The typed password is kept for the session only when the login succeeded with it. A
        // nameless login skips the loop and leaves the session password cleared.
        if (m_kalender.IsLoggedIn())
            memcpy(m_sessionPassword, m_password, sizeof m_sessionPassword);
        ClearPassword();
        m_loginMessage = LoadResString(Instance(), IDS_LOGIN_INVALID);
        ++attempts;
    }
    return true;
}

void KalWindow::ReadCalendarSettings()
{
    SubTransaction tx(1);
    m_savePerUser = 0;
    OmbraLogin* login = m_kalender.GetAktLogin();
    if (login && login->GetId() > 0) {
        int32_t perUser = 0;
        // This name carries no ending, because its value decides which ending the other names get.
        if (KalSettingValue::ReadYesNo(Get("SaveSettingsUser" + std::to_string(login->GetId())), perUser))
            m_savePerUser = perUser;
    }
    // Built after the flag above is read; an earlier ending would still hold the 0 and look under
    // the wrong names.
    KalSettingEnding ending = Ending();
    auto get = [this](const std::string& name) { return Get(name); };
    m_settings.ReadLayout(get, ending);
    for (OmbraBenutzer* kal = m_kalender.GetBenutzer(); kal; kal = kal->GetNext()) {
        int32_t show = 0;
        if (KalSettingValue::ReadYesNo(Get(ending.Name("ShowKal" + std::to_string(kal->GetId()))), show))
            kal->SetShow(show);
    }
    // The current calendar: the login's default one, else the one last used here.
    int32_t defaultKal = login ? login->GetDefaultKal() : 0;
    // A stored id may name a calendar that is not there, so it is looked up first. If AktKal fails
    // as well, the current calendar stays as it was.
    if (defaultKal != 0 && m_kalender.GetBenutzer(defaultKal)) {
        m_kalender.SetAktBenutzer(defaultKal);
    } else {
        int32_t last = 0;
        if (KalSettingValue::ReadNumber(Get(ending.Name("AktKal")), last) && m_kalender.GetBenutzer(last))
            m_kalender.SetAktBenutzer(last);
    }
    tx.End();
    // Comes after the loop over ShowKal, which may have hidden it: the current calendar is shown
    // whatever its stored value.
    if (OmbraBenutzer* akt = m_kalender.GetAktBenutzer())
        akt->SetShow(1);
}

void KalWindow::ReadPaneSettings()
{
    SubTransaction tx(1);
    KalSettingEnding ending = Ending();
    auto get = [this](const std::string& name) { return Get(name); };
    // The arrangement and the checks come before the calendars' widths, the panes' options after.
    m_settings.ReadOptions(get, ending);
    // Emptied first, so a repeated read does not add a calendar twice. A calendar without a stored
    // width gets no entry here.
    m_kalWidths.clear();
    for (OmbraBenutzer* kal = m_kalender.GetBenutzer(); kal; kal = kal->GetNext()) {
        int32_t width = 0;
        if (KalSettingValue::ReadNumber(Get(ending.Name("TagWidthKal" + std::to_string(kal->GetId()))), width))
            m_kalWidths.emplace_back(kal->GetId(), width);
    }
    m_settings.ReadReminder(get, ending);
    OmbraLogin* login = m_kalender.GetAktLogin();
    // With settings per user the stored reminder calendar wins and the login's default only fills
    // in for 0; otherwise a default wins. With 5 stored and 8 as the default, the result is 5 per
    // user and 8 in the other case.
    if (m_savePerUser) {
        if (m_settings.reminderKal == 0 && login)
            m_settings.reminderKal = login->GetDefaultKal();
    } else if (login && login->GetDefaultKal() != 0) {
        m_settings.reminderKal = login->GetDefaultKal();
    }
    OmbraBenIdList order;
    // Reads SortKal0, SortKal1 and so on up to the first empty value, which WriteSettings puts
    // behind the last id.
    for (int index = 0;; ++index) {
        std::string value = Get(ending.Name("SortKal" + std::to_string(index)));
        if (value.empty())
            break;
        order.AddId(int32_t(std::atol(value.c_str())));
    }
    m_kalender.SetSortKals(order);
}

void KalWindow::Open()
{
    // This return and those below leave the object without a window; OpenNew sees that by GetHwnd
    // and deletes it.
    if (!m_kalender.IsReady())
        return;
    HINSTANCE instance = Instance();
    if (!s_firstWindowDone) {
        if (!RegisterFrameChildClass(instance, kClassName, 0, LoadCursorA(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                                     LoadIconA(instance, MAKEINTRESOURCEA(IDI_TIDORA))))
            return;
        RegisterKalDialogClass(instance);
        SubTransaction tx(1);
        int32_t value = 0;
        s_holidayState = KalSettingValue::ReadNumber(Get("Bundesland"), value) ? value : 0;
        s_holidayCountry = KalSettingValue::ReadNumber(Get("Zone"), value) ? value : 10;
    }

    if (!LogIn())
        return;
    ReadCalendarSettings();
    s_firstWindowDone = true;

    int buttonCount = 0;
    const TBBUTTON* buttons = GetToolbarButtons(buttonCount);
    // Raised before the window is made, because creation already sends messages: while it is set,
    // WM_SIZE does no layout and OnSetFocus does not look for the pane of the display mode.
    m_opening = 1;
    HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(m_menuId));
    std::string title = LoadResString(instance, IDS_KALWIN_TITLE);
    OmbraLogin* login = m_kalender.GetAktLogin();
    title += " (";
    title += login ? login->GetName().GetS() : "";
    title += ")";
    HWND window = ApplicationManager::CreateWindowAppl(kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 1, 1, menu,
                                                       instance, this, nullptr, buttons, buttonCount, 0);
    if (!window) {
        // The framework destroyed the menu; the object stays with Open's caller.
        m_opening = 0;
        return;
    }
    m_menu = menu;
    DWORD barStyle = WS_CHILD | WS_VISIBLE | WS_THICKFRAME | SS_GRAYRECT;
    m_firstBar = CreateWindowExA(0, "STATIC", "", barStyle, 0, 0, 0, 0, window,
                                 reinterpret_cast<HMENU>(INT_PTR(kFirstBarId)), instance, nullptr);
    m_secondBar = CreateWindowExA(0, "STATIC", "", barStyle, 0, 0, 0, 0, window,
                                  reinterpret_cast<HMENU>(INT_PTR(kSecondBarId)), instance, nullptr);
    KeepBarsExact(m_firstBar);
    KeepBarsExact(m_secondBar);
    CreatePanes();
    m_opening = 0;

    ReadPaneSettings();
    ReloadPanes(1, 0);
    ShowPanesByMode();
    ::ShowWindow(window, SW_SHOWNORMAL);

    const KalPlacement& p = m_settings.placement;
    // First one pixel too large each way, then exact: the second call is a size change whatever
    // size the window had before, and so brings the WM_SIZE that lays out the panes. For left 10
    // and right 810 the widths are 801 and 800.
    MoveWindow(window, int(p.left), int(p.top), int(p.right - p.left) + 1, int(p.bottom - p.top) + 1, TRUE);
    MoveWindow(window, int(p.left), int(p.top), int(p.right - p.left), int(p.bottom - p.top), TRUE);
    // Maximized last, so that the rectangle set above is what the window returns to when it is
    // restored.
    if (p.maximized)
        ApplicationManager::ShowWindow(window, SW_MAXIMIZE);
    KalWinWindow* const initial[] = {m_dayView, m_weekView, m_emptyView, m_taskPane, m_monthNavigator, m_taskView};
    for (KalWinWindow* pane : initial)
        if (pane)
            pane->InitialShow();
    // The focus to the calendar window activates it as an MDI child; its WM_SETFOCUS hands the
    // focus on to the pane of the display mode.
    SetFocus(window);
    // The menu's pictures: the image of each command's toolbar button.
    SendMessageA(window, kMsgMenuImages, WPARAM(KalToolbar::kMenuImageCount),
                 reinterpret_cast<LPARAM>(KalToolbar::MenuImages()));
    SetTimer(window, kRefreshTimer, 1000, nullptr);
    // The questions and the list below may see the window closed under them: the object then
    // stays for Open's caller, which finds no window and destroys it. From here on it goes
    // with its window.
    SetUpReminder();
    RunStartupConfirmations();
    if (m_hwnd)
        SetDeleteWithWindow(true);
}

// The confirmation requests the settings ask for at start: the result list (dialog 122) in
// its confirmation mode.
void KalWindow::RunStartupConfirmations()
{
    const int32_t* flags = m_settings.startSearches;
    if (!m_hwnd || !(flags[0] || flags[1] || flags[2] || flags[3]))
        return;
    for (int i = 0; i < 4; ++i)
        m_confirmationCriteria[i] = flags[i];
    m_confirmationMode = 1;
    m_startupConfirmations = 1;
    // Cleared first, so that the focus afterwards goes only to a window named while the dialog
    // ran.
    m_focusAfterDialog = nullptr;
    RunDialog(kConfirmationResultDialog, "The list of confirmation requests");
    if (m_hwnd && m_focusAfterDialog)
        SetFocus(m_focusAfterDialog);
    // The members still exist here even if the window has closed, because Open ties the object to
    // its window only after this method.
    m_startupConfirmations = 0;
    m_confirmationMode = 0;
}

// The calendar whose reminders this client shows: the one the settings name (else the current
// calendar) when none is chosen yet in this process; when another window chose another one,
// the user is asked whether to switch. Then the reminder thread runs.
void KalWindow::SetUpReminder()
{
    KalAMInst* instance = KalAMInst::Current();
    if (!instance)
        return;
    int32_t wanted = m_settings.reminderKal;
    // Applies done, mail and calendar together, so that an answer of No below leaves the reminder
    // settings of the other window untouched.
    auto take = [&] {
        instance->SetAlarmErledigt(m_settings.reminderDone);
        instance->SetAlarmMail(m_settings.reminderMail);
        OmbraBenutzer* current = m_kalender.GetAktBenutzer();
        instance->SetAlarmKal(wanted != 0 ? wanted : current ? current->GetId() : 0);
    };
    if (instance->GetAlarmKal() == 0) {
        take();
    } else if (wanted != 0 && instance->GetAlarmKal() != wanted) {
        // With calendar 4 active, a wanted 9 leads to the question, a wanted 4 or 0 does not. A
        // wanted calendar missing from the list changes nothing.
        OmbraBenutzer* kal = m_kalender.GetBenutzer();
        while (kal && kal->GetId() != wanted)
            kal = kal->GetNext();
        if (kal) {
            std::string text = LoadResString(Instance(), IDS_REMINDER_SWITCH) + kal->GetText().GetS() +
                               LoadResString(Instance(), IDS_REMINDER_SWITCH_END);
            if (MessageBoxA(m_hwnd, text.c_str(), LoadResString(Instance(), IDS_QUESTION).c_str(),
                            MB_YESNO | MB_ICONQUESTION) == IDYES)
                take();
        }
    }
    // The instance is shared by the windows, so a later one finds the reminder running and does
    // not start it again.
    if (!instance->IsReminderRunning())
        instance->StartReminder();
}

void KalWindow::WriteSettings()
{
    // 0 opens a changing sub-transaction, where the reading methods pass 1; it covers the writes
    // below.
    SubTransaction tx(0);
    KalSettingEnding ending = Ending();
    auto set = [this](const std::string& name, const std::string& value) { Set(name, value); };
    OmbraLogin* login = m_kalender.GetAktLogin();
    if (login && login->GetId() > 0) {
        Set("AktLoginPlatz" + std::to_string(GetPlatzNr()), login->GetName().GetS());
        Set("SaveSettingsUser" + std::to_string(login->GetId()), KalSettingValue::YesNo(m_savePerUser));
    }
    // The window's own placement, as it stands.
    if (m_hwnd) {
        WINDOWPLACEMENT wp = {};
        wp.length = sizeof(wp);
        if (GetWindowPlacement(m_hwnd, &wp)) {
            // rcNormalPosition is the restored rectangle even while the window is maximized, so
            // both can be stored. A minimized window counts as not maximized. If the call fails,
            // the placement already held is written.
            m_settings.placement.maximized = wp.showCmd == SW_SHOWMAXIMIZED;
            m_settings.placement.left = wp.rcNormalPosition.left;
            m_settings.placement.top = wp.rcNormalPosition.top;
            m_settings.placement.right = wp.rcNormalPosition.right;
            m_settings.placement.bottom = wp.rcNormalPosition.bottom;
        }
    }
    m_settings.WriteLayout(set, ending);
    for (const auto& [kalId, width] : m_kalWidths)
        Set(ending.Name("TagWidthKal" + std::to_string(kalId)), KalSettingValue::Number(width));
    for (OmbraBenutzer* kal = m_kalender.GetBenutzer(); kal; kal = kal->GetNext())
        Set(ending.Name("ShowKal" + std::to_string(kal->GetId())), KalSettingValue::YesNo(kal->GetShow()));
    const OmbraBenIdList& order = m_kalender.GetSortKals();
    int index = 0;
    for (; index < order.GetCount(); ++index)
        Set(ending.Name("SortKal" + std::to_string(index)), KalSettingValue::Number(order[index]));
    // Ends the list for ReadPaneSettings. When five ids were stored and three remain, SortKal3 is
    // emptied, and the old SortKal4 stays behind without being read.
    Set(ending.Name("SortKal" + std::to_string(index)), "");
    OmbraBenutzer* akt = m_kalender.GetAktBenutzer();
    Set(ending.Name("AktKal"), KalSettingValue::Number(akt ? akt->GetId() : 0));
    m_settings.WriteOptions(set, ending);
}

// The automatic refresh: the count stands still while the refresh is suspended, and the
// refresh runs when it exceeds the display mode's interval (an interval of 0 or below never).
void KalWindow::OnTimer()
{
    int32_t interval = m_settings.RefreshInterval(m_settings.displayMode);
    if (m_refreshSuspend == 0)
        ++m_refreshTicks;
    // Strictly greater: with an interval of 60 the refresh runs on tick 61, about a second after
    // the minute, and the count starts again from 0.
    if (m_refreshTicks > interval && interval > 0 && m_refreshSuspend == 0) {
        ExecuteCommand(IDM_AUTOREFRESH);
        m_refreshTicks = 0;
    }
}

// KM_SHOWOBJECT: the date (wParam) becomes the shown date; an object of the id (lParam) is
// shown by the pane of its kind.
LRESULT KalWindow::ShowObject(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0)
        return 0;
    XDatum date;
    date.SetValue(uint32_t(wParam));
    SetDatum(date);
    if (lParam <= 0)
        return 0;
    int32_t kind = 0;
    std::unique_ptr<OmbraObject> object = m_kalender.GetObjectById(int32_t(lParam), &kind);
    if (!object || !IsKalObjectType(kind))
        return 0;
    // A recurring object is set to the requested date first; the ids for the pane are read from it
    // afterwards.
    if (OmbraWiederkehrend* series = object->GetWiederkehrend())
        series->SetDatumW(date, 1);
    int32_t id = object->GetId(), link = object->GetLinkedKalId();
    bool task = kind == KalObjectAufgabe || kind == KalObjectAufgabeW;
    if (task) {
        KalObjectPane* pane = m_settings.displayMode == 3 ? m_taskView : m_taskPane;
        if (pane) {
            SetFocus(pane->GetWindow());
            pane->ShowById(id, link);
        }
        return 0;
    }
    // Mode 3 shows tasks and has no place for an appointment or event, so the switch to the day
    // view comes first; FocusModePane and GetDayModePane then work on the new mode.
    if (m_settings.displayMode == 3)
        ExecuteCommand(IDM_DAYVIEW);
    FocusModePane();
    if (KalDayPane* pane = GetDayModePane()) {
        if (kind == KalObjectEreignis || kind == KalObjectEreignisW)
            pane->ShowEreignisById(id, link);
        else
            pane->ShowById(id, link);
    }
    return 0;
}

LRESULT KalWindow::CanSeeObject(LPARAM lParam)
{
    int32_t kind = 0;
    // The kind comes back beside the object and picks the cast below; a recurring kind shares the
    // check of its single one. An object not found or of another kind counts as not visible.
    std::unique_ptr<OmbraObject> object = m_kalender.GetObjectById(int32_t(lParam), &kind);
    if (!object)
        return 0;
    int visible = 0;
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW:
        visible = m_kalender.IsToShowTerminDetail(static_cast<const OmbraTermin*>(object.get()));
        break;
    case KalObjectAufgabe:
    case KalObjectAufgabeW: visible = m_kalender.CanSeeAufgabe(static_cast<const OmbraAufgabe*>(object.get())); break;
    case KalObjectEreignis:
    case KalObjectEreignisW:
        visible = m_kalender.CanSeeEreignis(static_cast<const OmbraEreignis*>(object.get()));
        break;
    default: break;
    }
    return visible ? 1 : 0;
}

LRESULT KalWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A case that breaks still passes its message to the framework's default handler, which an MDI
    // child needs for WM_SIZE, for example; a case that returns keeps the message from it.
    switch (message) {
    case WM_SIZE:
        if (!m_opening)
            OnSize(LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_SETFOCUS: return OnSetFocus(hwnd, wParam, lParam);
    case WM_CLOSE: OnClose(hwnd); return 1;
    // Kept from the default handling, which would hold a window with a sizing border to the
    // system's minimum and maximum size; the moves in Open are thus taken as given.
    case WM_WINDOWPOSCHANGING: return 0;
    case WM_COPYDATA: return OnCopyData(hwnd, wParam, lParam);
    case kImportHandedFiles: OnImportHandedFiles(); return 0;
    case WM_NCDESTROY: return OnNcDestroy(hwnd, wParam, lParam);
    case WM_COMMAND:
        if (OnCommand(wParam))
            return 0;
        break;
    case WM_TIMER: OnTimer(); break;
    case WM_INITMENUPOPUP: OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), lParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(lParam); break;
    case WM_LBUTTONDOWN: OnLButtonDown(lParam); break;
    case WM_LBUTTONUP: OnLButtonUp(); break;
    case WM_MDIACTIVATE: OnMdiActivate(hwnd, lParam); break;
    // Drops the remembered placement, so that the activation that follows does not restore it over
    // the maximizing in KalenderEditExisting.
    case KM_ACTIVATE: m_placementValid = 0; return 0;
    case KM_SHOWOBJECT: return ShowObject(wParam, lParam);
    case KM_CANSEEOBJECT: return CanSeeObject(lParam);
    case kMsgTooltip: return OnTooltip(wParam, lParam);
    case kMsgButton: RunButtonCommand(int(wParam)); return 0;
    default: break;
    }
    return ApplicationManager::DefWindowProcAppl(hwnd, message, wParam, lParam);
}

// The MDI child's own focus handling (its activation) first, then the pane.
LRESULT KalWindow::OnSetFocus(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = ApplicationManager::DefWindowProcAppl(hwnd, WM_SETFOCUS, wParam, lParam);
    // The remembered window may have been destroyed since, so the handle is tested before use.
    if (m_lastFocusWindow && IsWindow(m_lastFocusWindow))
        SetFocus(m_lastFocusWindow);
    else if (!m_opening)
        FocusModePane();
    return result;
}

// Menu commands go to the focused pane; with none a command is dropped. Control notifications
// and accelerators (false) go to the default handler.
bool KalWindow::OnCommand(WPARAM wParam)
{
    if (HIWORD(wParam) != 0)
        return false;
    if (KalWinWindow* pane = GetFocusPane())
        pane->ExecuteCommand(LOWORD(wParam));
    return true;
}

// Every pane's editing ends unsaved, every display setting is written back in one changing
// sub-transaction, and the window goes.
void KalWindow::OnClose(HWND hwnd)
{
    CancelEditAll();
    // Comes before the window is destroyed, since its placement is read from it.
    WriteSettings();
    ApplicationManager::DestroyWindowAppl(hwnd);
}

LRESULT KalWindow::OnCopyData(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    std::string name;
    if (ReceiveFileHandOver(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam), name) !=
        HandOverCheck::Accepted)
        return 0;
    m_handedFiles.push_back(name);
    // Posted, not run here: the sender of WM_COPYDATA waits until this handler returns, and an
    // import with its dialogs could hold it up for long.
    PostMessageA(hwnd, kImportHandedFiles, 0, 0);
    // Answered 1 so that the sending client knows the file was taken.
    return 1;
}

// One import at a time: a hand-over arriving while an import shows its dialogs is imported
// when that import is done. Each import ends with a refresh of the panes.
void KalWindow::OnImportHandedFiles()
{
    // A nested call comes from a message handled while an import shows a dialog. It can return at
    // once, because the running loop reads the list's size anew on each pass.
    if (m_importing)
        return;
    m_importing = 1;
    while (m_hwnd && m_importedFiles < m_handedFiles.size()) {
        // Copied and counted before the import, since a file arriving meanwhile can make the
        // vector move its strings. If a second file arrives during the first import, the index is
        // already 1 and the size 2, so it comes next.
        std::string name = m_handedFiles[m_importedFiles++];
        ImportFile(name, IDS_IMPORT_ERROR_CAPTION);
        if (m_hwnd)
            ExecuteCommand(IDM_REFRESH);
    }
    m_importing = 0;
}

// The window goes: the panes no longer call back. The framework deletes the object after this,
// or, while a handler of the window still runs further up the stack, when the last one returns.
LRESULT KalWindow::OnNcDestroy(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    KillTimer(hwnd, kRefreshTimer);
    LRESULT result = ApplicationManager::DefWindowProcAppl(hwnd, WM_NCDESTROY, wParam, lParam);
    m_menu = nullptr;
    m_viewMenu = nullptr;
    m_lastFocusWindow = nullptr;
    // A pane whose own handler still runs goes after this object: it must not call back.
    KalWinWindow* const panes[] = {m_taskView, m_taskPane, m_dayView, m_weekView, m_emptyView, m_monthNavigator};
    // With a null delegate the base methods of a pane pass nothing on, and its destructor no
    // longer calls ForgetPane on this object.
    for (KalWinWindow* pane : panes)
        if (pane)
            pane->SetDelegate(nullptr);
    m_taskView = m_taskPane = nullptr;
    m_dayView = m_weekView = m_emptyView = nullptr;
    m_monthNavigator = nullptr;
    return result;
}

void KalWindow::OnMdiActivate(HWND hwnd, LPARAM lParam)
{
    // lParam is the window being activated. Activation uses up the remembered placement, so it is
    // restored once; a deactivation remembers one only when none is held, so it does not overwrite
    // an earlier one.
    if (reinterpret_cast<HWND>(lParam) == hwnd) {
        if (m_placementValid) {
            SetWindowPlacement(hwnd, &m_savedPlacement);
            m_placementValid = 0;
        }
    } else if (!m_placementValid) {
        RememberPlacement();
    }
}

// ---- the exported entry points ------------------------------------------------------------------

namespace {
// The visitor returns true to stop. The search goes on behind the window just visited, so a
// visitor that returns false must not have destroyed it.
template <class Visit>
void ForEachCalendarWindow(Visit visit)
{
    HWND client = ApplicationManager::mdiwin;
    // With a null parent FindWindowExA would search the top-level windows of the desktop instead.
    if (!client)
        return;
    HWND window = nullptr;
    while ((window = FindWindowExA(client, window, kClassName, nullptr)) != nullptr)
        if (visit(window))
            return;
}

KalWindow* OpenNew(KalMemberCallback callback)
{
    auto* window = new KalWindow(callback, 12);
    window->Open();
    // Either opening failed or the window was closed during the questions at start; the object has
    // not deleted itself in these cases. Otherwise it belongs to its window, and the returned
    // pointer is valid only as long as that window lives.
    if (!window->GetHwnd()) {
        delete window;
        return nullptr;
    }
    return window;
}
}   // namespace

void KalenderEdit(KalMemberCallback callback)
{
    OpenNew(callback);
}

void KalenderEditExisting(KalMemberCallback callback, XDatum date, long objectId)
{
    bool shown = false;
    // Takes the first window whose login may see the object. The order counts: the remembered
    // placement is dropped, the window maximized, then the object shown.
    ForEachCalendarWindow([&](HWND window) {
        if (!SendMessageA(window, KalWindow::KM_CANSEEOBJECT, 0, LPARAM(objectId)))
            return false;
        SendMessageA(window, KalWindow::KM_ACTIVATE, 0, 0);
        ApplicationManager::ShowWindow(window, SW_MAXIMIZE);
        SendMessageA(window, KalWindow::KM_SHOWOBJECT, WPARAM(date.GetValue()), LPARAM(objectId));
        shown = true;
        return true;
    });
    if (shown)
        return;
    // No open window can show the object, so a new one is opened; after a cancelled login it is
    // null and nothing is shown.
    if (KalWindow* window = OpenNew(callback))
        SendMessageA(window->GetHwnd(), KalWindow::KM_SHOWOBJECT, WPARAM(date.GetValue()), LPARAM(objectId));
}

int KalenderAskRight(long objectId)
{
    int answer = 0;
    // Asks only the calendar windows that are open, until one says yes; with none open the answer
    // stays 0.
    ForEachCalendarWindow([&](HWND window) {
        if (SendMessageA(window, KalWindow::KM_CANSEEOBJECT, 0, LPARAM(objectId)))
            answer = 1;
        return answer != 0;
    });
    return answer;
}
