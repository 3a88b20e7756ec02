// RecurrenceRule: occurrence arithmetic of the seven recurrence kinds (see RecurrenceRule.h and
// the rules in OmbraWiederkehrend.h).
#include "RecurrenceRule.h"

#include <algorithm>
#include <bit>

#include "CalendarDays.h"

using namespace CalendarDays;

namespace {

// The week of the last representable day. Weeks are numbered so that week * 7 + weekday (Monday 0)
// is a day number.
constexpr int64_t LastWeekIndex = LastDay / 7;

int Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

int BitCount(int mask)
{
    return std::popcount(static_cast<unsigned>(mask));
}

// The first weekday from `from` on (up to Sunday 6) whose bit is set; -1 when none.
int FirstBitFrom(int mask, int from)
{
    for (int i = from; i < 7; ++i)
        if (mask & (1 << i))
            return i;
    return -1;
}

// The last weekday up to `to` (down to Monday 0) whose bit is set; -1 when none.
int LastBitUpTo(int mask, int to)
{
    for (int i = to; i >= 0; --i)
        if (mask & (1 << i))
            return i;
    return -1;
}

// The weekday of the n-th set bit (from 0); the caller guarantees that it exists.
int NthBit(int mask, int n)
{
    // n drops only on set bits, since && skips the others: mask 21 (Monday, Wednesday, Friday)
    // with n = 1 gives 2, Wednesday.
    for (int i = 0; i < 7; ++i)
        if ((mask & (1 << i)) && n-- == 0)
            return i;
    return 0;
}

// Mask of the weekdays before this one: Wednesday (2) gives 3, which is Monday and Tuesday; Monday
// gives 0.
int BitsBelow(int weekday)
{
    return (1 << weekday) - 1;
}

}   // namespace

// Turns the stored fields into a normalised rule in steps that build on one another: the pattern's
// values, then the first period and its counts, which PatternNth needs, then the end, and last the
// first and last occurrence, which bound the public queries.
RecurrenceRule RecurrenceRule::FromFields(int typW, int param0, int param1, int param2, uint32_t beginW, uint32_t endW,
                                          int maxZahlW)
{
    RecurrenceRule r;
    if (typW < 0 || typW > 6 || beginW == 0 || beginW > LastDay)
        return r;
    const int64_t b = beginW;
    r.m_kind = typW;
    r.m_begin = b;
    switch (typW) {
    case 0: r.m_interval = std::max(1, param0); break;
    case 1:
        r.m_interval = 1;
        r.m_mask = 0x1F;
        break;
    case 2:
        r.m_interval = std::max(1, param0);
        r.m_mask = param1 & 0x7F;
        // From here on a weekly mask is never 0, so a search over the whole week finds a day and
        // m_perWeek can be divided by.
        if (r.m_mask == 0)
            r.m_mask = 1 << DayOfWeek(b);
        break;
    case 3:
        r.m_day = Clamp(param0, 1, 31);
        r.m_interval = std::max(1, param1);
        break;
    case 4:
        r.m_ordinal = Clamp(param0, 0, 4);
        r.m_weekday = Clamp(param1, 0, 6);
        r.m_interval = std::max(1, param2);
        break;
    case 5:
        r.m_day = Clamp(param0, 1, 31);
        r.m_month = Clamp(param1, 0, 11);
        r.m_interval = 12;
        break;
    default:   // 6
        r.m_ordinal = Clamp(param0, 0, 4);
        r.m_weekday = Clamp(param1, 0, 6);
        r.m_month = Clamp(param2, 0, 11);
        r.m_interval = 12;
        break;
    }
    if (typW == 1 || typW == 2) {
        r.m_period0 = WeekIndex(b);
        // Matching weekdays left in the first week: begun on a Wednesday with mask 21, 21 & ~3 =
        // 20 leaves 2 of the 3.
        r.m_firstCount = BitCount(r.m_mask & ~BitsBelow(DayOfWeek(b)));
        r.m_perWeek = BitCount(r.m_mask);
    } else if (typW == 3 || typW == 4) {
        r.m_period0 = MonthIndex(b);
    } else if (typW == 5 || typW == 6) {
        // Yearly kinds step 12 months from the chosen month in the begin's year, which may lie
        // before or after the begin's own month.
        r.m_period0 = ToCivil(b).year * 12 + r.m_month;
    }
    // Yearly on 1 March, begun on 10 May: 1 March of that year lies before the begin, so
    // m_skipFirst is 1 and counting starts a year later.
    if (typW >= 3)
        r.m_skipFirst = r.InMonth(r.m_period0) < b ? 1 : 0;

    // The end: an end date on or after the begin wins; otherwise a count; otherwise the last
    // representable day.
    int64_t end = LastDay;
    if (endW != 0 && endW >= beginW) {
        end = std::min<int64_t>(endW, LastDay);
        r.m_bounded = 1;
    } else if (maxZahlW > 0) {
        // The count becomes an end day here, so the queries need not count; a count that runs past
        // the range is capped at LastDay.
        end = std::min(r.PatternNth(int64_t(maxZahlW) - 1), LastDay);
        r.m_bounded = 1;
    }
    const int64_t first = r.PatternNext(b);
    // True when no match lies between begin and end, as for a Friday series begun on a Wednesday
    // and ended that Thursday. The queries recognise the empty series by m_first 0.
    if (first > end) {
        r.m_kind = -1;
        r.m_first = r.m_last = 0;
        return r;
    }
    r.m_first = static_cast<uint32_t>(first);
    r.m_last = static_cast<uint32_t>(r.PatternPrev(end));
    return r;
}

