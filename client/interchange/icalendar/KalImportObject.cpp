// KalImportVCal: the object kind of an imported component and the fields that the component
// sets (note, private mark, completion, type, text, priority, dates and times, recurrence).
#include <cstring>
#include <memory>
#include <utility>

#include "ICalValueParsers.h"
#include "KalImportTexts.h"
#include "KalImportVCal.h"
#include "KalObjectFactory.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"

namespace {

// A missing line counts as not being a date value, so callers need no null check of their own.
int IsDateValue(const ContentLine* line)
{
    return line && line->ParameterIs("VALUE", "DATE");
}

XDateTime EndOfDay(const XDatum& date)
{
    XTime end;
    end.SetValue(XTime::EndOfDay);
    return XDateTime(date, end);
}

// Packs a number of days into an XDatum, because recurring events and tasks take their length
// through SetBis, where single ones take a last date.
XDatum DayCount(int64_t days)
{
    XDatum count;
    count.SetValue(static_cast<uint32_t>(days));
    return count;
}

XDatum Today()
{
    XDatum today;
    today.SetLocal();
    return today;
}

}   // namespace

// Chooses the kind from the component's name, its rule and the form of its times. Anything but a
// VEVENT becomes a task, and a rule selects the recurring variant. Only a VEVENT is checked here
// for a start and against having both an end and a duration.
int KalImportVCal::DecideKind(ComponentProperties& p, KalObjectType& kind, String& error)
{
    int recurring = p.rule != nullptr;
    if (std::strcmp(p.componentName.GetS(), "VEVENT") != 0) {
        kind = recurring ? KalObjectAufgabeW : KalObjectAufgabe;
        return KalStepDone;
    }
    if (!p.start) {
        error = ComponentError(p, KalImportText(449));
        return KalStepFailed;
    }
    if (p.end && p.duration) {
        error = ComponentError(p, KalImportText(450));
        return KalStepFailed;
    }
    int allDay = 0;
    // An event is all-day when start and end are both dates, or when a date start has no end and
    // its duration is missing or a whole number of hours. PT2H (7200 seconds) leaves no remainder
    // and gives an all-day event; PT90M (5400) leaves 1800 and gives an appointment. A duration of
    // 0 also passes here and is refused later in FillObject.
    if (IsDateValue(p.start.get())) {
        if (p.end)
            allDay = IsDateValue(p.end.get());
        else
            allDay = !p.duration || ParseDuration(p.duration->GetValueText()) % 3600 == 0;
    }
    if (allDay)
        kind = recurring ? KalObjectEreignisW : KalObjectEreignis;
    else
        kind = recurring ? KalObjectTerminW : KalObjectTermin;
    return KalStepDone;
}

// Parses the values that IdentifyObject and FillObject read later, so it must run before both.
// Invalid dates are not reported here; FillObject checks them and gives the error.
void KalImportVCal::TakeValues(ComponentProperties& p)
{
    p.uidText = UidText(p);
    if (p.start)
        p.startAt = ParseDateTime(p.start->GetValueText());
    if (p.end)
        p.endAt = ParseDateTime(p.end->GetValueText());
    if (p.due)
        p.dueAt = ParseDateTime(p.due->GetValueText());
    if (p.rule) {
        p.ruleParts = NewContentLine();
        p.ruleSplitError = SplitRecurrenceRule(p.rule->GetValueText(), *p.ruleParts);
        // The rule is mapped ahead for the start date as written. FillObject reuses the mapping if
        // that date still holds, and maps the rule itself otherwise.
        if (p.startAt.IsValid())
            MapRule(p.ruleMapping, p.startAt.GetDatum(), *p.ruleParts, p.ruleSplitError);
    }
}

