// Recurrence arithmetic: occurrences per second for each recurrence kind (GetNextDatumW from
// each occurrence to the next, 500 occurrences from BeginW 1990-01-01) and next-occurrence
// questions far from BeginW (series begun in 1990, asked about random days of 2030 to 2039),
// beside libical's icalrecur_iterator on the equivalent RRULE in the same run: a new iterator
// per series of 500, and for each far question a new iterator moved to the day with
// icalrecur_iterator_set_start. Before timing, the first 500 occurrences and 200 far answers
// of both are compared. At the end a table gives both rates per kind and their ratio.
#include <benchmark/benchmark.h>

#include <libical/ical.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CalendarDays.h"
#include "OmbraWiederkehrend.h"

namespace {

constexpr int Occurrences = 500;   // yearly kinds stay below 2500, within libical's range
constexpr int FarQueries = 4096;

// Each row feeds both sides: Apply hands typ and p0 to p2 to our object, libical parses rrule. The
// two must describe the same series, which SameOccurrences checks. The name is also the tail of
// the benchmark names, by which main looks the rates up again, so it has to be unique.
struct Kind {
    const char* name;
    int typ, p0, p1, p2;
    const char* rrule;   // the equivalent rule
};

// Reading the parameters against the rules: weekdays count from Monday as 0, so 4 is Friday and 6
// is Sunday, and the weekly mask 1 | 4 | 16 has bits 0, 2 and 4 for Mo, We, Fr. Months count from
// 0 (11 is December, 2 is March). The position in the month does too: 1 is the second, while 4
// stands for the last, -1 in the rule.
const Kind kKinds[] = {
    {"0 every 3 days", 0, 3, 0, 0, "FREQ=DAILY;INTERVAL=3"},
    {"1 working days", 1, 0, 0, 0, "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR"},
    {"2 every 2 weeks Mo/We/Fr", 2, 2, 1 | 4 | 16, 0, "FREQ=WEEKLY;INTERVAL=2;WKST=MO;BYDAY=MO,WE,FR"},
    {"3 day 15 monthly", 3, 15, 1, 0, "FREQ=MONTHLY;BYMONTHDAY=15"},
    {"4 last Friday monthly", 4, 4, 4, 1, "FREQ=MONTHLY;BYDAY=-1FR"},
    {"5 yearly 24 December", 5, 24, 11, 0, "FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=24"},
    {"6 yearly 2nd Sunday of March", 6, 1, 6, 2, "FREQ=YEARLY;BYMONTH=3;BYDAY=2SU"},
};

// A Monday, so the two-week rhythm of kind 2 starts with a full week: 1, 3 and 5 January, then 15
// January.
const XDatum kBegin(1, 1, 1990);

void Apply(OmbraWiederkehrend& w, const Kind& k)
{
    w.SetTypW(k.typ);
    w.SetParamW(0, k.p0);
    w.SetParamW(1, k.p1);
    w.SetParamW(2, k.p2);
    w.SetBeginW(kBegin);
}

icaltimetype IcalDate(XDatum d)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.GetYear(), d.GetMonth(), d.GetDay());
    return icaltime_from_string(text);   // a date value, as DTSTART;VALUE=DATE
}

// Gives libical's date as a day number that SameOccurrences can compare with XDatum::GetValue;
// both must count from the same day.
int64_t DayOf(const icaltimetype& t)
{
    return CalendarDays::FromCivil(t.year, t.month, t.day);
}

std::vector<XDatum> FarDays()
{
    // The fixed seed makes every call return the same days, so both sides are timed on the
    // questions that SameOccurrences draws its 200 from.
    std::mt19937 rng(2030);
    const uint32_t from = XDatum(1, 1, 2030).GetValue(), to = XDatum(31, 12, 2039).GetValue();
    std::vector<XDatum> days(FarQueries);
    // Values are consecutive day numbers and both ends can be drawn. The ten years have 3652 days,
    // so some of the 4096 questions repeat.
    for (XDatum& d : days)
        d.SetValue(std::uniform_int_distribution<uint32_t>(from, to)(rng));
    return days;
}

void OursExpand(benchmark::State& state, const Kind* k)
{
    OmbraWiederkehrend w;
    Apply(w, *k);
    int64_t sum = 0;
    for (auto _ : state) {
        XDatum o = w.GetNextDatumW(kBegin);
        for (int i = 0; i < Occurrences; ++i) {
            sum += o.GetValue();
            // GetNextDatumW may answer with the very day it is asked about, so the search goes on
            // one day later. For kind 0, asking from 1 January gives 1 January, and asking from 2
            // January gives 4 January; without the + 1 the loop would stay on the first date.
            o = w.GetNextDatumW(o + 1);
        }
    }
    benchmark::DoNotOptimize(sum);
    // The library turns this count into the items_per_second counter that TableReporter collects.
    state.SetItemsProcessed(state.iterations() * Occurrences);
}

void IcalExpand(benchmark::State& state, const Kind* k)
{
    // Parsed once outside the timed loop, so the figure covers the iterator and its steps but not
    // the reading of the rule text.
    const icalrecurrencetype recur = icalrecurrencetype_from_string(k->rrule);
    const icaltimetype start = IcalDate(kBegin);
    int64_t sum = 0;
    for (auto _ : state) {
        icalrecur_iterator* it = icalrecur_iterator_new(recur, start);
        for (int i = 0; i < Occurrences; ++i)
            sum += icalrecur_iterator_next(it).day;
        icalrecur_iterator_free(it);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * Occurrences);
}

