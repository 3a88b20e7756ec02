// KalReplObjHandler::ReadRecurrence and KalReplObjHandler::WriteRecurrence: a Pocket Outlook
// recurrence pattern into the recurrence part of a calendar object and back.
//
// Reading (values that cannot be read count as 0 unless named otherwise):
//   start: TypW 0 (every day), ParamW 0 = 1; an unreadable RecurrenceType ends the reading.
//   daily    mask 0: TypW 0, ParamW 0 = Interval (at least 1); mask 0x3E with Interval 0:
//            TypW 1 (working days); another mask: TypW 2, ParamW 0 = Interval (at least 1),
//            ParamW 1 = the mask as weekday bits.
//   weekly   as daily for a mask that is not 0; mask 0 keeps the start values.
//   monthly  TypW 3, ParamW 0 = DayOfMonth within 1..31, ParamW 1 = Interval (at least 1).
//   month-n  TypW 4, ParamW 2 = Interval (at least 1), ParamW 1 = weekday of the mask's
//            lowest day, ParamW 0 = Instance - 1 (Instance at least 1).
//   yearly   TypW 5, ParamW 0 = DayOfMonth within 1..31, ParamW 1 = MonthOfYear within
//            1..12, minus 1.
//   year-n   TypW 6, ParamW 0 = Instance - 1, ParamW 2 = MonthOfYear within 1..12 minus 1,
//            ParamW 1 = weekday of the mask.
//   another type keeps the start values.
//   BeginW = PatternStartDate when it is a valid day (else, or when unreadable, stop).
//   NoEndDate (unreadable: stop) false: EndW = PatternEndDate when readable, a valid day and
//   before the year 4000, else EndW none and MaxZahlW = Occurrences (unreadable: stop).
//   NoEndDate true: EndW none, MaxZahlW = Occurrences when it is 2 or more, else 0.
// Writing: the type's values (see the switch), PatternStartDate = BeginW, PatternEndDate =
//   EndW or else Occurrences = MaxZahlW when above 0; with both times above 0 StartTime and
//   EndTime on BeginW, else with a length above 0 Duration = length, StartTime 1901-01-01
//   00:00 and EndTime that day plus length / 1440 days. Values one above a parameter (Instance,
//   MonthOfYear) are clamped to the 32-bit range.
#include <algorithm>
#include <climits>

#include "KalReplObjHandler.h"
#include "PocketDates.h"
#include "PocketMappingRules.h"

using namespace wince;

namespace {

template <class Getter>
int32_t ReadOr0(Getter get)
{
    int32_t value = 0;
    return SUCCEEDED(get(&value)) ? value : 0;
}

int32_t PlusOne(int32_t value)
{
    return value == INT32_MAX ? INT32_MAX : value + 1;
}
int32_t MinusOne(int32_t value)
{
    return value == INT32_MIN ? INT32_MIN : value - 1;
}

// Daily and weekly patterns with a day mask.
void ReadWeekdays(OmbraWiederkehrend& r, int32_t mask, int32_t interval)
{
    if (interval == 0 && mask == 0x3E) {
        r.SetTypW(1);
        return;
    }
    r.SetTypW(2);
    r.SetParamW(0, std::max(interval, 1));
    r.SetParamW(1, WeekdayBitsFromMask(mask));
}

}   // namespace

void KalReplObjHandler::ReadRecurrence(IPoomApplication* app, IPoomRecurrencePattern* p, OmbraWiederkehrend& r)
{
    const PocketDates dates(app);
    r.SetTypW(0);
    r.SetParamW(0, 1);
    int32_t type = 0;
    if (FAILED(p->get_RecurrenceType(&type)))
        return;
    switch (type) {
    case PoomRecursDaily:
    case PoomRecursWeekly: {
        const int32_t mask = ReadOr0([&](int32_t* v) { return p->get_DayOfWeekMask(v); });
        const int32_t interval = ReadOr0([&](int32_t* v) { return p->get_Interval(v); });
        if (mask != 0) {
            ReadWeekdays(r, mask, interval);
        } else if (type == PoomRecursDaily) {
            r.SetTypW(0);
            r.SetParamW(0, std::max(interval, 1));
        }
        break;
    }
    case PoomRecursMonthly:
        r.SetTypW(3);
        r.SetParamW(0, std::clamp(ReadOr0([&](int32_t* v) { return p->get_DayOfMonth(v); }), 1, 31));
        r.SetParamW(1, std::max(ReadOr0([&](int32_t* v) { return p->get_Interval(v); }), 1));
        break;
    case PoomRecursMonthNth:
        r.SetTypW(4);
        r.SetParamW(2, std::max(ReadOr0([&](int32_t* v) { return p->get_Interval(v); }), 1));
        r.SetParamW(1, WeekdayFromMask(ReadOr0([&](int32_t* v) { return p->get_DayOfWeekMask(v); })));
        r.SetParamW(0, std::max(ReadOr0([&](int32_t* v) { return p->get_Instance(v); }), 1) - 1);
        break;
    case PoomRecursYearly:
        r.SetTypW(5);
        r.SetParamW(0, std::clamp(ReadOr0([&](int32_t* v) { return p->get_DayOfMonth(v); }), 1, 31));
        r.SetParamW(1, std::clamp(ReadOr0([&](int32_t* v) { return p->get_MonthOfYear(v); }), 1, 12) - 1);
        break;
    case PoomRecursYearNth:
        r.SetTypW(6);
        r.SetParamW(0, MinusOne(ReadOr0([&](int32_t* v) { return p->get_Instance(v); })));
        r.SetParamW(2, std::clamp(ReadOr0([&](int32_t* v) { return p->get_MonthOfYear(v); }), 1, 12) - 1);
        r.SetParamW(1, WeekdayFromMask(ReadOr0([&](int32_t* v) { return p->get_DayOfWeekMask(v); })));
        break;
    default: break;
    }

    DATE start = 0;
    XDatum begin;
    if (FAILED(p->get_PatternStartDate(&start)) || FAILED(dates.Split(start, begin)) || !begin.IsValid())
        return;
    r.SetBeginW(begin);

    VARIANT_BOOL open = VARIANT_FALSE;
    if (FAILED(p->get_NoEndDate(&open)))
        return;
    if (open == VARIANT_FALSE) {
        DATE endValue = 0;
        XDatum end;
        if (SUCCEEDED(p->get_PatternEndDate(&endValue)) && SUCCEEDED(dates.Split(endValue, end)) && end.IsValid() &&
            end.GetYear() < 4000) {
            r.SetEndW(end);
            return;
        }
        r.SetEndW(XDatum());
        int32_t occurrences = 0;
        if (FAILED(p->get_Occurrences(&occurrences)))
            return;
        r.SetMaxZahlW(occurrences);
        return;
    }
    const int32_t occurrences = ReadOr0([&](int32_t* v) { return p->get_Occurrences(v); });
    r.SetEndW(XDatum());
    r.SetMaxZahlW(occurrences < 2 ? 0 : occurrences);
}

