// Fuzz target for the Outlook stand-in's file reader: the journal is a file anyone may have
// edited. A text that is read must give items whose records read back to the same items.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "OutlookStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace outlook;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, Item> items;
    std::map<int32_t, std::vector<std::string>> order;
    double start = 0;
    int32_t step = 0;
    uint64_t next = 0;
    size_t records = 0;
    std::string error;
    if (OutlookStore::Parse(text, items, order, start, step, next, records, error) != 0) {
        if (error.empty())
            std::abort();
        return 0;
    }
    std::string again = "TIDORA OUTLOOK STAND-IN 1\n";
    for (const auto& [id, item] : items)
        again += OutlookStore::ItemRecord(item);
    std::map<std::string, Item> back;
    if (OutlookStore::Parse(again, back, order, start, step, next, records, error) != 0 || back != items)
        std::abort();
    return 0;
}
