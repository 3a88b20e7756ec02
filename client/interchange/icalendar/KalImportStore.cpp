// KalImportVCal: the component import as a whole (ImportObject), and its last stage: the
// reminder from VALARM, the calendar and confirmation state, and the storing of the object.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ICalValueParsers.h"
#include "KalImportTexts.h"
#include "KalImportVCal.h"
#include "KalObjectFactory.h"
#include "OmbraAufgabe.h"
#include "OmbraTermin.h"

// Returns a text only for an error of the import. A component that is ignored gives an empty
// string just like a stored one, and so does one that StoreObject could not store, which is
// reported by a warning. The steps depend on each other: the kind must be known before an object
// is made, and the object must be filled before its reminder, calendar and storing are dealt with.
String KalImportVCal::ImportObject(ComponentProperties& p)
{
    String error;
    // Without a calendar the component is only built, so that its errors and warnings still
    // appear; nothing is looked up or stored.
    if (!kalender) {
        std::unique_ptr<OmbraObject> object;
        KalObjectType kind = KalObjectTermin;
        if (BuildObject(p, object, kind, error) == KalStepFailed)
            return error;
        return String();
    }

    ComponentIdentity identity;
    int step = IdentifyObject(p, identity, error);
    if (step == KalStepFailed)
        return error;
    if (step == KalStepIgnored)
        return String();

    KalObjectType kind = KalObjectTermin;
    if (DecideKind(p, kind, error) == KalStepFailed)
        return error;
    // An existing object can't change its kind, so the component is dropped with a warning before
    // the object is touched.
    if (identity.existing && identity.existingKind != kind) {
        ComponentWarning(p, KalImportText(451));
        return String();
    }

    std::unique_ptr<OmbraObject> object;
    if (identity.existing) {
        // From here on identity.existing is null; later steps must work with the object itself.
        object = std::move(identity.existing);
    } else if (identity.recreateId > 0) {
        object = kalender->RecreateObject(kind, identity.recreateId);
    } else {
        object = kalender->CreateObject(kind);
        // A new object starts without a calendar: the import chooses it.
        if (object && object->GetIdList()[0] > 0)
            object->GetIdList().RemoveId(object->GetIdList()[0]);
    }
    // The later steps cast the object by its kind without a check, so the two must agree from here
    // on.
    if (!object || object->GetKalObjectType() != kind)
        return ComponentError(p, KalTextObjectNotMade);

    step = FillObject(p, kind, *object, error);
    if (step == KalStepFailed)
        return error;
    if (step == KalStepIgnored)
        return String();

    StampRevision(p, identity, *object);
    // Must come after FillObject, since the reminder's date is calculated from the object's base
    // date and time.
    ReadReminder(p, kind, *object);
    if (AssignCalendar(p, identity, kind, *object) != KalStepDone)
        return String();
    StoreObject(p, identity, kind, *object);
    return String();
}

void KalImportVCal::ReadReminder(ComponentProperties& p, KalObjectType kind, OmbraObject& object)
{
    OmbraErinnerung& reminder = object.GetErinnerung();
    // With neither ACTION nor TRIGGER the reminder is switched off, including one that an existing
    // object had before the import.
    if (!p.action && !p.trigger) {
        reminder.SetValid(0);
        return;
    }
    if (!p.trigger) {
        ComponentWarning(p, KalImportText(471));
        return;
    }
    const ContentLine& trigger = *p.trigger;
    if (kind == KalObjectAufgabe || kind == KalObjectAufgabeW)
        static_cast<OmbraAufgabe&>(object).SetAlarmBis(trigger.ParameterIs("RELATED", "END") ? 1 : 0);
    const int recurring = IsRecurringKalObjectType(kind);

    if (trigger.ParameterIs("VALUE", "DATE-TIME") || trigger.ParameterIs("VALUE", "DATE")) {
        XDateTime at = ParseDateTime(trigger.GetValueText());
        if (!at.IsValid()) {
            ComponentWarning(p, KalImportText(472));
            return;
        }
        // Type 1 is a reminder at a fixed date and time, type 0 further down one at a distance
        // from the base date.
        reminder.SetTyp(1);
        reminder.SetValid(1);
        reminder.SetMode(0);
        reminder.SetParam(0);
        reminder.SetDatum(at.GetDatum());
        reminder.SetZeitEntered(at.GetTime());
        reminder.SetZeit(at.GetTime());
        if (!recurring)
            reminder.CalculateDatum(object.GetBaseDate(), object.GetBaseTime());
        return;
    }

    // Relative: the length before the start, whichever side of the start the file put it on.
    int64_t s = std::llabs(int64_t(ParseDuration(trigger.GetValueText())));
    int mode;
    int64_t amount;
    // The units run from large to small because a multiple of a larger one also divides by the
    // smaller ones: 604800 would otherwise count as 7 days and not as 1 week. The largest unit is
    // 28 days. A length of 0 divides by everything and ends here with the amount 0.
    if (s % 2419200 == 0) {
        mode = 4;
        amount = s / 2419200;
    } else if (s % 604800 == 0) {
        mode = 3;
        amount = s / 604800;
    } else if (s % 86400 == 0) {
        mode = 2;
        amount = s / 86400;
    } else if (s % 3600 == 0) {
        mode = 1;
        amount = s / 3600;
    } else {
        mode = 0;
        // Seconds beyond the full minute are lost: 90 seconds give 1 minute.
        amount = s / 60;
    }
    reminder.SetValid(1);
    reminder.SetTyp(0);
    reminder.SetMode(mode);
    reminder.SetParam(static_cast<int>(amount));
    reminder.SetZeitEntered(XTime(0, 0));
    if (!recurring)
        reminder.CalculateDatum(object.GetBaseDate(), object.GetBaseTime());
    // The flag was set to 1 just above, so a 0 here comes from the steps since then, such as the
    // calculation of the date.
    if (!reminder.GetValid())
        ComponentWarning(p, KalImportText(473));
}

