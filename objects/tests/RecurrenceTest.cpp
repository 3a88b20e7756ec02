// The recurrence arithmetic of OmbraWiederkehrend: the calendar conversions it rests on, the
// seven kinds, every rule its header decides, positioning on occurrences, done marks, and a
// comparison with a plain day-by-day reading of the rules over random series (this one also
// runs under Wine, where the comparison with dateutil does not).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CalendarDays.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "OmbraWiederkehrend.h"

namespace {

XDatum D(int day, int month, int year)
{
    return XDatum(day, month, year);
}

XDatum V(int64_t value)
{
    XDatum d;
    d.SetValue(static_cast<uint32_t>(value));
    return d;
}

std::string Text(XDatum d)
{
    if (!d.IsValid())
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.GetYear(), d.GetMonth(), d.GetDay());
    return buf;
}

struct Rule {
    int typ;
    int p0, p1, p2;
    XDatum begin;
    XDatum end;
    int max;
};

void Apply(OmbraWiederkehrend& w, const Rule& r)
{
    w.SetTypW(r.typ);
    w.SetParamW(0, r.p0);
    w.SetParamW(1, r.p1);
    w.SetParamW(2, r.p2);
    w.SetBeginW(r.begin);
    w.SetEndW(r.end);
    w.SetMaxZahlW(r.max);
}

// The first n occurrences from `from` on, as dates.
std::vector<std::string> Occurrences(const Rule& r, XDatum from, size_t n)
{
    OmbraWiederkehrend w;
    Apply(w, r);
    std::vector<std::string> out;
    for (XDatum o = w.GetNextDatumW(from); o.IsValid() && out.size() < n; o = w.GetNextDatumW(o + 1))
        out.push_back(Text(o));
    return out;
}

using List = std::vector<std::string>;

TEST(CalendarDays, AgreesWithXDatumOnEveryDay)
{
    for (int64_t v = 1; v <= CalendarDays::LastDay; ++v) {
        int d, m, y;
        XDatum::SplitValue(static_cast<uint32_t>(v), &d, &m, &y);
        const CalendarDays::Civil c = CalendarDays::ToCivil(v);
        if (c.year != y || c.month != m || c.day != d || CalendarDays::FromCivil(y, m, d) != v ||
            CalendarDays::DayOfWeek(v) != V(v).GetDayOfWeek()) {
            FAIL() << "day " << v << ": " << y << "-" << m << "-" << d << " against " << c.year << "-" << c.month << "-"
                   << c.day;
        }
    }
    EXPECT_EQ(CalendarDays::LastDay, int64_t(D(31, 12, 9999).GetValue()));
    EXPECT_EQ(CalendarDays::FromCivil(1900, 1, 1), 0);
    EXPECT_EQ(CalendarDays::DayOfWeek(0), 0);   // 1 January 1900 was a Monday
}

