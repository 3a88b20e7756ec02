// Fuzz target for the transfer of Outlook items into the calendar: the input is a journal of
// the Outlook stand-in (items with any texts, dates, patterns and user properties); its items
// go through a whole synchronisation run into a calendar data folder. The run must end with
// its error text or none, never crash, and a run that succeeded and stored everything it took
// is followed by one that finds nothing to write in Outlook.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "KalDataFolder.h"
#include "OutlookAutomation.h"
#include "OutlookStore.h"
#include "OutlookSync.h"

namespace {

KalDataFolder& Data()
{
    static KalDataFolder* data = [] {
        auto* d = new KalDataFolder();
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("tidora_outlook_fuzz_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        if (!d->Open(dir.string()).empty())
            std::abort();
        return d;
    }();
    return *data;
}

std::string RunOnce(std::string* log = nullptr)
{
    KalDataFolder& data = Data();
    OutlookSync sync(&data.Engine(), data.ImportKal(), outlook::CreateOutlookAutomationProvider());
    sync.Options().kalId = data.ImportKal();
    sync.Options().createOutlook = 0;   // only the items' way in is fuzzed
    sync.SetRefPrefix(OutlookSync::RefPrefix(0));
    std::string error = sync.Run().GetS();
    if (log)
        *log = sync.GetLog();
    return error;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    using namespace outlook;
    std::string text(reinterpret_cast<const char*>(bytes), size);
    std::map<std::string, Item> items;
    std::map<int32_t, std::vector<std::string>> order;
    double start = 0;
    int32_t step = 0;
    uint64_t next = 0;
    size_t records = 0;
    std::string error;
    if (OutlookStore::Parse(text, items, order, start, step, next, records, error) != 0 || items.size() > 50)
        return 0;
    // The items of the last input go for good (Outlook never gives an EntryID twice, so the
    // store is emptied, not made anew).
    OutlookStore& store = OutlookStore::Instance();
    static int inputs = 0;
    store.SetClock(46000.5 + 0.01 * ++inputs, 1);   // the clock only goes on
    for (int32_t folder : {CalendarFolder, TasksFolder, DeletedItems})
        for (Item old : store.Items(folder)) {
            store.Delete(old, error);
            if (folder != DeletedItems)
                store.Delete(old, error);
        }
    for (auto& [id, item] : items) {
        Item fresh = item;
        fresh.EntryID.clear();
        if (fresh.FolderId == DeletedItems)
            continue;
        if (store.Save(fresh, error) != 0)
            std::abort();
    }
    std::string log;
    // A run that stored everything it took is followed by one that writes nothing.
    if (RunOnce(&log).empty() && log.find("Errors occured during") == std::string::npos) {
        std::vector<Item> before = store.Items(CalendarFolder);
        std::string log2;
        std::string second = RunOnce(&log2);
        std::vector<Item> after = store.Items(CalendarFolder);
        if (!second.empty() || after != before) {
            std::fprintf(stderr, "first log: %s\nsecond run: %s\nsecond log: %s\n", log.c_str(), second.c_str(),
                         log2.c_str());
            for (size_t i = 0; i < before.size() && i < after.size(); ++i)
                if (!(before[i] == after[i]))
                    std::fprintf(stderr, "before %s\nafter  %s\n", OutlookStore::ItemRecord(before[i]).c_str(),
                                 OutlookStore::ItemRecord(after[i]).c_str());
            std::abort();
        }
    }
    return 0;
}