// Settles the calendar that the object belongs to, then the confirmation state stored for that
// calendar. KalStepIgnored means that no calendar could be assigned; the warning is already given
// and the caller must not store the object.
int KalImportVCal::AssignCalendar(ComponentProperties& p, const ComponentIdentity& identity, KalObjectType kind,
                                  OmbraObject& object)
{
    // A value of its own in the component goes before the one from its status. 0 means still open
    // and is decided further down.
    int32_t ask = p.askValue != 0 ? p.askValue : p.statusCode;
    int32_t login = 0;
    OmbraBenIdList& list = object.GetIdList();
    int32_t target = 0;
    auto chooseImportKal = [&](int warningId) {
        target = GetImportKal(object, kind, ask, login);
        if (target <= 0 || list.AddId(target) != 0) {
            ComponentWarning(p, KalImportText(warningId));
            return KalStepIgnored;
        }
        return KalStepDone;
    };
    // The calendar found with the identity comes first. Otherwise an object with no calendar gets
    // the import calendar, and one with exactly one calendar keeps it unless alwaysImportKal is
    // set. An object in several calendars, say 7 and 9, gets the import calendar added.
    if (identity.targetCalendar > 0) {
        target = identity.targetCalendar;
        list.AddId(target);
    } else if (list[0] <= 0) {
        if (chooseImportKal(474) != KalStepDone)
            return KalStepIgnored;
    } else if (!alwaysImportKal && list.GetCount() == 1) {
        target = list[0];
    } else if (chooseImportKal(475) != KalStepDone) {
        return KalStepIgnored;
    }

    if (ask == 0) {
        if (askAlways) {
            ask = 1;
        } else if (kind == KalObjectTerminW && askOnOverlap) {
            // A recurring appointment is not compared with others; the setting alone makes it ask.
            ask = 1;
        } else if (kind == KalObjectTermin && askOnOverlap && identity.linkedCalendar == 0 &&
                   object.GetLinkedKalId() <= 0) {
            const OmbraTermin& appointment = static_cast<const OmbraTermin&>(object);
            std::vector<std::unique_ptr<OmbraObject>> others;
            kalender->GetTermine(appointment.GetDatum(), others);
            for (const std::unique_ptr<OmbraObject>& item : others) {
                const OmbraTermin* other = dynamic_cast<const OmbraTermin*>(item.get());
                // An existing object is also found among the appointments of its day and must not
                // overlap with itself. A new one has no id above 0 and needs no such test.
                if (!other || (object.GetId() > 0 && other->GetId() == object.GetId()))
                    continue;
                // Appointments that only touch do not overlap: 10:00 to 11:00 and 11:00 to 12:00
                // fail the second comparison.
                if (!(other->GetVon() < appointment.GetBis() && other->GetBis() > appointment.GetVon()))
                    continue;
                int shared = 0;
                // An overlap counts only when both appointments share a calendar. The walk ends at
                // the first entry that is not above 0.
                for (int i = 0; list[i] > 0 && !shared; ++i)
                    shared = other->GetIdList().IsIdIn(list[i]);
                if (shared) {
                    ask = 1;
                    break;
                }
            }
        }
    }
    list.SetAsk(target, ask, login);
    return KalStepDone;
}

void KalImportVCal::StoreObject(ComponentProperties& p, ComponentIdentity& identity, KalObjectType kind,
                                OmbraObject& object)
{
    // Cleared before SaveObject, because the flag is read below to decide whether the calendar
    // still has to save this object; a value left from the component before would skip the saving.
    m_savedByHook = 0;
    if (!SaveObject(object, kind)) {
        ComponentWarning(p, KalImportText(476));
        return;
    }
    const int32_t linked = identity.linkedCalendar > 0 ? identity.linkedCalendar : object.GetLinkedKalId();
    if (linked > 0) {
        // For a deletion the new state is passed as null and only the old copy goes along. Results
        // 0, 2 and 3 are reported as warnings, any other passes without one.
        int result = kalender->ConnectionSaveObject(kind, identity.oldCopy.get(), deleteMode ? nullptr : &object);
        if (result == 0) {
            ComponentWarning(p, KalImportText(477));
            AddWarning(kalender->GetConnectionErrorString(linked));
        } else if (result == 2) {
            ComponentWarning(p, KalImportText(478));
        } else if (result == 3) {
            ComponentWarning(p, KalImportText(479));
        }
        // An object of a linked calendar ends here whatever the result; the local saving, deleting
        // and distributing below are only for the others.
        return;
    }
    if (deleteMode) {
        // Distributed before the deletion, while the object is still in the calendar; a saved
        // object is distributed only after the saving succeeded.
        DistObject(object, kind, 1);
        if (!kalender->DeleteObject(kind, object))
            ComponentWarning(p, KalTextObjectNotDeleted);
        return;
    }
    if (!m_savedByHook && !kalender->SaveObject(kind, object)) {
        ComponentWarning(p, KalTextObjectNotSaved);
        return;
    }
    DistObject(object, kind, 0);
}
