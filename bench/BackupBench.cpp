// The backup tool's hot path: storing a folder of table files and text files into an archive
// (read, deflate at zlib's default level, write), beside `gzip -6` over the same bytes in the
// same run. The folder is made once: SICH_BENCH_MB megabytes (default 200), half table files
// (fixed-length records with a status byte, numbers, dates, names, some deleted records) and
// half text files (letters, notes, iCalendar-like lines).
//
//   backup_bench [--benchmark_...]   the figures of both: MB/s by the clock (bytes_per_second),
//                                     MB/s of processor time (cpu_MBps; the fair one on a busy
//                                     machine), and the ratio compressed / original
#include "SichArchive.h"
#include "SichCallback.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class QuietCallback : public SichCallback {
protected:
    void ListLine(const std::string&) override {}
    Answer Ask(QuestionKind, const std::string&, const std::string&) override { return AnswerOk; }
};

struct Corpus {
    std::string folder;
    uint64_t bytes = 0;
};

uint32_t g_seed = 20240311;
uint32_t Next()
{
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 8;
}

const char* const Words[] = {"Termin",   "Besprechung", "Projekt",  "Kunde",     "Raum",     "Montag", "Dienstag",
                             "Mittwoch", "Donnerstag",  "Freitag",  "Angebot",   "Rechnung", "Urlaub", "Schulung",
                             "Bericht",  "Abteilung",   "Vertrieb", "Einkauf",   "Telefon",  "bitte",  "und",
                             "der",      "die",         "das",      "mit",       "am",       "um",     "Uhr",
                             "neu",      "verschoben",  "abgesagt", "Erinnerung"};

std::string TableFile(size_t target)
{
    // A 128-byte header, then records of 121 bytes: status, id, day, time, amount, two names,
    // a category and a free text.
    std::string out(128, '\0');
    out.replace(0, 3, "TDF");
    const size_t size = 121;
    std::string rec(size, '\0');
    for (uint32_t id = 1; out.size() + size <= target; ++id) {
        std::fill(rec.begin(), rec.end(), '\0');
        rec[0] = Next() % 23 == 0 ? 1 : 0;
        std::memcpy(&rec[1], &id, 4);
        uint32_t day = 45000 + Next() % 900, time = 1 + (Next() % 48) * 30;
        std::memcpy(&rec[5], &day, 4);
        std::memcpy(&rec[9], &time, 2);
        double amount = double(Next() % 100000) / 100.0;
        std::memcpy(&rec[11], &amount, 8);
        std::string name = std::string(Words[Next() % 32]) + " " + Words[Next() % 32];
        std::memcpy(&rec[19], name.data(), std::min<size_t>(name.size(), 30));
        std::string who = "Benutzer " + std::to_string(Next() % 200);
        std::memcpy(&rec[49], who.data(), who.size());
        rec[79] = char(Next() % 12);
        std::string text;
        while (text.size() < 30)
            text += std::string(Words[Next() % 32]) + " ";
        std::memcpy(&rec[80], text.data(), std::min<size_t>(text.size(), 40));
        out += rec;
    }
    return out;
}

std::string TextFile(size_t target)
{
    std::string out;
    while (out.size() < target) {
        if (Next() % 5 == 0) {
            out += "BEGIN:VEVENT\r\nDTSTART:2024" + std::to_string(1000 + Next() % 8999) + "T" +
                   std::to_string(100000 + Next() % 899999) + "\r\nSUMMARY:" + Words[Next() % 32] + " " +
                   Words[Next() % 32] + "\r\nEND:VEVENT\r\n";
        } else {
            size_t words = 5 + Next() % 12;
            for (size_t i = 0; i < words; ++i) {
                out += Words[Next() % 32];
                out += i + 1 == words ? ".\r\n" : " ";
            }
        }
    }
    return out;
}

const Corpus& GetCorpus()
{
    static Corpus corpus = [] {
        Corpus c;
        const char* mb = std::getenv("SICH_BENCH_MB");
        uint64_t total = uint64_t(mb ? std::atol(mb) : 200) << 20;
        c.folder = (fs::temp_directory_path() / "sich_bench_src").string() + "/";
        fs::remove_all(c.folder);
        fs::create_directories(c.folder + "fs030");
        fs::create_directories(c.folder + "texte");
        for (int i = 0; c.bytes < total / 2; ++i) {
            std::string t = TableFile(size_t(1 + Next() % 16) << 20);
            std::ofstream(c.folder + "fs030/t" + std::to_string(10000 + i) + "v0.dat", std::ios::binary) << t;
            c.bytes += t.size();
        }
        for (int i = 0; c.bytes < total; ++i) {
            std::string t = TextFile(size_t(4 + Next() % 2000) << 10);
            std::ofstream(c.folder + "texte/brief" + std::to_string(i) + ".txt", std::ios::binary) << t;
            c.bytes += t.size();
        }
        return c;
    }();
    return corpus;
}

}   // namespace

namespace {

double ChildCpuSeconds()
{
    rusage u = {};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double OwnCpuSeconds()
{
    rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_QusichBackup(benchmark::State& state)
{
    const Corpus& c = GetCorpus();
    std::string archive = (fs::temp_directory_path() / "sich_bench.qus").string();
    uint64_t compressed = 0;
    double cpu = OwnCpuSeconds();
    for (auto _ : state) {
        fs::remove(archive);
        QuietCallback cb;
        SichArchive a(&cb);
        a.SetPath(archive.c_str());
        a.StartCompress();
        if (!a.AddPattern((c.folder + "*.*").c_str(), 1) || !a.Finish()) {
            state.SkipWithError(a.GetMessage().c_str());
            return;
        }
        compressed = fs::file_size(archive);
    }
    cpu = OwnCpuSeconds() - cpu;
    state.counters["cpu_MBps"] = double(state.iterations()) * double(c.bytes) / 1048576.0 / cpu;
    state.SetBytesProcessed(int64_t(state.iterations() * c.bytes));
    state.counters["ratio"] = double(compressed) / double(c.bytes);
    state.counters["MB"] = double(c.bytes) / 1048576.0;
}

// gzip -6 over the same files (one process that reads every file in turn, as the backup does).
void BM_Gzip6(benchmark::State& state)
{
    const Corpus& c = GetCorpus();
    std::string out = (fs::temp_directory_path() / "sich_bench.gz").string();
    uint64_t compressed = 0;
    double cpu = ChildCpuSeconds();
    for (auto _ : state) {
        std::string cmd = "cd " + c.folder + " && gzip -6 -c fs030/* texte/* > " + out;
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("gzip failed");
            return;
        }
        compressed = fs::file_size(out);
    }
    cpu = ChildCpuSeconds() - cpu;
    state.counters["cpu_MBps"] = double(state.iterations()) * double(c.bytes) / 1048576.0 / cpu;
    state.SetBytesProcessed(int64_t(state.iterations() * c.bytes));
    state.counters["ratio"] = double(compressed) / double(c.bytes);
    state.counters["MB"] = double(c.bytes) / 1048576.0;
}

BENCHMARK(BM_QusichBackup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Gzip6)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}   // namespace

BENCHMARK_MAIN();
