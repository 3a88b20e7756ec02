// Working times (110) of the calendars of this installation, one range at a time, and the new
// range's dates (123). The dialog edits the engine's calendar records in place and stores a
// calendar whenever it leaves a shown range; Cancel reloads the working times from the store.
#include "AdminDialog.h"
#include "CalendarAdminDialogs.h"
#include "CalendarAdminTexts.h"
#include "DateTimeTexts.h"
#include "KalCommandIds.h"
#include "KalWindow.h"
#include "LocalCalendars.h"

#include <string>
#include <vector>

namespace {

// Edits the weekly working hours of the local calendars through one set of day controls that is
// reused for whichever range is shown. Choosing a calendar fills the range list, choosing a range
// fills the controls, and the kStoreRange message writes the controls back into the calendar
// record and saves it. m_kalIndex and m_rangeIndex name the range whose times are in the controls,
// which may differ from what the lists have just selected. A step that changes the selection or
// the set of ranges must therefore store first and then move or clear these indexes.
constexpr int kWorkingTimeDialog = 110, kNewRangeDialog = 123;
constexpr int kCalendarList = 1050, kRangeList = 1091, kDelete = 103, kNew = 104, kFirstDay = 1015;
constexpr int kBegin1 = 1022, kEnd1 = 1029, kBegin2 = 1036, kEnd2 = 1043;
constexpr int kNewBegin = 1003, kNewEnd = 1004;
constexpr UINT kStoreRange = 1692;

// The order matches the four times that GetArbeitszeitByBereich fills in RangeChosen. A control id
// is base plus day, with days 0 to 6: begin 1 takes 1022 to 1028 and end 1 starts at 1029, so the
// four blocks of seven lie side by side without overlapping.
const int kPickerBases[4] = {kBegin1, kEnd1, kBegin2, kEnd2};

XTime PickerTime(HWND dialog, int id)
{
    SYSTEMTIME t = {};
    SendDlgItemMessageA(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    return XTime(t.wHour, t.wMinute);
}

// The picker refuses a SYSTEMTIME with month or day 0, so 1 January 2000 serves as a carrier for
// the time. PickerTime drops the date again when it reads the control.
void SetPickerTime(HWND dialog, int id, XTime time)
{
    SYSTEMTIME t = {};
    t.wYear = 2000;
    t.wMonth = 1;
    t.wDay = 1;
    t.wHour = WORD(time.GetHour());
    t.wMinute = WORD(time.GetMinute());
    SendDlgItemMessageA(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
}

// The dates of a picker that may be switched to "no date": an empty XDatum then.
XDatum PickerDate(HWND dialog, int id)
{
    SYSTEMTIME t = {};
    if (SendDlgItemMessageA(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)) != GDT_VALID)
        return XDatum();
    return XDatum(t.wDay, t.wMonth, t.wYear);
}

// Asks for the two dates of a new range and offers today and tomorrow. Run's result 1 means that
// von and bis hold the answer, and one of them may be invalid, which leaves the range open on that
// side.
class NewRangeDialog : public AdminDialog {
public:
    using AdminDialog::AdminDialog;
    // These are filled before OK is checked, so they count only after the dialog has ended with 1.
    XDatum von, bis;

protected:
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_INITDIALOG) {
            const std::string picture = DateTimeTexts().GetShortDatePicture();
            SYSTEMTIME today = {};
            GetLocalTime(&today);
            XDatum tomorrow(today.wDay, today.wMonth, today.wYear);
            // The day is added to the XDatum and not to wDay, so that the end of a month rolls
            // over: 31 January gives 1 February and not day 32.
            tomorrow = tomorrow + 1;
            SYSTEMTIME next = {};
            next.wYear = WORD(tomorrow.GetYear());
            next.wMonth = WORD(tomorrow.GetMonth());
            next.wDay = WORD(tomorrow.GetDay());
            for (int id : {kNewBegin, kNewEnd})
                SendDlgItemMessageA(dialog, id, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture.c_str()));
            SendDlgItemMessageA(dialog, kNewBegin, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&today));
            SendDlgItemMessageA(dialog, kNewEnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&next));
            return TRUE;
        }
        if (message != WM_COMMAND || !Clicked(wParam))
            return FALSE;
        if (LOWORD(wParam) == IDOK) {
            von = PickerDate(dialog, kNewBegin);
            bis = PickerDate(dialog, kNewEnd);
            // A range without either date would be the same as the "Always" range that
            // CalendarChosen labels and kDelete refuses to remove. Returning without EndDialog
            // keeps the dialog open for another try.
            if (!von.IsValid() && !bis.IsValid()) {
                AdminBox(dialog, 194, 195, MB_OK | MB_ICONHAND);
                return TRUE;
            }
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

class ArbeitszeitDialog : public AdminDialog {
public:
    using AdminDialog::AdminDialog;
    bool storeFailed = false;

protected:
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM) override
    {
        switch (message) {
        case WM_INITDIALOG: Start(dialog); return TRUE;
        // The message is sent and not posted, so the range is stored before the sender goes on to
        // change the indexes that StoreRange reads.
        case kStoreRange: StoreRange(dialog); return TRUE;
        case WM_COMMAND: return Command(dialog, LOWORD(wParam), HIWORD(wParam));
        default: return FALSE;
        }
    }

private:
    // Looks the calendar up afresh on each call and gives null while no calendar is shown. The
    // index comes from the combo box, so the box has to keep its entries in the order of
    // LocalCalendars.
    OmbraBenutzer* Calendar()
    {
        const std::vector<OmbraBenutzer*> local = LocalCalendars(K());
        return m_kalIndex >= 0 && size_t(m_kalIndex) < local.size() ? local[size_t(m_kalIndex)] : nullptr;
    }

    void Start(HWND dialog)
    {
        HWND list = GetDlgItem(dialog, kCalendarList);
        for (OmbraBenutzer* kal : LocalCalendars(K()))
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kal->GetText().GetS()));
        const OmbraBenutzer* current = K().GetAktBenutzer();
        // Without a current calendar the selection becomes -1, and CalendarChosen then returns
        // before it fills anything.
        SendMessageA(list, CB_SETCURSEL, WPARAM(current ? LocalCalendarIndex(K(), current->GetId()) : -1), 0);
        const std::string picture = m_texts.GetTimePicture();
        for (int d = 0; d < 7; ++d)
            for (int base : kPickerBases)
                SendDlgItemMessageA(dialog, base + d, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture.c_str()));
        // With both indexes at -1 the store request that opens CalendarChosen does nothing, so the
        // untouched controls are not written into a calendar. The call itself is needed because
        // CB_SETCURSEL raises no CBN_SELCHANGE.
        m_kalIndex = m_rangeIndex = -1;
        CalendarChosen(dialog);
    }

    void CalendarChosen(HWND dialog)
    {
        // This has to come before m_kalIndex changes, because the controls still hold the times of
        // the calendar shown until now.
        SendMessageA(dialog, kStoreRange, 0, 0);
        const int index = int(SendDlgItemMessageA(dialog, kCalendarList, CB_GETCURSEL, 0, 0));
        if (index < 0)
            return;
        m_kalIndex = index;
        // RangeChosen sends kStoreRange as well. If the old range index were kept, the times of
        // the previous calendar would be written into the range with the same index of the new
        // one.
        m_rangeIndex = -1;
        HWND ranges = GetDlgItem(dialog, kRangeList);
        SendMessageA(ranges, LB_RESETCONTENT, 0, 0);
        OmbraBenutzer* kal = Calendar();
        XDatum von, bis;
        // The engine's refusal of an index ends the list. List position and range index are thus
        // the same number, which RangeChosen relies on.
        for (int i = 0; kal && kal->GetArbeitszeitBereich(i, von, bis); ++i) {
            std::string text;
            if (!von.IsValid() && !bis.IsValid()) {
                text = AdminText(191);
            } else {
                if (von.IsValid())
                    text += m_texts.GetDatumText(von).GetS();
                // An open side stays blank around the dash: a range with only a first date ends in
                // "-", one with only a last date begins with it.
                text += "-";
                if (bis.IsValid())
                    text += m_texts.GetDatumText(bis).GetS();
            }
            SendMessageA(ranges, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        SendMessageA(ranges, LB_SETCURSEL, 0, 0);
        RangeChosen(dialog);
    }

    // Stores the range shown so far and then loads the selected one. If there is no such range it
    // returns with m_rangeIndex unchanged, which is -1 when the call comes from CalendarChosen.
    void RangeChosen(HWND dialog)
    {
        SendMessageA(dialog, kStoreRange, 0, 0);
        const int index = int(SendDlgItemMessageA(dialog, kRangeList, LB_GETCURSEL, 0, 0));
        OmbraBenutzer* kal = Calendar();
        XDatum von, bis;
        if (index < 0 || !kal || !kal->GetArbeitszeitBereich(index, von, bis))
            return;
        m_rangeIndex = index;
        for (int d = 0; d < 7; ++d) {
            XTime times[4];
            kal->GetArbeitszeitByBereich(von, bis, d, times[0], times[1], times[2], times[3]);
            // A valid first begin time marks the day as a working day. On other days the pickers
            // keep what they showed before and are merely disabled, since there is no time to set.
            const bool working = times[0].IsValid();
            CheckDlgButton(dialog, kFirstDay + d, working ? 1 : 0);
            for (int p = 0; p < 4; ++p) {
                EnableWindow(GetDlgItem(dialog, kPickerBases[p] + d), working);
                if (working)
                    SetPickerTime(dialog, kPickerBases[p] + d, times[p]);
            }
        }
    }

    // Writes the seven days into the range named by m_rangeIndex and saves the calendar; without a
    // shown range it does nothing. An unticked day is stored as four empty times, which
    // RangeChosen reads back as a day without work.
    void StoreRange(HWND dialog)
    {
        OmbraBenutzer* kal = Calendar();
        XDatum von, bis;
        if (!kal || m_rangeIndex < 0 || !kal->GetArbeitszeitBereich(m_rangeIndex, von, bis))
            return;
        for (int d = 0; d < 7; ++d) {
            if (IsDlgButtonChecked(dialog, kFirstDay + d) == 1)
                kal->SetArbeitszeit(von, bis, d, PickerTime(dialog, kBegin1 + d), PickerTime(dialog, kEnd1 + d),
                                    PickerTime(dialog, kBegin2 + d), PickerTime(dialog, kEnd2 + d));
            else
                kal->SetArbeitszeit(von, bis, d, XTime(), XTime(), XTime(), XTime());
        }
        if (int rc = K().SaveBenutzer(kal)) {
            storeFailed = true;
            AdminBoxText(dialog, FormatAdminText(admintext::kStoreFailed, {std::to_string(rc)}),
                         admintext::kStoreCaption, MB_OK | MB_ICONHAND);
        }
    }

    INT_PTR Command(HWND dialog, int id, int code)
    {
        if (id == kCalendarList) {
            if (code == CBN_SELCHANGE)
                CalendarChosen(dialog);
            return TRUE;
        }
        if (id == kRangeList) {
            if (code == LBN_SELCHANGE)
                RangeChosen(dialog);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case IDOK:
            SendMessageA(dialog, kStoreRange, 0, 0);
            EndDialog(dialog, 1);
            return TRUE;
        // The shown range is not stored here. Ranges left earlier in the dialog have already been
        // saved, so the reload in EditArbeitszeitCommand drops just the edits made since the last
        // store.
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kNew: {
            if (!Calendar())
                return TRUE;
            NewRangeDialog range(m_window);
            if (range.Run(kNewRangeDialog, dialog, false) != 1)
                return TRUE;
            SendMessageA(dialog, kStoreRange, 0, 0);
            // The new range may shift the indexes, and CalendarChosen begins with a store request.
            // At -1 that request cannot write the old controls into another range.
            m_rangeIndex = -1;
            Calendar()->CreateBereich(range.von, range.bis);
            CalendarChosen(dialog);
            return TRUE;
        }
        case kDelete: {
            OmbraBenutzer* kal = Calendar();
            XDatum von, bis;
            if (!kal || m_rangeIndex < 0 || !kal->GetArbeitszeitBereich(m_rangeIndex, von, bis))
                return TRUE;
            // The range without dates is the one that applies when no other does not need to be
            // told apart by name: both dates being invalid identifies it, and it must stay.
            if (!von.IsValid() && !bis.IsValid()) {
                AdminBox(dialog, 192, 193, MB_OK | MB_ICONHAND);
                return TRUE;
            }
            SendMessageA(dialog, kStoreRange, 0, 0);
            // After the deletion another range may take over this index; the -1 keeps
            // CalendarChosen from overwriting it with the deleted range's times.
            m_rangeIndex = -1;
            kal->DeleteBereich(von, bis);
            CalendarChosen(dialog);
            return TRUE;
        }
        default:
            // Other clicks are taken as a click on a day box. The id is not examined; the pickers
            // of all seven days are simply matched to their boxes again, and their times stay as
            // they are.
            for (int d = 0; d < 7; ++d)
                for (int base : kPickerBases)
                    EnableWindow(GetDlgItem(dialog, base + d), IsDlgButtonChecked(dialog, kFirstDay + d) == 1);
            return TRUE;
        }
    }

    DateTimeTexts m_texts;
    // Position in LocalCalendars of the calendar shown, -1 for none.
    int m_kalIndex = -1;
    // Index of the range whose times are in the controls; -1 turns StoreRange into a no-op.
    int m_rangeIndex = -1;
};

}   // namespace

// Any result other than 1 reloads the working times of the calendars that are not linked. The
// refresh comes last, so that the window draws from the reloaded records.
void EditArbeitszeitCommand(KalWindow& window)
{
    ArbeitszeitDialog dialog(window);
    if (dialog.Run(kWorkingTimeDialog, window.GetHwnd(), true) != 1) {
        // Cancel: what the window holds becomes what is stored again.
        OmbraKalender& k = window.GetKalender();
        for (OmbraBenutzer* kal = k.GetBenutzer(); kal; kal = kal->GetNext())
            if (!kal->IsLinked())
                kal->LoadArbeitszeit(k.GetFileSet());
    }
    window.ExecuteCommand(IDM_REFRESH);
}
