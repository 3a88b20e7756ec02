// Deleting old entries (124), the reminder calendar (127), country and state (184) and
// applying a predefined calendar selection; the installer of every calendar administration
// dialog (CalendarAdminDialogs.h).
#include "AdminDialog.h"
#include "CalendarAdminDialogs.h"
#include "CalendarAdminTexts.h"
#include "DateTimeTexts.h"
#include "HolidayRules.h"
#include "KalAMInst.h"
#include "KalCommandIds.h"
#include "KalSelections.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "LocalCalendars.h"
#include "OmbraLogin.h"

#include <string>

namespace {

// ---- 124: delete all objects older than ---------------------------------------------------------

constexpr int kDeleteOlderDialog = 124;
constexpr int kDeleteOlderDate = 1084;

// Asks for one date and deletes nothing itself. OK ends the dialog with 1 and the date in chosen;
// Cancel ends it with 0 and leaves chosen as it was constructed, so chosen may be read only after
// a result of 1.
class DeleteOlderDialog : public AdminDialog {
public:
    using AdminDialog::AdminDialog;
    XDatum chosen;

protected:
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_INITDIALOG) {
            const std::string picture = DateTimeTexts().GetShortDatePicture();
            // The picker then shows its date by this picture instead of the format its own style
            // would give.
            SendDlgItemMessageA(dialog, kDeleteOlderDate, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture.c_str()));
            return TRUE;
        }
        if (message != WM_COMMAND || !Clicked(wParam))
            return FALSE;
        if (LOWORD(wParam) == IDOK) {
            SYSTEMTIME time = {};
            SendDlgItemMessageA(dialog, kDeleteOlderDate, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
            // XDatum takes day, month, year, the reverse of the order in SYSTEMTIME; the time of
            // day that the control also delivers is dropped.
            chosen = XDatum(time.wDay, time.wMonth, time.wYear);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }
};

// ---- 127: the reminder calendar -----------------------------------------------------------------

constexpr int kReminderDialog = 127;
constexpr int kReminderList = 106, kReminderCurrent = 104, kReminderMail = 1031, kReminderDone = 1033;

// Chooses the calendar watched for reminders and two yes/no options. The present values come from
// the current KalAMInst; OK writes them back there first and then stores them as settings, so the
// running program and the stored values agree.
class ReminderKalenderDialog : public AdminDialog {
public:
    using AdminDialog::AdminDialog;

protected:
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM) override
    {
        HWND list = GetDlgItem(dialog, kReminderList);
        KalAMInst* instance = KalAMInst::Current();
        if (message == WM_INITDIALOG) {
            // This entry stands for the alarm value -1 and has to be added first: local calendar n
            // then sits at index n + 1. The mapping holds only while the list box keeps the order
            // in which entries were added.
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AdminText(294)));
            for (OmbraBenutzer* kal : LocalCalendars(m_window.GetKalender()))
                SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kal->GetText().GetS()));
            const int32_t watched = instance ? instance->GetAlarmKal() : 0;
            // Stays -1 when the watched calendar is not among the local ones; LB_SETCURSEL with -1
            // leaves the list without a selection.
            int index = -1;
            if (watched == -1)
                index = 0;
            else if (int local = LocalCalendarIndex(m_window.GetKalender(), watched); local >= 0)
                index = local + 1;
            SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
            CheckDlgButton(dialog, kReminderMail, instance && instance->GetAlarmMail() ? 1 : 0);
            CheckDlgButton(dialog, kReminderDone, instance && instance->GetAlarmErledigt() ? 1 : 0);
            return TRUE;
        }
        if (message != WM_COMMAND)
            return FALSE;
        // A double click on an entry counts as OK. It is a list notification, not a button click,
        // so it is tested ahead of the Clicked check.
        if (LOWORD(wParam) == kReminderList && HIWORD(wParam) == LBN_DBLCLK)
            return Ok(dialog);
        if (!Clicked(wParam))
            return FALSE;
        switch (LOWORD(wParam)) {
        // Only moves the selection to the calendar now current in the window; nothing is stored
        // before OK. When there is no current calendar, or it is not a local one, the selection
        // stays where it was.
        case kReminderCurrent: {
            const OmbraBenutzer* current = m_window.GetKalender().GetAktBenutzer();
            const int index = current ? LocalCalendarIndex(m_window.GetKalender(), current->GetId()) : -1;
            if (index >= 0)
                SendMessageA(list, LB_SETCURSEL, WPARAM(index + 1), 0);
            return TRUE;
        }
        case IDOK: return Ok(dialog);
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    }

