// The first pages of the six object sheets: text, note, type, private mark, dates or times,
// completion, priority and duration of the working copy, with the corrections of
// ObjectPageRules. The pages never refuse an apply. KalWindow members, reached through their
// page trampolines.
#include "KalDialogThunks.h"
#include "KalPropertySheet.h"
#include "KalWindow.h"
#include "ObjectPageRules.h"
#include "ObjectSheetIds.h"
#include "ObjectSheets.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "ResString.h"
#include "SheetControls.h"

#include <vector>

using namespace sheetctl;
namespace rules = ObjectPageRules;

namespace {

constexpr int kTextLimit = 199;   // the edit takes 199 characters; 299 are read
constexpr int kTextRead = 299;
constexpr int kDurationRead = 20;

// The W kinds are the recurring objects. Their pages have no date pickers: events and tasks show a
// duration instead, appointments only their times.
enum class PageKind { Termin, TerminW, Ereignis, EreignisW, Aufgabe, AufgabeW };

bool IsAppointment(PageKind k)
{
    return k == PageKind::Termin || k == PageKind::TerminW;
}
bool IsTask(PageKind k)
{
    return k == PageKind::Aufgabe || k == PageKind::AufgabeW;
}

// The buffer has room for the terminator, which GetWindowTextA counts in its size. An empty note
// gives an empty string.
std::string NoteText(HWND page)
{
    HWND note = GetDlgItem(page, IDC_OBJ_NOTE);
    const int length = GetWindowTextLengthA(note);
    std::vector<char> text(size_t(length) + 1, '\0');
    GetWindowTextA(note, text.data(), length + 1);
    return text.data();
}

// The settings are read anew at each correction, so a changed row height of the view counts from
// the next picker left.
int UnitOf(KalWindow& window)
{
    const KalWindowSettings& settings = window.GetSettings();
    return rules::UnitMinutes(window.GetDisplayMode(), settings.Option("TagEintragMinuten"),
                              settings.Option("WochEintragMinuten"));
}

void InitPage(KalWindow& window, KalObjectSheet& sheet, HWND page, PageKind kind)
{
    OmbraObject& object = *sheet.EditObject;
    HINSTANCE instance = window.Instance();
    InstallEnterEscEdit(GetDlgItem(page, IDC_OBJ_TEXT));
    InstallEnterEscEdit(GetDlgItem(page, IDC_OBJ_NOTE));
    // EM_LIMITTEXT restrains typing only. A longer text set by the program is shown in full, and
    // ApplyPage reads back up to kTextRead characters.
    SendDlgItemMessageA(page, IDC_OBJ_TEXT, EM_LIMITTEXT, kTextLimit, 0);
    SetDlgItemTextA(page, IDC_OBJ_NOTE, object.HasNotiz() ? object.GetNotiz() : "");
    const std::string& datePicture = sheet.texts.GetShortDatePicture();
    const std::string& timePicture = sheet.texts.GetTimePicture();

    if (IsAppointment(kind)) {
        // The cast on a reference throws std::bad_cast when the working copy is not of the page's
        // family, so kind and object must agree.
        auto& termin = dynamic_cast<OmbraTermin&>(object);
        SetDlgItemTextA(page, IDC_OBJ_TEXT, termin.GetText().GetS());
        if (kind == PageKind::Termin) {
            SetPicture(page, IDC_OBJ_DATE, datePicture);
            SetDate(page, IDC_OBJ_DATE, termin.GetDatum());
            Check(page, IDC_OBJ_DONE, termin.GetErledigt() != 0);
        }
        SetPicture(page, IDC_OBJ_BEGIN, timePicture);
        SetPicture(page, IDC_OBJ_END, timePicture);
        // A stored end of 24:00 is shown as 23:59, and ApplyTimes turns 23:59 back into 24:00, so
        // an unchanged end survives the round trip.
        SetTime(page, IDC_OBJ_BEGIN, rules::ShownTime(termin.GetVon()));
        SetTime(page, IDC_OBJ_END, rules::ShownTime(termin.GetBis()));
        FillList(page, IDC_OBJ_TYPE, instance, rules::kEventTypeTexts, int(std::size(rules::kEventTypeTexts)));
        Select(page, IDC_OBJ_TYPE, termin.GetTyp());
    } else if (IsTask(kind)) {
        auto& task = dynamic_cast<OmbraAufgabe&>(object);
        SetDlgItemTextA(page, IDC_OBJ_TEXT, task.GetText().GetS());
        if (kind == PageKind::Aufgabe) {
            // The begin and end ids are shared between the pages: here they are date pickers, on
            // the appointment pages time pickers. Code using them must go by the kind first.
            SetPicture(page, IDC_OBJ_BEGIN, datePicture);
            SetPicture(page, IDC_OBJ_END, datePicture);
            SetDate(page, IDC_OBJ_BEGIN, task.GetVon());
            SetDate(page, IDC_OBJ_END, task.GetBis());
            Check(page, IDC_TASK_DONE, task.GetErledigt() != 0);
            // Sets the starting state only; ObjectPage keeps it up to date with each change of a
            // date.
            Enable(page, IDC_TASK_ALARM_BIS, rules::AlarmBisEnabled(task.GetVon(), task.GetBis()));
        } else {
            // For a recurring task the end field holds a number of days, not a date, so its raw
            // value is shown.
            SetDlgItemTextA(page, IDC_OBJ_DURATION, rules::DurationText(task.GetBis().GetValue()).c_str());
        }
        FillList(page, IDC_OBJ_TYPE, instance, rules::kTaskTypeTexts, int(std::size(rules::kTaskTypeTexts)));
        Select(page, IDC_OBJ_TYPE, task.GetTyp());
        // The list is emptied first so that index and priority agree: "None" is 0, and "1" to "10"
        // follow at their own numbers.
        SendDlgItemMessageA(page, IDC_TASK_PRIORITY, CB_RESETCONTENT, 0, 0);
        const std::string none = LoadResString(instance, IDS_PRIORITY_NONE);
        SendDlgItemMessageA(page, IDC_TASK_PRIORITY, CB_ADDSTRING, 0, LPARAM(none.c_str()));
        for (int i = 1; i < rules::kPriorityCount; ++i)
            SendDlgItemMessageA(page, IDC_TASK_PRIORITY, CB_ADDSTRING, 0, LPARAM(std::to_string(i).c_str()));
        Select(page, IDC_TASK_PRIORITY, task.GetPrioritaet());
        Check(page, IDC_TASK_ALARM_BIS, task.GetAlarmBis() != 0);
    } else {
        auto& event = dynamic_cast<OmbraEreignis&>(object);
        SetDlgItemTextA(page, IDC_OBJ_TEXT, event.GetText().GetS());
        if (kind == PageKind::Ereignis) {
            SetPicture(page, IDC_OBJ_BEGIN, datePicture);
            SetPicture(page, IDC_OBJ_END, datePicture);
            SetDate(page, IDC_OBJ_BEGIN, event.GetVon());
            SetDate(page, IDC_OBJ_END, event.GetBis());
            Check(page, IDC_OBJ_DONE, event.GetErledigt() != 0);
        } else {
            // As with recurring tasks, the end field is a length in days.
            SetDlgItemTextA(page, IDC_OBJ_DURATION, rules::DurationText(event.GetBis().GetValue()).c_str());
        }
        FillList(page, IDC_OBJ_TYPE, instance, rules::kEventTypeTexts, int(std::size(rules::kEventTypeTexts)));
        Select(page, IDC_OBJ_TYPE, event.GetTyp());
    }
    Check(page, IDC_OBJ_PRIVATE, object.GetPrivate() != 0);
}

// The counterpart of InitPage: each branch reads the controls its kind has and writes them to the
// working copy. A control that InitPage fills for one kind must be read back under the same kind
// here.
void ApplyPage(KalObjectSheet& sheet, HWND page, PageKind kind)
{
    OmbraObject& object = *sheet.EditObject;
    const String text(GetText(page, IDC_OBJ_TEXT, kTextRead).c_str());
    // Negative when the list has no selection; the object then keeps the type it had.
    const int typ = GetSelection(page, IDC_OBJ_TYPE);
    if (IsAppointment(kind)) {
        auto& termin = dynamic_cast<OmbraTermin&>(object);
        termin.SetText(text);
        if (kind == PageKind::Termin) {
            termin.SetDatum(GetDate(page, IDC_OBJ_DATE));
            termin.SetErledigt(IsChecked(page, IDC_OBJ_DONE) ? 1 : 0);
        }
        // Both times go in together because either one may be moved to bring the begin before the
        // end.
        rules::TimeRange times = rules::ApplyTimes(GetTime(page, IDC_OBJ_BEGIN), GetTime(page, IDC_OBJ_END));
        termin.SetVon(times.von);
        termin.SetBis(times.bis);
        if (typ >= 0)
            termin.SetTyp(int16_t(typ));
    } else if (IsTask(kind)) {
        auto& task = dynamic_cast<OmbraAufgabe&>(object);
        task.SetText(text);
        if (kind == PageKind::Aufgabe) {
            const XDatum begin = GetDate(page, IDC_OBJ_BEGIN);
            task.SetVon(begin);
            // Unlike an event, a task loses an end that lies before its begin: the 10th to the 5th
            // is stored with the 10th and no end.
            task.SetBis(rules::TaskApplyEnd(begin, GetDate(page, IDC_OBJ_END)));
            task.SetErledigt(IsChecked(page, IDC_TASK_DONE) ? 1 : 0);
        } else {
            XDatum length;
            // An empty edit gives 0 days, which InitPage shows as 1 the next time.
            length.SetValue(rules::DurationValue(GetText(page, IDC_OBJ_DURATION, kDurationRead)));
            task.SetBis(length);
        }
        if (typ >= 0)
            task.SetTyp(typ);
        const int priority = GetSelection(page, IDC_TASK_PRIORITY);
        // Without a selection the earlier priority stays, as with the type.
        if (priority >= 0)
            task.SetPrioritaet(priority);
        task.SetAlarmBis(IsChecked(page, IDC_TASK_ALARM_BIS) ? 1 : 0);
    } else {
        auto& event = dynamic_cast<OmbraEreignis&>(object);
        event.SetText(text);
        if (kind == PageKind::Ereignis) {
            const XDatum first = GetDate(page, IDC_OBJ_BEGIN);
            event.SetVon(first);
            // The first day wins: the 10th to the 5th is stored as the 10th to the 10th.
            event.SetBis(rules::EventApplyLast(first, GetDate(page, IDC_OBJ_END)));
            event.SetErledigt(IsChecked(page, IDC_OBJ_DONE) ? 1 : 0);
        } else {
            XDatum length;
            length.SetValue(rules::DurationValue(GetText(page, IDC_OBJ_DURATION, kDurationRead)));
            event.SetBis(length);
        }
        if (typ >= 0)
            event.SetTyp(int16_t(typ));
    }
    object.SetPrivate(IsChecked(page, IDC_OBJ_PRIVATE) ? 1 : 0);
    object.SetNotiz(rules::TrimNote(NoteText(page)).c_str());
    // Set last, when the working copy has all values of the page.
    sheet.SheetApplied = 1;
}

// A picker left: the corrections of its kind.
void PickerLeft(KalWindow& window, HWND page, PageKind kind, int id)
{
    // The picker just left keeps its value and the other one follows. Recurring appointments take
    // this branch too, as they have time pickers; recurring events and tasks match no branch and
    // nothing moves.
    if (IsAppointment(kind)) {
        const int unit = UnitOf(window);
        const XTime begin = GetTime(page, IDC_OBJ_BEGIN), end = GetTime(page, IDC_OBJ_END);
        // With a unit of 30, leaving a begin of 14:00 against an end of 13:00 sets the end to
        // 14:30; leaving the end instead sets the begin to 12:30.
        if (id == IDC_OBJ_BEGIN)
            SetTime(page, IDC_OBJ_END, rules::EndAfterBeginLeft(begin, end, unit));
        else
            SetTime(page, IDC_OBJ_BEGIN, rules::BeginAfterEndLeft(begin, end, unit));
    } else if (kind == PageKind::Ereignis) {
        const XDatum first = GetDate(page, IDC_OBJ_BEGIN), last = GetDate(page, IDC_OBJ_END);
        // The rule returns the current value when the order is right, so the picker can be set
        // without a test.
        if (id == IDC_OBJ_BEGIN)
            SetDate(page, IDC_OBJ_END, rules::EventLastAfterFirstLeft(first, last));
        else
            SetDate(page, IDC_OBJ_BEGIN, rules::EventFirstAfterLastLeft(first, last));
    } else if (kind == PageKind::Aufgabe) {
        const XDatum begin = GetDate(page, IDC_OBJ_BEGIN), end = GetDate(page, IDC_OBJ_END);
        const bool leftBegin = id == IDC_OBJ_BEGIN;
        rules::TaskProposal p =
            leftBegin ? rules::TaskEndAfterBeginLeft(begin, end) : rules::TaskBeginAfterEndLeft(begin, end);
        if (!p.change)
            return;
        const int other = leftBegin ? IDC_OBJ_END : IDC_OBJ_BEGIN;
        // Must be read from the values taken before SetDate, which puts a date into the picker.
        const bool wasEmpty = !(leftBegin ? end : begin).IsValid();
        SetDate(page, other, p.date);
        // A picker that was empty goes back to no date, so leaving one date does not quietly give
        // the task the other.
        if (wasEmpty)
            SendDlgItemMessageA(page, other, DTM_SETSYSTEMTIME, GDT_NONE, 0);
    }
}

// The common procedure of the six pages; kind selects the controls and the class of the working
// copy.
INT_PTR ObjectPage(KalWindow& window, HWND page, UINT message, LPARAM lParam, PageKind kind)
{
    KalObjectSheet* sheet = window.GetObjectSheet();
    // Messages can only be served while a sheet with a working copy exists; InitPage and ApplyPage
    // use both without a further test.
    if (!sheet || !sheet->EditObject)
        return FALSE;
    switch (message) {
    // TRUE leaves the first focus to the dialog manager.
    case WM_INITDIALOG: InitPage(window, *sheet, page, kind); return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The notification constants are negative while the code field is unsigned, hence the
        // casts.
        if (header->code == UINT(PSN_KILLACTIVE))
            return AllowLeavingPage(page);
        if (header->code == UINT(PSN_APPLY)) {
            ApplyPage(*sheet, page, kind);
            return FALSE;
        }
        // Corrections wait until the focus leaves, so a half-typed time or date does not move the
        // other picker. The single date of an appointment has no partner and is not handled.
        if (header->code == UINT(NM_KILLFOCUS) && (header->idFrom == IDC_OBJ_BEGIN || header->idFrom == IDC_OBJ_END)) {
            PickerLeft(window, page, kind, int(header->idFrom));
            return FALSE;
        }
        // Only a single task can have an empty date here, so the box must follow each change and
        // not just the loss of focus.
        if (kind == PageKind::Aufgabe && header->code == UINT(DTN_DATETIMECHANGE))
            Enable(page, IDC_TASK_ALARM_BIS,
                   rules::AlarmBisEnabled(GetDate(page, IDC_OBJ_BEGIN), GetDate(page, IDC_OBJ_END)));
        return FALSE;
    }
    default: return FALSE;
    }
}

}   // namespace

// The six procedures differ only in the PageKind they pass, which must match the class of the
// sheet's working copy. The WPARAM has no name because ObjectPage does not need it.
INT_PTR KalWindow::TerminPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    return ObjectPage(*this, page, message, lParam, PageKind::Termin);
}
INT_PTR KalWindow::TerminWPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    return ObjectPage(*this, page, message, lParam, PageKind::TerminW);
}
INT_PTR KalWindow::EreignisPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    return ObjectPage(*this, page, message, lParam, PageKind::Ereignis);
}
INT_PTR KalWindow::EreignisWPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    return ObjectPage(*this, page, message, lParam, PageKind::EreignisW);
}
INT_PTR KalWindow::AufgabePageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    return ObjectPage(*this, page, message, lParam, PageKind::Aufgabe);
}
// Without date pickers this page needs only the start, the leaving and the apply; the focus and
// change branches have no effect for it.
INT_PTR KalWindow::AufgabeWPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    return ObjectPage(*this, page, message, lParam, PageKind::AufgabeW);
}
