// KalImportVCal::ReadRecurrenceRule: maps an RRULE value onto the seven recurrence kinds of
// the calendar objects, with the warnings for what it imports approximately and the errors for
// what it refuses.
#include <cstring>

#include "ICalValueParsers.h"
#include "KalImportTexts.h"
#include "KalImportVCal.h"

namespace {

// The value of a rule part, null when the part is absent (a part is present when its value is
// not empty; the split adds no empty one).
const char* Part(const ContentLine& parts, const char* name)
{
    const String* value = parts.FindParameter(name);
    return value && value->Length() ? value->GetS() : nullptr;
}

// A null value counts as no list, so a part can be passed without checking that it is present: the
// yearly rule asks this for BYMONTH, which may be absent there. The answer only decides about a
// warning; the number itself is then read with LeadingNumber.
int IsList(const char* value)
{
    return value && std::strchr(value, ',') != nullptr;
}

// The value must not be null, because its length is taken at once; the callers test freq first.
int FreqIs(const char* value, const char* freq)
{
    return EqualsNoCase(value, std::strlen(value), freq);
}

// The first weekday (Monday to Sunday) that the BYDAY list names, with its ordinal; -1 when the
// list names none.
int FirstWeekday(const char* byDay, int32_t* ordinal)
{
    // The search goes by weekday and not by the order of the list, so FR,MO gives 0 for Monday.
    // The ordinal is written only on a hit and keeps the caller's value when -1 is returned.
    for (int day = 0; day < 7; ++day) {
        int32_t found = 0;
        if (FindByDay(byDay, day, &found)) {
            *ordinal = found;
            return day;
        }
    }
    return -1;
}

}   // namespace

// While a component is being read, the warning goes through ComponentWarning with that component;
// a rule read outside one gives a plain warning line.
void KalImportVCal::RuleWarning(int id)
{
    if (m_component)
        ComponentWarning(*m_component, KalImportText(id));
    else
        AddWarning(KalImportText(id));
}

// Works in two stages: the text is split into parts, then the parts are mapped. A split error is
// passed on instead of returned here, so that the mapping still sets the begin date before it
// reports the error.
String KalImportVCal::ReadRecurrenceRule(OmbraWiederkehrend& recurrence, XDatum begin, const char* rule)
{
    ContentLine parts;
    const String splitError = SplitRecurrenceRule(rule, parts);
    return MapRecurrenceRule(recurrence, begin, parts, splitError);
}

// Cuts the rule at the semicolons with one pointer that only moves forward.
// FREQ=WEEKLY;BYDAY=MO,WE gives two parameters, FREQ with WEEKLY and BYDAY with MO,WE. An empty
// string means success; a null or empty rule succeeds with no parts, and the mapping then refuses
// it for its missing FREQ.
String KalImportVCal::SplitRecurrenceRule(const char* rule, ContentLine& parts)
{
    // The parts are kept as the parameters of a content line.
    const char* p = rule ? rule : "";
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* nameStart = p;
        while (*p && *p != '=' && *p != ';' && *p != ' ' && *p != '\t')
            ++p;
        const char* nameEnd = p;
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* valueStart = p;
        const char* valueEnd = p;
        // Without an equals sign both value pointers stay on the same place, the value counts as
        // empty and the part is dropped below.
        if (*p == '=') {
            ++p;
            while (*p == ' ' || *p == '\t')
                ++p;
            // The value runs up to the next semicolon, so commas stay in it and lists reach the
            // mapping whole.
            valueStart = p;
            while (*p && *p != ';')
                ++p;
            valueEnd = p;
        }
        // A part without a name or without a value is left out, which is what lets Part treat an
        // empty value as an absent part.
        if (nameEnd > nameStart && valueEnd > valueStart) {
            // Tested before the part is added, so the number of parts never passes the limit.
            // Dropped parts do not count towards it.
            if (uint32_t(parts.GetParameterCount()) >= limits.maxParameters)
                return KalImportLimitText(KalTextTooManyParameters, limits.maxParameters);
            std::pair<String, String>& part = parts.AddParameter();
            size_t nameLength = size_t(nameEnd - nameStart);
            size_t valueLength = size_t(valueEnd - valueStart);
            // The length is handed over as a short; a larger one would not fit, so a name or value
            // of 40000 characters is cut to 32767.
            part.first.Set(nameStart, static_cast<short>(nameLength > 32767 ? 32767 : nameLength));
            part.second.Set(valueStart, static_cast<short>(valueLength > 32767 ? 32767 : valueLength));
        }
        if (*p == 0)
            break;
        // Reached with another character only when a blank after a name is followed by neither an
        // equals sign nor a semicolon, as in FREQ DAILY; a value always ends at a semicolon or at
        // the end of the text.
        if (*p != ';')
            return String(KalImportText(361));
        // A semicolon at the very end does no harm: the next round finds an empty name, adds
        // nothing and stops at the zero byte.
        ++p;
    }
    return String();
}