private:
    // Shared by the OK button and the double click. Without a current instance nothing is stored,
    // but the dialog still closes with 1.
    INT_PTR Ok(HWND dialog)
    {
        KalAMInst* instance = KalAMInst::Current();
        if (instance) {
            instance->SetAlarmMail(IsDlgButtonChecked(dialog, kReminderMail) == 1);
            instance->SetAlarmErledigt(IsDlgButtonChecked(dialog, kReminderDone) == 1);
            const LRESULT index = SendDlgItemMessageA(dialog, kReminderList, LB_GETCURSEL, 0, 0);
            const std::vector<OmbraBenutzer*> local = LocalCalendars(m_window.GetKalender());
            // Reverses the mapping of the list: index 0 gives -1, index 2 gives local[1]. With no
            // selection (LB_ERR, -1) or an index past the calendars neither branch runs, and the
            // calendar watched so far is kept.
            if (index == 0)
                instance->SetAlarmKal(-1);
            else if (index > 0 && size_t(index) <= local.size())
                instance->SetAlarmKal(local[size_t(index) - 1]->GetId());
            // The names of the three settings depend on whether settings are saved per user, on
            // the login id (0 when nobody is logged in) and on the workplace key, so all three
            // have to be filled in before the keys are asked for.
            KalSettingEnding ending;
            ending.perUser = m_window.GetSavePerUser() != 0;
            const OmbraLogin* login = m_window.GetKalender().GetAktLogin();
            ending.loginId = login ? login->GetId() : 0;
            ending.platzKey = KalWindow::GetPlatzNr();
            const ReminderKeys keys = ReminderSettingKeys(ending);
            OmbraKalender& k = m_window.GetKalender();
            // The values are read back from the instance rather than from the controls, so a
            // missing selection stores the calendar still in force.
            k.SetSetting(keys.kal.c_str(), std::to_string(instance->GetAlarmKal()).c_str());
            k.SetSetting(keys.mail.c_str(), instance->GetAlarmMail() ? "Ja" : "Nein");
            k.SetSetting(keys.done.c_str(), instance->GetAlarmErledigt() ? "Ja" : "Nein");
        }
        EndDialog(dialog, 1);
        return TRUE;
    }
};

// ---- 184: country and state ---------------------------------------------------------------------

constexpr int kZoneDialog = 184;
constexpr int kCountryList = 1003, kStateList = 1002;
// A private message in the WM_USER range. It is sent, not posted, so the state list is complete
// when SendMessageA returns.
constexpr UINT kFillStates = 1690;