#define RETURN_IF_FAILED(call)                                                                                         \
    do {                                                                                                               \
        const HRESULT hr_ = (call);                                                                                    \
        if (FAILED(hr_))                                                                                               \
            return hr_;                                                                                                \
    } while (0)

HRESULT KalReplObjHandler::WriteRecurrence(IPoomApplication* app, IPoomRecurrencePattern* p,
                                           const OmbraWiederkehrend& r, XTime startTime, XTime endTime,
                                           int32_t lengthMinutes)
{
    const PocketDates dates(app);
    switch (r.GetTypW()) {
    case 0:
        RETURN_IF_FAILED(p->put_RecurrenceType(PoomRecursDaily));
        RETURN_IF_FAILED(p->put_Interval(r.GetParamW(0)));
        break;
    case 1:
        RETURN_IF_FAILED(p->put_RecurrenceType(PoomRecursWeekly));
        RETURN_IF_FAILED(p->put_Interval(0));
        RETURN_IF_FAILED(p->put_DayOfWeekMask(0x3E));
        break;
    case 2:
        RETURN_IF_FAILED(p->put_RecurrenceType(PoomRecursWeekly));
        RETURN_IF_FAILED(p->put_Interval(r.GetParamW(0)));
        RETURN_IF_FAILED(p->put_DayOfWeekMask(MaskFromWeekdayBits(r.GetParamW(1))));
        break;
    case 3:
        RETURN_IF_FAILED(p->put_RecurrenceType(PoomRecursMonthly));
        RETURN_IF_FAILED(p->put_Interval(r.GetParamW(1)));
        RETURN_IF_FAILED(p->put_DayOfMonth(r.GetParamW(0)));
        break;
    case 4:
        RETURN_IF_FAILED(p->put_RecurrenceType(PoomRecursMonthNth));
        RETURN_IF_FAILED(p->put_Interval(r.GetParamW(2)));
        RETURN_IF_FAILED(p->put_DayOfWeekMask(MaskFromWeekday(r.GetParamW(1))));
        RETURN_IF_FAILED(p->put_Instance(PlusOne(r.GetParamW(0))));
        break;
    case 5:
        RETURN_IF_FAILED(p->put_RecurrenceType(PoomRecursYearly));
        RETURN_IF_FAILED(p->put_DayOfMonth(r.GetParamW(0)));
        RETURN_IF_FAILED(p->put_MonthOfYear(PlusOne(r.GetParamW(1))));
        break;
    case 6:
        RETURN_IF_FAILED(p->put_RecurrenceType(PoomRecursYearNth));
        RETURN_IF_FAILED(p->put_DayOfWeekMask(MaskFromWeekday(r.GetParamW(1))));
        RETURN_IF_FAILED(p->put_Instance(PlusOne(r.GetParamW(0))));
        RETURN_IF_FAILED(p->put_MonthOfYear(PlusOne(r.GetParamW(2))));
        break;
    default: break;
    }

    DATE value = 0;
    RETURN_IF_FAILED(dates.Join(r.GetBeginW(), value));
    RETURN_IF_FAILED(p->put_PatternStartDate(value));
    if (r.GetEndW().IsValid()) {
        RETURN_IF_FAILED(dates.Join(r.GetEndW(), value));
        RETURN_IF_FAILED(p->put_PatternEndDate(value));
    } else if (r.GetMaxZahlW() > 0) {
        RETURN_IF_FAILED(p->put_Occurrences(r.GetMaxZahlW()));
    }

    if (startTime.GetValue() > 0 && endTime.GetValue() > 0) {
        RETURN_IF_FAILED(dates.Join(r.GetBeginW(), startTime, value));
        RETURN_IF_FAILED(p->put_StartTime(value));
        RETURN_IF_FAILED(dates.Join(r.GetBeginW(), endTime, value));
        RETURN_IF_FAILED(p->put_EndTime(value));
    } else if (lengthMinutes > 0) {
        RETURN_IF_FAILED(p->put_Duration(lengthMinutes));
        const XDatum base(1, 1, 1901);
        RETURN_IF_FAILED(dates.Join(base, value));
        RETURN_IF_FAILED(p->put_StartTime(value));
        RETURN_IF_FAILED(dates.Join(base + lengthMinutes / 60 / 24, value));
        RETURN_IF_FAILED(p->put_EndTime(value));
    }
    return S_OK;
}
