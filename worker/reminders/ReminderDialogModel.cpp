// What the reminder dialog shows and stores (see ReminderDialogModel.h).
#include "ReminderDialogModel.h"

#include "KalObjectType.h"
#include "OmbraKalender.h"
#include "ReminderOccurrence.h"

#include <cstdio>

const char* const RemindAgainChoices[7] = {"5 minutes", "10 minutes", "15 minutes", "30 minutes",
                                           "1 hour",    "1 day",      "1 week"};
const char* const NoRightsForObjectText = "No rights for the object!";

std::string ReminderDialogText(XDatum date, bool rights, const std::string& objectText)
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%d/%d/%04d: ", date.GetMonth(), date.GetDay(), date.GetYear());
    return std::string(prefix) + (rights ? objectText : std::string(NoRightsForObjectText));
}

std::string ReminderDialogTextFor(OmbraKalender& kalender, const OmbraErinnerung& copy)
{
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
        case KalObjectTerminW:
            text = static_cast<OmbraTermin*>(object.get())->GetText().GetS();
            break;
        case KalObjectAufgabe:
        case KalObjectAufgabeW:
            text = static_cast<OmbraAufgabe*>(object.get())->GetText().GetS();
            break;
        default:
            text = static_cast<OmbraEreignis*>(object.get())->GetText().GetS();
            break;
        }
    }
    return ReminderDialogText(date, rights && object, text);
}

XDateTime RemindAgainMoment(const XDateTime& now, int choice)
{
    XDatum date = now.GetDatum();
    int hour = now.GetHour();
    int minute = now.GetMinute();
    static const int Minutes[] = {5, 10, 15, 30};
    if (choice >= 0 && choice <= 3)
        minute += Minutes[choice];
    else if (choice == 4)
        hour += 1;
    else if (choice == 5)
        date += 1;
    else if (choice == 6)
        date += 7;
    else
        return XDateTime();
    if (minute >= 60) {
        minute -= 60;
        hour += 1;
    }
    if (hour >= 24) {
        hour -= 24;
        date += 1;
    }
    return XDateTime(date, XTime(hour, minute, 0));
}

int StoreRemindAgain(OmbraKalender& kalender, OmbraErinnerung& copy, const XDateTime& now, int choice)
{
    const XDateTime at = RemindAgainMoment(now, choice);
    if (!at.IsValid())
        return -1;
    copy.SetValid(1);
    copy.SetDatum(at.GetDatum());
    copy.SetZeit(at.GetTime());
    int rc = kalender.LockTables(0);
    if (rc != 0)
        return rc;
    rc = copy.Save(kalender.GetFileSet());
    const int end = kalender.UnLockTables();
    return rc != 0 ? rc : end;
}
