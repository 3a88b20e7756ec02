// The calendar engine's search on calendar data of 100,000 appointments over ten years in ten
// calendars (about 27 a day, every tenth a weekly series of twelve weeks, one in a hundred
// with the word "budget" in its text; office hours 8-12 and 13-17 Monday to Friday; the
// appointments start at 8, 9, 10, 13, 14 or 15 o'clock, so 11-12 and 16-17 stay free):
//   FreeText  a text search for "budget" over all ten calendars from the first day, every hit
//             taken (StartSearch and WeiterSuchen until the end)
//   FreeTime  the free times of 30 minutes common to all ten calendars in one month (the
//             steps of WeiterSuchen until a month is covered)
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "KalObjectDb.h"
#include "KalPassword.h"
#include "KalSearch.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long Objects = 100000;
constexpr int Calendars = 10;

// Has to be set before the first call of S(), because the Store constructor takes its database
// paths from it.
std::string g_folder;

// Holds the database and the engine for both benchmarks. Members are destroyed in reverse order,
// so the engine goes before the managers and the DataBase it works on. The constructor sets paths
// and cache size before InitTM, then creates the calendars, writes the appointments and logs in; a
// failing step aborts.
struct Store {
    FileManager fm;
    MemVerwalt mv{2000000, 4000000, 8000000};
    DataBase db;
    FileSet* fs = nullptr;
    std::unique_ptr<OmbraKalender> engine;
    int32_t kal[Calendars] = {};
    XDatum first, month;

    Store()
    {
        FileManager::enterpfad(0, g_folder.c_str());
        FileManager::enterpfad(1, g_folder.c_str());
        DataBase::SetCacheSize(256L << 20);
        if (DataBase::InitTM(1, 1) != 0)
            std::abort();
        fs = DataBase::GetFileset(30);
        KalPassword::SetIterations(1000);
        if (OmbraKalender::CreateDatabase(fs, "admin", "bench", "Calendar 0", nullptr, &kal[0]) != 0)
            std::abort();
        engine = std::make_unique<OmbraKalender>(fs);
        for (int i = 0; i < Calendars; ++i) {
            // Calendar 0 already exists from CreateDatabase, so its record is taken over and saved
            // again with name and office hours. The other nine get a new id of their own.
            OmbraBenutzer c;
            if (i == 0)
                c.CopyFrom(*engine->GetBenutzer(kal[0]));
            else
                c.SetId(engine->GetNextId(1));
            c.SetText(("Calendar " + std::to_string(i)).c_str());
            for (int wd = 0; wd < 5; ++wd)
                c.SetArbeitszeit(XDatum(), XDatum(), wd, XTime(8, 0), XTime(12, 0), XTime(13, 0), XTime(17, 0));
            if (engine->SaveBenutzer(&c) != 0)
                std::abort();
            kal[i] = c.GetId();
        }
        const int days = 3650;
        first = XDatum(1, 1, 2020);
        // Starts the free time search halfway through the data, 1825 days in, on 30 December 2024.
        // Series begun in the twelve weeks before still reach into that month.
        month = first + days / 2;
        int32_t id = 1000;
        for (long i = 0; i < Objects;) {
            if (DataBase::beginsubtransaction(0) != 0)
                std::abort();
            // Groups 5000 writes in one transaction, 20 in total. Only this inner loop advances i;
            // the outer one just opens the next batch.
            for (long end = std::min(Objects, i + 5000); i < end; ++i) {
                // Multiplies before dividing, since i / Objects alone would be 0 in whole numbers.
                // i = 50,000 gives day 1825, and the last, 99,999, gives day 3649.
                XDatum day = first + int(i * days / Objects);
                // Gives 1000 texts with the word. Their i ends in 3, so they are all single
                // appointments, not series, and all belong to kal[3].
                std::string text = i % 100 == 3 ? "quarterly budget " + std::to_string(i) : "appointment";
                std::unique_ptr<OmbraTermin> t;
                if (i % 10 == 0) {
                    auto w = std::make_unique<OmbraTerminW>();
                    w->SetTypW(2);
                    w->SetParamW(0, 1);
                    // Sets one of the bits 0 to 4, moving on with each series: i = 0 gives 1, i =
                    // 10 gives 2, i = 40 gives 16, and i = 50 starts again at 1.
                    w->SetParamW(1, 1 << ((i / 10) % 5));
                    w->SetBeginW(day);
                    w->SetEndW(day + 7 * 12);
                    t = std::move(w);
                } else {
                    t = std::make_unique<OmbraTermin>();
                    t->SetDatum(day);
                }
                static const int hours[6] = {8, 9, 10, 13, 14, 15};
                t->SetVon(XTime(hours[i % 6], 0));
                t->SetBis(XTime(hours[i % 6] + 1, 0));
                t->SetText(text.c_str());
                // The objects go straight to KalObjectDb and not through the engine's SaveObject,
                // so their ids are handed out here, 1000 to 100,999.
                t->SetId(id++, 0);
                t->GetIdList().AddId(kal[i % Calendars]);
                if (KalObjectDb::Write(fs, *t) != 0)
                    std::abort();
            }
            if (DataBase::endsubtransaction() != 0)
                std::abort();
        }
        engine->LoadBenutzerKal();
        if (engine->Login("admin", "bench") != 1)
            std::abort();
    }
};