uint32_t RecurrenceRule::NextOnOrAfter(int64_t day) const
{
    if (m_first == 0 || day > int64_t(m_last))
        return 0;
    if (day <= int64_t(m_first))
        return m_first;
    // Here day lies after m_first and no later than m_last, which is itself an occurrence, so the
    // search cannot pass m_last.
    return static_cast<uint32_t>(PatternNext(day));
}

uint32_t RecurrenceRule::LastOnOrBefore(int64_t day) const
{
    if (m_first == 0 || day < int64_t(m_first))
        return 0;
    if (day >= int64_t(m_last))
        return m_last;
    return static_cast<uint32_t>(PatternPrev(day));
}

int64_t RecurrenceRule::CountBefore(int64_t day) const
{
    if (m_first == 0 || day <= int64_t(m_first))
        return 0;
    // With occurrences on days 10, 17 and 24, day 17 looks back from 16, finds 10 with index 0 and
    // answers 1.
    const int64_t last = day > int64_t(m_last) ? int64_t(m_last) : PatternPrev(day - 1);
    return PatternIndex(last) + 1;
}

int64_t RecurrenceRule::InMonth(int64_t monthIndex) const
{
    return (m_kind == 3 || m_kind == 5) ? ClampedDayOfMonth(monthIndex, m_day)
                                        : NthWeekdayOfMonth(monthIndex, m_ordinal, m_weekday);
}

// All four below take days on or after the begin (and, for the search, within the
// representable range); the public operations make sure of it.

int64_t RecurrenceRule::PatternNext(int64_t d) const
{
    const int64_t n = m_interval;
    switch (m_kind) {
    // Rounds up to whole intervals: begin 100, n = 7 and d = 101 give 100 + 7 / 7 * 7 = 107.
    case 0: return m_begin + (d - m_begin + n - 1) / n * n;
    case 1:
    case 2: {
        const int64_t w = WeekIndex(d);
        const int64_t r = (w - m_period0) % n;
        int64_t active = w + (n - r);
        if (r == 0) {
            const int x = FirstBitFrom(m_mask, DayOfWeek(d));
            if (x >= 0)
                return w * 7 + x;
            active = w + n;
        }
        return active * 7 + FirstBitFrom(m_mask, 0);
    }
    case 3:
    case 4:
    case 5:
    case 6: {
        const int64_t mi = MonthIndex(d);
        int64_t active = m_period0;
        // With n = 3, a month 4 past m_period0 rounds up to 6 past it. A month before m_period0,
        // possible for the yearly kinds, starts at m_period0.
        if (mi > m_period0)
            active += (mi - m_period0 + n - 1) / n * n;
        if (active == mi) {
            const int64_t c = InMonth(active);
            if (c >= d)
                return c;
            active += n;
        }
        return active > LastMonthIndex ? Beyond : InMonth(active);
    }
    default: return Beyond;
    }
}

