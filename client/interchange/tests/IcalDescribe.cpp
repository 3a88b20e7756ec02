// ical_describe: prints what the import reader makes of calendar files (the objects it builds
// and the warnings), one file after the other. A tool beside the tests: the expected summaries
// of the corpus in testdata/ical/expected are its output with TZ=UTC0.
//   ical_describe FILE...
#include <cstdio>

#include "RecordingReader.h"
#include "ToolOptions.h"

int main(int argc, char** argv)
{
    ToolOptions args(argc, argv, {});
    if (!args.Ok() || args.Operands().empty())
        return args.UsageExit("usage: ical_describe FILE...\n");
    for (const char* file : args.Operands()) {
        if (args.Operands().size() > 1)
            std::printf("== %s\n", file);
        std::fputs(DescribeFile(file).c_str(), stdout);
    }
    return 0;
}
