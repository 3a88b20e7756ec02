#pragma once
// The figures of a benchmark measured in rounds: each round's value kept, with their minimum,
// median and maximum for the printed table.
#include <algorithm>
#include <vector>

struct BenchFigures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Min() const { return *std::min_element(values.begin(), values.end()); }
    double Max() const { return *std::max_element(values.begin(), values.end()); }
    double Median() const {
        std::vector<double> s = values;
        std::sort(s.begin(), s.end());
        size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
};
