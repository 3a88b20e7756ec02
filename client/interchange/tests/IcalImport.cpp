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
// so that the second import shows the revision checks. A data folder that does not exist is
// refused unless --create asks for it. The exit code is 0 when every file imported, 1 when one
// failed (the others are still imported), 2 for a wrong command line.
//   ical_import [--data FOLDER [--create]] [--calendar N] [--delete] [--ask-always] [--ask-on-overlap] FILE...
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KalDataFolder.h"
#include "KalenderStoreImport.h"
#include "MemoryImportEngine.h"
#include "ToolOptions.h"

namespace {

const char* FileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    if (backslash && (!slash || backslash > slash))
        slash = backslash;
    return slash ? slash + 1 : path;
}

bool IsFolder(const char* path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}   // namespace

const char Usage[] = "usage: ical_import [--data FOLDER [--create]] [--calendar N] [--delete] [--ask-always]\n"
                     "                  [--ask-on-overlap] FILE...\n";

int main(int argc, char** argv)
{
    ToolOptions args(argc, argv,
                     {{"--data", true},
                      {"--create", false},
                      {"--calendar", true},
                      {"--delete", false},
                      {"--ask-always", false},
                      {"--ask-on-overlap", false}});
    if (!args.Ok() || args.Operands().empty())
        return args.UsageExit(Usage);
    StoreImportOptions options;
    options.deleteMode = args.Has("--delete") ? 1 : 0;
    options.askAlways = args.Has("--ask-always") ? 1 : 0;
    options.askOnOverlap = args.Has("--ask-on-overlap") ? 1 : 0;
    long calendar = 0;
    if (const char* given = args.Value("--calendar")) {
        if (!ToolOptions::ParseNumber(given, calendar) || calendar <= 0 || calendar > INT32_MAX) {
            std::fprintf(stderr, "ical_import: the calendar id \"%s\" is no number above 0\n", given);
            return 2;
        }
        options.importKal = int32_t(calendar);
    }
    bool anyFailed = false;
    auto importAll = [&](KalImportEngine& engine) {
        for (const char* file : args.Operands()) {
            bool failed = false;
            std::printf("== %s\n%s", FileName(file), ImportIntoStore(engine, file, options, &failed).c_str());
            anyFailed = anyFailed || failed;
        }
    };

    const char* dataFolder = args.Value("--data");
    if (!dataFolder) {
        MemoryImportEngine engine;
        engine.AddCalendar(1);
        engine.AddCalendar(2);
        importAll(engine);
        std::printf("== store\n%s", DescribeStore(engine).c_str());
        return anyFailed ? 1 : 0;
    }
    if (!args.Has("--create") && !IsFolder(dataFolder)) {
        std::fprintf(stderr, "ical_import: the data folder %s does not exist (--create makes it)\n", dataFolder);
        return 1;
    }
    KalDataFolder folder;
    const std::string error = folder.Open(dataFolder);
    if (!error.empty()) {
        std::fprintf(stderr, "ical_import: %s\n", error.c_str());
        return 1;
    }
    if (!calendar)
        options.importKal = folder.ImportKal();
    RecordingKalenderEngine engine(folder.Engine());
    importAll(engine);
    std::printf("== store\n%s", DescribeKalenderStore(engine).c_str());
    return anyFailed ? 1 : 0;
}