// Writes the component's values into a new or existing object. The object's class must match the
// kind, because the casts below are unchecked. KalStepFailed comes with an error text,
// KalStepIgnored with a warning, and in both cases some fields may already have been set.
int KalImportVCal::FillObject(ComponentProperties& p, KalObjectType kind, OmbraObject& object, String& error)
{
    // Note and private mark.
    if (p.description && p.extraNotes) {
        // Both texts are joined by a line break into one note. When the component has neither,
        // SetNotiz is not called and an existing object keeps its note.
        ContentLine note;
        note.AppendValue(*p.description);
        note.AppendByte('\r');
        note.AppendByte('\n');
        note.AppendValue(*p.extraNotes);
        object.SetNotiz(note.GetValueText());
    } else if (p.description) {
        object.SetNotiz(p.description->GetValueText());
    } else if (p.extraNotes) {
        object.SetNotiz(p.extraNotes->GetValueText());
    }
    object.SetPrivate(p.isPrivate);

    const int recurring = IsRecurringKalObjectType(kind);
    // Completion: a single object's done mark, or the date up to which a series is done.
    auto completion = [&](int warningId, auto setErledigt, auto setLastErledigtWied) {
        if (!recurring) {
            setErledigt(p.completed ? 1 : 0);
        } else if (p.completed && p.completedAt.IsValid()) {
            setLastErledigtWied(p.completedAt.GetDatum());
        } else if (p.completed) {
            // A series needs a date up to which it is done. Without a completion date today is
            // taken, and a warning says so.
            ComponentWarning(p, KalImportText(warningId));
            setLastErledigtWied(Today());
        } else {
            // An empty date removes the done mark that an existing series may carry.
            setLastErledigtWied(XDatum());
        }
    };
    // A type outside 0 to highest becomes 0. The limit differs by kind: 5 for events and
    // appointments, 4 for tasks.
    auto typeValue = [&](int highest) { return p.typeValue >= 0 && p.typeValue <= highest ? p.typeValue : 0; };
    auto fail = [&](int id) {
        error = ComponentError(p, KalImportText(id));
        return KalStepFailed;
    };
    // The recurrence rule of a recurring kind; its error ends the file import.
    auto readRule = [&](const XDatum& begin) {
        OmbraWiederkehrend* recurrence = object.GetWiederkehrend();
        if (!recurrence || !p.rule)
            return KalStepDone;
        // m_component points to this component only while the rule is applied, and is cleared
        // before the result is looked at.
        m_component = &p;
        // The begin can differ from the date TakeValues used, because swapping start and end moves
        // it. The prepared mapping then no longer fits and the rule is mapped anew from its parts.
        const String ruleError = p.ruleMapping.MadeFor(begin)
                                     ? ApplyRule(*recurrence, p.ruleMapping)
                                     : MapRecurrenceRule(*recurrence, begin, *p.ruleParts, p.ruleSplitError);
        m_component = nullptr;
        if (ruleError.Length()) {
            error = ComponentError(p, ruleError);
            return KalStepFailed;
        }
        return KalStepDone;
    };
    const String text = p.summary ? p.summary->GetValueString() : String();

    if (kind == KalObjectEreignis || kind == KalObjectEreignisW) {
        OmbraEreignis& event = static_cast<OmbraEreignis&>(object);
        completion(
            466, [&](int v) { event.SetErledigt(v); }, [&](XDatum d) { event.SetLastErledigtWied(d); });
        event.SetTyp(static_cast<int16_t>(typeValue(5)));
        if (p.summary)
            event.SetText(text);

        XDateTime start = p.startAt;
        if (!start.IsValid())
            return fail(467);
        // The end is exclusive: a date value names the day after the last day of the event.
        XDateTime end;
        if (p.end) {
            end = p.endAt;
            if (!end.IsValid())
                return fail(468);
        } else if (p.duration) {
            // A duration of 0 is an error. A negative one is not added, so the end stays at the
            // start and the event covers that one day.
            int32_t d = ParseDuration(p.duration->GetValueText());
            if (d == 0)
                return fail(469);
            end = start;
            if (d > 0)
                AddSeconds(end, d);
        } else {
            // Using 24:00 rather than midnight keeps the start's own date as the last day in the
            // step below.
            end = EndOfDay(start.GetDatum());
        }
        // Only the dates are compared. A start of 10 May with an end of 8 May is swapped, and the
        // exclusive end then gives 8 to 9 May.
        if (end.GetDatum() < start.GetDatum()) {
            std::swap(start, end);
            ComponentWarning(p, KalImportText(470));
        }
        // The last day: the end's date, or the day before when the end falls on midnight.
        XDatum last = end.GetDatum();
        // From 1 March to the date 4 March the last day is 3 March; an end on 4 March at 15:00
        // keeps 4 March.
        if (end.GetTime() == XTime(0, 0) || !end.GetTime().IsValid())
            last = last - 1;
        // When start and end are the same date, the step above lands one day before the start.
        // This brings it back to a one-day event.
        if (last < start.GetDatum())
            last = start.GetDatum();
        if (kind == KalObjectEreignis) {
            event.SetVon(start.GetDatum());
            event.SetBis(last);
            return KalStepDone;
        }
        // A series stores its length in days, both ends counted: 1 to 3 March gives 3. The start
        // date goes to the rule as its begin.
        event.SetBis(DayCount(int64_t(last.GetValue()) - int64_t(start.GetDatum().GetValue()) + 1));
        return readRule(start.GetDatum());
    }

    if (kind == KalObjectAufgabe || kind == KalObjectAufgabeW) {
        OmbraAufgabe& task = static_cast<OmbraAufgabe&>(object);
        task.SetPrioritaet(p.priority);
        completion(
            458, [&](int v) { task.SetErledigt(v); }, [&](XDatum d) { task.SetLastErledigtWied(d); });
        task.SetTyp(typeValue(4));
        if (p.summary)
            task.SetText(text);
        // A recurring task needs a start for its rule and a due date or duration for its length.
        // Without them it is skipped with a warning instead of ending in an error.
        if (kind == KalObjectAufgabeW) {
            if (!p.start) {
                ComponentWarning(p, KalImportText(459));
                return KalStepIgnored;
            }
            if (!p.due && !p.duration) {
                ComponentWarning(p, KalImportText(460));
                return KalStepIgnored;
            }
        }
        XDateTime start;
        if (p.start) {
            start = p.startAt;
            if (!start.IsValid())
                return fail(461);
        }
        XDateTime end;
        if (p.due) {
            if (p.duration) {
                ComponentWarning(p, KalImportText(462));
                return KalStepIgnored;
            }
            end = p.dueAt;
            if (!end.IsValid())
                return fail(463);
        } else if (p.duration) {
            int32_t d = ParseDuration(p.duration->GetValueText());
            if (d == 0)
                return fail(464);
            // Without a start there is nothing to add the duration to: no due date.
            if (start.IsValid()) {
                end = start;
                if (d > 0)
                    AddSeconds(end, d);
            }
        }
        // Unlike an event's end, the due date is itself the last day, so no day is taken off. The
        // swap needs both dates; a task with one or none is left as it is.
        if (start.IsValid() && end.IsValid() && end.GetDatum() < start.GetDatum()) {
            std::swap(start, end);
            ComponentWarning(p, KalImportText(465));
        }
        if (kind == KalObjectAufgabe) {
            // A missing date is written as an empty one, which clears the date an existing task
            // had.
            task.SetVon(start.IsValid() ? start.GetDatum() : XDatum());
            task.SetBis(end.IsValid() ? end.GetDatum() : XDatum());
            return KalStepDone;
        }
        // Both dates are valid here: the checks above have turned away a recurring task without a
        // start, or without a usable due date or duration. A start and due date on the same day
        // give 1.
        task.SetBis(DayCount(int64_t(end.GetDatum().GetValue()) - int64_t(start.GetDatum().GetValue()) + 1));
        return readRule(start.GetDatum());
    }

    // Appointments.
    OmbraTermin& appointment = static_cast<OmbraTermin&>(object);
    completion(
        452, [&](int v) { appointment.SetErledigt(v); }, [&](XDatum d) { appointment.SetLastErledigtWied(d); });
    appointment.SetTyp(static_cast<int16_t>(typeValue(5)));
    if (p.summary)
        appointment.SetText(text);
    XDateTime start = p.startAt;
    if (!start.IsValid())
        return fail(453);
    XDateTime end;
    if (p.end) {
        end = p.endAt;
        if (!end.IsValid())
            return fail(454);
    } else if (p.duration) {
        int32_t d = ParseDuration(p.duration->GetValueText());
        if (d == 0)
            return fail(455);
        end = start;
        if (d > 0)
            AddSeconds(end, d);
    } else {
        end = EndOfDay(start.GetDatum());
    }
    // An appointment lies within its day; one that ends at midnight ends at 24:00 of its day.
    const XDateTime dayEnd = EndOfDay(start.GetDatum());
    // An appointment from 22:00 to 01:00 the next day is cut to 22:00 to 24:00 with a warning. The
    // warning is left out when the end equals 24:00 of the start day, as nothing is lost then.
    if (end.GetDatum() != start.GetDatum()) {
        if (end != dayEnd)
            ComponentWarning(p, KalImportText(456));
        end = dayEnd;
    }
    // An end on another date has been replaced by 24:00 above, so this concerns times within one
    // day: 15:00 to 14:00 becomes 14:00 to 15:00.
    if (end < start) {
        std::swap(start, end);
        ComponentWarning(p, KalImportText(457));
    }
    // The appointment takes times only. A single one gets its date separately, while a series
    // hands the date to its rule as the begin.
    appointment.SetVon(start.GetTime());
    appointment.SetBis(end.GetTime());
    if (kind == KalObjectTermin) {
        appointment.SetDatum(start.GetDatum());
        return KalStepDone;
    }
    return readRule(start.GetDatum());
}

// Makes a fresh object from the component alone, without looking for an existing one. TakeValues
// must have run. If DecideKind fails, object is left untouched; if FillObject stops early, object
// holds a partly filled one, so the returned step has to be checked before it is used.
int KalImportVCal::BuildObject(ComponentProperties& p, std::unique_ptr<OmbraObject>& object, KalObjectType& kind,
                               String& error)
{
    int step = DecideKind(p, kind, error);
    if (step != KalStepDone)
        return step;
    object = KalObjectFactory::Create(kind);
    return FillObject(p, kind, *object, error);
}
