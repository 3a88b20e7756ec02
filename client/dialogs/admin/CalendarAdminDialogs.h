#pragma once
// The calendar administration dialogs of the calendar window (Windows): calendars (111) with
// their internet link (183) and their table (202), working times (110, 123), holidays (109),
// country and state (184), predefined calendar selections (199), the reminder calendar (127)
// and deleting old entries (124); templates in CalendarAdmin.rc.
//
// InstallCalendarAdmin puts them into the openers' table: editKalender, editArbeitszeit,
// editFeiertage, editKalSelections, deleteOlder, applyKalSelection, and the dispatcher's
// dialogs 184 and 127. The openers suspend the window's refresh around their dialogs and
// refresh the window afterwards (IDM_REFRESH); the dispatcher's dialogs are not bracketed.
//
// Choices where the dialogs' description leaves one:
//   - Calendars: after Yes on "Save changes?" raised by a click in the list, the clicked
//     calendar is loaded (the stored one stays stored). A new calendar stored with the link
//     box clear stores no link settings; with it ticked and no server name it is stored
//     without a link and says so (string 205), as an existing calendar does.
//   - A new calendar's link starts with "Check certificate" ticked and the minimums 128 and
//     1024; stored calendars keep theirs.
//   - The table's password column is shown masked.
//   - Working times: Cancel reloads the calendars' working times from the store, so that the
//     window never shows ranges that were not stored.
#include <windows.h>

#include <cstdint>

class KalWindow;
struct KalWindowOpeners;

void InstallCalendarAdmin(KalWindowOpeners& openers);

// The openers and dialogs one by one (the tests call them as the program does).
void EditKalenderCommand(KalWindow& window);
void EditArbeitszeitCommand(KalWindow& window);
void EditFeiertageCommand(KalWindow& window);
void EditKalSelectionsCommand(KalWindow& window);
void DeleteOlderCommand(KalWindow& window);
void ApplyKalSelectionCommand(KalWindow& window, int32_t selectionId);
INT_PTR RunZoneDialog(KalWindow& window, HWND owner);
INT_PTR RunReminderKalenderDialog(KalWindow& window, HWND owner);
