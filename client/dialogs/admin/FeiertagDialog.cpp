// Holidays (109): the holidays of one year, user-defined ones added and removed, default ones
// switched off or on or renamed (HolidayRules.h holds the tables' rules).
#include "AdminDialog.h"
#include "CalendarAdminDialogs.h"
#include "CalendarAdminTexts.h"
#include "DateTimeTexts.h"
#include "HolidayRules.h"
#include "KalCommandIds.h"
#include "KalWindow.h"

#include <cstdlib>
#include <string>

namespace {

// Shows the holidays of one year in a list and edits the selected one, or a new one when nothing
// is selected. Fill rebuilds the list and leads to Show, which loads the controls; Store passes
// them to StoreHoliday. Before the shown entry is replaced or the dialog closes, MayLeave asks
// about unsaved changes and can stop the step. m_listIndex and m_year remember what is on display,
// so that a refused step can put the list or the year back.
constexpr int kHolidayDialog = 109;
constexpr int kYear = 101, kList = 1051, kNew = 104, kDelete = 103, kDate = 1054, kName = 1053, kDeactivated = 1052,
              kActivated = 1055, kSave = 107, kDescription = 1056;
// Private messages for the steps of the dialog. They are sent, not posted, so each step is
// complete when SendMessageA returns.
constexpr UINT kFill = 1690, kShow = 1691, kStore = 1692, kMayLeave = 1693;

class FeiertagDialog : public AdminDialog {
public:
    using AdminDialog::AdminDialog;

protected:
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM) override
    {
        switch (message) {
        case WM_INITDIALOG: {
            // The year has to be in its field before kFill is sent, because Fill reads it from
            // there.
            SetDlgItemTextA(dialog, kYear, std::to_string(K().GetDatum().GetYear()).c_str());
            SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, kHolidayNameLimit, 0);
            const std::string picture = DateTimeTexts().GetShortDatePicture();
            SendDlgItemMessageA(dialog, kDate, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture.c_str()));
            SendMessageA(dialog, kFill, 0, 0);
            return TRUE;
        }
        case kFill: Fill(dialog); return TRUE;
        case kShow: Show(dialog); return TRUE;
        // What a dialog procedure returns is not what SendMessageA gives its caller, so the
        // outcome of Store and MayLeave goes through Answer. Leave and Command act on it.
        case kStore: return Answer(dialog, Store(dialog));
        case kMayLeave: return Answer(dialog, MayLeave(dialog));
        case WM_COMMAND: return Command(dialog, LOWORD(wParam), HIWORD(wParam));
        default: return FALSE;
        }
    }

