#pragma once
// The calendar file the iCalendar benchmarks read: 100,000 events in the shapes calendar
// programs write (time zones, UTC and local times, all-day events, recurrence rules, alarms,
// attendees, folded descriptions with escapes), made once per program, and the import reader
// without an engine that builds every object and drops it (our parse rate), and the programs'
// main that prints their rates side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "BenchRateReporter.h"
#include "KalImportVCal.h"

namespace ics_bench {

constexpr size_t EventCount = 100000;

// Folds a content line at 75 bytes, as writers do.
inline void AppendFolded(std::string& out, const std::string& line)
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

inline std::string Two(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

inline std::string Date(int i)
{
    int day = 1 + i % 28;
    int month = 1 + (i / 28) % 12;
    int year = 2020 + (i / 336) % 8;
    return std::to_string(year) + Two(month) + Two(day);
}

// The calendar's frame up to its first event: the header lines and the time zone.
inline const char* CalendarHead()
{
    return "BEGIN:VCALENDAR\r\nPRODID:-//Example Corp//Bench Writer 1.0//EN\r\nVERSION:2.0\r\n"
           "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\n"
           "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\n"
           "TZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
           "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
           "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

// Event n of the calendar (its UID is unique for n below 1,000,000 * 1,000).
inline void AppendEvent(std::string& s, size_t n)
{
    const int i = static_cast<int>(n);
    const std::string date = Date(i);
    const int hour = 7 + i % 11;
    s += "BEGIN:VEVENT\r\n";
    s += "UID:" + std::to_string(1000000 + n) + "-" + std::to_string(i * 7919 % 100003) + "@bench.example.org\r\n";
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
    default:   // local time of a zone
        s += "DTSTART;TZID=Europe/Berlin:" + date + "T" + Two(hour) + "0000\r\n";
        s += "DTEND;TZID=Europe/Berlin:" + date + "T" + Two(hour + 1) + "0000\r\n";
        break;
    }
    if (i % 4 == 1)
        s += "RRULE:FREQ=WEEKLY;INTERVAL=" + std::to_string(1 + i % 3) +
             ";BYDAY=MO,WE,FR;COUNT=" + std::to_string(5 + i % 20) + "\r\n";
    else if (i % 4 == 2 && i % 5 != 0)
        s += "RRULE:FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20291231T235959Z\r\n";
    AppendFolded(s,
                 "SUMMARY:Meeting " + std::to_string(i) + " with the project team\\, room " + std::to_string(i % 40));
    AppendFolded(s, "DESCRIPTION:Agenda:\\n1. Status of work package " + std::to_string(i % 90) +
                        "\\n2. Risks\\; open questions\\n3. Next steps and dates for the coming weeks" +
                        std::string(i % 3 == 0 ? "\\nPlease read the attached minutes before the meeting." : ""));
    s += "LOCATION:Building " + std::to_string(i % 7) + "\\, Room " + std::to_string(100 + i % 300) + "\r\n";
    s += "ORGANIZER;CN=\"Mayer, Anna\":mailto:anna.mayer@example.org\r\n";
    if (i % 2 == 0)
        s += "ATTENDEE;CN=\"Brandt, "
             "Tom\";ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:tom.brandt@example.org\r\n";
    s += "CLASS:" + std::string(i % 9 == 0 ? "PRIVATE" : "PUBLIC") + "\r\nPRIORITY:" + std::to_string(i % 10) + "\r\n";
    s += "STATUS:CONFIRMED\r\nTRANSP:OPAQUE\r\n";
    if (i % 3 == 0)
        s += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
    s += "END:VEVENT\r\n";
}

inline const std::string& Calendar()
{
    static const std::string text = [] {
        std::string s;
        s.reserve(EventCount * 700);
        s += CalendarHead();
        for (size_t n = 0; n < EventCount; ++n)
            AppendEvent(s, n);
        s += "END:VCALENDAR\r\n";
        return s;
    }();
    return text;
}

inline void Report(benchmark::State& state)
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

// The benchmark program's main: the calendar's size, the benchmarks, then the named ones'
// rates beside the reference's.
inline int RunBeside(int argc, char** argv, const char* reference, std::initializer_list<const char*> names)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("%zu events, %zu bytes (%.1f bytes per event)\n", EventCount, Calendar().size(),
                double(Calendar().size()) / double(EventCount));
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintBeside(reference, names);
    benchmark::Shutdown();
    return 0;
}

}   // namespace ics_bench
