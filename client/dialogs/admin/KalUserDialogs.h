#pragma once
// The users dialog (136, KalUsersDialog.cpp), the rights-schema dialog (200,
// KalRightSchemaDialog.cpp), the user table (201, KalUserTable.cpp) and the display properties
// sheet (KalViewSettings.cpp): handlers that are KalWindow members, templates in
// KalUserDialogs.rc. Win32 only.
//
// 136 runs as the dispatcher's dialog for "&Users" (administrators only); 200 opens over it
// with "Configure", 201 with "Use &table for administration". Every message box and the
// password confirmation (138) are owned by the dialog that asks, so it stays disabled while
// they are up. A store that fails is reported and leaves the dialog open on what was typed.
struct KalWindowOpeners;

// Installs dialog 136 and the display properties sheet in the openers' table.
void InstallUserDialogs(KalWindowOpeners& openers);
// Installs only the display properties sheet (KalViewSettings.cpp).
void InstallViewSettings(KalWindowOpeners& openers);
