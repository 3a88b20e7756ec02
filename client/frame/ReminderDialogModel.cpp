// The reminder dialog's text and its delay (ReminderDialogModel.h).
#include "ReminderDialogModel.h"

#include "KalReminderRules.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"

#include <cstdio>

namespace {

// The static casts rely on kind being the value that GetObjectById reported for this same object.
// An unknown kind gets no permission.
bool Permitted(const OmbraKalender& engine, const OmbraObject& object, int32_t kind)
{
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW: return engine.IsToShowTerminDetail(static_cast<const OmbraTermin*>(&object)) != 0;
    case KalObjectAufgabe:
    case KalObjectAufgabeW: return engine.IsToShowAufgabe(static_cast<const OmbraAufgabe*>(&object), 1) != 0;
    case KalObjectEreignis:
    case KalObjectEreignisW: return engine.IsToShowEreignis(static_cast<const OmbraEreignis*>(&object), 1) != 0;
    default: return false;
    }
}

std::string TextOf(const OmbraObject& object)
{
    // The actual type decides here, not the kind; an object of another type gives an empty text.
    if (auto* a = dynamic_cast<const OmbraTermin*>(&object))
        return a->GetText().GetS();
    if (auto* t = dynamic_cast<const OmbraAufgabe*>(&object))
        return t->GetText().GetS();
    if (auto* e = dynamic_cast<const OmbraEreignis*>(&object))
        return e->GetText().GetS();
    return std::string();
}

}   // namespace

std::string ReminderDatePrefix(XDatum date)
{
    char text[32];
    // 5 March 2024 becomes "05.03.2024: ", with the trailing blank, so the object's text can
    // follow directly.
    std::snprintf(text, sizeof text, "%02d.%02d.%04d: ", date.GetDay(), date.GetMonth(), date.GetYear());
    return text;
}

ReminderDialogText ComposeReminderText(OmbraKalender& engine, const OmbraErinnerung& record, int askRight,
                                       const std::string& noRights, const std::string& gone)
{
    ReminderDialogText shown;
    shown.date = record.GetDatum();
    int32_t kind = 0;
    std::unique_ptr<OmbraObject> object = engine.GetObjectById(record.GetObjectId(), &kind);
    if (!object) {
        shown.text = ReminderDatePrefix(shown.date) + gone;
        return shown;
    }
    shown.objectFound = true;
    // A nonzero hook answer settles the permission and the engine is not asked. An answer of 0
    // also stands for a hook that is not set or timed out, so it leads to the engine's test and
    // not to a refusal.
    shown.permitted = askRight != 0 || Permitted(engine, *object, kind);
    // The date goes in as the record's own and may come back as the occurrence's, so this call has
    // to come before the prefix is built.
    shown.occurrenceFound = KalReminderObjectDate(*object, record, shown.date);
    shown.text = ReminderDatePrefix(shown.date) + (shown.permitted ? TextOf(*object) : noRights);
    return shown;
}

int SaveReminderDelay(OmbraKalender& engine, OmbraErinnerung& record, int choice, XDatum today, XTime now)
{
    XDatum date;
    XTime time;
    // The new moment is worked out in local variables first, so a choice out of range leaves the
    // record untouched.
    if (!AddReminderDelay(choice, today, now, date, time))
        return 1;
    record.SetValid(1);
    record.SetDatum(date);
    record.SetZeit(time);
    int rc = engine.LockTables(0);
    if (rc != 0)
        return rc;
    rc = record.Save(engine.GetFileSet());
    // The lock is released before the result of Save is looked at, so a failed save does not leave
    // the tables locked. The error of Save takes precedence over one from unlocking.
    int end = engine.UnLockTables();
    return rc != 0 ? rc : end;
}
