// The search dialog (120), the free-time dialog (125) and their openers (see SearchDialogs.h).
#include "SearchDialogs.h"

#include "DateTimeTexts.h"
#include "KalDialogThunks.h"
#include "KalSearch.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "OmbraLogin.h"
#include "ResString.h"
#include "ResultTexts.h"
#include "SearchCriteria.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr int kSearchDialog = 120, kFreeTimeDialog = 125, kResultDialog = 122;

// Dialog 120.
constexpr int kSearchFor = 1083, kStartDate = 1084, kText = 1010, kType = 1005, kCompleted = 1033, kPrivate = 1122,
              kHasNote = 1088, kNoteText = 1011, kCalendars = 106, kAll = 103, kCurrent = 104, kAskOpen = 1021,
              kAskAccepted = 1067, kAskDenied = 1068, kAskLogin = 1008, kToList = 1089;
// Longest text of the two edit fields in characters, without the terminator; it sets both the
// typing limit and the size of ItemText's buffer.
constexpr int kMaxText = 298;
// Dialog 125.
constexpr int kDuration = 101, kMorning = 1093, kAfternoon = 1067, kBetween = 1068, kFrom = 1003, kTo = 1004,
              kOnWeekdays = 1070;
// Monday first, because the index becomes the shift of the weekday bit in FreeTimeFlagsOf. The ids
// are not consecutive, so they cannot be computed from the first one.
constexpr int kWeekdays[7] = {1066, 1073, 1074, 1075, 1076, 1077, 1078};

bool Clicked(WPARAM wParam)
{
    return HIWORD(wParam) == BN_CLICKED;
}
// An indeterminate three-state box counts as not ticked here; boxes whose third state matters go
// through TriStateFilterOf instead.
bool Ticked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Each entry carries its calendar id as item data, and the selection helpers work with that id, so
// the position of an entry in the list has no meaning. A null filter lists every calendar.
void FillCalendarList(HWND list, OmbraKalender& engine, const std::vector<int32_t>* only)
{
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (OmbraBenutzer* kal = engine.GetBenutzer(); kal; kal = kal->GetNext()) {
        if (only && std::find(only->begin(), only->end(), kal->GetId()) == only->end())
            continue;
        LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kal->GetText().GetS()));
        // A negative index means that the entry was not added, so there is nothing to attach the
        // id to.
        if (at >= 0)
            SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(kal->GetId()));
    }
}

// Selects the entries whose calendar the test accepts and deselects the others.
template <class Test>
void SelectCalendars(HWND list, Test accept)
{
    // A failed count is -1, which leaves the loop without a pass. LB_SETSEL works only on a list
    // box with multiple selection, so the template must keep that style.
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        auto id = int32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0));
        SendMessageA(list, LB_SETSEL, accept(id) ? TRUE : FALSE, LPARAM(i));
    }
}

void SelectCurrentCalendar(HWND list, OmbraKalender& engine)
{
    const OmbraBenutzer* current = engine.GetAktBenutzer();
    // Without a current calendar the comparison is with 0, so the call deselects every entry that
    // has another id.
    const int32_t currentId = current ? current->GetId() : 0;
    SelectCalendars(list, [&](int32_t id) { return id == currentId; });
}

std::vector<int32_t> ChosenCalendars(HWND list)
{
    std::vector<int32_t> ids;
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // LB_GETSEL answers above 0 for a selected entry, 0 for an unselected one and -1 on an error,
    // hence the comparison instead of a plain truth test.
    for (int i = 0; i < count; ++i)
        if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0)
            ids.push_back(int32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0)));
    return ids;
}

// Adds the texts in id order. The handlers take the combo's index as the kind or type itself (id
// 257 is index 2, tasks), so these combos must not sort their entries.
void AddStrings(HWND combo, HINSTANCE instance, int first, int count)
{
    for (int id = first; id < first + count; ++id)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(instance, id).c_str()));
}

// 0 stands for no login, both for the caller that fills the login combo and as the record's value
// for no login chosen.
int32_t CurrentLoginId(OmbraKalender& engine)
{
    const OmbraLogin* login = engine.GetAktLogin();
    return login ? login->GetId() : 0;
}

String ItemText(HWND dialog, int id)
{
    char text[kMaxText + 2] = {};
    // The size passed includes the terminator, so up to 298 characters arrive. If the call fails,
    // the zeroed buffer yields an empty text.
    GetDlgItemTextA(dialog, id, text, kMaxText + 1);
    return String(text);
}

