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
#include <map>
#include <string>
#include <vector>

#include "KalImportVCal.h"

namespace {

constexpr size_t EventCount = 100000;

// Folds a content line at 75 bytes, as writers do.
void AppendFolded(std::string& out, const std::string& line)
{
    size_t pos = 0;
    size_t width = 75;
    while (line.size() - pos > width) {
        out.append(line, pos, width);
        out += "\r\n ";
        pos += width;
        width = 74;
    }
    out.append(line, pos, std::string::npos);
    out += "\r\n";
}

std::string Two(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string Date(int i)
{
    int day = 1 + i % 28;
    int month = 1 + (i / 28) % 12;
    int year = 2020 + (i / 336) % 8;
    return std::to_string(year) + Two(month) + Two(day);
}

const std::string& Calendar()
{
    static const std::string text = [] {
        std::string s;
        s.reserve(EventCount * 700);
        s += "BEGIN:VCALENDAR\r\nPRODID:-//Example Corp//Bench Writer 1.0//EN\r\nVERSION:2.0\r\n"
             "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\n"
             "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\n"
             "TZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
             "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
             "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
        for (size_t n = 0; n < EventCount; ++n) {
            const int i = static_cast<int>(n);
            const std::string date = Date(i);
            const int hour = 7 + i % 11;
            s += "BEGIN:VEVENT\r\n";
            s += "UID:" + std::to_string(1000000 + i) + "-" + std::to_string(i * 7919 % 100003) + "@bench.example.org\r\n";
            s += "DTSTAMP:20240301T" + Two(i % 24) + Two(i % 60) + "00Z\r\n";
            s += "CREATED:20240101T080000Z\r\nLAST-MODIFIED:20240215T" + Two(i % 24) + "3000Z\r\n";
            s += "SEQUENCE:" + std::to_string(i % 4) + "\r\n";
            switch (i % 5) {
            case 0:   // all-day
                s += "DTSTART;VALUE=DATE:" + date + "\r\nDTEND;VALUE=DATE:" + Date(i + 1) + "\r\n";
                break;
            case 1:   // UTC
                s += "DTSTART:" + date + "T" + Two(hour) + "0000Z\r\nDTEND:" + date + "T" + Two(hour + 1) + "3000Z\r\n";
                break;
            default:  // local time of a zone
                s += "DTSTART;TZID=Europe/Berlin:" + date + "T" + Two(hour) + "0000\r\n";
                s += "DTEND;TZID=Europe/Berlin:" + date + "T" + Two(hour + 1) + "0000\r\n";
                break;
            }
            if (i % 4 == 1)
                s += "RRULE:FREQ=WEEKLY;INTERVAL=" + std::to_string(1 + i % 3) + ";BYDAY=MO,WE,FR;COUNT=" + std::to_string(5 + i % 20) + "\r\n";
            else if (i % 4 == 2 && i % 5 != 0)
                s += "RRULE:FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20291231T235959Z\r\n";
            AppendFolded(s, "SUMMARY:Meeting " + std::to_string(i) + " with the project team\\, room " + std::to_string(i % 40));
            AppendFolded(s, "DESCRIPTION:Agenda:\\n1. Status of work package " + std::to_string(i % 90)
                                + "\\n2. Risks\\; open questions\\n3. Next steps and dates for the coming weeks"
                                + std::string(i % 3 == 0 ? "\\nPlease read the attached minutes before the meeting." : ""));
            s += "LOCATION:Building " + std::to_string(i % 7) + "\\, Room " + std::to_string(100 + i % 300) + "\r\n";
            s += "ORGANIZER;CN=\"Mayer, Anna\":mailto:anna.mayer@example.org\r\n";
            if (i % 2 == 0)
                s += "ATTENDEE;CN=\"Brandt, Tom\";ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:tom.brandt@example.org\r\n";
            s += "CLASS:" + std::string(i % 9 == 0 ? "PRIVATE" : "PUBLIC") + "\r\nPRIORITY:" + std::to_string(i % 10) + "\r\n";
            s += "STATUS:CONFIRMED\r\nTRANSP:OPAQUE\r\n";
            if (i % 3 == 0)
                s += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
            s += "END:VEVENT\r\n";
        }
        s += "END:VCALENDAR\r\n";
        return s;
    }();
    return text;
}

void Report(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(EventCount));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Calendar().size()));
}

// The import reader without an engine: every VEVENT is read, its values parsed and its object
// built (kind, text, note, dates and times, recurrence), then dropped.
class CountingReader : public KalImportVCal {
public:
    CountingReader() : KalImportVCal(nullptr, 1) {}
    size_t built = 0;

protected:
    String ImportObject(ComponentProperties& p) override
    {
        std::unique_ptr<OmbraObject> object;
        KalObjectType kind = KalObjectTermin;
        String error;
        if (BuildObject(p, object, kind, error) == KalStepDone)
            ++built;
        return error;
    }
};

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

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            const auto bytes = run.counters.find("bytes_per_second");
            const auto items = run.counters.find("items_per_second");
            if (bytes != run.counters.end() && items != run.counters.end())
                rates[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = {double(bytes->second),
                                                                                        double(items->second)};
        }
    }
    std::map<std::string, std::pair<double, double>> rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("%zu events, %zu bytes (%.1f bytes per event)\n", EventCount, Calendar().size(),
                double(Calendar().size()) / double(EventCount));
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto library = reporter.rates.find("library");
    std::printf("\n%-12s %12s %10s %12s\n", "", "events/s", "MB/s", "x library");
    for (const char* name : {"reader", "reader-file", "library"}) {
        const auto it = reporter.rates.find(name);
        if (it == reporter.rates.end())
            continue;
        const double ratio = library != reporter.rates.end() ? it->second.first / library->second.first : 0.0;
        std::printf("%-12s %12.0f %10.1f %12.2f\n", name, it->second.second, it->second.first / 1e6, ratio);
    }
    benchmark::Shutdown();
    return 0;
}
