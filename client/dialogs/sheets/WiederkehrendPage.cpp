// The recurrence page of the recurring sheets: start, end (never, a date or a count), the seven
// kinds with their parameters and "Create multiple entries instead of a recurrence-set". The
// values go through RecurrencePage; the apply refuses multiple entries for a series that has no
// end or more occurrences than the conversion makes (MultipleEntries). A KalWindow member,
// reached through its page trampoline.
#include "KalPropertySheet.h"
#include "KalWindow.h"
#include "MultipleEntries.h"
#include "ObjectSheetIds.h"
#include "ObjectSheets.h"
#include "OmbraObject.h"
#include "OmbraWiederkehrend.h"
#include "RecurrencePageValues.h"
#include "ResString.h"
#include "SheetControls.h"

using namespace sheetctl;
using namespace RecurrencePage;

namespace {

// The page sends this to itself after the radio buttons change, so that the enabling runs through
// the page procedure.
constexpr UINT kEnableKind = 1690;
// Longest text read back from a parameter edit and from the count edit; GetText cuts off what is
// beyond.
constexpr int kEditRead = 29;
constexpr int kCountRead = 20;
// The position is the kind's number, 0 to 6, which CheckedKind returns and EnableKind compares
// with. Reordering the radios here changes what each number means.
constexpr int kRadios[7] = {IDC_REC_DAILY,         IDC_REC_WORKDAYS, IDC_REC_WEEKLY,      IDC_REC_MONTH_DAY,
                            IDC_REC_MONTH_WEEKDAY, IDC_REC_YEAR_DAY, IDC_REC_YEAR_WEEKDAY};
// The position is the bit number in weekdayMask, Monday being bit 0.
constexpr int kWeekdayBoxes[7] = {IDC_REC_MONDAY, 1073, 1074, 1075, 1076, 1077, 1078};
// Entry l of this table and of kListSizes belong to list l: the first string resource and how many
// follow on from it. The two must be kept in the same order.
constexpr int kListTexts[kListCount] = {kOrdinalTexts, kWeekdayTexts, kMonthTexts,
                                        kOrdinalTexts, kWeekdayTexts, kMonthTexts};
constexpr int kListSizes[kListCount] = {kOrdinalCount, kWeekdayCount, kMonthCount,
                                        kOrdinalCount, kWeekdayCount, kMonthCount};

int EditId(int edit)
{
    return IDC_REC_EDIT_FIRST + edit;
}
int ListId(int list)
{
    return IDC_REC_LIST_FIRST + list;
}

// Takes the first checked radio in kind order, or -1 when none is checked.
int CheckedKind(HWND page)
{
    for (int kind = 0; kind < 7; ++kind)
        if (IsChecked(page, kRadios[kind]))
            return kind;
    return -1;
}

void ShowEnd(HWND page, int end)
{
    Show(page, IDC_REC_END_DATE, end == kEndAtDate);
    Show(page, IDC_REC_COUNT, end == kEndCount);
}

// The end list changed (or 1088 was ticked): "Never" or nothing becomes "At the:" while multiple
// entries are asked for.
void EndChanged(HWND page)
{
    // Select raises no CBN_SELCHANGE, so the date and count fields have to be switched by ShowEnd
    // below rather than by a second notification.
    const int end = EndWithMultiple(GetSelection(page, IDC_REC_END_LIST), IsChecked(page, IDC_REC_MULTIPLE));
    if (end != GetSelection(page, IDC_REC_END_LIST))
        Select(page, IDC_REC_END_LIST, end);
    ShowEnd(page, end);
}

void EnableKind(HWND page)
{
    // Kind 1 (workdays) has no parameters and matches no line below, so all of these controls are
    // disabled for it, as they are for -1.
    const int kind = CheckedKind(page);
    Enable(page, EditId(kEveryDays), kind == 0);
    Enable(page, EditId(kEveryWeeks), kind == 2);
    for (int box : kWeekdayBoxes)
        Enable(page, box, kind == 2);
    Enable(page, EditId(kMonthDay), kind == 3);
    Enable(page, EditId(kMonthDayEvery), kind == 3);
    Enable(page, ListId(kMonthOrdinal), kind == 4);
    Enable(page, ListId(kMonthWeekday), kind == 4);
    Enable(page, EditId(kMonthWeekdayEvery), kind == 4);
    Enable(page, EditId(kYearDay), kind == 5);
    Enable(page, ListId(kYearMonth), kind == 5);
    Enable(page, ListId(kYearOrdinal), kind == 6);
    Enable(page, ListId(kYearWeekday), kind == 6);
    Enable(page, ListId(kYearWeekdayMonth), kind == 6);
}

void InitPage(KalWindow& window, KalObjectSheet& sheet, HWND page)
{
    const Controls c = FromRecurrence(*sheet.EditWiederkehrend);
    SetPicture(page, IDC_REC_BEGIN, sheet.texts.GetShortDatePicture());
    SetPicture(page, IDC_REC_END_DATE, sheet.texts.GetShortDatePicture());
    SetDate(page, IDC_REC_BEGIN, c.begin);
    // The entries must exist before Select, as CB_SETCURSEL fails on an index the list does not
    // have yet.
    FillListRange(page, IDC_REC_END_LIST, window.Instance(), kEndTexts, kEndCount3);
    Select(page, IDC_REC_END_LIST, c.end);
    // For the other kinds of end the picker is left as it was created; ShowEnd hides it anyway.
    if (c.end == kEndAtDate)
        SetDate(page, IDC_REC_END_DATE, c.endDate);
    SetDlgItemTextA(page, IDC_REC_COUNT, c.count.c_str());
    ShowEnd(page, c.end);
    for (int e = 0; e < kEditCount; ++e)
        SetDlgItemTextA(page, EditId(e), c.edits[e].c_str());
    for (int l = 0; l < kListCount; ++l) {
        FillListRange(page, ListId(l), window.Instance(), kListTexts[l], kListSizes[l]);
        Select(page, ListId(l), c.lists[l]);
    }
    for (int kind = 0; kind < 7; ++kind)
        Check(page, kRadios[kind], kind == c.kind);
    // Bit day of the mask ticks box day: a mask of 5 ticks the first and the third box.
    // ReadControls builds the mask back in the same way.
    for (int day = 0; day < 7; ++day)
        Check(page, kWeekdayBoxes[day], (c.weekdayMask >> day) & 1);
    // Multiple entries are a request for one apply and not part of the recurrence, so the box
    // starts clear.
    Check(page, IDC_REC_MULTIPLE, false);
    // Comes after the radios are set, since EnableKind reads the kind from them.
    SendMessageA(page, kEnableKind, 0, 0);
}

// Takes the value of each control whether it is enabled, shown or not, so parameters of kinds that
// are not chosen are passed on too.
Controls ReadControls(HWND page)
{
    Controls c;
    c.begin = GetDate(page, IDC_REC_BEGIN);
    c.end = GetSelection(page, IDC_REC_END_LIST);
    c.endDate = GetDate(page, IDC_REC_END_DATE);
    c.count = GetText(page, IDC_REC_COUNT, kCountRead);
    c.kind = CheckedKind(page);
    for (int e = 0; e < kEditCount; ++e)
        c.edits[e] = GetText(page, EditId(e), kEditRead);
    for (int l = 0; l < kListCount; ++l)
        c.lists[l] = GetSelection(page, ListId(l));
    c.weekdayMask = 0;
    for (int day = 0; day < 7; ++day)
        if (IsChecked(page, kWeekdayBoxes[day]))
            c.weekdayMask |= 1 << day;
    c.createMultiple = IsChecked(page, IDC_REC_MULTIPLE);
    return c;
}

INT_PTR Apply(KalWindow& window, KalObjectSheet& sheet, HWND page)
{
    const Controls c = ReadControls(page);
    // The working recurrence is written before the occurrences are counted, so after a refusal it
    // already holds the new values while the page stays with the user's input.
    ApplyTo(c, *sheet.EditWiederkehrend);
    // Exactly kMaxEntries occurrences still pass; one more is refused. Without the box ticked
    // nothing is counted, so an endless series is accepted as a recurrence.
    if (c.createMultiple && MultipleEntries::CountOccurrences(*sheet.EditObject) > MultipleEntries::kMaxEntries) {
        const std::string bound = std::to_string(MultipleEntries::kMaxEntries);
        MessageBoxA(window.GetHwnd(), FormatResString(window.Instance(), IDS_SERIES_TOO_LONG, {bound}).c_str(),
                    LoadResString(window.Instance(), IDS_SERIES_TOO_LONG_CAPTION).c_str(), MB_ICONHAND);
        sheet.CreateMultiple = 0;
        return RefuseObjectApply(sheet, page);
    }
    sheet.CreateMultiple = c.createMultiple ? 1 : 0;
    sheet.SheetApplied = 1;
    return FALSE;
}

}   // namespace

