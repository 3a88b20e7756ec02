// SyncOperationList: see the header.
#include "SyncOperationList.h"

void SyncOperationList::Add(int kind, int operation, const OmbraObject* a, const OmbraObject* b,
                            const OmbraObject* third)
{
    // The 1st entry makes the capacity 100, the 101st 200. Growing moves the entries, but object
    // pointers handed out earlier stay valid, since each entry owns its objects through
    // unique_ptr.
    if (int(m_entries.size()) >= m_capacity) {
        m_capacity += Growth;
        m_entries.reserve(size_t(m_capacity));
    }
    Entry e;
    e.kind = kind;
    e.operation = operation;
    e.a = a ? a->GetCopy() : nullptr;
    e.b = b ? b->GetCopy() : nullptr;
    e.third = third ? third->GetCopy() : nullptr;
    m_entries.push_back(std::move(e));
}