// A picker whose date is switched off does not answer GDT_VALID; the date then stays as its
// default constructor leaves it.
XDatum PickerDate(HWND dialog, int id)
{
    SYSTEMTIME st = {};
    XDatum date;
    if (SendDlgItemMessageA(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == GDT_VALID)
        date.Set(st.wDay, st.wMonth, st.wYear);
    return date;
}

// Hours and minutes only; the seconds of the picker are dropped. Without a valid time the result
// is a default XTime.
XTime PickerTime(HWND dialog, int id)
{
    SYSTEMTIME st = {};
    if (SendDlgItemMessageA(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID)
        return XTime();
    return XTime(st.wHour, st.wMinute);
}

}   // namespace

// ---- dialog 120 --------------------------------------------------------------------------------

INT_PTR KalWindow::SearchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    HINSTANCE instance = Instance();
    if (message == WM_INITDIALOG) {
        // OpenSearch must have stored the mode before the dialog is created, as it is read just
        // once, here.
        const SearchModePreset preset = SearchPresetOf(m_searchMode);
        SetDlgItemTextA(dialog, kText, "");
        SetDlgItemTextA(dialog, kNoteText, "");
        SendDlgItemMessageA(dialog, kText, EM_LIMITTEXT, kMaxText, 0);
        SendDlgItemMessageA(dialog, kNoteText, EM_LIMITTEXT, kMaxText, 0);
        // The note box starts indeterminate, so its text field starts disabled; ticking the box
        // enables it.
        EnableWindow(GetDlgItem(dialog, kNoteText), FALSE);
        // Indeterminate is read back as the filter -1, so an untouched dialog does not restrict
        // the search by private mark, completion or note.
        for (int box : {kPrivate, kCompleted, kHasNote})
            CheckDlgButton(dialog, box, BST_INDETERMINATE);
        const std::string picture = DateTimeTexts::LocaleShortDatePicture();
        SendDlgItemMessageA(dialog, kStartDate, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture.c_str()));

        HWND searchFor = GetDlgItem(dialog, kSearchFor);
        AddStrings(searchFor, instance, IDS_SEARCH_FOR_FIRST, IDS_SEARCH_FOR_COUNT);
        SendMessageA(searchFor, CB_SETCURSEL, WPARAM(preset.searchFor), 0);
        AddStrings(GetDlgItem(dialog, kType), instance, IDS_TYPE_FIRST, IDS_TYPE_COUNT);
        // No type is preselected. If it stays that way, CB_GETCURSEL answers -1 and
        // SearchTypeFilterOf passes on -1.
        SendDlgItemMessageA(dialog, kType, CB_SETCURSEL, WPARAM(-1), 0);

        HWND list = GetDlgItem(dialog, kCalendars);
        FillCalendarList(list, m_kalender, nullptr);
        switch (preset.calendars) {
        case SearchPresetCalendars::Shown:
            SelectCalendars(list, [&](int32_t id) {
                const OmbraBenutzer* kal = m_kalender.GetBenutzer(id);
                return kal && kal->GetShow();
            });
            break;
        case SearchPresetCalendars::Current: SelectCurrentCalendar(list, m_kalender); break;
        case SearchPresetCalendars::All: SelectCalendars(list, [](int32_t) { return true; }); break;
        }

        const int32_t loginId = CurrentLoginId(m_kalender);
        HWND logins = GetDlgItem(dialog, kAskLogin);
        // The combo then stays empty as well as disabled, so OK finds no selection in it and
        // stores 0 as the login.
        if (loginId == 0) {
            EnableWindow(logins, FALSE);
        } else {
            // An empty entry with the id 0 comes first, so that a chosen login can be taken back.
            SendMessageA(logins, CB_SETITEMDATA, WPARAM(SendMessageA(logins, CB_ADDSTRING, 0, LPARAM(""))), 0);
            for (const SearchLoginChoice& choice : SearchLoginChoices(m_kalender)) {
                LRESULT at = SendMessageA(logins, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.name.c_str()));
                if (at < 0)
                    continue;
                SendMessageA(logins, CB_SETITEMDATA, WPARAM(at), LPARAM(choice.id));
                if (preset.currentLogin && choice.id == loginId)
                    SendMessageA(logins, CB_SETCURSEL, WPARAM(at), 0);
            }
        }
        if (preset.ask == SearchPresetAsk::Open)
            CheckDlgButton(dialog, kAskOpen, BST_CHECKED);
        if (preset.ask == SearchPresetAsk::Denied)
            CheckDlgButton(dialog, kAskDenied, BST_CHECKED);
        return TRUE;
    }
    if (message != WM_COMMAND || !Clicked(wParam))
        return FALSE;
    switch (LOWORD(wParam)) {
    case kAll: SelectCalendars(GetDlgItem(dialog, kCalendars), [](int32_t) { return true; }); return TRUE;
    case kCurrent: SelectCurrentCalendar(GetDlgItem(dialog, kCalendars), m_kalender); return TRUE;
    case kHasNote:
        EnableWindow(GetDlgItem(dialog, kNoteText), IsDlgButtonChecked(dialog, kHasNote) == BST_CHECKED);
        return TRUE;
    // The openers go on only after the result 1, so 0 ends the dialog with the record unchanged.
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDOK: {
        KalSearch& s = m_search;
        s.StartDate = PickerDate(dialog, kStartDate);
        s.SearchText = ItemText(dialog, kText);
        // Not started: the next step starts the search anew from the criteria.
        s.Progress = 0;
        s.ProgressMax = 0;
        LRESULT kind = SendDlgItemMessageA(dialog, kSearchFor, CB_GETCURSEL, 0, 0);
        // A combo without a selection answers -1, which becomes 0, appointments.
        s.SearchFor = kind < 0 ? 0 : int32_t(kind);
        // SearchFor must be stored before this line, because the meaning of the type index depends
        // on it: Question, index 3, is 3 for appointments but 2 for tasks.
        s.TypeFilter = SearchTypeFilterOf(s.SearchFor, int(SendDlgItemMessageA(dialog, kType, CB_GETCURSEL, 0, 0)));
        s.PrivateFilter = TriStateFilterOf(int(IsDlgButtonChecked(dialog, kPrivate)));
        s.CompletedFilter = TriStateFilterOf(int(IsDlgButtonChecked(dialog, kCompleted)));
        s.NoteFilter = TriStateFilterOf(int(IsDlgButtonChecked(dialog, kHasNote)));
        s.NoteText = ItemText(dialog, kNoteText);
        // Kept in the window and not in the record; OpenSearch reads it after BeginSearch to
        // decide whether the result list opens.
        m_searchToList = Ticked(dialog, kToList) ? 1 : 0;
        s.AskOpen = Ticked(dialog, kAskOpen);
        s.AskAccepted = Ticked(dialog, kAskAccepted);
        s.AskDenied = Ticked(dialog, kAskDenied);
        LRESULT login = SendDlgItemMessageA(dialog, kAskLogin, CB_GETCURSEL, 0, 0);
        s.AskLogin = login < 0 ? 0 : int32_t(SendDlgItemMessageA(dialog, kAskLogin, CB_GETITEMDATA, WPARAM(login), 0));
        // Replaces both calendar lists of the record, so no calendar of an earlier search remains.
        // With nothing selected both end up empty.
        SplitSearchCalendars(m_kalender, ChosenCalendars(GetDlgItem(dialog, kCalendars)), s);
        EndDialog(dialog, 1);
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---- dialog 125 --------------------------------------------------------------------------------

INT_PTR KalWindow::FreeTimeSearchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    auto enableGroup = [dialog](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
    };
    // A named list keeps its numbers alive as long as itself, so it can be handed to enableGroup
    // several times.
    const std::initializer_list<int> weekdays = {kWeekdays[0], kWeekdays[1], kWeekdays[2], kWeekdays[3],
                                                 kWeekdays[4], kWeekdays[5], kWeekdays[6]};
    if (message == WM_INITDIALOG) {
        const std::string date = DateTimeTexts::LocaleShortDatePicture();
        // The picture has no seconds because PickerTime would drop them anyway.
        const std::string time =
            TimePictureWithoutSeconds(DateTimeTexts::LocaleTimeFormat(), DateTimeTexts::LocaleTimeSeparator());
        SendDlgItemMessageA(dialog, kStartDate, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(date.c_str()));
        for (int picker : {kFrom, kTo})
            SendDlgItemMessageA(dialog, picker, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(time.c_str()));
        // The list holds only calendars the current login may look into, and OK reads its ids from
        // this list, so the rights need no second check there.
        const std::vector<int32_t> visible = FreeTimeCalendarsOf(m_kalender);
        HWND list = GetDlgItem(dialog, kCalendars);
        FillCalendarList(list, m_kalender, &visible);
        SelectCalendars(list, [&](int32_t id) {
            const OmbraBenutzer* kal = m_kalender.GetBenutzer(id);
            return kal && kal->GetShow();
        });
        SetDlgItemTextA(dialog, kDuration, "30");
        // The two groups follow the "between" and "weekdays" boxes, whose clicks enable them
        // below.
        enableGroup({kFrom, kTo}, false);
        enableGroup(weekdays, false);
        return TRUE;
    }
    if (message != WM_COMMAND || !Clicked(wParam))
        return FALSE;
    switch (LOWORD(wParam)) {
    case kBetween: enableGroup({kFrom, kTo}, Ticked(dialog, kBetween)); return TRUE;
    case kOnWeekdays: enableGroup(weekdays, Ticked(dialog, kOnWeekdays)); return TRUE;
    case kAll: SelectCalendars(GetDlgItem(dialog, kCalendars), [](int32_t) { return true; }); return TRUE;
    case kCurrent: SelectCurrentCalendar(GetDlgItem(dialog, kCalendars), m_kalender); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDOK: {
        KalSearch& s = m_search;
        // Outside the 0 to 3 that the combo of dialog 120 can yield, so the value cannot be
        // mistaken for one of its kinds.
        s.SearchFor = 10;
        s.StartDate = PickerDate(dialog, kStartDate);
        // Both bounds are cleared first; otherwise times from an earlier search would still apply
        // when "between" is not ticked.
        s.FreeFrom = XTime();
        s.FreeTo = XTime();
        bool days[7];
        for (int i = 0; i < 7; ++i)
            days[i] = Ticked(dialog, kWeekdays[i]);
        // The days are passed even if the weekday box is clear, as FreeTimeFlagsOf then ignores
        // them. Morning with Monday alone gives 0x1 | 0x4 | 0x200 = 0x205.
        s.FreeTimeFlags =
            FreeTimeFlagsOf(Ticked(dialog, kMorning), Ticked(dialog, kAfternoon), Ticked(dialog, kOnWeekdays), days);
        if (Ticked(dialog, kBetween)) {
            s.FreeFrom = PickerTime(dialog, kFrom);
            s.FreeTo = PickerTime(dialog, kTo);
        }
        s.LocalKalIds.ClearList();
        for (int32_t id : ChosenCalendars(GetDlgItem(dialog, kCalendars)))
            s.LocalKalIds.AddId(id);
        char duration[32] = {};
        GetDlgItemTextA(dialog, kDuration, duration, sizeof duration);
        s.Duration = FreeTimeDurationOf(duration);
        // The start time and both progress values go back to their initial state, so that the
        // search does not continue an earlier one.
        s.FromTime = XTime();
        s.Progress = 0;
        s.ProgressMax = 0;
        EndDialog(dialog, 1);
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---- the openers -------------------------------------------------------------------------------

namespace {

// Runs one search from the menu command to the result list. Dialogs run their own message loop, in
// which the calendar window can go away, so the scope is asked again after each of them.
void OpenSearch(KalWindow& window, int mode)
{
    KalBusyScope busy(window);
    window.SetSearchMode(mode);
    const INT_PTR ok = RunOwnedDialog(window, window.Instance(), kSearchDialog, window.GetHwnd(),
                                      &KalDialogThunk<KalWindow, &KalWindow::SearchDlgProc>);
    // Only 1 comes from OK; a cancelled dialog gives 0, and one that could not be created does not
    // give 1 either.
    if (ok != 1 || busy.Gone())
        return;
    window.GetSearch().ClearPending();
    window.BeginSearch();
    if (!window.GetSearchToList() || busy.Gone())
        return;
    // Cleared before the list opens, so that a window found here afterwards was set by this list
    // and not by an earlier one.
    window.SetFocusAfterDialog(nullptr);
    DialogBoxParamA(window.Instance(), MAKEINTRESOURCEA(kResultDialog), window.GetHwnd(),
                    &KalDialogThunk<KalWindow, &KalWindow::SearchResultDlgProc>, reinterpret_cast<LPARAM>(&window));
    if (!busy.Gone() && window.GetFocusAfterDialog())
        SetFocus(window.GetFocusAfterDialog());
}

void OpenFreeTimeSearch(KalWindow& window)
{
    KalBusyScope busy(window);
    const INT_PTR ok = RunOwnedDialog(window, window.Instance(), kFreeTimeDialog, window.GetHwnd(),
                                      &KalDialogThunk<KalWindow, &KalWindow::FreeTimeSearchDlgProc>);
    if (ok != 1 || busy.Gone())
        return;
    window.GetSearch().ClearPending();
    // Cleared only after OK, so that cancelling leaves the flag as the last search dialog set it.
    window.SetSearchToList(0);
    window.BeginSearch();
}

}   // namespace

void InstallConfirmationDialogs(KalWindowOpeners& openers);   // ResultListDialogs.cpp

// Fills the table through which the window reaches these dialogs; it has to run before the first
// search is opened.
void InstallSearchDialogs(KalWindowOpeners& openers)
{
    openers.search = OpenSearch;
    openers.searchFreeTime = OpenFreeTimeSearch;
    InstallConfirmationDialogs(openers);
}
