#pragma once
// PalmRecordList: the raw records read in one pass over a handheld database, each a copy of its
// descriptor with its own copy of the record's bytes (the copy's data pointer points at them).
// The list grows in steps of 1000 entries. Find looks for a record id from the start and gives
// the first entry that has it, or null.
#include "PalmSyncTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class PalmRecordList {
public:
    static constexpr size_t GrowStep = 1000;

    void Add(const PalmRawRecord& record);
    size_t Count() const { return m_entries.size(); }
    const PalmRawRecord& Get(size_t index) const { return m_entries[index]->descriptor; }
    const PalmRawRecord* Find(uint32_t recordId) const;
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        PalmRawRecord descriptor;
        std::vector<uint8_t> bytes;
    };
    std::vector<std::unique_ptr<Entry>> m_entries;
};