// Builds the Store on the first call and returns the same one afterwards. main makes that first
// call, which keeps the building time out of the benchmarks.
Store& S()
{
    static Store s;
    return s;
}

void FreeText(benchmark::State& state)
{
    Store& s = S();
    long hits = 0;
    for (auto _ : state) {
        // Each iteration needs a fresh query because WeiterSuchen moves the search forward in the
        // object itself.
        KalSearch q(10, 0, 0);
        q.What = 0;
        q.From = s.first;
        // The stored word is in lower case, so the hits depend on the search ignoring case.
        q.Text = "BUDGET";
        for (int32_t id : s.kal)
            q.Kals.AddId(id);
        if (s.engine->StartSearch(q) != 0)
            std::abort();
        hits = 0;
        while (auto hit = s.engine->WeiterSuchen(q))
            ++hits;
    }
    state.counters["hits"] = double(hits);
    // The library multiplies this value by the iterations and divides by the time: searches of 50
    // ms each show 2,000,000 objects/s.
    state.counters["objects/s"] = benchmark::Counter(double(Objects), benchmark::Counter::kIsIterationInvariantRate);
}

void FreeTime(benchmark::State& state)
{
    Store& s = S();
    long slots = 0;
    for (auto _ : state) {
        KalSearch q(10, 0, 1);
        q.What = 10;
        q.From = s.month;
        q.FreeDuration = 30;
        for (int32_t id : s.kal)
            q.Kals.AddId(id);
        if (s.engine->StartSearch(q) != 0)
            std::abort();
        XDatum end = s.month + 30;
        slots = 0;
        // WeiterSuchen advances q.From, which ends the loop once the 30 days are covered. It also
        // ends when nothing more is found or when a slot lies on or after the end day; that slot
        // is not counted.
        while (q.From < end) {
            auto hit = s.engine->WeiterSuchen(q);
            if (!hit)
                break;
            // The cast is unchecked and relies on this kind of search returning its free times as
            // OmbraTermin objects.
            if (static_cast<OmbraTermin&>(*hit).GetDatum() >= end)
                break;
            ++slots;
        }
    }
    state.counters["slots"] = double(slots);
}

}   // namespace

int main(int argc, char** argv)
{
    // The process id keeps runs at the same time apart, and remove_all clears what an earlier
    // process with the same id may have left.
    g_folder = (std::filesystem::temp_directory_path() / ("tidora_search_bench_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(g_folder);
    std::filesystem::create_directories(g_folder);
    {
        auto start = Clock::now();
        S();
        std::printf("calendar data of 100,000 appointments in 10 calendars made in %.1f s\n",
                    std::chrono::duration<double>(Clock::now() - start).count());
    }
    benchmark::RegisterBenchmark("FreeText100k", FreeText)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FreeTime10CalendarsMonth", FreeTime)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The static Store outlives main, so the engine is released by hand before its folder is
    // deleted.
    S().engine.reset();
    std::filesystem::remove_all(g_folder);
    return 0;
}