// The mapping first records its steps and warnings in a RecurrenceMapping, and ApplyRule then
// carries them out on the recurrence.
String KalImportVCal::MapRecurrenceRule(OmbraWiederkehrend& recurrence, XDatum begin, const ContentLine& parts,
                                        const String& splitError)
{
    RecurrenceMapping mapping;
    MapRule(mapping, begin, parts, splitError);
    return ApplyRule(recurrence, mapping);
}

String KalImportVCal::ApplyRule(OmbraWiederkehrend& recurrence, const RecurrenceMapping& mapping)
{
    // The steps run in the order they were recorded, which keeps the warnings in the order of the
    // checks. They also run when the mapping ended in an error: whatever was recorded before it,
    // at least the begin date, is set, and the error is returned afterwards.
    for (const RecurrenceMapping::Step& step : mapping.Steps()) {
        switch (step.op) {
        case RecurrenceMapping::Step::BeginW: recurrence.SetBeginW(step.date); break;
        case RecurrenceMapping::Step::EndW: recurrence.SetEndW(step.date); break;
        case RecurrenceMapping::Step::MaxZahlW: recurrence.SetMaxZahlW(step.a); break;
        case RecurrenceMapping::Step::TypW: recurrence.SetTypW(step.a); break;
        case RecurrenceMapping::Step::ParamW: recurrence.SetParamW(step.a, step.b); break;
        case RecurrenceMapping::Step::Warning: RuleWarning(step.a); break;
        }
    }
    return mapping.error;
}

void KalImportVCal::MapRule(RecurrenceMapping& recurrence, XDatum begin, const ContentLine& parts,
                            const String& splitError)
{
    recurrence.error = MapRuleSteps(recurrence, begin, parts, splitError);
}

