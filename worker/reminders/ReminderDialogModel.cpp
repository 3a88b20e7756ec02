// What the reminder dialog shows and stores (see ReminderDialogModel.h).
#include "ReminderDialogModel.h"

#include "KalObjectType.h"
#include "KalReminderRules.h"
#include "OmbraKalender.h"
#include "ReminderOccurrence.h"

#include <cstdio>

// Builds the line of text the reminder dialog shows and carries out the choice to be reminded
// again. ReminderDialogTextFor reads the object through the engine, takes the date from
// ReminderObjectDate and leaves the formatting to ReminderDialogText. StoreRemindAgain turns a
// choice index into a moment with RemindAgainMoment and saves the moved reminder under the table
// lock. The index counts in the order of RemindAgainChoices, so the two must stay in step.
const char* const RemindAgainChoices[7] = {"5 minutes", "10 minutes", "15 minutes", "30 minutes",
                                           "1 hour",    "1 day",      "1 week"};
const char* const NoRightsForObjectText = "No rights for the object!";

std::string ReminderDialogText(XDatum date, bool rights, const std::string& objectText)
{
    // Three ints of at most 11 characters plus the separators fit in 64 bytes; 7 March 2024 gives
    // "3/7/2024: ".
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%d/%d/%04d: ", date.GetMonth(), date.GetDay(), date.GetYear());
    return std::string(prefix) + (rights ? objectText : std::string(NoRightsForObjectText));
}

std::string ReminderDialogTextFor(OmbraKalender& kalender, const OmbraErinnerung& copy)
{
    // Stays 0 without a login or without the object, and the text is then replaced by the
    // no-rights text.
    int rights = 0;
    if (kalender.IsLoggedIn()) {
        int32_t kind = 0;
        std::unique_ptr<OmbraObject> o = kalender.GetObjectById(copy.GetObjectId(), &kind);
        rights = o ? kalender.CanSeeObject(o.get()) : 0;
    }
    int32_t kind = 0;
    std::unique_ptr<OmbraObject> object = kalender.GetObjectById(copy.GetObjectId(), &kind);
    const XDatum date = ReminderObjectDate(copy, object.get());
    std::string text;
    if (object) {
        switch (kind) {
        case KalObjectTermin:
        case KalObjectTerminW: text = static_cast<OmbraTermin*>(object.get())->GetText().GetS(); break;
        case KalObjectAufgabe:
        case KalObjectAufgabeW: text = static_cast<OmbraAufgabe*>(object.get())->GetText().GetS(); break;
        default: text = static_cast<OmbraEreignis*>(object.get())->GetText().GetS(); break;
        }
    }
    return ReminderDialogText(date, rights && object, text);
}

XDateTime RemindAgainMoment(const XDateTime& now, int choice)
{
    // The delays are the client's too: one arithmetic for both.
    XDatum date;
    XTime time;
    // At 23:50:40, choice 2 (15 minutes) gives 00:05:00 of the next day.
    if (!AddReminderDelay(choice, now.GetDatum(), XTime(now.GetHour(), now.GetMinute(), 0), date, time))
        return XDateTime();
    return XDateTime(date, time);
}

int StoreRemindAgain(OmbraKalender& kalender, OmbraErinnerung& copy, const XDateTime& now, int choice)
{
    const XDateTime at = RemindAgainMoment(now, choice);
    // Tested before the copy is touched, so a refused choice leaves the reminder as it was.
    if (!at.IsValid())
        return -1;
    copy.SetValid(1);
    copy.SetDatum(at.GetDatum());
    copy.SetZeit(at.GetTime());
    int rc = kalender.LockTables(0);
    if (rc != 0)
        return rc;
    rc = copy.Save(kalender.GetFileSet());
    // Unlocks after a failed save too; the save's error then takes precedence over the unlock's.
    const int end = kalender.UnLockTables();
    return rc != 0 ? rc : end;
}
