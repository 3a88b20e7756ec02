// ical_import: imports calendar files, one after the other, into one calendar store and prints,
// for each file, the import's result and its warnings, and at the end the objects stored. A
// tool beside the tests for checking a corpus file by file.
//
// Without --data the store is held in memory (MemoryImportEngine): the calendars 1 and 2 of
// this installation (unique id A1B2C3D4). The expected store summaries in
// testdata/ical/expected (*.store.txt) are its output for one file with TZ=UTC0.
//
// With --data FOLDER the files go into the calendar engine on the data folder's file set 30
// (KalImportEngineKalender). A folder without calendar data gets a fresh calendar database:
// the login "admin", the calendars "Office" and "Team", unique id A1B2C3D4 (KalDataFolder.h);
// a folder that has one is imported into as it is. The objects printed are those the import
// stored, as the engine reads them back (the engine's ids, calendar ids and stamps).
//
// Objects whose calendar the file does not settle go to calendar 1, in a data folder to the
// administrator's default calendar (--calendar N: to N). A file named twice is imported twice,
// so that the second import shows the revision checks.
//   ical_import [--data FOLDER] [--calendar N] [--delete] [--ask-always] [--ask-on-overlap] FILE...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KalDataFolder.h"
#include "KalenderStoreImport.h"
#include "MemoryImportEngine.h"

namespace {

const char* FileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    if (backslash && (!slash || backslash > slash))
        slash = backslash;
    return slash ? slash + 1 : path;
}

} // namespace

int main(int argc, char** argv)
{
    StoreImportOptions options;
    std::vector<const char*> files;
    const char* dataFolder = nullptr;
    int calendarGiven = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--calendar") == 0 && i + 1 < argc) {
            options.importKal = std::atoi(argv[++i]);
            calendarGiven = 1;
        } else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            dataFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--delete") == 0) {
            options.deleteMode = 1;
        } else if (std::strcmp(argv[i], "--ask-always") == 0) {
            options.askAlways = 1;
        } else if (std::strcmp(argv[i], "--ask-on-overlap") == 0) {
            options.askOnOverlap = 1;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: ical_import [--data FOLDER] [--calendar N] [--delete] [--ask-always] "
                             "[--ask-on-overlap] FILE...\n");
        return 2;
    }

    if (!dataFolder) {
        MemoryImportEngine engine;
        engine.AddCalendar(1);
        engine.AddCalendar(2);
        for (const char* file : files)
            std::printf("== %s\n%s", FileName(file), ImportIntoStore(engine, file, options).c_str());
        std::printf("== store\n%s", DescribeStore(engine).c_str());
        return 0;
    }

    KalDataFolder folder;
    const std::string error = folder.Open(dataFolder);
    if (!error.empty()) {
        std::fprintf(stderr, "ical_import: %s\n", error.c_str());
        return 1;
    }
    if (!calendarGiven)
        options.importKal = folder.ImportKal();
    RecordingKalenderEngine engine(folder.Engine());
    for (const char* file : files)
        std::printf("== %s\n%s", FileName(file), ImportIntoStore(engine, file, options).c_str());
    std::printf("== store\n%s", DescribeKalenderStore(engine).c_str());
    return 0;
}