int64_t RecurrenceRule::PatternPrev(int64_t d) const
{
    const int64_t n = m_interval;
    int64_t c = -1;
    switch (m_kind) {
    case 0: c = m_begin + (d - m_begin) / n * n; break;
    case 1:
    case 2: {
        const int64_t w = WeekIndex(d);
        const int64_t r = (w - m_period0) % n;
        int64_t active = w - r;
        if (r == 0) {
            const int x = LastBitUpTo(m_mask, DayOfWeek(d));
            if (x >= 0) {
                c = w * 7 + x;
                break;
            }
            active = w - n;
        }
        if (active < m_period0)
            return -1;
        c = active * 7 + LastBitUpTo(m_mask, 6);
        break;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
        const int64_t mi = MonthIndex(d);
        if (mi < m_period0)
            return -1;
        // Rounds down where PatternNext rounds up: with n = 3, a month 4 past m_period0 gives 3
        // past it.
        int64_t active = m_period0 + (mi - m_period0) / n * n;
        c = InMonth(active);
        if (c > d) {
            active -= n;
            if (active < m_period0)
                return -1;
            c = InMonth(active);
        }
        break;
    }
    default: return -1;
    }
    // The first week or month can hold a match before the begin, which is not an occurrence.
    return c < m_begin ? -1 : c;
}

int64_t RecurrenceRule::PatternNth(int64_t k) const
{
    const int64_t n = m_interval;
    switch (m_kind) {
    case 0: return k > (LastDay - m_begin) / n ? Beyond : m_begin + k * n;
    case 1:
    case 2: {
        if (k < m_firstCount)
            return m_period0 * 7 + NthBit(m_mask & ~BitsBelow(DayOfWeek(m_begin)), static_cast<int>(k));
        // Mask 21 begun on a Wednesday has m_firstCount 2: k = 4 leaves rest 2, so weeks is 1 and
        // the day is the third set bit, Friday, one interval after the first week.
        const int64_t rest = k - m_firstCount;
        const int64_t weeks = 1 + rest / m_perWeek;
        if (weeks > (LastWeekIndex - m_period0) / n)
            return Beyond;
        return (m_period0 + weeks * n) * 7 + NthBit(m_mask, static_cast<int>(rest % m_perWeek));
    }
    case 3:
    case 4:
    case 5:
    case 6: {
        const int64_t j = k + m_skipFirst;
        if (j > (LastMonthIndex - m_period0) / n)
            return Beyond;
        return InMonth(m_period0 + j * n);
    }
    default: return Beyond;
    }
}

// Inverse of PatternNth, for a day that is itself an occurrence: the Friday of the example there
// gives 2 + 0 * 3 + 2 = 4 again.
int64_t RecurrenceRule::PatternIndex(int64_t x) const
{
    const int64_t n = m_interval;
    switch (m_kind) {
    case 0: return (x - m_begin) / n;
    case 1:
    case 2: {
        const int64_t weeks = (WeekIndex(x) - m_period0) / n;
        const int below = m_mask & BitsBelow(DayOfWeek(x));
        if (weeks == 0)
            return BitCount(below & ~BitsBelow(DayOfWeek(m_begin)));
        return m_firstCount + (weeks - 1) * m_perWeek + BitCount(below);
    }
    default: return (MonthIndex(x) - m_period0) / n - m_skipFirst;
    }
}