// Takes the frequency, interval and end first, then one branch for each frequency, and every
// branch returns by itself. A returned text is an error that ends the mapping; something that is
// only approximated becomes a warning step and the mapping goes on.
String KalImportVCal::MapRuleSteps(RecurrenceMapping& recurrence, XDatum begin, const ContentLine& parts,
                                   const String& splitError)
{
    // Recorded before the first possible return, so the begin date is set for a refused rule too.
    recurrence.SetBeginW(begin);
    if (splitError.Length())
        return splitError;

    // Frequency.
    const char* freq = Part(parts, "FREQ");
    int daily = 0;
    if (freq && (FreqIs(freq, "SECONDLY") || FreqIs(freq, "MINUTELY") || FreqIs(freq, "HOURLY"))) {
        recurrence.Warning(362);
        daily = 1;
    }
    if (freq && FreqIs(freq, "DAILY"))
        daily = 1;
    int weekly = freq && FreqIs(freq, "WEEKLY");
    int monthly = freq && FreqIs(freq, "MONTHLY");
    int yearly = freq && FreqIs(freq, "YEARLY");
    // Also catches a missing FREQ, since all four flags are then 0.
    if (!daily && !weekly && !monthly && !yearly)
        return String(KalImportText(363));

    // Interval.
    int32_t interval = 1;
    if (const char* value = Part(parts, "INTERVAL")) {
        interval = LeadingNumber(value);
        if (interval < 1) {
            recurrence.Warning(364);
            interval = 1;
        }
    }

    // End date or count.
    const char* count = Part(parts, "COUNT");
    // UNTIL goes before COUNT, even when its value can't be read; COUNT is then dropped with a
    // warning as well. Only the date of UNTIL is kept, not its time of day.
    if (const char* until = Part(parts, "UNTIL")) {
        XDateTime end = ParseDateTime(until);
        if (end.IsValid())
            recurrence.SetEndW(end.GetDatum());
        else
            recurrence.Warning(365);
        if (count)
            recurrence.Warning(366);
    } else if (count) {
        recurrence.SetMaxZahlW(LeadingNumber(count));
    }

    if (Part(parts, "BYSECOND"))
        recurrence.Warning(367);

    const char* byMonthDay = Part(parts, "BYMONTHDAY");
    const char* byYearDay = Part(parts, "BYYEARDAY");
    const char* byWeekNo = Part(parts, "BYWEEKNO");
    const char* byMonth = Part(parts, "BYMONTH");
    const char* bySetPos = Part(parts, "BYSETPOS");
    const char* byDay = Part(parts, "BYDAY");

    if (daily) {
        if (byMonthDay)
            recurrence.Warning(368);
        if (byYearDay)
            recurrence.Warning(369);
        if (byWeekNo)
            recurrence.Warning(370);
        if (byMonth)
            recurrence.Warning(371);
        if (bySetPos)
            recurrence.Warning(372);
        if (byDay) {
            // Only Monday to Friday, complete, without ordinals and without a weekend day, becomes
            // kind 1. MO,TU,WE,TH lacks Friday, so it gives warning 373 and falls through to kind
            // 0, which carries the interval as parameter 0.
            int workingDays = 1;
            for (int day = 0; day < 5; ++day) {
                int32_t ordinal = 0;
                if (!FindByDay(byDay, day, &ordinal) || ordinal != 0)
                    workingDays = 0;
            }
            int32_t ignored = 0;
            if (FindByDay(byDay, 5, &ignored) || FindByDay(byDay, 6, &ignored))
                workingDays = 0;
            if (workingDays) {
                recurrence.SetTypW(1);
                return String();
            }
            recurrence.Warning(373);
        }
        recurrence.SetTypW(0);
        recurrence.SetParamW(0, interval);
        return String();
    }

    if (weekly) {
        if (byMonthDay)
            recurrence.Warning(374);
        if (byYearDay)
            recurrence.Warning(375);
        if (byWeekNo)
            recurrence.Warning(376);
        if (byMonth)
            recurrence.Warning(377);
        if (bySetPos)
            recurrence.Warning(378);
        if (!byDay) {
            // The weekday of the first occurrence, as iCalendar defines a rule without BYDAY.
            int weekday = begin.GetDayOfWeek();
            // A weekday below 0 must be refused here, because it is used as a shift count in the
            // mask below.
            if (weekday < 0)
                return String(KalImportText(381));
            recurrence.SetTypW(2);
            recurrence.SetParamW(0, interval);
            recurrence.SetParamW(1, 1 << weekday);
            return String();
        }
        // One bit for each weekday, Monday being bit 0: MO,WE,FR gives 1 + 4 + 16 = 21. A weekday
        // with an ordinal, such as 2MO, still sets its bit; the ordinal only causes the warning.
        int mask = 0;
        int numbered = 0;
        for (int day = 0; day < 7; ++day) {
            int32_t ordinal = 0;
            if (FindByDay(byDay, day, &ordinal)) {
                mask |= 1 << day;
                if (ordinal != 0)
                    numbered = 1;
            }
        }
        if (numbered)
            recurrence.Warning(379);
        // BYDAY was given but names no weekday, so there is no day on which the rule could fall.
        if (mask == 0)
            return String(KalImportText(380));
        recurrence.SetTypW(2);
        recurrence.SetParamW(0, interval);
        recurrence.SetParamW(1, mask);
        return String();
    }

    // The ordinal of a weekday rule (MONTHLY and YEARLY with BYDAY): from the BYDAY item, else
    // from BYSETPOS; -1 and 1 to 4 are kept, anything else becomes 1 with a warning. The result
    // is parameter 0 of the kind: 4 for the last, else ordinal - 1.
    auto weekdayOrdinal = [&](int32_t ordinal, int listWarning, int rangeWarning) -> int {
        // An ordinal in BYDAY wins, and BYSETPOS is read only when there is none. BYDAY=2TU gives
        // 2 and the result 1; BYDAY=FR with BYSETPOS=-1 gives the result 4.
        if (ordinal == 0 && bySetPos) {
            if (IsList(bySetPos))
                recurrence.Warning(listWarning);
            ordinal = LeadingNumber(bySetPos);
        }
        // This also meets a weekday with no ordinal at all: BYDAY=TU without BYSETPOS arrives as
        // 0, gives the range warning and becomes the first Tuesday, result 0. An ordinal of 5 or
        // -2 ends the same way.
        if (ordinal != -1 && (ordinal < 1 || ordinal > 4)) {
            recurrence.Warning(rangeWarning);
            ordinal = 1;
        }
        return ordinal == -1 ? 4 : ordinal - 1;
    };

    if (monthly) {
        if (byYearDay)
            recurrence.Warning(382);
        if (byWeekNo)
            recurrence.Warning(383);
        if (byMonth)
            recurrence.Warning(384);
        // BYMONTHDAY is tested before BYDAY and wins when both are given. Kind 3 takes the day as
        // parameter 0 and the interval as parameter 1.
        if (byMonthDay) {
            if (bySetPos)
                recurrence.Warning(385);
            if (byDay)
                recurrence.Warning(386);
            recurrence.SetTypW(3);
            recurrence.SetParamW(1, interval);
            if (IsList(byMonthDay))
                recurrence.Warning(387);
            int32_t day = LeadingNumber(byMonthDay);
            // Days counted from the end of the month, such as -1, are refused and not
            // approximated. Kind and interval are already recorded by then, so they are applied
            // although the error is returned.
            if (day < 1 || day > 31)
                return String(KalImportText(388));
            recurrence.SetParamW(0, day);
            return String();
        }
        if (byDay) {
            // Kind 4 takes the ordinal result as parameter 0, the weekday as parameter 1 and the
            // interval as parameter 2; BYDAY=-1FR with an interval of 2 gives 4, 4 and 2.
            recurrence.SetTypW(4);
            recurrence.SetParamW(2, interval);
            int32_t ordinal = 0;
            int weekday = FirstWeekday(byDay, &ordinal);
            if (weekday < 0)
                return String(KalImportText(389));
            recurrence.SetParamW(0, weekdayOrdinal(ordinal, 391, 392));
            recurrence.SetParamW(1, weekday);
            return String();
        }
        // Neither BYMONTHDAY nor BYDAY: the day of the month of the first occurrence.
        if (!begin.IsValid())
            return String(KalImportText(394));
        recurrence.SetTypW(3);
        recurrence.SetParamW(1, interval);
        recurrence.SetParamW(0, begin.GetDay());
        return String();
    }

    // Yearly; the interval plays no part.
    if (byYearDay)
        recurrence.Warning(395);
    if (byWeekNo)
        recurrence.Warning(396);
    if (bySetPos)
        recurrence.Warning(397);
    // Without BYMONTH the month of the first occurrence, as iCalendar defines it.
    if (!byMonth && !begin.IsValid())
        return String(KalImportText(398));
    // BYMONTH may be absent here, and IsList answers no for null.
    if (IsList(byMonth))
        recurrence.Warning(399);
    // A valid begin date is needed only without BYMONTH. With it the mapping goes on, and the
    // begin date is checked again further down where its day is used.
    int32_t month = byMonth ? LeadingNumber(byMonth) : begin.GetMonth();
    if (month < 1 || month > 12)
        return String(KalImportText(400));
    if (byMonthDay) {
        if (bySetPos)
            recurrence.Warning(401);
        if (byDay)
            recurrence.Warning(402);
        if (IsList(byMonthDay))
            recurrence.Warning(403);
        int32_t day = LeadingNumber(byMonthDay);
        if (day < 1 || day > 31)
            return String(KalImportText(404));
        // Kind 5 takes the day and the month counted from 0: 25 December gives 25 and 11. Unlike
        // the monthly branch, the day is checked before the kind is recorded, so a refused day
        // leaves no kind step behind.
        recurrence.SetTypW(5);
        recurrence.SetParamW(0, day);
        recurrence.SetParamW(1, month - 1);
        return String();
    }
    if (byDay) {
        int32_t ordinal = 0;
        int weekday = FirstWeekday(byDay, &ordinal);
        if (weekday < 0)
            return String(KalImportText(405));
        // Kind 6 takes ordinal result, weekday and month counted from 0: BYMONTH=3 with BYDAY=-1SU
        // gives 4, 6 and 2.
        recurrence.SetTypW(6);
        recurrence.SetParamW(0, weekdayOrdinal(ordinal, 407, 408));
        recurrence.SetParamW(1, weekday);
        recurrence.SetParamW(2, month - 1);
        return String();
    }
    // Neither BYMONTHDAY nor BYDAY: the day of the first occurrence in that month.
    if (!begin.IsValid())
        return String(KalImportText(410));
    // Day and month can have different sources: a begin date of 15 June with BYMONTH=9 gives 15
    // and 8, the 15th of September.
    recurrence.SetTypW(5);
    recurrence.SetParamW(0, begin.GetDay());
    recurrence.SetParamW(1, month - 1);
    return String();
}
