#pragma once
// RecurrenceRule: the occurrence arithmetic of a recurrence (OmbraWiederkehrend), built from its
// stored fields. The rules it follows are written down in OmbraWiederkehrend.h; this class is
// their implementation on day numbers (CalendarDays.h; the XDatum value, 0 = no date).
//
// Every operation is a fixed number of calendar conversions: the period (day step, week, month
// or year) that holds a date is found by division, never by stepping through the series, so a
// question about 2030 costs the same for a series begun in 1900 or in 2029. The only loops
// run over the seven bits of a weekday mask.
//
// A rule is a small value, rebuilt whenever a field of its recurrence changes.
#include <cstdint>

class RecurrenceRule {
public:
    // An empty rule: no occurrence at all.
    RecurrenceRule() = default;

    static RecurrenceRule FromFields(int typW, int param0, int param1, int param2, uint32_t beginW, uint32_t endW,
                                     int maxZahlW);

    // 1 when the series has no occurrence at all.
    int IsEmpty() const { return m_first == 0; }

    // The first occurrence on or after day, the last on or before day; 0 when there is none.
    uint32_t NextOnOrAfter(int64_t day) const;
    uint32_t LastOnOrBefore(int64_t day) const;
    // The series' first and last occurrence; Last is 0 for a series without an end (no end date
    // and no count: it runs to the last representable day).
    uint32_t First() const { return m_first; }
    uint32_t Last() const { return m_bounded ? m_last : 0; }
    // The number of occurrences before day (0 for a day on or before the first).
    int64_t CountBefore(int64_t day) const;

    // The normalised parameters (for the tests and the reference comparison).
    int Kind() const { return m_kind; }
    int64_t Interval() const { return m_interval; }
    int Mask() const { return m_mask; }
    int Day() const { return m_day; }
    int Month() const { return m_month; }
    int Ordinal() const { return m_ordinal; }
    int Weekday() const { return m_weekday; }

private:
    static constexpr int64_t Beyond = INT64_MAX / 4;   // "no such date within the representable range"

    // The series without its end (begin date and pattern only); Beyond / -1 when none.
    int64_t PatternNext(int64_t day) const;           // first occurrence >= day
    int64_t PatternPrev(int64_t day) const;           // last occurrence <= day
    int64_t PatternNth(int64_t n) const;              // occurrence number n, counted from 0
    int64_t PatternIndex(int64_t occurrence) const;   // its number, counted from 0

    // Kinds 3 to 6: the occurrence in the active month with this month index.
    int64_t InMonth(int64_t monthIndex) const;

    int m_kind = -1;          // 0..6, -1 = no series
    int64_t m_interval = 1;   // days (kind 0), weeks (1, 2) or months (3 to 6) between periods
    int m_mask = 0;           // kinds 1, 2: weekday bits, Monday 1 .. Sunday 64
    int m_day = 1;            // kinds 3, 5: day of the month 1..31
    int m_month = 0;          // kinds 5, 6: month 0..11
    int m_ordinal = 0;        // kinds 4, 6: 0 first .. 3 fourth, 4 last
    int m_weekday = 0;        // kinds 4, 6: 0 Monday .. 6 Sunday

    int64_t m_begin = 0;     // BeginW
    int64_t m_period0 = 0;   // week index (kinds 0 to 2: unused for 0) or month index of the first period
    int m_firstCount = 0;    // kinds 1, 2: occurrences in the first week (on or after BeginW)
    int m_perWeek = 0;       // kinds 1, 2: occurrences in every later active week
    int m_skipFirst = 0;     // kinds 3 to 6: 1 when the first period's date lies before BeginW

    uint32_t m_first = 0;   // first occurrence, 0 = none
    uint32_t m_last = 0;    // last occurrence (LastDay's last one for a series without an end)
    int m_bounded = 0;      // an end date or a count limits the series
};
