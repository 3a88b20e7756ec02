// The table browse window's data side over a table of 1,000,000 records: showing the first
// page, jumping to the last page and scrolling one page on from the first. Cells are fetched
// on demand (one record read per cell the page shows), so the three should cost about the
// same; the goal is the last page at most twice the first page's time.
//
// Each round makes a fresh grid (no texts kept from an earlier round) and measures the three
// in turns, in a rotating order, so that none always meets a colder cache. 7 rounds; min,
// median and max per kind are printed, and the median ratio last/first.
#include "BenchDataFolder.h"
#include "BrowseGrid.h"
#include "StoreBrowseRecords.h"
#include "TableBrowseModel.h"

#include "DataBase.h"
#include "FieldTypes.h"
#include "FileSet.h"
#include "Table.h"
#include "TableZugriff.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long Records = 1000000;
constexpr int PageRows = 30;   // rows a 400-pixel grid shows
constexpr int Rounds = 7;
constexpr long Table = 60;

struct Database {
    std::unique_ptr<BenchDataFolder> data;
    FileSet* fs = nullptr;
};
Database g;

void Build()
{
    BenchDataOptions options;
    options.cacheBytes = 0;
    options.transactionMode = 0;
    g.data = std::make_unique<BenchDataFolder>("tidora_browse_bench", options);
    if (!(g.fs = DataBase::GetFileset(30)))
        std::abort();
    TableInfo::Definition d;
    d.table = Table;
    d.name = "Customers";
    d.fields = {{1, FieldType::Long, 4, "Number"},  {2, FieldType::String, 30, "Name"},
                {3, FieldType::String, 20, "City"}, {4, FieldType::Long, 4, "Balance"},
                {5, FieldType::Date32, 4, "Since"}, {6, FieldType::Int, 2, "Group"}};
    d.primary = {1};
    if (!g.fs->DefineTable(d))
        std::abort();
    auto start = Clock::now();
    const long block = 100000;
    for (long from = 1; from <= Records; from += block) {
        DataBase::beginsubtransaction(0);
        for (long id = from; id < from + block && id <= Records; ++id) {
            int32_t key = int32_t(id);
            ::Table* row = g.fs->NewTable(Table, &key);
            (*row)(2) << "Customer " + std::to_string(id);
            (*row)(3) << (id % 2 ? "Bremen" : "Hamburg");
            row->SetInteger(4, id * 7 % 100000);
            (*row)(5) << "01.02.2020";
            row->SetInteger(6, id % 50);
            if (row->save() != 0)
                std::abort();
            g.fs->FreeTable(row);
        }
        if (DataBase::endsubtransaction() != 0)
            std::abort();
    }
    std::printf("built %ld records in %.1f s\n", Records, std::chrono::duration<double>(Clock::now() - start).count());
}

// Shows rows first .. first + PageRows - 1 (within the grid) as painting would: every cell.
double ShowPage(TableBrowseModel& model, GridModelBrowseGrid& grid, int first)
{
    auto start = Clock::now();
    int last = std::min(first + PageRows - 1, grid.model.Rows() - 1);
    for (int row = first; row <= last; ++row)
        for (int column = 0; column < grid.model.Columns(); ++column)
            if (!grid.model.HasText(column, row))
                model.SupplyText(column, row);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
    std::vector<double> first, last, next;
};
Figures g_figures;

void Pages(benchmark::State& state)
{
    for (auto _ : state) {
        double total = 0;
        for (int round = 0; round < Rounds; ++round) {
            StoreBrowseRecords records(g.fs, nullptr, Table);
            GridModelBrowseGrid grid;
            TableBrowseModel model(records, grid);
            double fill = 0;
            {
                auto start = Clock::now();
                model.Fill();
                fill = std::chrono::duration<double>(Clock::now() - start).count();
            }
            int lastPage = model.NewRow() - PageRows + 1;
            // Rotate the order of the three in each round.
            for (int k = 0; k < 3; ++k) {
                switch ((round + k) % 3) {
                case 0: {
                    double t = fill + ShowPage(model, grid, 1);
                    g_figures.first.push_back(t);
                    total += t;
                    break;
                }
                case 1: {
                    double t = ShowPage(model, grid, lastPage);
                    g_figures.last.push_back(t);
                    total += t;
                    break;
                }
                case 2: {
                    // One page on from the first page (the first page is shown already when the
                    // order put it before; its cells are then not read again).
                    double t = ShowPage(model, grid, 1 + PageRows);
                    g_figures.next.push_back(t);
                    total += t;
                    break;
                }
                }
            }
            if (model.Count() != Records)
                std::abort();
        }
        state.SetIterationTime(total);
    }
}
BENCHMARK(Pages)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void Print(const char* name, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("  %-34s min %7.3f ms   median %7.3f ms   max %7.3f ms\n", name, v.front() * 1e3, v[v.size() / 2] * 1e3,
                v.back() * 1e3);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}   // namespace

int main(int argc, char** argv)
{
    Build();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nTable browse window, data side, %ld records, %d rows x 8 columns a page, %d rounds:\n", Records,
                PageRows, Rounds);
    Print("first page (fill and show)", g_figures.first);
    Print("last page (jump and show)", g_figures.last);
    Print("one page on from the first", g_figures.next);
    double ratio = Median(g_figures.last) / Median(g_figures.first);
    std::printf("  last page / first page (medians): %.2f  (goal: at most 2: %s)\n", ratio,
                ratio <= 2.0 ? "met" : "NOT met");
    g.fs = nullptr;
    g.data.reset();
    return 0;
}
