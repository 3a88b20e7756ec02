#pragma once
// The Outlook synchronisation from the calendar window (Win32 only).
//
// Dialog 144, "Synchronize with outlook" (KalWindow::OutlookSyncOptionsDlgProc, template in
// OutlookSyncDialog.rc), edits the window's synchronisation options, which the window keeps
// in its twelve "Sync..." settings (KalWindowSettings, OutlookSyncOptions::FromSettings): the
// range (date pickers without a date for an open end), the kinds, the private entries, the
// calendar (the calendars of this installation; calendar id 0 or one that is not listed shows
// the logged-in user's own calendar or nothing, and OK without a choice takes the own
// calendar), the create and delete boxes of both sides and the conflict option (radio buttons
// 1011 to 1015 for 0 to 4; a stored value outside them sets none, OK without one stores 0).
// OK checks the login's rights on the chosen calendar for each chosen kind (view and change,
// and the private right when private entries are chosen); a missing right is told in a
// message box "Note" and keeps the dialog open, with the kinds and the calendar already
// stored. OK ends with 1, Cancel with 0 and changes nothing.
//
// The run (RunOutlookSync) after OK: the synchronisation of the chosen calendar with Outlook
// through COM ("Outlook.Application"), its progress, abort and conflict questions in the
// windows of OutlookSyncGui, the window's refresh suspended meanwhile. Once the wait window
// has closed, an error is shown in a message box "Error during synchronizing" and otherwise
// the collected warnings in dialog 143. The calendar window's command refreshes the panes
// after it.
#include <memory>

class AutomationProvider;
class KalWindow;
struct KalWindowOpeners;

// Installs dialog 144 and the run in the openers' table.
void InstallOutlookSyncDialog(KalWindowOpeners& openers);

// The run on the window's options; automation null reaches Outlook through COM.
void RunOutlookSync(KalWindow& window, std::shared_ptr<AutomationProvider> automation = nullptr);
