#pragma once
// KalCommandRules: the decisions of the calendar window's commands that need no window. Portable.
//
// Date steps (KalStepDate): next and previous day add and subtract 1, next and previous week
// 7. Next and previous month keep the day of the month but lower it while it is greater than
// the target month's number of days: 31 January gives 28 or 29 February, 31 March minus one
// month 28 or 29 February; December steps into January of the next year and back. Any other
// command leaves the date.
//
// Reload pairs: a property sheet or a guarded save answers r (the out value of the save: the
// one linked calendar that changed, -1 for several, 0 for none or a cancel). The panes then
// reload with (1, 0) when r < 0, else (0, r) (KalReloadAfterSheet). After a calendar is switched
// on or off in the View menu they reload with (0, its id) when it became shown and is a
// linked calendar, else (0, 0) (KalReloadAfterShowToggle).
//
// New objects (KalFillNewObject): the object the command 15030 to 15035 creates, filled as the
// window fills it before its property sheet opens:
//   appointment: the current date (a recurring appointment takes its days from its
//     recurrence), 08:00 to 09:00 unless the focused pane has a selection with a start time
//     (a from-time of 0 is no selection), then the pane's from-time and to-time;
//   event: from and to date the current date; task: nothing;
//   every recurring kind: the recurrence begins at the current date, kind 0 (every n days)
//     with parameter 0 = 1, that is every day;
//   a calendar that the focused pane names (not 0) becomes the object's only calendar, else
//     the engine's default list stays.
// Which panes reload after a new object (KalPanesAfterNewObject): appointments and events the
// pane of the display mode and then the month navigator's marks; a task the task view in
// display mode 3, else the task pane; a recurring task the pane of the display mode, then the
// task pane.
#include <cstdint>

#include "KalObjectType.h"
#include "XDatum.h"
#include "XTime.h"

class OmbraObject;

XDatum KalStepDate(XDatum date, int command);

struct KalReload {
    int mode = 0;
    int32_t kalId = 0;
    bool operator==(const KalReload& o) const { return mode == o.mode && kalId == o.kalId; }
};
KalReload KalReloadAfterSheet(int32_t sheetResult);
KalReload KalReloadAfterShowToggle(bool nowShown, bool linked, int32_t kalId);

// The object kind a new-object command creates; 0 for any other id.
KalObjectType KalKindOfNewObjectCommand(int command);

// What the focused pane says about its selection (no pane: all 0).
struct KalPaneSelection {
    int32_t kalId = 0;
    XTime von, bis;
};
void KalFillNewObject(OmbraObject& object, XDatum current, const KalPaneSelection& selection);

// The panes a new object of a kind reloads, in order.
enum class KalPaneRole { DisplayModePane, TaskPane, TaskView, MonthNavigatorMarks };
struct KalPaneList {
    KalPaneRole roles[2] = {};
    int count = 0;
};
KalPaneList KalPanesAfterNewObject(KalObjectType kind, int displayMode);

// The argument of KalWindow::Search for a confirmation search of the Edit menu (40019 to
// 40030): 1 to 12; 0 for any other id.
int KalConfirmationSearchOf(int command);
