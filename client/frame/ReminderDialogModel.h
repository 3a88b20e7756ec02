#pragma once
// What the reminder dialog shows and what its "Remind again" stores. Portable; the dialog
// (ReminderDialog.h) only moves these into and out of its controls.
//
// ComposeReminderText(engine, record, askRight, noRights, gone):
//   - the object is loaded by the record's object id; its kind decides the permission (unless
//     askRight, the answer of the ask-right hook, already gives it): appointments
//     IsToShowTerminDetail, tasks IsToShowAufgabe with completed ones shown, events
//     IsToShowEreignis likewise;
//   - the date is the date of the object's occurrence (KalReminderObjectDate); when the
//     occurrence search finds none within 3000 days it is the record's own date;
//   - the text is the date as "%02d.%02d.%04d: " (day, month, year) followed by the object's
//     text when permitted, else by the no-rights text (string 678);
//   - an object that no longer exists: the record's own date followed by the gone text (a text
//     of ours; there is nothing else to show), and no permission.
//
// SaveReminderDelay(engine, record, choice, today, now): with a choice of 0..6 the record is
// marked valid and gets the delayed date and time (AddReminderDelay, KalReminderRules.h), and
// is saved under the engine's changing table lock; 0 when saved, else the store's error code.
// No choice (-1, or any value outside 0..6): nothing changes, answer 1.
#include "OmbraKalender.h"

#include <string>

struct ReminderDialogText {
    XDatum date;        // the "DatumObjekt" of the dialog
    std::string text;   // for control 100
    bool objectFound = false;
    bool permitted = false;
    bool occurrenceFound = false;
};

ReminderDialogText ComposeReminderText(OmbraKalender& engine, const OmbraErinnerung& record, int askRight,
                                       const std::string& noRights, const std::string& gone);
std::string ReminderDatePrefix(XDatum date);

int SaveReminderDelay(OmbraKalender& engine, OmbraErinnerung& record, int choice, XDatum today, XTime now);
