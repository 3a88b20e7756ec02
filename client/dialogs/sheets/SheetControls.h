#pragma once
// Small helpers of the object sheets' pages for their controls: date and time pickers with
// XDatum and XTime, lists of string resources, edits and check boxes. Win32 only.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "XDatum.h"
#include "XTime.h"

namespace sheetctl {

// A picker's date; no date when the picker shows none (its box unticked).
XDatum GetDate(HWND page, int id);
// Shows the date; no date unticks the picker's box (a picker with DTS_SHOWNONE) and leaves it
// proposing today.
void SetDate(HWND page, int id, XDatum date);
// A time picker's hour and minute (seconds and milliseconds dropped).
XTime GetTime(HWND page, int id);
void SetTime(HWND page, int id, XTime time);
void SetPicture(HWND page, int id, const std::string& picture);

// Empties a drop-down list and fills it with count string resources from first on.
void FillList(HWND page, int id, HINSTANCE instance, const int* texts, int count);
void FillListRange(HWND page, int id, HINSTANCE instance, int first, int count);
int GetSelection(HWND page, int id);   // -1 none
void Select(HWND page, int id, int index);

std::string GetText(HWND page, int id, int limit);
bool IsChecked(HWND page, int id);
void Check(HWND page, int id, bool on);
void Enable(HWND page, int id, bool on);
void Show(HWND page, int id, bool on);

// Is the notification from this control, with that code?
bool IsFrom(LPARAM lParam, int id, UINT code);

}   // namespace sheetctl
