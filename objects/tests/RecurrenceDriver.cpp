// Recurrence driver for the reference comparison (recurrence_reference.py).
//
// Reads one series per line from standard input:
//   TypW ParamW0 ParamW1 ParamW2 BeginW EndW MaxZahlW start count
// (dates as day numbers, 0 = no date) and writes one line per series: the number of
// occurrences before the first one listed, then the first `count` occurrences on or after
// `start` as found by GetNextDatumW, each asked from the day after the one before.
//
// On the way it checks that the other operations agree with that list, and writes a line
// beginning with "ERR" (and exits with 1 at the end) when one does not:
//   - SetDatumW(o, 0) accepts every listed occurrence and positions the series on it;
//   - SetDatumW(d, 0) refuses the day after an occurrence when it is not the next one, and the
//     day before the next one when it is not the one before;
//   - GetPrevDatumW finds each occurrence from the day before the next one;
//   - CountOccurrencesBefore grows by one from each occurrence to the next.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "OmbraWiederkehrend.h"

namespace {

XDatum Day(int64_t value)
{
    XDatum d;
    d.SetValue(static_cast<uint32_t>(value));
    return d;
}

}   // namespace

int main()
{
    std::ios::sync_with_stdio(false);
    std::string line;
    std::string out;
    int failures = 0;
    long lineNo = 0;
    while (std::getline(std::cin, line)) {
        ++lineNo;
        std::istringstream in(line);
        long long typ, p0, p1, p2, begin, end, max, start, count;
        if (!(in >> typ >> p0 >> p1 >> p2 >> begin >> end >> max >> start >> count)) {
            std::fprintf(stderr, "line %ld: bad input\n", lineNo);
            return 2;
        }
        OmbraWiederkehrend s;
        s.SetTypW(static_cast<int>(typ));
        s.SetParamW(0, static_cast<int>(p0));
        s.SetParamW(1, static_cast<int>(p1));
        s.SetParamW(2, static_cast<int>(p2));
        s.SetBeginW(Day(begin));
        s.SetEndW(Day(end));
        s.SetMaxZahlW(static_cast<int>(max));

        std::vector<uint32_t> occ;
        XDatum o = s.GetNextDatumW(Day(start));
        while (o.IsValid() && static_cast<long long>(occ.size()) < count) {
            occ.push_back(o.GetValue());
            o = s.GetNextDatumW(o + 1);
        }
        const int64_t before = occ.empty() ? 0 : s.CountOccurrencesBefore(Day(occ[0]));
        out += std::to_string(before);
        for (uint32_t v : occ) {
            out += ' ';
            out += std::to_string(v);
        }
        out += '\n';

        auto fail = [&](const char* what, uint32_t day) {
            ++failures;
            out += "ERR " + std::to_string(lineNo) + " " + what + " " + std::to_string(day) + "\n";
        };
        for (size_t i = 0; i < occ.size(); ++i) {
            const uint32_t v = occ[i];
            if (s.SetDatumW(Day(v), 0) != 1 || s.GetSetDatumW().GetValue() != v)
                fail("SetDatumW refuses an occurrence", v);
            if (s.GetPrevDatumW(Day(v)).GetValue() != v)
                fail("GetPrevDatumW misses an occurrence", v);
            if (i + 1 < occ.size()) {
                const uint32_t next = occ[i + 1];
                if (next > v + 1 && s.SetDatumW(Day(v + 1), 0) != 0)
                    fail("SetDatumW accepts the day after", v);
                if (next > v + 1 && s.SetDatumW(Day(next - 1), 0) != 0)
                    fail("SetDatumW accepts the day before", next);
                if (s.GetPrevDatumW(Day(next - 1)).GetValue() != v)
                    fail("GetPrevDatumW skips", next);
                if (s.CountOccurrencesBefore(Day(next)) != s.CountOccurrencesBefore(Day(v)) + 1)
                    fail("CountOccurrencesBefore jumps", next);
            }
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return failures ? 1 : 0;
}
