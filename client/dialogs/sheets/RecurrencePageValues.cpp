/*
 * Translates between a stored recurrence and the plain values of the recurrence page, without
 * touching any window. FromRecurrence fills a Controls when the page opens and ApplyTo writes one
 * back, each choosing by the recurrence kind which edits and lists count. Out-of-range input is
 * replaced and not reported: small helpers turn it into a usable interval, day or list index.
 * EditValue does the same for the text of the number edits.
 */
#include "RecurrencePageValues.h"

#include "OmbraWiederkehrend.h"

namespace RecurrencePage {

namespace {

// EditValue gives no negative numbers, so an interval read from an edit ends up as 1 or more.
int AtLeastOne(int32_t n)
{
    return n == 0 ? 1 : int(n);
}
int DayOfMonth(int32_t d)
{
    return d >= 1 && d <= 31 ? int(d) : 1;
}
int ListValue(int index)
{
    return index < 0 ? 0 : index;
}
// A stored value the list cannot show selects the first entry: with seven weekdays, 6 stays 6 and
// 7 becomes 0.
int ListIndex(int value, int count)
{
    return value >= 0 && value < count ? value : 0;
}

}   // namespace

// Reading stops at the first character that is not a digit: "12a" gives 12, while "-5" and " 7"
// give 0. The limit is tested after each digit, so the 64-bit value cannot overflow; "3000000000"
// gives 2147483647.
int32_t EditValue(const std::string& text)
{
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return int32_t(value);
}

Controls FromRecurrence(const OmbraWiederkehrend& r)
{
    Controls c;
    c.begin = r.GetBeginW();
    if (r.GetEndW().IsValid()) {
        c.end = kEndAtDate;
        c.endDate = r.GetEndW();
    } else if (r.GetMaxZahlW() > 0) {
        c.end = kEndCount;
        c.count = std::to_string(r.GetMaxZahlW());
    } else {
        c.end = kEndNever;
    }
    const int p0 = r.GetParamW(0), p1 = r.GetParamW(1), p2 = r.GetParamW(2);
    // A stored type outside 0 to 6 ticks no radio, and ApplyTo then leaves that type alone. Kind 1
    // is valid but has no parameters, so it takes the default branch.
    c.kind = r.GetTypW() >= 0 && r.GetTypW() <= 6 ? r.GetTypW() : -1;
    switch (c.kind) {
    case 0: c.edits[kEveryDays] = std::to_string(AtLeastOne(p0)); break;
    case 2:
        c.edits[kEveryWeeks] = std::to_string(p0);
        // Keeps the seven weekday bits: Monday and Wednesday are 1 + 4 = 5.
        c.weekdayMask = p1 & 0x7F;
        break;
    case 3:
        c.edits[kMonthDay] = std::to_string(p0);
        c.edits[kMonthDayEvery] = std::to_string(p1);
        break;
    case 4:
        c.lists[kMonthOrdinal] = ListIndex(p0, kOrdinalCount);
        c.lists[kMonthWeekday] = ListIndex(p1, kWeekdayCount);
        c.edits[kMonthWeekdayEvery] = std::to_string(p2);
        break;
    case 5:
        c.edits[kYearDay] = std::to_string(p0);
        c.lists[kYearMonth] = ListIndex(p1, kMonthCount);
        break;
    case 6:
        c.lists[kYearOrdinal] = ListIndex(p0, kOrdinalCount);
        c.lists[kYearWeekday] = ListIndex(p1, kWeekdayCount);
        c.lists[kYearWeekdayMonth] = ListIndex(p2, kMonthCount);
        break;
    default: break;
    }
    return c;
}

void ApplyTo(const Controls& c, OmbraWiederkehrend& r)
{
    r.SetBeginW(c.begin);
    // Date and count exclude each other, so setting one clears the other. A leftover valid end
    // date would win over the count when the page is next opened. With kEndNone both stay as
    // stored.
    switch (c.end) {
    case kEndNever:
        r.SetEndW(XDatum());
        r.SetMaxZahlW(0);
        break;
    case kEndAtDate:
        r.SetEndW(c.endDate);
        r.SetMaxZahlW(0);
        break;
    case kEndCount:
        r.SetEndW(XDatum());
        // An empty or zero count is stored as 0, which FromRecurrence shows as "Never" next time.
        r.SetMaxZahlW(EditValue(c.count));
        break;
    default: break;
    }
    // Begin and end are already written here; only the type and its parameters are skipped.
    if (c.kind < 0 || c.kind > 6)
        return;
    r.SetTypW(c.kind);
    switch (c.kind) {
    case 0: r.SetParamW(0, AtLeastOne(EditValue(c.edits[kEveryDays]))); break;
    case 2:
        r.SetParamW(0, AtLeastOne(EditValue(c.edits[kEveryWeeks])));
        r.SetParamW(1, c.weekdayMask & 0x7F);
        break;
    case 3:
        r.SetParamW(0, DayOfMonth(EditValue(c.edits[kMonthDay])));
        r.SetParamW(1, AtLeastOne(EditValue(c.edits[kMonthDayEvery])));
        break;
    case 4:
        r.SetParamW(0, ListValue(c.lists[kMonthOrdinal]));
        r.SetParamW(1, ListValue(c.lists[kMonthWeekday]));
        r.SetParamW(2, AtLeastOne(EditValue(c.edits[kMonthWeekdayEvery])));
        break;
    case 5:
        r.SetParamW(0, DayOfMonth(EditValue(c.edits[kYearDay])));
        r.SetParamW(1, ListValue(c.lists[kYearMonth]));
        break;
    case 6:
        r.SetParamW(0, ListValue(c.lists[kYearOrdinal]));
        r.SetParamW(1, ListValue(c.lists[kYearWeekday]));
        r.SetParamW(2, ListValue(c.lists[kYearWeekdayMonth]));
        break;
    default: break;
    }
}

int EndWithMultiple(int end, bool createMultiple)
{
    // Only the open-ended choices are replaced. An occurrence count already limits the series, so
    // it is kept.
    if (createMultiple && (end == kEndNever || end == kEndNone))
        return kEndAtDate;
    return end;
}

}   // namespace RecurrencePage
