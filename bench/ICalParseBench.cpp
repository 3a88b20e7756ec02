// iCalendar parse throughput: a generated calendar of 100,000 events in the shapes calendar
// programs write (time zones, UTC and local times, all-day events, recurrence rules, alarms,
// attendees, folded descriptions with escapes) read by the import reader (content lines,
// components, values, rules and the objects built from them, nothing stored), beside the
// iCalendar library parsing the same bytes into its component tree. At the end the rates are
// printed side by side with their ratio to the library's.
#include <benchmark/benchmark.h>

#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "IcsBenchCalendar.h"
#include "KalImportVCal.h"

namespace {

using ics_bench::Calendar;
using ics_bench::CountingReader;
using ics_bench::EventCount;
using ics_bench::Report;

void BM_Reader(benchmark::State& state)
{
    const std::string& text = Calendar();
    for (auto _ : state) {
        CountingReader reader;
        String result = reader.ImportData(text.data(), text.size());
        if (result.Length() || reader.built != EventCount) {
            state.SkipWithError(result.Length() ? result.GetS() : "not every event was built");
            return;
        }
        benchmark::DoNotOptimize(reader.built);
    }
    Report(state);
}

void BM_Reader_File(benchmark::State& state)
{
    const std::string& text = Calendar();
    const std::string path = "/tmp/ical_parse_bench.ics";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::fclose(f);
    for (auto _ : state) {
        CountingReader reader;
        String result = reader.ImportFile(path.c_str());
        if (result.Length() || reader.built != EventCount) {
            state.SkipWithError(result.Length() ? result.GetS() : "not every event was built");
            return;
        }
    }
    std::remove(path.c_str());
    Report(state);
}

void BM_Library(benchmark::State& state)
{
    const std::string& text = Calendar();
    for (auto _ : state) {
        icalcomponent* calendar = icalparser_parse_string(text.c_str());
        size_t events = 0;
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            ++events;
        icalcomponent_free(calendar);
        if (events != EventCount) {
            state.SkipWithError("the library did not find every event");
            return;
        }
    }
    Report(state);
}

BENCHMARK(BM_Reader)->Name("reader")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Reader_File)->Name("reader-file")->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Library)->Name("library")->Unit(benchmark::kMillisecond)->MinTime(3.0);

}   // namespace

int main(int argc, char** argv)
{
    return ics_bench::RunBeside(argc, argv, "library", {"reader", "reader-file", "library"});
}
