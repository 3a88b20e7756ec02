// The mapping of a Datebook record to and from the calendar objects, with its reminders and
// recurrences.
#include "PalmDatebookRecord.h"

#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraKalender.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "PalmRecordBytes.h"

#include <algorithm>

namespace {

// Highest amount given to the handheld in one unit. Above it the minutes rule moves on to hours
// and the hours rule to days, while days and frequencies are cut off here.
constexpr int Cap = 200;

// Clamping before the cast keeps a large amount from wrapping in the byte: 8 months arrive as 8 *
// 31 = 248 days and leave as 200.
uint8_t Capped(long long v)
{
    return uint8_t(std::clamp<long long>(v, 0, Cap));
}

// The handheld's weekday (Sunday 0 .. Saturday 6) of a desktop weekday (Monday 0 .. Sunday 6).
uint8_t HandheldWeekday(int w)
{
    return uint8_t((w + 1) % 7);
}

// The desktop's weekday of a handheld weekday.
int DesktopWeekday(int hw)
{
    return hw == 0 ? 6 : hw - 1;
}

// The note is taken by its stored length. An object without one gives an empty string, which Pack
// leaves out of the record.
std::string NoteOf(const OmbraObject& o)
{
    return o.HasNotiz() ? std::string(o.GetNotiz(), size_t(o.GetNotizLength())) : std::string();
}

// The minutes rule of the relative reminders, the hours rule behind it.
void HoursRule(long long hours, PalmDatebookRecord::Alarm& a)
{
    if (hours <= Cap) {
        a.unit = 1;
        a.advance = Capped(hours);
    } else {
        // Whole days, rounded down: 201 hours become 8 days, which is 9 hours nearer to the start.
        a.unit = 2;
        a.advance = Capped(hours / 24);
    }
}

void MinutesRule(long long minutes, PalmDatebookRecord::Alarm& a)
{
    if (minutes <= Cap) {
        a.unit = 0;
        a.advance = Capped(minutes);
    } else {
        // Rounded down as well: 250 minutes become 4 hours. ToObject allows for this loss when it
        // compares reminders.
        HoursRule(minutes / 60, a);
    }
}

int MinuteOfDay(XTime t)
{
    return t.GetHour() * 60 + t.GetMinute();
}

// The first date of a recurring object as the handheld shows it: its first occurrence, or its
// begin when it has none.
XDatum FirstDateOf(const OmbraWiederkehrend& w)
{
    XDatum first = w.GetNextDatumW(w.GetBeginW());
    return first.IsValid() ? first : w.GetBeginW();
}

String TextOf(const std::string& text)
{
    return String(text.c_str(), 200);
}

}   // namespace

// Reduces a reminder to an amount and a unit before the start. Type 0 already holds such an
// amount; any other type is taken as a fixed date with an entered time and measured against date
// and time. The result starts as previous, so an unset reminder clears just the present flag.
PalmDatebookRecord::Alarm PalmDatebookRecord::AlarmFromErinnerung(const OmbraErinnerung& reminder, XDatum date,
                                                                  XTime time, const Alarm& previous)
{
    Alarm a = previous;
    if (!reminder.GetValid()) {
        a.present = false;
        return a;
    }
    a.present = true;
    if (reminder.GetTyp() == 0) {
        // A reminder after the start (a negative amount) is given to the handheld as at the start.
        long long p = std::max(0, reminder.GetParam());
        switch (reminder.GetMode()) {
        case 0: MinutesRule(p, a); break;
        case 1: HoursRule(p, a); break;
        case 2:
            a.unit = 2;
            a.advance = Capped(p);
            break;
        case 3:
            a.unit = 2;
            a.advance = Capped(7 * p);
            break;
        case 4:
            a.unit = 2;
            a.advance = Capped(31 * p);
            break;
        default: break;
        }
        return a;
    }
    XDatum fixed = reminder.GetDatum();
    if (fixed == date) {
        // On the day itself the distance is the start minus the entered time: 08:30 for a 10:00
        // start gives 90 minutes. An untimed object, or a reminder at or after the start, has no
        // such distance and gets one minute.
        XTime entered = reminder.GetZeitEntered();
        if (time.IsValid() && time > entered)
            MinutesRule(MinuteOfDay(time) - MinuteOfDay(entered), a);
        else
            a.unit = 0, a.advance = 1;
    } else if (fixed < date) {
        // An earlier day counts in whole days; the entered time of day does not reach the
        // handheld.
        a.unit = 2;
        a.advance = Capped(date - fixed);
    } else {
        a.unit = 0;
        a.advance = 1;
    }
    return a;
}

