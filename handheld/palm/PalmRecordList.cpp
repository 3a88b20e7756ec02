/*
 * Stores deep copies of handheld records, each behind its own pointer, so descriptors given out
 * stay valid while the list grows, until Clear.
 */
#include "PalmRecordList.h"

void PalmRecordList::Add(const PalmRawRecord& record)
{
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(m_entries.size() + GrowStep);
    auto entry = std::make_unique<Entry>();
    entry->descriptor = record;
    if (record.data && record.recordSize)
        entry->bytes.assign(record.data, record.data + record.recordSize);
    else
        entry->descriptor.recordSize = 0;
    // The copied descriptor still points at the caller's bytes until this line.
    entry->descriptor.data = entry->bytes.data();
    entry->descriptor.bufferSize = entry->descriptor.recordSize;
    m_entries.push_back(std::move(entry));
}

const PalmRawRecord* PalmRecordList::Find(uint32_t recordId) const
{
    for (const auto& e : m_entries)
        if (e->descriptor.recordId == recordId)
            return &e->descriptor;
    return nullptr;
}