void OursFar(benchmark::State& state, const Kind* k)
{
    OmbraWiederkehrend w;
    Apply(w, *k);
    const std::vector<XDatum> days = FarDays();
    int64_t sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        sum += w.GetNextDatumW(days[i]).GetValue();
        // The library chooses the number of iterations, which can exceed the number of days, so
        // the index wraps around.
        i = (i + 1) % days.size();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void IcalFar(benchmark::State& state, const Kind* k)
{
    const icalrecurrencetype recur = icalrecurrencetype_from_string(k->rrule);
    const icaltimetype start = IcalDate(kBegin);
    // Converted before timing, so that formatting and parsing the dates does not count against
    // libical.
    std::vector<icaltimetype> days;
    for (XDatum d : FarDays())
        days.push_back(IcalDate(d));
    int64_t sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        icalrecur_iterator* it = icalrecur_iterator_new(recur, start);
        if (!icalrecur_iterator_set_start(it, days[i])) {
            // A run marked this way is left out of the reporter's rates, and the closing table
            // shows 0 for it. The iterator has to be freed here because the break passes over the
            // normal release.
            state.SkipWithError("icalrecur_iterator_set_start refused the rule");
            icalrecur_iterator_free(it);
            break;
        }
        sum += icalrecur_iterator_next(it).day;
        icalrecur_iterator_free(it);
        i = (i + 1) % days.size();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

// The first 500 occurrences and 200 far answers of both sides, compared once.
bool SameOccurrences(const Kind& k, std::string& why)
{
    OmbraWiederkehrend w;
    Apply(w, k);
    const icalrecurrencetype recur = icalrecurrencetype_from_string(k.rrule);
    icalrecur_iterator* it = icalrecur_iterator_new(recur, IcalDate(kBegin));
    XDatum o = w.GetNextDatumW(kBegin);
    bool same = true;
    // Stops at the first difference, so why names that one, counted from 0; the far questions are
    // then skipped as well.
    for (int i = 0; i < Occurrences && same; ++i, o = w.GetNextDatumW(o + 1)) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (DayOf(t) != int64_t(o.GetValue())) {
            why = "occurrence " + std::to_string(i);
            same = false;
        }
    }
    icalrecur_iterator_free(it);
    const std::vector<XDatum> days = FarDays();
    for (int i = 0; i < 200 && same; ++i) {
        icalrecur_iterator* f = icalrecur_iterator_new(recur, IcalDate(kBegin));
        icalrecur_iterator_set_start(f, IcalDate(days[i]));
        if (DayOf(icalrecur_iterator_next(f)) != int64_t(w.GetNextDatumW(days[i]).GetValue())) {
            why = "far question " + std::to_string(i);
            same = false;
        }
        icalrecur_iterator_free(f);
    }
    return same;
}

// Keeps the items-per-second figure of every run for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class still prints the usual console lines; this override only listens in. A
        // later run of the same name replaces the earlier figure.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto c = r.counters.find("items_per_second");
            if (c != r.counters.end() && !r.error_occurred)
                rates[r.benchmark_name()] = c->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}   // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> mismatches;
    for (const Kind& k : kKinds) {
        std::string why;
        if (!SameOccurrences(k, why))
            mismatches.push_back(std::string(k.name) + ": " + why);
        // The address of the table row is kept until the benchmarks run, after this loop has
        // ended. That works because k is a reference into the static kKinds; a copy would be gone
        // by then.
        benchmark::RegisterBenchmark(("expand/ours/" + std::string(k.name)).c_str(), OursExpand, &k);
        benchmark::RegisterBenchmark(("expand/libical/" + std::string(k.name)).c_str(), IcalExpand, &k);
        benchmark::RegisterBenchmark(("far/ours/" + std::string(k.name)).c_str(), OursFar, &k);
        benchmark::RegisterBenchmark(("far/libical/" + std::string(k.name)).c_str(), IcalFar, &k);
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nRecurrence: occurrences (expand) or answers (far) per second\n");
    std::printf("%-30s %9s %9s %9s   %9s %9s %9s\n", "kind", "expand", "libical", "ratio", "far", "libical", "ratio");
    // A benchmark that was filtered out or failed has no entry and counts as 0.
    auto rate = [&](const std::string& name) {
        auto it = reporter.rates.find(name);
        return it == reporter.rates.end() ? 0.0 : it->second;
    };
    // Shortens a rate for the table: 2,500,000 becomes 2.5M, 12,345 becomes 12.3k, and 800 stays
    // 800.
    auto human = [](double r) {
        char buf[32];
        if (r >= 1e6)
            std::snprintf(buf, sizeof buf, "%.1fM", r / 1e6);
        else if (r >= 1e3)
            std::snprintf(buf, sizeof buf, "%.1fk", r / 1e3);
        else
            std::snprintf(buf, sizeof buf, "%.0f", r);
        return std::string(buf);
    };
    for (const Kind& k : kKinds) {
        const std::string n = k.name;
        const double oe = rate("expand/ours/" + n), ie = rate("expand/libical/" + n);
        const double of = rate("far/ours/" + n), iF = rate("far/libical/" + n);
        // The ratio is ours over libical, rounded to a whole number, so anything below one half
        // prints as 0x. A missing libical rate also gives 0 instead of a division by zero.
        std::printf("%-30s %9s %9s %8.0fx   %9s %9s %8.0fx\n", k.name, human(oe).c_str(), human(ie).c_str(),
                    ie > 0 ? oe / ie : 0.0, human(of).c_str(), human(iF).c_str(), iF > 0 ? of / iF : 0.0);
    }
    if (mismatches.empty()) {
        std::printf("first %d occurrences and 200 far answers: identical for every kind\n", Occurrences);
    } else {
        for (const std::string& m : mismatches)
            std::printf("DIFFERENT from libical: %s\n", m.c_str());
    }
    // Only a difference in the answers makes the exit status 1; the speeds have no influence on
    // it.
    return mismatches.empty() ? 0 : 1;
}