// Translates a recurrence into the handheld's repeat. ToObject also calls this on the object it is
// filling, to see whether the record says anything different, so a change here also changes which
// recurrences are rewritten there.
PalmDatebookRecord::Repeat PalmDatebookRecord::RepeatFromWiederkehrend(const OmbraWiederkehrend& w, XDatum date)
{
    Repeat r;
    r.present = true;
    // Zero or less becomes 1 and anything above 200 becomes 200, so the frequency fits its byte
    // and is never 0.
    auto f = [&w](int i) { return uint8_t(w.GetParamW(i) <= 0 ? 1 : std::min(w.GetParamW(i), Cap)); };
    // Week and weekday share one byte as week * 7 + day: week 1 and desktop weekday 2 (Wednesday)
    // give 7 + 3 = 10. ToObject splits it again with / 7 and % 7.
    auto weekdayOn = [&w]() { return uint8_t(w.GetParamW(0) * 7 + HandheldWeekday(w.GetParamW(1))); };
    switch (w.GetTypW()) {
    case 0:
        r.type = Daily;
        r.frequency = f(0);
        break;
    case 1:
        r.type = Weekly;
        r.frequency = 1;
        // Bits 1 to 5, Monday to Friday with Sunday at bit 0. The handheld has no type of its own
        // for working days, so they go out as a weekly repeat.
        r.repeatOn = 0x3E;
        r.startOfWeek = 1;
        break;
    case 2: {
        int bits = w.GetParamW(1);
        r.type = Weekly;
        r.frequency = f(0);
        // The desktop keeps Monday at bit 0 and Sunday at bit 6, the handheld Sunday at bit 0.
        // Monday and Sunday, 0x41, become 0x02 | 0x01 = 0x03.
        r.repeatOn = uint8_t(((bits & 0x3F) << 1) | ((bits & 0x40) ? 0x01 : 0));
        r.startOfWeek = HandheldWeekday(date.GetDayOfWeek());
        break;
    }
    case 3:
        r.type = MonthlyByDate;
        r.frequency = f(1);
        break;
    case 4:
        r.type = MonthlyByDay;
        r.frequency = f(2);
        r.repeatOn = weekdayOn();
        break;
    case 5:
        r.type = Yearly;
        r.frequency = 1;
        break;
    case 6:
        r.type = MonthlyByDay;
        // A yearly weekday rule goes out as the monthly form with a step of twelve months; the
        // month follows from the record's date.
        r.frequency = 12;
        r.repeatOn = weekdayOn();
        break;
    default: break;
    }
    // The end: the end date, or the last of the first MaxZahlW occurrences counting `date` as
    // the first. The handheld keeps no date after 2031, so an end beyond that is given as its
    // last day, and the count stops there.
    const XDatum last = PalmBytes::LastDate();
    if (w.GetEndW().IsValid()) {
        r.endDate = w.GetEndW();
    } else if (w.GetMaxZahlW() > 0) {
        XDatum end = date;
        XDatum from = date + 1;
        // A count of 3, weekly from 1 March, takes two steps and ends on 15 March. Searching on
        // from the day after each hit keeps the same occurrence from being found twice.
        for (int i = 1; i < w.GetMaxZahlW() && end <= last; ++i) {
            XDatum next = w.GetNextDatumW(from);
            if (!next.IsValid())
                break;
            end = next;
            from = next + 1;
        }
        r.endDate = end;
    }
    if (r.endDate.IsValid() && r.endDate > last)
        r.endDate = last;
    return r;
}

// Fills the record from a calendar object. The casts rely on kind, so it must match the object's
// real class. The date is set before the alarm of a single object and before the repeat, because
// both are worked out from it.
void PalmDatebookRecord::FromObject(const OmbraObject& object, int kind)
{
    repeat.present = false;
    privateMark = object.GetPrivate();
    const OmbraErinnerung& reminder = object.GetErinnerung();
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW: {
        const auto& a = static_cast<const OmbraTermin&>(object);
        start = a.GetVon();
        // An appointment with a start and no end keeps its start on the handheld (a record
        // without an end is untimed there and would come back as an event).
        end = a.GetBis().IsValid() ? a.GetBis() : a.GetVon();
        if (kind == KalObjectTermin) {
            date = a.GetDatum();
            alarm = AlarmFromErinnerung(reminder, date, start, alarm);
        } else {
            date = FirstDateOf(*a.GetWiederkehrend());
            alarm = AlarmFromErinnerung(reminder, XDatum(), XTime(), alarm);
        }
        description = a.GetText().GetS();
        break;
    }
    case KalObjectEreignis:
    case KalObjectEreignisW: {
        const auto& e = static_cast<const OmbraEreignis&>(object);
        // Missing times are what marks an event: Pack writes no end time for it, and ToObject
        // chooses an event kind when start is not valid.
        start = XTime();
        end = XTime();
        if (kind == KalObjectEreignis) {
            date = e.GetVon();
            alarm = AlarmFromErinnerung(reminder, date, XTime(), alarm);
        } else {
            date = FirstDateOf(*e.GetWiederkehrend());
            alarm = AlarmFromErinnerung(reminder, XDatum(), XTime(), alarm);
        }
        description = e.GetText().GetS();
        break;
    }
    default: return;
    }
    note = NoteOf(object);
    if (kind == KalObjectTerminW || kind == KalObjectEreignisW)
        repeat = RepeatFromWiederkehrend(*object.GetWiederkehrend(), date);
}