INT_PTR KalWindow::WiederkehrendPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    KalObjectSheet* sheet = GetObjectSheet();
    // The sheet and both working objects are needed by the handlers below; without them each
    // message is left to the default handling.
    if (!sheet || !sheet->EditObject || !sheet->EditWiederkehrend)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: InitPage(*this, *sheet, page); return TRUE;
    case kEnableKind: EnableKind(page); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (HIWORD(wParam) == BN_CLICKED) {
            for (int radio : kRadios)
                if (id == radio) {
                    // Sets the clicked radio and clears the other six by hand, so exactly one kind
                    // is checked before EnableKind looks.
                    for (int other : kRadios)
                        Check(page, other, other == id);
                    SendMessageA(page, kEnableKind, 0, 0);
                    return TRUE;
                }
            if (id == IDC_REC_MULTIPLE) {
                // Clearing the box leaves the chosen end as it is; ticking it may turn "Never"
                // into an end date.
                if (IsChecked(page, id))
                    EndChanged(page);
                return TRUE;
            }
        }
        if (HIWORD(wParam) == CBN_SELCHANGE && id == IDC_REC_END_LIST) {
            EndChanged(page);
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: return AnswerPageNotify(page, lParam, [&] { return Apply(*this, *sheet, page); });
    default: return FALSE;
    }
}
