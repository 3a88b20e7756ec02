#pragma once
// OmbraBenIdList: the calendars an object is shown in (also used as a plain ordered list of
// calendar ids by dialogs and searches).
//
// Each entry is a calendar id with the object's confirmation state in that calendar and the id
// of the login that set the state. States: 0 no confirmation mark, 1 mark set and open,
// 2 accepted, 3 denied; other values are kept and carried as given.
//
// Rules of this list:
//   - Calendar ids are above 0 and appear at most once. AddId refuses an id of 0 or less (so
//     that operator[] can answer 0 past the end) and does not add an id twice.
//   - The order is the order of adding; RemoveId keeps the order of the others.
//   - GetAsk and GetAskLogin answer 0 for a calendar that is not in the list. SetAsk changes
//     only a calendar that is in the list (the callers add it first).
//   - HasAnyAsk(state): 1 when some entry has that state; state -1 means any state other than 0.
//   - HasAllAsk(state): 1 when the list holds at least one mark (state other than 0) and every
//     mark has that state (entries without a mark do not count); state -1 is the same as
//     HasAnyAsk(-1). HasAllAsk(0) is 1 when no entry carries a mark, the empty list included.
//   - Compare: 0 when both lists hold the same entries (id, state, login) in the same order,
//     else 1. SameEntries: 1 when they hold the same entries in any order.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "InlineVector.h"

class FileSet;

class OmbraBenIdList {
public:
    struct Entry {
        int32_t id = 0;         // calendar id
        int32_t ask = 0;        // confirmation state
        int32_t askLogin = 0;   // login that set the state
        bool operator==(const Entry& other) const = default;
    };

    // 0 when the id is in the list afterwards (added with state 0 and login 0, or already
    // there); -1 for an id of 0 or less.
    int AddId(int32_t id);
    // 0 when the id was removed, -1 when it was not in the list.
    int RemoveId(int32_t id);
    // Replaces a calendar id by another, keeping the entry's place, state and login. 0 on
    // success; -1 when oldId is not in the list or newId is 0 or less. When newId is in the
    // list already, the entry of oldId is removed instead.
    int ChangeId(int32_t oldId, int32_t newId);
    // 1 when the id is in the list.
    int IsIdIn(int32_t id) const;

    int32_t GetAsk(int32_t id) const;
    int32_t GetAskLogin(int32_t id) const;
    // 0 on success, -1 when the calendar is not in the list (nothing changes).
    int SetAsk(int32_t id, int32_t state, int32_t login);
    int HasAnyAsk(int32_t state) const;
    int HasAllAsk(int32_t state) const;
    // Sets every entry's state and login to 0 (the calendars stay).
    void ClearAsks();

    void ClearList() { m_entries.clear(); }
    void CopyFrom(const OmbraBenIdList& other) { m_entries = other.m_entries; }
    int Compare(const OmbraBenIdList& other) const;
    int SameEntries(const OmbraBenIdList& other) const;

    // The calendar id at that index; 0 for an index outside the list.
    int32_t operator[](int index) const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const Entry& GetEntry(int index) const { return m_entries[static_cast<size_t>(index)]; }

    using Entries = InlineVector<Entry, 3>;
    // The entries themselves, for the stream reader, which checks them with IsWellFormed.
    Entries& EntriesForReading() { return m_entries; }
    // 1 when the entries satisfy the rules above (ids above 0, each at most once).
    int IsWellFormed() const;

    // Replaces the list by the stored calendar list of the object with that id (empty when
    // there is none): 0, or an error code. Defined by the calendar engine's library
    // (system/calendar/KalObjectDb.cpp).
    int LoadFromParentId(FileSet* fs, int32_t objectId);

private:
    int Find(int32_t id) const;

    Entries m_entries;
};
