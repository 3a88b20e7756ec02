#pragma once
// The choice of what the export of whole calendars writes (dialog 142, "What shall be
// exported?"): the calendars of this installation (links to other installations are not
// offered), "All" and "Current", the four kinds and an optional first and last date. OK writes
// the window's export options (KalWindow::GetExportOptions) and ends with 1; Cancel changes
// nothing and ends with 0. The handler is KalWindow::ExportSelectionDlgProc, defined here;
// template in ExportSelectionDialog.rc. Win32 only.
struct KalWindowOpeners;

// Installs dialog 142 in the openers' table (the export command opens it over the window).
void InstallExportSelectionDialog(KalWindowOpeners& openers);
