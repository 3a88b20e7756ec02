#pragma once
// The calendar window's small dialogs: General Settings (140, opened by the dispatcher through
// the openers' table), password confirmation (138, for the users dialog) and no access-rights
// (139, for the guarded saves). Their handlers are KalWindow members defined here
// (KalSmallDialogs.cpp); templates in KalSmallDialogs.rc. Win32 only.
//
// 140: the four start-up confirmation flags, the overlap check on/off and its day count (the
//      edit is enabled exactly when the check is ticked). OK stores them into the window's
//      settings (the day count as typed, read like atol: no digits give 0; a value beyond
//      the 32-bit range is held at its end), Cancel changes nothing.
// 138: an empty password edit, centred on the screen; OK takes at most 48 characters.
// 139: the window's no-rights text; the confirm-mark button (3) only when offered. 1018
//      ends with 1, 3 with 2, Cancel or Escape with 0.
#include <windows.h>

#include <string>

class KalWindow;
struct KalWindowOpeners;

// Installs dialog 140 in the openers' table (the dispatcher opens it over the window).
void InstallSmallDialogs(KalWindowOpeners& openers);

// Dialog 139 over the main window with the text; offerMark 1 shows the confirm-mark button.
// 0 cancel, 1 leave the calendar out, 2 enter it with a confirmation mark.
int AskNoAccessRights(KalWindow& window, const std::string& text, int offerMark);

// Dialog 138 over the owner: 1 when the password typed equals the one given, 0 when it differs,
// -1 cancelled. The typed text is wiped once compared.
int ConfirmPassword(KalWindow& window, HWND owner, const char* password);
