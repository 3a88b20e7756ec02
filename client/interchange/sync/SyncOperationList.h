#pragma once
// SyncOperationList: the saves and deletes that a run collects for a connection that carries
// them out in batches (RemoteCalendar::CanMultiOperation), between two transfers.
//
// An entry: kind (KalObjectType), operation (0 save, 1 delete), object A (the stored copy on
// the other side as it was read; for a new object a copy with id 0, or null), object B (the new
// copy to store; for a delete the object as changed, or null), the third object (the local
// object whose reference is updated after the transfer, or null), done (1 once carried out).
// Add keeps a copy (GetCopy) of each object given. The array grows by 100 entries when full,
// keeping the entries it holds. A new list is empty with capacity 0.
#include <memory>
#include <vector>

#include "OmbraObject.h"

class SyncOperationList {
public:
    enum Operation : int { Save = 0, Delete = 1 };
    static constexpr int Growth = 100;

    SyncOperationList() = default;
    SyncOperationList(const SyncOperationList&) = delete;
    SyncOperationList& operator=(const SyncOperationList&) = delete;

    void Add(int kind, int operation, const OmbraObject* a, const OmbraObject* b, const OmbraObject* third);
    int GetCount() const { return int(m_entries.size()); }
    int GetCapacity() const { return m_capacity; }
    int GetKind(int i) const { return m_entries[size_t(i)].kind; }
    int GetOperation(int i) const { return m_entries[size_t(i)].operation; }
    OmbraObject* GetObjectA(int i) const { return m_entries[size_t(i)].a.get(); }
    OmbraObject* GetObjectB(int i) const { return m_entries[size_t(i)].b.get(); }
    OmbraObject* GetThird(int i) const { return m_entries[size_t(i)].third.get(); }
    int IsDone(int i) const { return m_entries[size_t(i)].done; }
    void SetDone(int i) { m_entries[size_t(i)].done = 1; }

private:
    struct Entry {
        int kind = 0;
        int operation = 0;
        std::unique_ptr<OmbraObject> a;
        std::unique_ptr<OmbraObject> b;
        std::unique_ptr<OmbraObject> third;
        int done = 0;
    };
    int m_capacity = 0;
    std::vector<Entry> m_entries;
};