// Chooses the country and, where the country has any, the state whose holidays are shown. The
// state list always follows the selected country: it is rebuilt through kFillStates at the start
// and after each change of the country.
class ZoneDialog : public AdminDialog {
public:
    using AdminDialog::AdminDialog;

protected:
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM) override
    {
        FileSet* fs = m_window.GetKalender().GetFileSet();
        HWND countries = GetDlgItem(dialog, kCountryList);
        HWND states = GetDlgItem(dialog, kStateList);
        if (message == WM_INITDIALOG) {
            for (const HolidayChoice& c : HolidayCountries(fs))
                AddListEntry(countries, false, c.name, c.id);
            const bool selected = SelectListData(countries, false, KalWindow::GetHolidayCountry()) >= 0;
            // Selecting an entry from code raises no LBN_SELCHANGE, so the states have to be
            // requested here. The stored state can be selected only afterwards, and only if its
            // country was found, since otherwise the list is empty.
            SendMessageA(dialog, kFillStates, 0, 0);
            if (selected)
                SelectListData(states, false, KalWindow::GetHolidayState());
            return TRUE;
        }
        if (message == kFillStates) {
            SendMessageA(states, LB_RESETCONTENT, 0, 0);
            const LRESULT country = ListSelectionData(countries, false, -1);
            // With no country selected the state list stays empty after the reset.
            if (SendMessageA(countries, LB_GETCURSEL, 0, 0) >= 0)
                for (const HolidayChoice& s : HolidayStates(fs, int(country)))
                    AddListEntry(states, false, s.name, s.id);
            return TRUE;
        }
        if (message != WM_COMMAND)
            return FALSE;
        const int id = LOWORD(wParam);
        if (id == kCountryList && HIWORD(wParam) == LBN_SELCHANGE) {
            SendMessageA(dialog, kFillStates, 0, 0);
            return TRUE;
        }
        if ((id == kCountryList || id == kStateList) && HIWORD(wParam) == LBN_DBLCLK)
            return Ok(dialog);
        if (!Clicked(wParam))
            return FALSE;
        if (id == IDOK)
            return Ok(dialog);
        if (id == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }

private:
    INT_PTR Ok(HWND dialog)
    {
        HWND countries = GetDlgItem(dialog, kCountryList);
        HWND states = GetDlgItem(dialog, kStateList);
        // Both refusals show a message and return without EndDialog, so the dialog stays open for
        // another choice.
        if (SendMessageA(countries, LB_GETCURSEL, 0, 0) < 0) {
            AdminBox(dialog, 611, 562, MB_OK | MB_ICONHAND);
            return TRUE;
        }
        // A country without states is a complete choice and is stored with state 0; only a country
        // that lists states demands one.
        const bool hasStates = SendMessageA(states, LB_GETCOUNT, 0, 0) > 0;
        if (hasStates && SendMessageA(states, LB_GETCURSEL, 0, 0) < 0) {
            AdminBox(dialog, 612, 562, MB_OK | MB_ICONHAND);
            return TRUE;
        }
        const int country = int(ListSelectionData(countries, false, 0));
        const int state = hasStates ? int(ListSelectionData(states, false, 0)) : 0;
        // The running program takes the new zone first, then the settings keep it for later. The
        // holiday cache has to be dropped before IDM_REFRESH below, or the refreshed view could
        // still show the holidays of the former zone.
        KalWindow::SetHolidayZone(country, state);
        OmbraKalender& k = m_window.GetKalender();
        k.SetSetting("Zone", std::to_string(country).c_str());
        k.SetSetting("Bundesland", std::to_string(state).c_str());
        k.InvalidateFeierTageCache();
        EndDialog(dialog, 1);
        m_window.ExecuteCommand(IDM_REFRESH);
        return TRUE;
    }
};

}   // namespace

// Deletes only after two consents: OK in the date dialog and Yes to the question that repeats the
// date. No and Cancel both end the command without a change.
void DeleteOlderCommand(KalWindow& window)
{
    DeleteOlderDialog dialog(window);
    if (dialog.Run(kDeleteOlderDialog, window.GetHwnd(), true) != 1)
        return;
    const std::string text = FormatAdminText(347, {DateTimeTexts().GetDatumText(dialog.chosen).GetS()});
    if (AdminBoxText(window.GetHwnd(), text, 348, MB_YESNOCANCEL | MB_ICONHAND) != IDYES)
        return;
    window.GetKalender().DeleteOlderThan(dialog.chosen);
    window.ExecuteCommand(IDM_REFRESH);
}

INT_PTR RunReminderKalenderDialog(KalWindow& window, HWND owner)
{
    ReminderKalenderDialog dialog(window);
    return dialog.Run(kReminderDialog, owner, false);
}

INT_PTR RunZoneDialog(KalWindow& window, HWND owner)
{
    ZoneDialog dialog(window);
    return dialog.Run(kZoneDialog, owner, false);
}

// The selection is applied to the engine first, because the result says in which mode and for
// which calendar the panes are to be reloaded.
void ApplyKalSelectionCommand(KalWindow& window, int32_t selectionId)
{
    const KalSelectionReload reload = ApplyKalSelection(window.GetKalender(), selectionId);
    window.ReloadPanes(reload.mode, reload.kalId);
}

// Fills the window's table of openers, through which commands and dialog ids reach this code. The
// Run functions entered under a dialog id must keep their common signature of window and owner.
void InstallCalendarAdmin(KalWindowOpeners& openers)
{
    openers.deleteOlder = &DeleteOlderCommand;
    openers.applyKalSelection = &ApplyKalSelectionCommand;
    openers.dialogs[kZoneDialog] = &RunZoneDialog;
    openers.dialogs[kReminderDialog] = &RunReminderKalenderDialog;
    openers.editKalSelections = &EditKalSelectionsCommand;
    openers.editFeiertage = &EditFeiertageCommand;
    openers.editArbeitszeit = &EditArbeitszeitCommand;
    openers.editKalender = &EditKalenderCommand;
}
