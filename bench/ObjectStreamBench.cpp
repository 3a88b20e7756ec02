// Object stream throughput: 1,000,000 mixed calendar objects (all six classes, with texts,
// notes, reminders, recurrence parts and some calendar lists, external references and reminder
// addresses) written with FillStream and read back with ReadFromStream (which builds a new
// object each time), beside a plain memcpy of the same bytes. At the end the figures are
// printed side by side with their share of the memcpy rate.
#include <benchmark/benchmark.h>

#include "BenchRateReporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KalObjectFactory.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"

namespace {

// The pool is reused in turn: 1,000,000 objects are 1003 full passes of 997 and 9 more. Only the
// pool has to be held as objects.
constexpr size_t ObjectCount = 1000000;
constexpr size_t PoolSize = 997;   // distinct objects, written round-robin

XDatum DayNumber(uint32_t value)
{
    XDatum d;
    d.SetValue(value);
    return d;
}

// Builds object number i from i alone, so every run gets the same data. The different remainders
// mix the features independently of the class, for example notes on two of three objects and
// reminders on every second one.
std::unique_ptr<OmbraObject> MakeObject(size_t i)
{
    // The factory's class numbers run from 1 to 6, so i = 0 gives class 1 and i = 5 gives class 6.
    std::unique_ptr<OmbraObject> o = KalObjectFactory::Create(static_cast<int32_t>(i % 6) + 1);
    o->SetId(static_cast<int32_t>(100000 + i), 0);
    o->SetLastModified(DayNumber(37255 + i % 400), XTime(static_cast<int>(i % 24), static_cast<int>(i % 60)));
    o->SetPrivate(i % 7 == 0);
    o->SetSeqNoChange(static_cast<int32_t>(i % 13));
    if (i % 3 != 0)
        o->SetNotiz(std::string(20 + i % 180, static_cast<char>('a' + i % 26)).c_str());
    const std::string text = "Object " + std::to_string(i) + " " + std::string(i % 140, 'x');
    const String s(text.c_str());
    const XDatum date = DayNumber(37255 + static_cast<uint32_t>(i % 700));
    // The recurring classes derive from the plain ones, so each of these three branches serves
    // both forms. What only a series has is filled in further down.
    if (auto* t = dynamic_cast<OmbraTermin*>(o.get())) {
        t->SetText(s);
        // A recurring appointment gets an empty date of its own; its start is set as the beginning
        // of the series instead.
        t->SetDatum(o->IsWiederkehrend() ? XDatum() : date);
        t->SetVon(XTime(8 + static_cast<int>(i % 8), 0));
        t->SetBis(XTime(9 + static_cast<int>(i % 8), 30));
    } else if (auto* a = dynamic_cast<OmbraAufgabe*>(o.get())) {
        a->SetText(s);
        a->SetVon(date);
        a->SetBis(date + 5);
        a->SetPrioritaet(static_cast<int>(i % 3));
    } else if (auto* e = dynamic_cast<OmbraEreignis*>(o.get())) {
        e->SetText(s);
        e->SetVon(date);
        // For a recurring event the end field holds a length in days, here 1. A plain event gets a
        // real end date two days after its start.
        e->SetBis(o->IsWiederkehrend() ? DayNumber(1) : date + 2);
    }
    // Null for the plain classes, which therefore skip this part.
    if (OmbraWiederkehrend* w = o->GetWiederkehrend()) {
        w->SetTypW(static_cast<int>(i % 7));
        w->SetParamW(0, 1);
        w->SetParamW(1, 31);
        w->SetBeginW(date);
        w->SetMaxZahlW(static_cast<int>(i % 20));
        w->SetIdW(static_cast<int32_t>(i));
    }
    OmbraErinnerung& r = o->GetErinnerung();
    if (i % 2 == 0) {
        r.SetValid(1);
        r.SetTyp(0);
        r.SetParam(15);
        r.SetMode(static_cast<int>(i % 5));
        r.SetDatum(date);
        r.SetZeit(XTime(7, 45));
        r.SetZeitEntered(XTime(0, 0));
    }
    if (i % 10 == 0) {
        r.AddEMail("someone@example.org");
        r.AddEMail("other.person@example.com");
    }
    OmbraBenIdList& list = o->GetIdList();
    // Adds one to three neighbouring calendar ids: i = 7 gives 3 and 4. The loop runs at least
    // once, so list[0] below exists.
    for (size_t k = 0; k <= i % 3; ++k)
        list.AddId(static_cast<int32_t>(1 + k + i % 5));
    if (i % 4 == 0)
        list.SetAsk(list[0], 1, 3);
    if (i % 5 == 0) {
        OmbraObject::ExternalRef ref;
        ref.SetText(("UID-" + std::to_string(i) + "@example.org").c_str());
        ref.Kind = 1;
        ref.SeqNo = 1;
        o->AddExternalRef(ref);
    }
    return o;
}

struct Workload {
    std::vector<std::unique_ptr<OmbraObject>> pool;
    std::vector<unsigned char> stream;   // the 1,000,000 objects one after the other
};

// Builds the data on the first call, which main makes before the benchmarks start. The benchmarks
// then share it read-only, and the stream serves as source for memcpy and read and as reference
// for write.
const Workload& GetWorkload()
{
    static const Workload workload = [] {
        Workload w;
        for (size_t i = 0; i < PoolSize; ++i)
            w.pool.push_back(MakeObject(i));
        // The first pass adds up the sizes so that the buffer is allocated once and fits exactly.
        // GetStreamSize and FillStream must get the same two arguments, or the sizes would not
        // match what is written.
        size_t total = 0;
        for (size_t i = 0; i < ObjectCount; ++i)
            total += static_cast<size_t>(w.pool[i % PoolSize]->GetStreamSize(0, 3));
        w.stream.resize(total);
        unsigned char* p = w.stream.data();
        for (size_t i = 0; i < ObjectCount; ++i)
            p = w.pool[i % PoolSize]->FillStream(p, 0, 3);
        // The write position has to land exactly at the end; otherwise GetStreamSize and
        // FillStream disagree and no figure would be valid.
        if (p != w.stream.data() + total)
            std::abort();
        return w;
    }();
    return workload;
}

// One iteration handles the whole stream, so both totals are multiplied by the iterations. The
// library derives items and bytes per second from them.
void Report(benchmark::State& state, size_t bytes)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ObjectCount));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_Memcpy(benchmark::State& state)
{
    const Workload& w = GetWorkload();
    // Allocated and zeroed outside the loop, so the copy does not pay for fetching the memory.
    std::vector<unsigned char> target(w.stream.size());
    for (auto _ : state) {
        std::memcpy(target.data(), w.stream.data(), w.stream.size());
        // These two calls make the compiler treat the target as used, so it cannot drop the copy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    Report(state, w.stream.size());
}

void BM_Write(benchmark::State& state)
{
    const Workload& w = GetWorkload();
    std::vector<unsigned char> target(w.stream.size());
    for (auto _ : state) {
        unsigned char* p = target.data();
        for (size_t i = 0; i < ObjectCount; ++i)
            p = w.pool[i % PoolSize]->FillStream(p, 0, 3);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    // Compares after the timed loop, byte by byte against the shared stream, so the check costs no
    // measured time. A difference marks the result as an error.
    if (target != w.stream)
        state.SkipWithError("written stream differs");
    Report(state, w.stream.size());
}

void BM_Read(benchmark::State& state)
{
    const Workload& w = GetWorkload();
    for (auto _ : state) {
        const unsigned char* cursor = w.stream.data();
        // The count is 32 bits wide, so the stream must stay below 2 GiB, or about 2147 bytes per
        // object on average.
        int32_t remaining = static_cast<int32_t>(w.stream.size());
        for (size_t i = 0; i < ObjectCount; ++i) {
            // ReadObject moves cursor and remaining on itself, and nothing else in the loop does.
            // The object is released at the end of each turn, so creating and freeing it is part
            // of the read time.
            std::unique_ptr<OmbraObject> o = KalObjectFactory::ReadObject(cursor, remaining, 3);
            if (!o) {
                state.SkipWithError("stream does not read");
                return;
            }
            benchmark::DoNotOptimize(o.get());
        }
    }
    Report(state, w.stream.size());
}

// main looks the rates up under these names, so a renamed benchmark would drop out of the closing
// table.
BENCHMARK(BM_Memcpy)->Name("memcpy")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Write)->Name("write")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Read)->Name("read")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Collects the rates while the console shows the usual table.

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const Workload& w = GetWorkload();
    std::printf("%zu objects, %zu stream bytes (%.1f bytes per object)\n", ObjectCount, w.stream.size(),
                double(w.stream.size()) / double(ObjectCount));
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The rates hold bytes per second first and objects per second second. A filter on the command
    // line can leave some out: a missing row is skipped, and without memcpy the share prints as 0.
    const auto memcpyRate = reporter.rates.find("memcpy");
    std::printf("\n%-8s %14s %12s %12s\n", "", "objects/s", "MB/s", "of memcpy");
    for (const char* name : {"memcpy", "write", "read"}) {
        const auto it = reporter.rates.find(name);
        if (it == reporter.rates.end())
            continue;
        // For example, 250 MB/s beside a memcpy of 5000 MB/s prints 5.0%.
        const double share = memcpyRate != reporter.rates.end() ? it->second.first / memcpyRate->second.first : 0.0;
        std::printf("%-8s %14.0f %12.1f %11.1f%%\n", name, it->second.second, it->second.first / 1e6, share * 100.0);
    }
    benchmark::Shutdown();
    return 0;
}