TEST(CalendarDays, MonthArithmeticLowersTheDay)
{
    struct Case {
        XDatum from;
        int months;
        XDatum expected;
    } cases[] = {
        {D(31, 3, 2024), -1, D(29, 2, 2024)},  {D(31, 3, 2023), -1, D(28, 2, 2023)},
        {D(31, 5, 2024), -3, D(29, 2, 2024)},  {D(31, 1, 2024), -1, D(31, 12, 2023)},
        {D(29, 2, 2024), -12, D(28, 2, 2023)}, {D(29, 2, 2024), 48, D(29, 2, 2028)},
        {D(31, 12, 2023), 2, D(29, 2, 2024)},  {D(15, 6, 2024), -30, D(15, 12, 2021)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalendarDays::AddMonths(c.from.GetValue(), c.months), c.expected.GetValue())
            << Text(c.from) << " " << c.months;
}

TEST(Recurrence, EveryKind)
{
    struct Case {
        const char* what;
        Rule rule;
        List expected;
    } cases[] = {
        {"every 3 days", {0, 3, 0, 0, D(30, 1, 2024), {}, 0}, {"2024-01-30", "2024-02-02", "2024-02-05", "2024-02-08"}},
        {"working days from a Saturday",
         {1, 0, 0, 0, D(2, 3, 2024), {}, 0},
         {"2024-03-04", "2024-03-05", "2024-03-06", "2024-03-07", "2024-03-08", "2024-03-11"}},
        {"every 2 weeks on Monday and Friday, begun on a Wednesday",
         {2, 2, 1 | 16, 0, D(3, 1, 2024), {}, 0},
         {"2024-01-05", "2024-01-15", "2024-01-19", "2024-01-29", "2024-02-02"}},
        {"every week on Sunday: the week runs Monday to Sunday",
         {2, 1, 64, 0, D(1, 1, 2024), {}, 0},
         {"2024-01-07", "2024-01-14", "2024-01-21"}},
        {"day 15 of every 2 months", {3, 15, 2, 0, D(20, 1, 2024), {}, 0}, {"2024-03-15", "2024-05-15", "2024-07-15"}},
        {"last Friday of every 3 months",
         {4, 4, 4, 3, D(1, 1, 2024), {}, 0},
         {"2024-01-26", "2024-04-26", "2024-07-26", "2024-10-25"}},
        {"first Monday of every month", {4, 0, 0, 1, D(2, 1, 2024), {}, 0}, {"2024-02-05", "2024-03-04", "2024-04-01"}},
        {"24 December yearly", {5, 24, 11, 0, D(1, 1, 2024), {}, 0}, {"2024-12-24", "2025-12-24", "2026-12-24"}},
        {"second Sunday of March yearly",
         {6, 1, 6, 2, D(1, 1, 2024), {}, 0},
         {"2024-03-10", "2025-03-09", "2026-03-08"}},
        {"last Monday of May yearly", {6, 4, 0, 4, D(1, 6, 2024), {}, 0}, {"2025-05-26", "2026-05-25", "2027-05-31"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Occurrences(c.rule, XDatum(), c.expected.size()), c.expected) << c.what;
}

// Every rule of OmbraWiederkehrend.h where the occurrences could fall more than one way, each with the cases that show it.
TEST(Recurrence, DecidedRules)
{
    struct Case {
        const char* what;
        Rule rule;
        List expected;
    } cases[] = {
        // rule 2: BeginW counts only when it matches; the count starts at the first match.
        {"Fridays begun on a Wednesday, 3 times",
         {2, 1, 16, 0, D(3, 1, 2024), {}, 3},
         {"2024-01-05", "2024-01-12", "2024-01-19"}},
        {"day 10 monthly begun on the 20th", {3, 10, 1, 0, D(20, 1, 2024), {}, 2}, {"2024-02-10", "2024-03-10"}},
        // rule 3: the every-n-weeks rhythm counts from the week of BeginW (Monday to Sunday).
        {"every 2 weeks on Monday, begun on a Sunday",
         {2, 2, 1, 0, D(7, 1, 2024), {}, 0},
         {"2024-01-15", "2024-01-29", "2024-02-12"}},
        // rule 4: interval 0 or below counts as 1.
        {"every 0 days", {0, 0, 0, 0, D(1, 1, 2024), {}, 0}, {"2024-01-01", "2024-01-02", "2024-01-03"}},
        {"every -2 weeks on Tuesday", {2, -2, 2, 0, D(1, 1, 2024), {}, 0}, {"2024-01-02", "2024-01-09"}},
        {"day 5 of every 0 months", {3, 5, 0, 0, D(1, 1, 2024), {}, 0}, {"2024-01-05", "2024-02-05"}},
        // rule 5: an empty mask is the weekday of BeginW; bits above Sunday are ignored.
        {"empty mask, begun on a Thursday", {2, 2, 0, 0, D(4, 1, 2024), {}, 0}, {"2024-01-04", "2024-01-18"}},
        {"mask 128 only", {2, 1, 128, 0, D(4, 1, 2024), {}, 0}, {"2024-01-04", "2024-01-11"}},
        {"mask 128 + Monday", {2, 1, 129, 0, D(4, 1, 2024), {}, 0}, {"2024-01-08", "2024-01-15"}},
        // rule 7: a day beyond the month's length falls on its last day.
        {"day 31 monthly",
         {3, 31, 1, 0, D(15, 1, 2024), {}, 0},
         {"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30", "2024-05-31", "2024-06-30"}},
        {"day 30 monthly in a common year",
         {3, 30, 1, 0, D(1, 1, 2023), {}, 0},
         {"2023-01-30", "2023-02-28", "2023-03-30"}},
        {"29 February yearly", {5, 29, 1, 0, D(1, 1, 2023), {}, 0}, {"2023-02-28", "2024-02-29", "2025-02-28"}},
        {"31 February yearly", {5, 31, 1, 0, D(1, 1, 2024), {}, 0}, {"2024-02-29", "2025-02-28"}},
        {"31 April yearly", {5, 31, 3, 0, D(1, 1, 2024), {}, 0}, {"2024-04-30", "2025-04-30"}},
        {"day 31 every 12 months from February", {3, 31, 12, 0, D(1, 2, 2023), {}, 0}, {"2023-02-28", "2024-02-29"}},
        // rule 8: index 4 is the last such weekday; the fourth is always there.
        {"fourth Thursday of every month",
         {4, 3, 3, 1, D(1, 2, 2024), {}, 0},
         {"2024-02-22", "2024-03-28", "2024-04-25"}},
        {"last Thursday of every month",
         {4, 4, 3, 1, D(1, 2, 2024), {}, 0},
         {"2024-02-29", "2024-03-28", "2024-04-25"}},
        // rule 9: out of range is the nearest valid value.
        {"day 0 monthly", {3, 0, 1, 0, D(1, 1, 2024), {}, 0}, {"2024-01-01", "2024-02-01"}},
        {"day 45 monthly", {3, 45, 1, 0, D(1, 1, 2024), {}, 0}, {"2024-01-31", "2024-02-29"}},
        {"month 12 yearly", {5, 1, 12, 0, D(1, 1, 2024), {}, 0}, {"2024-12-01", "2025-12-01"}},
        {"month -1 yearly", {6, 0, 0, -1, D(1, 1, 2024), {}, 0}, {"2024-01-01", "2025-01-06"}},
        {"index -1 and weekday 9", {4, -1, 9, 1, D(1, 1, 2024), {}, 0}, {"2024-01-07", "2024-02-04"}},
        {"index 7 is the last", {4, 7, 0, 1, D(1, 1, 2024), {}, 0}, {"2024-01-29", "2024-02-26"}},
        // rule 11: an end before the begin is no end; with a count, the count applies.
        {"end before begin",
         {0, 1, 0, 0, D(10, 1, 2024), D(1, 1, 2024), 0},
         {"2024-01-10", "2024-01-11", "2024-01-12"}},
        {"end before begin, 2 times", {0, 1, 0, 0, D(10, 1, 2024), D(1, 1, 2024), 2}, {"2024-01-10", "2024-01-11"}},
        // rules 11, 12: the end date is inclusive and wins over a count.
        {"end date and count 2",
         {0, 1, 0, 0, D(1, 1, 2024), D(4, 1, 2024), 2},
         {"2024-01-01", "2024-01-02", "2024-01-03", "2024-01-04"}},
        {"end on the begin", {0, 1, 0, 0, D(1, 1, 2024), D(1, 1, 2024), 0}, {"2024-01-01"}},
        {"end before the first match", {2, 1, 16, 0, D(1, 1, 2024), D(4, 1, 2024), 0}, {}},
        // rule 12: a count of 0 or below is no count.
        {"count -3", {5, 1, 0, 0, D(1, 1, 2024), {}, -3}, {"2024-01-01", "2025-01-01", "2026-01-01"}},
        // rules 2, 10: no begin, no such kind.
        {"no begin date", {0, 1, 0, 0, {}, {}, 0}, {}},
        {"kind 7", {7, 1, 1, 1, D(1, 1, 2024), {}, 0}, {}},
        {"kind -1", {-1, 1, 1, 1, D(1, 1, 2024), {}, 0}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Occurrences(c.rule, XDatum(), c.expected.empty() ? 5 : c.expected.size()), c.expected) << c.what;
}

TEST(Recurrence, CountReached)
{
    OmbraWiederkehrend w;
    Apply(w, {2, 1, 1 | 4 | 16, 0, D(1, 1, 2024), {}, 7});   // Monday, Wednesday, Friday; 7 times
    EXPECT_EQ(Text(w.GetLastDatumW()), "2024-01-15");
    EXPECT_EQ(Text(w.GetNextDatumW(D(15, 1, 2024))), "2024-01-15");
    EXPECT_FALSE(w.GetNextDatumW(D(16, 1, 2024)).IsValid());
    EXPECT_EQ(w.SetDatumW(D(15, 1, 2024), 0), 1);
    EXPECT_EQ(w.SetDatumW(D(17, 1, 2024), 0), 0);
    EXPECT_EQ(Text(w.GetPrevDatumW(D(1, 1, 2030))), "2024-01-15");
    EXPECT_EQ(w.CountOccurrencesBefore(D(1, 1, 2030)), 7);
    EXPECT_EQ(w.CountOccurrencesBefore(D(10, 1, 2024)), 4);

    // An open series has no last date; one that never matches has no occurrence at all.
    w.SetMaxZahlW(0);
    EXPECT_FALSE(w.GetLastDatumW().IsValid());
    EXPECT_TRUE(w.GetNextDatumW(D(1, 1, 2500)).IsValid());
    w.SetEndW(D(31, 12, 2024));
    EXPECT_EQ(Text(w.GetLastDatumW()), "2024-12-30");
}

TEST(Recurrence, FarFromTheBeginWithoutStepping)
{
    // A daily series begun in 1990, asked about 2030, with and without a count.
    OmbraWiederkehrend w;
    Apply(w, {0, 1, 0, 0, D(1, 1, 1990), {}, 0});
    EXPECT_EQ(Text(w.GetNextDatumW(D(17, 6, 2030))), "2030-06-17");
    w.SetMaxZahlW(20000);   // the 20000th day from 1990-01-01 is 2044-10-03
    EXPECT_EQ(Text(w.GetLastDatumW()), "2044-10-03");
    EXPECT_EQ(Text(w.GetNextDatumW(D(17, 6, 2030))), "2030-06-17");
    EXPECT_FALSE(w.GetNextDatumW(D(4, 10, 2044)).IsValid());
    EXPECT_EQ(w.CountOccurrencesBefore(D(17, 6, 2030)), D(17, 6, 2030) - D(1, 1, 1990));

    // Every kind counts its occurrences per period: the 1000th occurrence of each.
    struct Case {
        Rule rule;
        const char* thousandth;
    } cases[] = {
        {{0, 7, 0, 0, D(1, 1, 1990), {}, 1000}, "2009-02-23"},
        {{1, 0, 0, 0, D(1, 1, 1990), {}, 1000}, "1993-10-29"},
        {{2, 3, 1 | 64, 0, D(3, 1, 1990), {}, 1000}, "2018-10-01"},
        {{3, 31, 1, 0, D(1, 1, 1990), {}, 1000}, "2073-04-30"},
        {{4, 4, 4, 2, D(1, 1, 1990), {}, 1000}, "2156-07-30"},
        {{5, 29, 1, 0, D(1, 3, 1990), {}, 1000}, "2990-02-28"},
        {{6, 3, 3, 10, D(2, 1, 1900), {}, 1000}, "2899-11-26"},
    };
    for (const Case& c : cases) {
        OmbraWiederkehrend s;
        Apply(s, c.rule);
        EXPECT_EQ(Text(s.GetLastDatumW()), c.thousandth) << c.rule.typ;
        EXPECT_EQ(s.CountOccurrencesBefore(s.GetLastDatumW()), 999) << c.rule.typ;
    }
}

TEST(Recurrence, EndsAtTheLastRepresentableDay)
{
    OmbraWiederkehrend w;
    Apply(w, {0, 1, 0, 0, D(1, 1, 2024), {}, 0});
    EXPECT_EQ(Text(w.GetNextDatumW(D(31, 12, 9999))), "9999-12-31");
    EXPECT_FALSE(w.GetNextDatumW(D(31, 12, 9999) + 1).IsValid());
    EXPECT_FALSE(w.GetNextDatumW(V(UINT32_MAX)).IsValid());
    EXPECT_EQ(w.SetDatumW(V(UINT32_MAX), 1), 0);

    // Extreme fields neither overflow nor loop: every answer is a plain date or none.
    const int extremes[] = {INT_MIN, -1, 0, 1, 31, 400, INT_MAX};
    const uint32_t days[] = {0,         1, 36524, uint32_t(CalendarDays::LastDay), uint32_t(CalendarDays::LastDay) + 1,
                             UINT32_MAX};
    for (int typ = 0; typ <= 6; ++typ)
        for (int p : extremes)
            for (uint32_t begin : days)
                for (int max : {INT_MIN, 0, 1, INT_MAX}) {
                    Apply(w, {typ, p, p, p, V(begin), V(begin / 2), max});
                    for (uint32_t ask : days) {
                        const XDatum n = w.GetNextDatumW(V(ask));
                        const XDatum p2 = w.GetPrevDatumW(V(ask));
                        EXPECT_LE(n.GetValue(), uint32_t(CalendarDays::LastDay));
                        EXPECT_LE(p2.GetValue(), uint32_t(CalendarDays::LastDay));
                        if (n.IsValid()) {
                            EXPECT_EQ(w.SetDatumW(n, 0), 1);
                        }
                        w.SetDatumW(V(ask), 1);
                        w.CountOccurrencesBefore(V(ask));
                    }
                }
    Apply(w, {3, 1, INT_MAX, 0, D(1, 1, 2024), {}, INT_MAX});   // once, then never again
    EXPECT_EQ(Occurrences({3, 1, INT_MAX, 0, D(1, 1, 2024), {}, INT_MAX}, {}, 3), List{"2024-01-01"});
    EXPECT_EQ(Text(w.GetLastDatumW()), "2024-01-01");
}

TEST(Recurrence, PositioningOnAnOccurrence)
{
    OmbraWiederkehrend w;
    Apply(w, {2, 1, 1, 0, D(1, 1, 2024), {}, 0});   // Mondays
    EXPECT_FALSE(w.GetSetDatumW().IsValid());
    EXPECT_EQ(w.SetDatumW(D(8, 1, 2024), 1), 1);
    EXPECT_EQ(Text(w.GetSetDatumW()), "2024-01-08");
    // A day that is not an occurrence answers 0 and leaves the series on none.
    EXPECT_EQ(w.SetDatumW(D(9, 1, 2024), 0), 0);
    EXPECT_FALSE(w.GetSetDatumW().IsValid());
    EXPECT_EQ(w.SetDatumW(D(9, 1, 2024), 1), 0);   // an appointment lasts one day
    EXPECT_EQ(w.SetDatumW(XDatum(), 1), 0);
    // GetNextDatumW asks without moving.
    w.SetDatumW(D(15, 1, 2024), 0);
    EXPECT_EQ(Text(w.GetNextDatumW(D(16, 1, 2024))), "2024-01-22");
    EXPECT_EQ(Text(w.GetSetDatumW()), "2024-01-15");

    // The current occurrence is copied, not compared, not streamed; changing the rule keeps it.
    OmbraTerminW a, b;
    Apply(a, {2, 1, 1, 0, D(1, 1, 2024), {}, 0});
    a.SetDatumW(D(15, 1, 2024), 1);
    b.CopyFrom(a);
    EXPECT_EQ(Text(b.GetSetDatumW()), "2024-01-15");
    EXPECT_EQ(a.OmbraWiederkehrend::Compare(OmbraTerminW()), 1);
    OmbraTerminW c;
    Apply(c, {2, 1, 1, 0, D(1, 1, 2024), {}, 0});
    EXPECT_EQ(c.OmbraWiederkehrend::Compare(a), 0);
    EXPECT_EQ(c.Compare(a), 0);
    std::vector<unsigned char> buf(static_cast<size_t>(a.GetStreamSize(0, 3)));
    ASSERT_NE(a.FillStream(buf.data(), 0, 3), nullptr);
    const unsigned char* cursor = buf.data();
    int32_t remaining = static_cast<int32_t>(buf.size());
    ASSERT_EQ(b.ReadFromStream(cursor, remaining, 0, 3), 1);
    EXPECT_FALSE(b.GetSetDatumW().IsValid());
    EXPECT_EQ(Text(b.GetNextDatumW(D(2, 1, 2024))), "2024-01-08");
    a.SetBeginW(D(1, 6, 2024));
    EXPECT_EQ(Text(a.GetSetDatumW()), "2024-01-15");
}

TEST(Recurrence, ADayInsideAnOccurrenceOfSeveralDays)
{
    // A recurring event of 3 days every week on Friday.
    OmbraEreignisW e;
    Apply(e, {2, 1, 16, 0, D(1, 1, 2024), {}, 0});
    e.SetBis(V(3));
    EXPECT_EQ(e.GetOccurrenceDays(), 3);
    struct Case {
        XDatum day;
        int flag;
        int answer;
        const char* current;
    } cases[] = {
        {D(5, 1, 2024), 0, 1, "2024-01-05"}, {D(6, 1, 2024), 0, 0, "-"}, {D(5, 1, 2024), 1, 1, "2024-01-05"},
        {D(7, 1, 2024), 1, 1, "2024-01-05"}, {D(8, 1, 2024), 1, 0, "-"}, {D(4, 1, 2024), 1, 0, "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e.SetDatumW(c.day, c.flag), c.answer) << Text(c.day) << " " << c.flag;
        EXPECT_EQ(Text(e.GetSetDatumW()), c.current) << Text(c.day) << " " << c.flag;
    }
    // Occurrences that overlap: the one that began last.
    Apply(e, {0, 1, 0, 0, D(1, 1, 2024), {}, 0});
    EXPECT_EQ(e.SetDatumW(D(10, 1, 2024), 1), 1);
    EXPECT_EQ(Text(e.GetSetDatumW()), "2024-01-10");
    // Past the end date the last occurrence still runs its days.
    e.SetEndW(D(10, 1, 2024));
    EXPECT_EQ(e.SetDatumW(D(12, 1, 2024), 1), 1);
    EXPECT_EQ(Text(e.GetSetDatumW()), "2024-01-10");
    EXPECT_EQ(e.SetDatumW(D(13, 1, 2024), 1), 0);
    // A length of 0 counts as one day; a task reads its length from Bis as well.
    e.SetBis(V(0));
    EXPECT_EQ(e.GetOccurrenceDays(), 1);
    OmbraAufgabeW t;
    t.SetBis(V(5));
    EXPECT_EQ(t.GetOccurrenceDays(), 5);
    EXPECT_EQ(OmbraTerminW().GetOccurrenceDays(), 1);
}

TEST(Recurrence, DoneMarksOfOccurrences)
{
    OmbraAufgabeW t;
    Apply(t, {0, 7, 0, 0, D(1, 1, 2024), {}, 0});   // weekly from Monday 1 January
    t.SetBis(V(1));
    // Without a current occurrence the task's own mark is used.
    t.SetErledigt(1);
    EXPECT_EQ(t.GetErledigt(), 1);
    EXPECT_FALSE(t.GetLastErledigtWied().IsValid());
    t.OmbraAufgabe::SetErledigt(0);

    ASSERT_EQ(t.SetDatumW(D(15, 1, 2024), 1), 1);
    EXPECT_EQ(t.GetErledigt(), 0);
    t.SetErledigt(1);   // done up to 15 January
    EXPECT_EQ(Text(t.GetLastErledigtWied()), "2024-01-15");
    EXPECT_EQ(t.GetErledigt(), 1);
    t.SetDatumW(D(1, 1, 2024), 1);
    EXPECT_EQ(t.GetErledigt(), 1);
    t.SetErledigt(1);   // marking an earlier one never lowers the date
    EXPECT_EQ(Text(t.GetLastErledigtWied()), "2024-01-15");
    t.SetDatumW(D(22, 1, 2024), 1);
    EXPECT_EQ(t.GetErledigt(), 0);
    // Reopening the one of 8 January leaves 1 January done.
    t.SetDatumW(D(8, 1, 2024), 1);
    t.SetErledigt(0);
    EXPECT_EQ(Text(t.GetLastErledigtWied()), "2024-01-01");
    t.SetDatumW(D(1, 1, 2024), 1);
    t.SetErledigt(0);
    EXPECT_FALSE(t.GetLastErledigtWied().IsValid());
    t.SetErledigt(0);   // reopening an open one changes nothing
    EXPECT_FALSE(t.GetLastErledigtWied().IsValid());
    EXPECT_EQ(t.OmbraAufgabe::GetErledigt(), 0);

    // The same for appointments and events.
    OmbraTerminW a;
    Apply(a, {1, 0, 0, 0, D(1, 1, 2024), {}, 0});
    a.SetDatumW(D(3, 1, 2024), 1);
    a.SetErledigt(1);
    EXPECT_EQ(Text(a.GetLastErledigtWied()), "2024-01-03");
    a.SetDatumW(D(2, 1, 2024), 1);
    EXPECT_EQ(a.GetErledigt(), 1);
    OmbraEreignisW e;
    Apply(e, {5, 1, 0, 0, D(1, 1, 2024), {}, 0});
    e.SetDatumW(D(1, 1, 2025), 1);
    e.SetErledigt(1);
    e.SetDatumW(D(1, 1, 2025), 1);
    e.SetErledigt(0);
    EXPECT_EQ(Text(e.GetLastErledigtWied()), "2024-01-01");
}

// A plain reading of the rules, day by day: the reference for random series.
class PlainSeries {
public:
    explicit PlainSeries(const Rule& r) : m_r(r) {}

    bool Matches(XDatum day) const
    {
        const Rule& r = m_r;
        const int64_t b = r.begin.GetValue();
        const int64_t v = day.GetValue();
        const auto clamp = [](int x, int lo, int hi) { return x < lo ? lo : x > hi ? hi : x; };
        const int dow = day.GetDayOfWeek();
        int dd, mm, yy, bd, bm, by;
        day.Get(&dd, &mm, &yy);
        r.begin.Get(&bd, &bm, &by);
        const int dim = XDatum::GetDaysOfMonth(mm, yy);
        const int64_t months = int64_t(yy) * 12 + mm - (int64_t(by) * 12 + bm);
        const int k = clamp(r.p0, 0, 4);
        const bool nth = (k < 4 && (dd - 1) / 7 == k) || (k == 4 && dd + 7 > dim);
        switch (r.typ) {
        case 0: return (v - b) % std::max(1, r.p0) == 0;
        case 1: return dow < 5;
        case 2: {
            int mask = r.p1 & 0x7F;
            if (mask == 0)
                mask = 1 << r.begin.GetDayOfWeek();
            const int64_t weeks = ((v - dow) - (b - r.begin.GetDayOfWeek())) / 7;
            return (mask & (1 << dow)) && weeks % std::max(1, r.p0) == 0;
        }
        case 3: return months % std::max(1, r.p1) == 0 && dd == std::min(clamp(r.p0, 1, 31), dim);
        case 4: return months % std::max(1, r.p2) == 0 && dow == clamp(r.p1, 0, 6) && nth;
        case 5: return mm == clamp(r.p1, 0, 11) + 1 && dd == std::min(clamp(r.p0, 1, 31), dim);
        case 6: return mm == clamp(r.p2, 0, 11) + 1 && dow == clamp(r.p1, 0, 6) && nth;
        }
        return false;
    }

    // Every occurrence from the begin up to `until`.
    std::vector<uint32_t> Walk(XDatum until) const
    {
        std::vector<uint32_t> out;
        const bool endApplies = m_r.end.IsValid() && m_r.end >= m_r.begin;
        for (XDatum d = m_r.begin; d <= until; d += 1) {
            if (endApplies && d > m_r.end)
                break;
            if (!endApplies && m_r.max > 0 && out.size() >= size_t(m_r.max))
                break;
            if (Matches(d))
                out.push_back(d.GetValue());
        }
        return out;
    }

private:
    Rule m_r;
};

TEST(Recurrence, AgreesWithADayByDayReading)
{
    std::mt19937 rng(4711);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int windowDays = 2400;
    for (int i = 0; i < 400; ++i) {
        Rule r{pick(0, 6),
               pick(-1, 6),
               pick(-1, 140),
               pick(-1, 13),
               V(pick(D(1, 1, 1995).GetValue(), D(1, 1, 2005).GetValue())),
               {},
               0};
        if (r.typ == 3 || r.typ == 5)
            r.p0 = pick(0, 33);
        if (r.typ == 4 || r.typ == 6)
            r.p0 = pick(-1, 5), r.p1 = pick(-1, 7);
        if (r.typ == 5)
            r.p1 = pick(-1, 12);
        const int endKind = pick(0, 3);
        if (endKind == 1)
            r.end = r.begin + pick(-30, windowDays);
        else if (endKind == 2)
            r.max = pick(1, 40);
        const XDatum until = r.begin + windowDays;
        const std::vector<uint32_t> expected = PlainSeries(r).Walk(until);

        OmbraWiederkehrend w;
        Apply(w, r);
        std::vector<uint32_t> got;
        for (XDatum o = w.GetNextDatumW(r.begin - pick(0, 40)); o.IsValid() && o <= until; o = w.GetNextDatumW(o + 1))
            got.push_back(o.GetValue());
        ASSERT_EQ(got, expected) << "kind " << r.typ << " params " << r.p0 << " " << r.p1 << " " << r.p2 << " begin "
                                 << Text(r.begin) << " end " << Text(r.end) << " count " << r.max;
        // Random days: the next, the previous, membership and the count agree with the walk.
        for (int probe = 0; probe < 60; ++probe) {
            const XDatum day = r.begin + pick(-50, windowDays - 400);
            const auto next = std::lower_bound(expected.begin(), expected.end(), day.GetValue());
            const auto after = std::upper_bound(expected.begin(), expected.end(), day.GetValue());
            const uint32_t wantNext = next == expected.end() ? 0 : *next;
            const uint32_t wantPrev = after == expected.begin() ? 0 : *(after - 1);
            const bool member = next != expected.end() && *next == day.GetValue();
            if (wantNext != 0) {   // beyond the walked window the next one is not known
                EXPECT_EQ(w.GetNextDatumW(day).GetValue(), wantNext) << Text(day);
            }
            EXPECT_EQ(w.GetPrevDatumW(day).GetValue(), wantPrev) << Text(day);
            EXPECT_EQ(w.SetDatumW(day, 0), member ? 1 : 0) << Text(day);
            EXPECT_EQ(w.CountOccurrencesBefore(day), next - expected.begin()) << Text(day);
        }
    }
}

}   // namespace
