#pragma once
// A console reporter that also keeps each benchmark's bytes and items per second by its name
// (the part before any '/'), so that a program can print its rates side by side at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class BenchRateReporter : public benchmark::ConsoleReporter {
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
    // name -> (bytes per second, items per second)
    std::map<std::string, std::pair<double, double>> rates;

    // A table of the named benchmarks' items/s and MB/s, each also as a multiple of the
    // reference's bytes per second ("x <reference>"); names that did not run are left out.
    void PrintBeside(const char* reference, std::initializer_list<const char*> names) const
    {
        int width = 0;
        for (const char* name : names)
            width = std::max(width, int(std::strlen(name)));
        const auto ref = rates.find(reference);
        const std::string header = std::string("x ") + reference;
        std::printf("\n%-*s %12s %10s %12s\n", width, "", "events/s", "MB/s", header.c_str());
        for (const char* name : names) {
            const auto it = rates.find(name);
            if (it == rates.end())
                continue;
            const double ratio = ref != rates.end() ? it->second.first / ref->second.first : 0.0;
            std::printf("%-*s %12.0f %10.1f %12.2f\n", width, name, it->second.second, it->second.first / 1e6, ratio);
        }
    }
};
