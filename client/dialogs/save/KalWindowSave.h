#pragma once
// The guarded saves of the calendar window: GuardedSave over the window's own engine, its
// questions shown as message boxes owned by the calendar window (dialog 139 over the main
// window), the refresh suspended through the window, linked calendars through the engine's
// connection, the overlap check with the window's General Settings. Win32 only.
//
// InstallGuardedSave puts it into the openers' table, so that KalWindow::SaveTerminChecked,
// SaveEreignisChecked and SaveAufgabeChecked (and every pane through them) run it. The
// KalWindow members CheckTerminChanged ... OverlapMessage of KalWindow.h are defined here.
struct KalWindowOpeners;

void InstallGuardedSave(KalWindowOpeners& openers);
