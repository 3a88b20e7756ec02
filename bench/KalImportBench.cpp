// iCalendar import throughput: the generated calendar of 100,000 events of the parse benchmark
// (ical_parse_bench: time zones, UTC and local times, all-day events, recurrence rules, alarms,
// attendees, folded descriptions) imported into the calendar engine's store on a fresh data
// folder (KalImportVCal over KalImportEngineKalender: identity by UID, objects, reminders,
// calendar, one save per object), beside the reader alone on the same bytes (every object
// built, nothing stored: our parse rate). At the end the rates are printed side by side with
// the import's share of the parse rate (goal: at least one half). The rates are of the wall-clock
// time (the import waits for the store's writes). The import in one transaction runs twice: as
// the reader does it for an input of this size (reading ahead on a second thread while the
// caller's thread stores) and with reading and storing on one thread.
//
// The calendar text and the engine-less reader are the parse benchmark's (IcsBenchCalendar.h),
// so the figures of the two programs stand for the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "DataBase.h"
#include "FileManager.h"
#include "KalImportEngineKalender.h"
#include "IcsBenchCalendar.h"
#include "KalImportVCal.h"
#include "KalPassword.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"

namespace {

using ics_bench::Calendar;
using ics_bench::CountingReader;
using ics_bench::EventCount;
using ics_bench::Report;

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
// state.range(1): 1 lets the reader read ahead on a second thread (as it does for an input of
// this size), 0 reads and imports on the caller's thread alone.
void BM_Import(benchmark::State& state)
{
    const std::string& text = Calendar();
    // A folder of this process, so that two runs at once do not share it.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("tidora_ical_import_bench_" + std::to_string(getpid()))).string();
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
        reader.readAhead = int(state.range(1));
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
BENCHMARK(BM_Import)->Name("import")->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Import)->Name("import-one-transaction")->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Import)->Name("import-one-transaction-one-thread")->Args({1, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return ics_bench::RunBeside(argc, argv, "parse", {"parse", "import", "import-one-transaction", "import-one-transaction-one-thread"});
}
