/*
 * Moves values between dialog controls, addressed by page window and control id, and the program's
 * date, time and string types by sending Win32 messages. The functions keep no state of their own,
 * so between calls the control itself holds the value. A picker without a date is read as a
 * default XDatum, and an invalid XDatum written to a picker clears it; a list without a selection
 * is read as -1.
 */
#include "SheetControls.h"

#include <vector>

#include "ResString.h"

namespace sheetctl {

XDatum GetDate(HWND page, int id)
{
    SYSTEMTIME st = {};
    XDatum date;
    if (SendDlgItemMessageA(page, id, DTM_GETSYSTEMTIME, 0, LPARAM(&st)) != GDT_VALID)
        return date;
    // The initialiser follows the order year, month, weekday, day, so the weekday sits between
    // month and day. The time part is zeroed, which leaves a plain date.
    XSystemTime record = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, 0, 0, 0, 0};
    date.SetSystemTime(&record);
    return date;
}

void SetDate(HWND page, int id, XDatum date)
{
    if (!date.IsValid()) {
        SendDlgItemMessageA(page, id, DTM_SETSYSTEMTIME, GDT_NONE, 0);
        return;
    }
    XSystemTime record;
    date.GetSystemTime(&record);
    SYSTEMTIME st = {};
    st.wYear = record.wYear;
    st.wMonth = record.wMonth;
    st.wDay = record.wDay;
    SendDlgItemMessageA(page, id, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
}

XTime GetTime(HWND page, int id)
{
    SYSTEMTIME st = {};
    if (SendDlgItemMessageA(page, id, DTM_GETSYSTEMTIME, 0, LPARAM(&st)) != GDT_VALID)
        return XTime(0, 0);
    return XTime(st.wHour, st.wMinute);
}

void SetTime(HWND page, int id, XTime time)
{
    // For an invalid time hour and minute stay zero, so the picker shows midnight.
    SYSTEMTIME st = {};
    st.wYear = 2000;   // time pickers need a valid date part
    st.wMonth = 1;
    st.wDay = 1;
    if (time.IsValid()) {
        // Hour 24 or later has no place in a picker and becomes 23:59; 17:30 passes unchanged.
        st.wHour = WORD(time.GetHour() >= 24 ? 23 : time.GetHour());
        st.wMinute = WORD(time.GetHour() >= 24 ? 59 : time.GetMinute());
    }
    SendDlgItemMessageA(page, id, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
}

void SetPicture(HWND page, int id, const std::string& picture)
{
    SendDlgItemMessageA(page, id, DTM_SETFORMATA, 0, LPARAM(picture.c_str()));
}

void FillList(HWND page, int id, HINSTANCE instance, const int* texts, int count)
{
    // CB_ADDSTRING adds to what is there, so without the reset a second fill would double the
    // entries.
    SendDlgItemMessageA(page, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        const std::string text = LoadResString(instance, UINT(texts[i]));
        SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
}

void FillListRange(HWND page, int id, HINSTANCE instance, int first, int count)
{
    std::vector<int> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(first + i);
    FillList(page, id, instance, texts.data(), count);
}

int GetSelection(HWND page, int id)
{
    LRESULT index = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : int(index);
}

void Select(HWND page, int id, int index)
{
    // An index of -1 clears the selection, which matches what GetSelection returns for none.
    SendDlgItemMessageA(page, id, CB_SETCURSEL, WPARAM(index), 0);
}

std::string GetText(HWND page, int id, int limit)
{
    // One byte more than limit for the terminating zero, which GetDlgItemTextA counts in its
    // maximum. Longer text is cut at limit characters.
    std::vector<char> text(size_t(limit) + 1, '\0');
    GetDlgItemTextA(page, id, text.data(), limit + 1);
    return text.data();
}

bool IsChecked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}
void Check(HWND page, int id, bool on)
{
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}
void Enable(HWND page, int id, bool on)
{
    EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE);
}
void Show(HWND page, int id, bool on)
{
    ShowWindow(GetDlgItem(page, id), on ? SW_SHOW : SW_HIDE);
}

bool IsFrom(LPARAM lParam, int id, UINT code)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    return header && int(header->idFrom) == id && header->code == code;
}

}   // namespace sheetctl
