// iCalendar import throughput: the generated calendar of 100,000 events of the parse benchmark
// (ical_parse_bench: time zones, UTC and local times, all-day events, recurrence rules, alarms,
// attendees, folded descriptions) imported into the calendar engine's store on a fresh data
// folder (KalImportVCal over KalImportEngineKalender: identity by UID, objects, reminders,
// calendar, one save per object), beside the reader alone on the same bytes (every object
// built, nothing stored: our parse rate). At the end the rates are printed side by side with
// the import's share of the parse rate (goal: at least one half). The rates are of the wall-clock
// time (the import waits for the store's writes).
//
// The calendar text is made exactly as the parse benchmark makes it, so the figures of the two
// programs stand for the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DataBase.h"
#include "FileManager.h"
#include "KalImportEngineKalender.h"
#include "KalImportVCal.h"
#include "KalPassword.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"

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

// The reader without an engine, as in the parse benchmark: every object built, then dropped.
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

void BM_Parse(benchmark::State& state)
{
    const std::string& text = Calendar();
    for (auto _ : state) {
        CountingReader reader;
        String result = reader.ImportData(text.data(), text.size());
        if (result.Length() || reader.built != EventCount) {
            state.SkipWithError(result.Length() ? result.GetS() : "not every event was built");
            return;
        }
    }
    Report(state);
}

// The adapter, counting the objects the engine stored.
class CountingEngine : public KalImportEngineKalender {
public:
    using KalImportEngineKalender::KalImportEngineKalender;
    size_t saved = 0;
    int SaveObject(KalObjectType kind, OmbraObject& object) override
    {
        const int result = KalImportEngineKalender::SaveObject(kind, object);
        saved += result ? 1 : 0;
        return result;
    }
};

// A started database on a fresh data folder with the calendar data (one login, one calendar).
class Store {
public:
    explicit Store(const std::string& folder) : m_folder(folder)
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder, ec);
        m_fm = std::make_unique<FileManager>();
        for (int kind = 0; kind < 3; ++kind)
            FileManager::enterpfad(kind, folder.c_str());
        m_mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
        m_db = std::make_unique<DataBase>();
        DataBase::UseTransManager = 0;
        FileSet* fs = DataBase::InitTM(1, 1) == 0 ? DataBase::GetFileset(30) : nullptr;
        if (!fs || OmbraKalender::CreateDatabase(fs, "admin", "Bench-Admin-1", "Office", nullptr, &m_kal) != 0)
            return;
        m_engine = std::make_unique<OmbraKalender>(fs);
        if (!m_engine->IsReady() || !m_engine->Login("admin", "Bench-Admin-1"))
            m_engine.reset();
    }
    ~Store()
    {
        m_engine.reset();
        m_db.reset();
        m_mv.reset();
        m_fm.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    OmbraKalender* Engine() const { return m_engine.get(); }
    int32_t Calendar() const { return m_kal; }

private:
    std::string m_folder;
    std::unique_ptr<FileManager> m_fm;
    std::unique_ptr<MemVerwalt> m_mv;
    std::unique_ptr<DataBase> m_db;
    std::unique_ptr<OmbraKalender> m_engine;
    int32_t m_kal = 0;
};

// state.range(0): 1 runs the whole import in one transaction of the caller (LockTables), 0
// lets every object's save be a transaction of its own (as the client's import does).
void BM_Import(benchmark::State& state)
{
    const std::string& text = Calendar();
    const std::string folder = (std::filesystem::temp_directory_path() / "tidora_ical_import_bench").string();
    KalPassword::SetIterations(1000);   // the store's set-up is not measured
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<Store>(folder);
        if (!store->Engine()) {
            state.SkipWithError("the calendar store does not start");
            return;
        }
        state.ResumeTiming();
        CountingEngine engine(*store->Engine());
        KalImportVCal reader(&engine, store->Calendar());
        if (state.range(0))
            store->Engine()->LockTables(0);
        String result = reader.ImportData(text.data(), text.size());
        if (state.range(0))
            store->Engine()->UnLockTables();
        if (result.Length() || engine.saved != EventCount) {
            state.SkipWithError(result.Length() ? result.GetS() : "not every event was stored");
            return;
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    Report(state);
}

BENCHMARK(BM_Parse)->Name("parse")->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Import)->Name("import")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Import)->Name("import-one-transaction")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
    const auto parse = reporter.rates.find("parse");
    std::printf("\n%-24s %12s %10s %12s\n", "", "events/s", "MB/s", "x parse");
    for (const char* name : {"parse", "import", "import-one-transaction"}) {
        const auto it = reporter.rates.find(name);
        if (it == reporter.rates.end())
            continue;
        const double ratio = parse != reporter.rates.end() ? it->second.first / parse->second.first : 0.0;
        std::printf("%-24s %12.0f %10.1f %12.2f\n", name, it->second.second, it->second.first / 1e6, ratio);
    }
    benchmark::Shutdown();
    return 0;
}
