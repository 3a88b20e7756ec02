// The calendar engine's day lists and a save, on calendar data of 10,000 and of 100,000
// objects with the same density (about 27 objects a day over one and over ten years, four
// calendars, 10% recurring series of bounded length), so that the two sizes differ only in
// the size of the tables:
//   GetTermine  the appointments of one day (single ones and the series' occurrences)
//   GetAufgaben the tasks of one day (without the overdue ones)
//   GetEreignisse the events of one day
//   SaveObject  one changed appointment stored (one committed, flushed transaction)
// The goal: a day list at 100,000 objects costs at most 1.5 times what it costs at 10,000.
// The table with both sizes and the ratio is printed at the end.
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "KalBenchCalendarData.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string g_folder;
std::map<std::string, std::map<long, double>> g_results;   // work -> size -> microseconds

struct DataSet {
    FileSet* fs = nullptr;
    std::unique_ptr<OmbraKalender> engine;
    XDatum first, query;
    int32_t sampleId = 0;
};

struct Store {
    FileManager fm;
    MemVerwalt mv{2000000, 4000000, 8000000};
    DataBase db;
    std::map<long, DataSet> sets;
    Store()
    {
        FileManager::enterpfad(0, g_folder.c_str());
        FileManager::enterpfad(1, g_folder.c_str());
        DataBase::SetCacheSize(256L << 20);
        if (DataBase::InitTM(1, 1) != 0)
            std::abort();
    }
};

Store& S()
{
    static Store s;
    return s;
}

// Fills a file set with n objects over n / 10,000 years.
DataSet& Set(long n)
{
    auto it = S().sets.find(n);
    if (it != S().sets.end())
        return it->second;
    DataSet& d = S().sets[n];
    d.fs = DataBase::GetFileset(n == 100000 ? 30 : 31);
    const int years = int(n / 10000);
    const int days = years * 365;
    d.first = XDatum(1, 1, 2020);
    // The middle of the range, on a Wednesday in both sizes.
    d.query = d.first + days / 2;
    while (d.query.GetDayOfWeek() != 2)
        d.query += 1;
    int32_t kal[4];
    d.engine = MakeKalBenchData(d.fs, n, d.first, days, kal, [&d](long i, XDatum day, const OmbraObject& o) {
        if (day == d.query && i % 10 == 1 && d.sampleId == 0)
            d.sampleId = o.GetId();
    });
    d.engine->SetDatum(d.query);
    return d;
}

template <class F>
void Run(benchmark::State& state, const char* work, F f)
{
    DataSet& d = Set(state.range(0));
    long items = 0;
    auto start = Clock::now();
    long iterations = 0;
    for (auto _ : state) {
        items = f(d);
        ++iterations;
    }
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(iterations);
    g_results[work][state.range(0)] = us;
    state.counters["objects"] = double(items);
}

void Termine(benchmark::State& state)
{
    Run(state, "GetTermine (one day)", [](DataSet& d) { return long(d.engine->GetTermine(d.query).size()); });
}

void Aufgaben(benchmark::State& state)
{
    Run(state, "GetAufgaben (one day)", [](DataSet& d) { return long(d.engine->GetAufgaben(d.query, 0).size()); });
}

void Ereignisse(benchmark::State& state)
{
    Run(state, "GetEreignisse (one day)", [](DataSet& d) { return long(d.engine->GetEreignisse(d.query).size()); });
}

void Save(benchmark::State& state)
{
    Run(state, "SaveObject (one appointment)", [](DataSet& d) {
        static int round = 0;
        auto o = d.engine->GetObjectById(d.sampleId);
        auto* t = dynamic_cast<OmbraTermin*>(o.get());
        if (!t)
            std::abort();
        t->SetText(("appointment " + std::to_string(++round)).c_str());
        if (d.engine->SaveObject(t) != 0)
            std::abort();
        return 1L;
    });
}

}   // namespace

int main(int argc, char** argv)
{
    g_folder =
        (std::filesystem::temp_directory_path() / ("tidora_calendar_bench_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(g_folder);
    std::filesystem::create_directories(g_folder);
    {
        auto start = Clock::now();
        Set(10000);
        Set(100000);
        std::printf("calendar data of 10,000 and 100,000 objects made in %.1f s\n",
                    std::chrono::duration<double>(Clock::now() - start).count());
    }
    for (auto f : {std::make_pair("GetTermine", Termine), std::make_pair("GetAufgaben", Aufgaben),
                   std::make_pair("GetEreignisse", Ereignisse), std::make_pair("SaveObject", Save)})
        benchmark::RegisterBenchmark(f.first, f.second)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-32s %14s %14s %8s\n", "work", "10,000 (us)", "100,000 (us)", "ratio");
    for (const auto& r : g_results) {
        double a = r.second.count(10000) ? r.second.at(10000) : 0, b = r.second.count(100000) ? r.second.at(100000) : 0;
        std::printf("%-32s %14.1f %14.1f %8.2f\n", r.first.c_str(), a, b, a > 0 ? b / a : 0.0);
    }
    std::printf("(goal for the day lists: ratio at most 1.5)\n");
    S().sets.clear();
    std::filesystem::remove_all(g_folder);
    return 0;
}
