// ical_import: imports calendar files, one after the other, into one calendar store held in
// memory (MemoryImportEngine: the calendar engine is not at hand here) and prints, for each
// file, the import's result and its warnings, and at the end the objects stored. A tool beside
// the tests for checking a corpus file by file; the store has the calendars 1 and 2 of this
// installation (unique id A1B2C3D4), and objects whose calendar the file does not settle go to
// calendar 1 (--calendar N: to N). A file named twice is imported twice, so that the second
// import shows the revision checks. The expected store summaries in testdata/ical/expected
// (*.store.txt) are its output for one file with TZ=UTC0.
//   ical_import [--calendar N] [--delete] [--ask-always] [--ask-on-overlap] FILE...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MemoryImportEngine.h"

int main(int argc, char** argv)
{
    StoreImportOptions options;
    int files = 0;
    MemoryImportEngine engine;
    engine.AddCalendar(1);
    engine.AddCalendar(2);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--calendar") == 0 && i + 1 < argc) {
            options.importKal = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--delete") == 0) {
            options.deleteMode = 1;
        } else if (std::strcmp(argv[i], "--ask-always") == 0) {
            options.askAlways = 1;
        } else if (std::strcmp(argv[i], "--ask-on-overlap") == 0) {
            options.askOnOverlap = 1;
        } else {
            const char* slash = std::strrchr(argv[i], '/');
            std::printf("== %s\n%s", slash ? slash + 1 : argv[i], ImportIntoStore(engine, argv[i], options).c_str());
            ++files;
        }
    }
    if (files == 0) {
        std::fprintf(stderr, "usage: ical_import [--calendar N] [--delete] [--ask-always] [--ask-on-overlap] FILE...\n");
        return 2;
    }
    std::printf("== store\n%s", DescribeStore(engine).c_str());
    return 0;
}
