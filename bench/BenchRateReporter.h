#pragma once
// A console reporter that also keeps each benchmark's bytes and items per second by its name
// (the part before any '/'), so that a program can print its rates side by side at the end.
#include <benchmark/benchmark.h>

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
};