private:
    bool Leave(HWND dialog) { return SendMessageA(dialog, kMayLeave, 0, 0) != 0; }
    // Two marks are needed: m_changed covers the two boxes and a name whose field has lost the
    // focus, the edit's own flag covers typing while the focus is still in the field.
    bool Changed(HWND dialog) { return m_changed || SendDlgItemMessageA(dialog, kName, EM_GETMODIFY, 0, 0); }
    // Both marks have to be cleared together, or the next Leave would ask about changes that are
    // already settled.
    void Unchanged(HWND dialog)
    {
        m_changed = false;
        SendDlgItemMessageA(dialog, kName, EM_SETMODIFY, FALSE, 0);
    }

    // Reads the year, lists its holidays and ends with no selection, so that Show prepares a new
    // entry. If the user refuses to leave the shown entry, nothing is touched.
    void Fill(HWND dialog)
    {
        if (!Leave(dialog))
            return;
        Unchanged(dialog);
        // Text that is not a number gives 0 and, like 1850, falls back to the year of the
        // calendar's current date. The year really used is written back to the field.
        m_year = HolidayYear(std::atol(ControlText(dialog, kYear, 20).c_str()), K().GetDatum());
        SetDlgItemTextA(dialog, kYear, std::to_string(m_year).c_str());
        SendDlgItemMessageA(dialog, kYear, EM_SETMODIFY, FALSE, 0);
        HWND list = GetDlgItem(dialog, kList);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        // The date value is kept as item data, from which Show gets the holiday's date back
        // without parsing the text.
        for (const HolidayEntry& e : HolidaysOfYear(Fs(), KalWindow::GetHolidayCountry(), m_year))
            AddListEntry(list, false, e.text, LPARAM(e.date));
        InvalidateRect(list, nullptr, TRUE);
        m_listIndex = -1;
        SendMessageA(dialog, kShow, 0, 0);
    }

    // Loads the controls from the list's selection. Without one they are set up for a new
    // user-defined holiday, with the date free to choose and both boxes disabled.
    void Show(HWND dialog)
    {
        if (!Leave(dialog))
            return;
        Unchanged(dialog);
        HWND list = GetDlgItem(dialog, kList);
        m_listIndex = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
        CheckDlgButton(dialog, kActivated, 0);
        CheckDlgButton(dialog, kDeactivated, 0);
        if (m_listIndex < 0) {
            EnableWindow(GetDlgItem(dialog, kDate), TRUE);
            EnableWindow(GetDlgItem(dialog, kName), TRUE);
            SetDlgItemTextA(dialog, kName, "");
            EnableWindow(GetDlgItem(dialog, kActivated), FALSE);
            EnableWindow(GetDlgItem(dialog, kDeactivated), FALSE);
            SetDlgItemTextA(dialog, kDescription, AdminText(198));
            SetFocus(GetDlgItem(dialog, kDate));
        } else {
            XDatum date;
            date.SetValue(uint32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(m_listIndex), 0)));
            SYSTEMTIME time = {};
            time.wYear = WORD(date.GetYear());
            time.wMonth = WORD(date.GetMonth());
            time.wDay = WORD(date.GetDay());
            SendDlgItemMessageA(dialog, kDate, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
            // The date is the key under which the holiday is stored. It is locked for an existing
            // entry, since another date would address another record.
            EnableWindow(GetDlgItem(dialog, kDate), FALSE);
            const DefaultHoliday holiday = FindDefaultHoliday(Fs(), KalWindow::GetHolidayCountry(), date);
            const UserHoliday own = FindUserHoliday(Fs(), date);
            if (!holiday.found) {
                SetDlgItemTextA(dialog, kName, own.name.c_str());
                SetDlgItemTextA(dialog, kDescription, AdminText(613));
            } else {
                SetDlgItemTextA(dialog, kDescription,
                                DescribeDefaultHoliday(holiday, KalWindow::GetHolidayCountry(), Fs()).c_str());
                // A user's own entry for the date takes precedence over the default name. If it
                // merely renames the holiday, its state is neither 0 nor 1 and both boxes stay
                // clear.
                SetDlgItemTextA(dialog, kName, own.found ? own.name.c_str() : holiday.name.c_str());
                CheckDlgButton(dialog, kDeactivated, own.found && own.state == 0);
                CheckDlgButton(dialog, kActivated, own.found && own.state == 1);
            }
            // The boxes are enabled just for default holidays, and kDelete later uses this to tell
            // the two kinds apart.
            EnableWindow(GetDlgItem(dialog, kActivated), holiday.found);
            EnableWindow(GetDlgItem(dialog, kDeactivated), holiday.found);
        }
        SendDlgItemMessageA(dialog, kName, EM_SETMODIFY, FALSE, 0);
    }

    XDatum ShownDate(HWND dialog)
    {
        SYSTEMTIME time = {};
        SendDlgItemMessageA(dialog, kDate, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
        return XDatum(time.wDay, time.wMonth, time.wYear);
    }

    // 1 stored, 0 refused (shown).
    int Store(HWND dialog)
    {
        const int rc = StoreHoliday(
            Fs(), KalWindow::GetHolidayCountry(), ShownDate(dialog), ControlText(dialog, kName, kHolidayNameLimit),
            IsDlgButtonChecked(dialog, kActivated) == 1, IsDlgButtonChecked(dialog, kDeactivated) == 1);
        if (rc != 0) {
            const std::string text = rc == admintext::kTooLong
                                         ? FormatAdminText(admintext::kTooLong, {std::to_string(kHolidayNameLimit)})
                                         : FormatAdminText(admintext::kStoreFailed, {std::to_string(rc)});
            AdminBoxText(dialog, text, admintext::kStoreCaption, MB_OK | MB_ICONHAND);
            SetFocus(GetDlgItem(dialog, kName));
            return 0;
        }
        // Clearing the marks here lets the Fill that follows a successful store pass without a
        // question.
        Unchanged(dialog);
        return 1;
    }

    // Gives 1 if the shown entry may be left. After Yes that depends on the store succeeding, No
    // discards the marks, and Cancel gives 0 and leaves the changes pending.
    int MayLeave(HWND dialog)
    {
        if (!Changed(dialog))
            return 1;
        switch (AdminBox(dialog, 196, 197, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: return SendMessageA(dialog, kStore, 0, 0) != 0;
        case IDNO: Unchanged(dialog); return 1;
        default: return 0;
        }
    }

    INT_PTR Command(HWND dialog, int id, int code)
    {
        if (id == kName && code == EN_KILLFOCUS) {
            if (SendDlgItemMessageA(dialog, kName, EM_GETMODIFY, 0, 0))
                m_changed = true;
            return TRUE;
        }
        if (id == kYear && code == EN_KILLFOCUS) {
            if (!SendDlgItemMessageA(dialog, kYear, EM_GETMODIFY, 0, 0))
                return TRUE;
            // Fill asks too, but does not report a refusal, so the question is put here first.
            // After Yes or No the marks are clear and Fill does not ask again.
            if (Leave(dialog)) {
                SendDlgItemMessageA(dialog, kYear, EM_SETMODIFY, FALSE, 0);
                SendMessageA(dialog, kFill, 0, 0);
            } else {
                SetDlgItemTextA(dialog, kYear, std::to_string(m_year).c_str());
                SendDlgItemMessageA(dialog, kYear, EM_SETMODIFY, FALSE, 0);
            }
            return TRUE;
        }
        if (id == kList && code == LBN_SELCHANGE) {
            const int chosen = int(SendDlgItemMessageA(dialog, kList, LB_GETCURSEL, 0, 0));
            // The list has already moved when the notification arrives. Going from entry 2 to 5,
            // the selection is put back to 2 while the question is open, and set to 5 once leaving
            // is allowed. LB_SETCURSEL sends no LBN_SELCHANGE, so this does not call itself.
            SendDlgItemMessageA(dialog, kList, LB_SETCURSEL, WPARAM(m_listIndex), 0);
            if (!Leave(dialog))
                return TRUE;
            SendDlgItemMessageA(dialog, kList, LB_SETCURSEL, WPARAM(chosen), 0);
            SendMessageA(dialog, kShow, 0, 0);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case kActivated:
        case kDeactivated:
            m_changed = true;
            // Ticking one box clears the other, but both may be clear: the default holiday then
            // keeps its normal activation.
            if (IsDlgButtonChecked(dialog, id) == 1)
                CheckDlgButton(dialog, id == kActivated ? kDeactivated : kActivated, 0);
            return TRUE;
        case kNew:
            if (!Leave(dialog))
                return TRUE;
            SendDlgItemMessageA(dialog, kList, LB_SETCURSEL, WPARAM(-1), 0);
            SendMessageA(dialog, kShow, 0, 0);
            return TRUE;
        case kDelete:
            if (m_listIndex < 0) {
                AdminBox(dialog, 201, 202, MB_OK | MB_ICONWARNING);
                return TRUE;
            }
            // A default holiday cannot be removed, so it is stored as deactivated. For a
            // user-defined one the name is emptied, which DecideHolidayStore takes as the request
            // to remove the record.
            if (IsWindowEnabled(GetDlgItem(dialog, kActivated))) {
                CheckDlgButton(dialog, kDeactivated, 1);
                CheckDlgButton(dialog, kActivated, 0);
            } else {
                SetDlgItemTextA(dialog, kName, "");
            }
            if (SendMessageA(dialog, kStore, 0, 0))
                SendMessageA(dialog, kFill, 0, 0);
            return TRUE;
        case kSave:
            if (SendMessageA(dialog, kStore, 0, 0))
                SendMessageA(dialog, kFill, 0, 0);
            return TRUE;
        // OK does not store silently: both buttons go through the same question, and a refusal
        // keeps the dialog open.
        case IDOK:
        case IDCANCEL:
            if (Leave(dialog))
                EndDialog(dialog, id == IDOK ? 1 : 0);
            return TRUE;
        default: return FALSE;
        }
    }

    bool m_changed = false;
    // Entry whose data is in the controls, -1 for a new one. It can differ from the list's own
    // selection while a click is being handled.
    int m_listIndex = -1;
    // Year that the list shows, put back into the field when a change of year is refused.
    int m_year = 0;
};

}   // namespace

// Holidays are stored while the dialog runs, so the cache is dropped whatever the result is. This
// has to precede the refresh, which could otherwise draw the old holidays.
void EditFeiertageCommand(KalWindow& window)
{
    FeiertagDialog dialog(window);
    dialog.Run(kHolidayDialog, window.GetHwnd(), true);
    window.GetKalender().InvalidateFeierTageCache();
    window.ExecuteCommand(IDM_REFRESH);
}
