#pragma once
// KalWindowOpeners: the dialogs, property sheets, guarded saves and synchronisations that the
// calendar window's commands and panes call, and that come with issues of their own. Win32
// only.
//
// How an opener is replaced when its dialog lands
// -----------------------------------------------
// The window never calls a dialog's code directly: its members (EditTermin, Search,
// SaveTerminChecked, ...) and its commands call through this table. Each entry starts as a
// stand-in; a dialog's library installs its own entry at the program's start (Tidora's
// start-up calls the library's installer, which sets the entry with SetKalWindowOpeners or by
// changing the table GetKalWindowOpeners answers). The dialog's handler may be a KalWindow
// member declared in KalWindow.h and defined in the dialog's library: this library never
// refers to it, so there is no library cycle.
//
// Stand-ins until then: every opener shows one message box owned by the calendar window that
// names what is not available yet, and answers as a cancel (a sheet 0, a dialog 0, nothing
// changed). The guarded save's stand-in is the engine's save with all checks:
// OmbraKalender::SaveObjectWithAll with conflict and rights checks, storing and distributing,
// the refresh suspended while it runs; a refusal is shown in one message box and answered -1;
// its out value is 0, or the linked calendar the save touched (the stored copy's link, else
// the first linked calendar of the new state's list).
//
// Installed by the program so far: the guarded save (client/dialogs/save, KalWindowSave.h),
// dialog 140 (client/dialogs/admin, KalSmallDialogs.h), the search, the free-time search and
// dialogs 141 and 122 (client/dialogs/search, SearchDialogs.h), dialog 142
// (client/dialogs/interchange, ExportSelectionDialog.h), dialog 144 with the Outlook
// synchronisation's run (client/dialogs/interchange, OutlookSyncDialog.h), and the
// synchronisation partners' dialog 185 (client/interchange/sync/win, SyncPartnerDialogs_win32.h).
//
// Who brackets with SuspendRefresh/ResumeRefresh: the sheets, the openers of the dialog
// launching (EditKalender, EditArbeitszeit, EditFeiertage, EditKalSelections, EditViewSettings,
// DeleteOlder, Search, SearchFreeTime) and the guarded saves, each around its own dialogs. The
// dialogs that the dispatcher opens itself (dialogs below: 122, 127, 136, 140, 141, 142, 144;
// 184) are not bracketed.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>

class KalWindow;
class OmbraObject;

struct KalWindowOpeners {
    // The property sheet of an object of any of the six kinds (text and source: what the day
    // view's quick entry typed, and from which client records; null and 0 from other callers).
    // The out value of the guarded save that stored the sheet's copy; 0 when cancelled.
    std::function<int32_t(KalWindow&, OmbraObject& object, const char* text, int source, int isNew)> editSheet;
    // The guarded save (kind 1 to 6; stored null for a new object, neu null for a deletion):
    // -1 cancelled or refused, above 0 stored or deleted, 0 nothing stored.
    std::function<int(KalWindow&, int32_t kind, OmbraObject* stored, OmbraObject* neu, int32_t* out)> saveChecked;
    // The openers of the dialog launching.
    std::function<void(KalWindow&)> editKalender, editArbeitszeit, editFeiertage, editKalSelections, editViewSettings,
        deleteOlder, searchFreeTime;
    std::function<void(KalWindow&, int mode)> search;
    // Applies a predefined calendar selection (and reloads the panes itself).
    std::function<void(KalWindow&, int32_t selectionId)> applyKalSelection;
    // The dispatcher's own modal dialogs by template id (122 the confirmation list, 127, 136,
    // 140, 141, 142, 144, 184), owned by the window given; the dialog's result.
    std::map<int, std::function<INT_PTR(KalWindow&, HWND owner)>> dialogs;
    // The synchronisations after their options: Outlook (after dialog 144) and the partners of
    // other installations. They show their own errors and warnings.
    std::function<void(KalWindow&)> syncOutlook, syncInstallation;
};

// The table the calendar windows use (stand-ins where nothing is installed).
KalWindowOpeners& GetKalWindowOpeners();
void SetKalWindowOpeners(const KalWindowOpeners& openers);
