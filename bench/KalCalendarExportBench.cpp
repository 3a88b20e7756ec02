// The export of the whole calendar ("Complete calendar") from calendar data of 100,000 objects
// (four calendars, 10% recurring), through the command's export core (KalExportCalendar: the
// rows selected, each object loaded, checked and written), beside the reference: the engine
// reading the same rows (select tables 4 to 6, Load each) plus KalExportVCal writing the loaded
// objects from memory into a file. Both export every calendar with private entries, iCalendar,
// to the same folder. The two sides alternate for the rounds (at least 5; BENCH_ROUNDS sets
// more) and print min / median / max; the goal is an export core at most 1.2 times the
// reference (median over median).
#include "BenchDataFolder.h"
#include "BenchFigures.h"
#include "DataBase.h"
#include "FileManager.h"
#include "KalBenchCalendarData.h"
#include "KalCalendarExport.h"
#include "KalExportVCal.h"
#include "KalSchema.h"
#include "Select.h"
#include "Table.h"
#include "TableZugriff.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr long kObjects = 100000;

// The reference: read every row of the three tables into objects, then write them all.
long ReadThenWrite(OmbraKalender& engine, const std::string& path)
{
    FileSet* fs = engine.GetFileSet();
    std::vector<std::unique_ptr<OmbraObject>> objects;
    objects.reserve(size_t(kObjects));
    if (DataBase::beginsubtransaction(1) != 0)
        std::abort();
    for (long table : {long(KalTable::Appointment), long(KalTable::Event), long(KalTable::Task)}) {
        std::unique_ptr<Select> rows(fs->SelectTables(table, static_cast<TBed*>(nullptr)));
        if (!rows)
            std::abort();
        for (long i = 0; i < rows->GetCount(); ++i) {
            Table* row = rows->GetTable(i);
            int kind = 0;
            (*row)(KalObjectField::Kind) >> kind;
            auto o = engine.CreateObject(kind);
            if (!o || o->Load(fs, row) != 0)
                std::abort();
            fs->FreeTable(row);
            objects.push_back(std::move(o));
        }
    }
    DataBase::endsubtransaction();
    KalExportVCal writer;
    String uniqueId = engine.GetKalUniqueId();
    if (!writer.OpenFile(path.c_str(), 2))
        std::abort();
    for (const auto& o : objects)
        if (!writer.WriteObject(*o, o->GetIdList()[0], uniqueId, 0))
            std::abort();
    if (!writer.CloseFile())
        std::abort();
    return long(objects.size());
}

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int rounds = 5;
    if (const char* r = std::getenv("BENCH_ROUNDS"))
        rounds = std::max(5, std::atoi(r));
    {
        BenchDataFolder data("tidora_export_bench");
        const std::string& folder = data.Path();
        auto start = BenchClock::now();
        int32_t kal[4];
        std::unique_ptr<OmbraKalender> engine =
            MakeKalBenchData(DataBase::GetFileset(30), kObjects, XDatum(1, 1, 2020), 3650, kal);
        std::printf("calendar data of %ld objects made in %.1f s\n", kObjects, BenchSeconds(start));

        KalExportOptions options;
        options.calendars.assign(kal, kal + 4);
        options.privateEntries = 1;
        BenchFigures core, reference;
        long written = 0, read = 0;
        for (int round = 0; round < rounds; ++round) {
            auto t = BenchClock::now();
            KalExportCount count;
            if (!KalExportCalendar(*engine, options, (folder + "/core.ics").c_str(), 2, &count))
                std::abort();
            core.Add(BenchSeconds(t));
            written = count.written;
            t = BenchClock::now();
            read = ReadThenWrite(*engine, folder + "/reference.ics");
            reference.Add(BenchSeconds(t));
        }
        std::printf("\n%-44s %9s %9s %9s\n", "export of the whole calendar (s)", "min", "median", "max");
        std::printf("%-44s %9.3f %9.3f %9.3f   (%ld objects written)\n", "export core (KalExportCalendar)", core.Min(),
                    core.Median(), core.Max(), written);
        std::printf("%-44s %9.3f %9.3f %9.3f   (%ld objects read)\n", "reference (select, Load each, write)",
                    reference.Min(), reference.Median(), reference.Max(), read);
        std::printf("ratio of the medians: %.2f (goal: at most 1.2), %d rounds, alternating\n",
                    core.Median() / reference.Median(), rounds);
        std::printf("file sizes: core %ju bytes, reference %ju bytes\n",
                    uintmax_t(std::filesystem::file_size(folder + "/core.ics")),
                    uintmax_t(std::filesystem::file_size(folder + "/reference.ics")));
    }
    benchmark::Shutdown();
    return 0;
}