// Lays the record over a calendar object. If the record asks for another kind than the existing
// object has, a new object first takes over the old one's contents. The record's fields come next,
// then the reminder and the recurrence, which are compared against the dates just set. Nothing is
// saved here, and null means that the engine gave no object.
OmbraObject* PalmDatebookRecord::ToObject(OmbraObject* existing, int k, std::unique_ptr<OmbraObject>& created,
                                          int& newKind, OmbraKalender& engine, int32_t kalId) const
{
    const int K = start.IsValid() ? (repeat.present ? KalObjectTerminW : KalObjectTermin)
                                  : (repeat.present ? KalObjectEreignisW : KalObjectEreignis);
    newKind = K;
    OmbraObject* o = existing;
    if (!existing || k != K) {
        created = engine.CreateObject(K);
        if (!created)
            return nullptr;
        created->GetIdList().ClearList();
        o = created.get();
    }
    const bool appointment = K == KalObjectTermin || K == KalObjectTerminW;
    const bool wasAppointment = k == KalObjectTermin || k == KalObjectTerminW;
    if (existing && o != existing) {
        // The new object takes over what the old one had, under its own id.
        const int32_t id = o->GetId();
        o->SetPrivate(existing->GetPrivate());
        if (appointment && wasAppointment) {
            // The qualified call copies the appointment part, which single and recurring
            // appointments share. The new object's own id is put back right after it.
            static_cast<OmbraTermin*>(o)->OmbraTermin::CopyFrom(*static_cast<const OmbraTermin*>(existing));
            o->SetId(id, 0);
            if (K == KalObjectTerminW)
                static_cast<OmbraTermin*>(o)->SetDatum(XDatum());
        } else if (!appointment && !wasAppointment) {
            static_cast<OmbraEreignis*>(o)->OmbraEreignis::CopyFrom(*static_cast<const OmbraEreignis*>(existing));
            o->SetId(id, 0);
            if (K == KalObjectEreignisW) {
                auto* e = static_cast<OmbraEreignis*>(o);
                e->SetVon(XDatum());
                XDatum one;
                one.SetValue(1);
                e->SetBis(one);
            }
        } else if (!appointment) {
            const auto* from = static_cast<const OmbraTermin*>(existing);
            auto* to = static_cast<OmbraEreignis*>(o);
            // Between an appointment and an event, the common base is what can be copied whole.
            // Text, type and done state are moved over one by one, and the recurrence when both
            // sides are series.
            to->OmbraObject::CopyFrom(*existing);
            if (k == KalObjectTerminW && K == KalObjectEreignisW)
                to->GetWiederkehrend()->CopyFrom(*from->GetWiederkehrend());
            o->SetId(id, 0);
            to->SetText(from->GetText());
            to->SetTyp(from->GetTyp());
            if (k == KalObjectTermin && K == KalObjectEreignis)
                to->SetErledigt(from->GetErledigt());
            else
                to->SetLastErledigtWied(from->GetLastErledigtWied());
        } else {
            const auto* from = static_cast<const OmbraEreignis*>(existing);
            auto* to = static_cast<OmbraTermin*>(o);
            to->OmbraObject::CopyFrom(*existing);
            if (k == KalObjectEreignisW && K == KalObjectTerminW)
                to->GetWiederkehrend()->CopyFrom(*from->GetWiederkehrend());
            o->SetId(id, 0);
            to->SetText(from->GetText());
            to->SetTyp(from->GetTyp());
            to->SetLastErledigtWied(from->GetLastErledigtWied());
        }
    }
    if (privateMark != -1)
        o->SetPrivate(privateMark);
    o->SetNotiz(note.empty() ? nullptr : note.c_str());

    if (appointment) {
        auto* a = static_cast<OmbraTermin*>(o);
        a->SetText(TextOf(description));
        a->SetVon(start);
        a->SetBis(end);
        if (K == KalObjectTermin)
            a->SetDatum(date);
        else
            a->GetWiederkehrend()->SetBeginW(date);
    } else {
        auto* e = static_cast<OmbraEreignis*>(o);
        e->SetText(TextOf(description));
        if (K == KalObjectEreignis) {
            // The record has no field for an event's last day, so an unchanged first day leaves
            // the end alone: an event from 3 to 7 May survives a new title. With another first day
            // it becomes one day long.
            if (e->GetVon() != date) {
                e->SetVon(date);
                e->SetBis(date);
            }
        } else {
            e->GetWiederkehrend()->SetBeginW(date);
            e->SetVon(XDatum());
            if (!e->GetBis().IsValid()) {
                XDatum one;
                one.SetValue(1);
                e->SetBis(one);
            }
        }
    }

    OmbraErinnerung& reminder = o->GetErinnerung();
    if (!alarm.present) {
        reminder.SetValid(0);
    } else {
        bool keep = false;
        if (reminder.GetValid()) {
            Alarm now;
            if (K == KalObjectTermin)
                now = AlarmFromErinnerung(reminder, static_cast<OmbraTermin*>(o)->GetDatum(),
                                          static_cast<OmbraTermin*>(o)->GetVon());
            else if (K == KalObjectEreignis)
                now = AlarmFromErinnerung(reminder, static_cast<OmbraEreignis*>(o)->GetVon(), XTime());
            else
                now = AlarmFromErinnerung(reminder, XDatum(), XTime());
            // The handheld's form is coarser, so a reminder that would give the same alarm is
            // kept. One of 250 minutes goes out as 4 hours; when 4 hours come back, the 250
            // minutes stay.
            keep = now == alarm;
        }
        if (!keep) {
            reminder.SetValid(1);
            reminder.SetTyp(0);
            reminder.SetMode(alarm.unit);
            reminder.SetParam(alarm.advance);
            if (alarm.unit > 1) {
                reminder.SetZeitEntered(appointment ? static_cast<OmbraTermin*>(o)->GetVon() : XTime(0, 0));
            } else if (!appointment) {
                // An event has no time: minutes or hours before it become a number of days
                // before it at a time of day.
                int m = 1440 - (alarm.unit == 0 ? alarm.advance : alarm.advance * 60);
                int d = 1;
                if (m < 0) {
                    int k2 = (1439 - m) / 1440;
                    d = k2 + 1;
                    m = m + k2 * 1440;
                }
                reminder.SetZeitEntered(m < 1440 ? XTime(m / 60, m % 60) : XTime(23, 59));
                reminder.SetMode(2);
                reminder.SetParam(d);
            }
        }
    }

    if (repeat.present && o->GetWiederkehrend()) {
        OmbraWiederkehrend& w = *o->GetWiederkehrend();
        // Both sides are compared in handheld form, from the begin set above. If they agree
        // nothing is written, so details the handheld cannot express, such as an occurrence count,
        // stay on the desktop.
        if (!(RepeatFromWiederkehrend(w, w.GetBeginW()) == repeat)) {
            w.SetEndW(repeat.endDate);
            // The handheld's end date is the whole end now: a count the desktop kept would cut
            // the series short of it.
            w.SetMaxZahlW(0);
            const XDatum begin = w.GetBeginW();
            switch (repeat.type) {
            case Daily:
                w.SetTypW(0);
                w.SetParamW(0, repeat.frequency);
                break;
            case Weekly: {
                int on = repeat.repeatOn;
                w.SetTypW(2);
                w.SetParamW(0, repeat.frequency);
                // Back to Monday at bit 0: 0x03 gives 0x01 | 0x40 = 0x41.
                w.SetParamW(1, ((on >> 1) & 0x3F) | ((on & 0x01) ? 0x40 : 0));
                break;
            }
            case MonthlyByDay:
                w.SetTypW(4);
                w.SetParamW(2, repeat.frequency);
                w.SetParamW(0, repeat.repeatOn / 7);
                w.SetParamW(1, DesktopWeekday(repeat.repeatOn % 7));
                break;
            case MonthlyByDate:
                w.SetTypW(3);
                w.SetParamW(1, repeat.frequency);
                // The repeat itself carries no day of the month for this type; it is the day of
                // the first date.
                w.SetParamW(0, begin.GetDay());
                break;
            case Yearly:
                w.SetTypW(5);
                w.SetParamW(0, begin.GetDay());
                // Months count from 0 here, so March is stored as 2.
                w.SetParamW(1, begin.GetMonth() - 1);
                break;
            case 6:
                w.SetTypW(6);
                w.SetParamW(0, repeat.repeatOn / 7);
                w.SetParamW(1, DesktopWeekday(repeat.repeatOn % 7));
                w.SetParamW(2, begin.GetMonth() - 1);
                break;
            default: break;
            }
        }
    }

    // The reminder's own date is worked out last, when the date, time and reminder of a single
    // object have their final values.
    if (!o->IsWiederkehrend())
        reminder.CalculateDatum(o->GetBaseDate(), o->GetBaseTime());
    if (!o->GetIdList().IsIdIn(kalId))
        o->GetIdList().AddId(kalId);
    return o;
}
