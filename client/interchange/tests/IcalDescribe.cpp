// ical_describe: prints what the import reader makes of calendar files (the objects it builds
// and the warnings), one file after the other. A tool beside the tests: the expected summaries
// of the corpus in testdata/ical/expected are its output with TZ=UTC0.
//   ical_describe FILE...
#include <cstdio>

#include "RecordingReader.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ical_describe FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (argc > 2)
            std::printf("== %s\n", argv[i]);
        std::fputs(DescribeFile(argv[i]).c_str(), stdout);
    }
    return 0;
}
