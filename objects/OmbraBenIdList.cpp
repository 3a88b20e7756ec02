/*
 * Keeps a small ordered list of calendar ids, each with a confirmation state and the login that
 * set it. Lookups go through Find, a linear search whose index the other methods use at once,
 * before a change to the list can shift it. AddId and ChangeId keep ids positive and unique, and
 * SameEntries relies on that. Entries filled in through EntriesForReading bypass these checks, so
 * IsWellFormed tests the same rules afterwards.
 */
#include "OmbraBenIdList.h"

#include <algorithm>

int OmbraBenIdList::Find(int32_t id) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == id)
            return static_cast<int>(i);
    return -1;
}

int OmbraBenIdList::AddId(int32_t id)
{
    if (id <= 0)
        return -1;
    // An id already present keeps its state and login and still counts as success.
    if (Find(id) < 0)
        m_entries.push_back(Entry{id, 0, 0});
    return 0;
}

int OmbraBenIdList::RemoveId(int32_t id)
{
    const int i = Find(id);
    if (i < 0)
        return -1;
    m_entries.erase(static_cast<size_t>(i));
    return 0;
}

int OmbraBenIdList::ChangeId(int32_t oldId, int32_t newId)
{
    const int i = Find(oldId);
    if (i < 0 || newId <= 0)
        return -1;
    // Must come before the search for newId: otherwise the entry would find itself and be erased.
    if (oldId == newId)
        return 0;
    // With ids 5 and 7, changing 5 to 7 erases the entry of 5, and 7 keeps its own state and
    // login.
    if (Find(newId) >= 0)
        m_entries.erase(static_cast<size_t>(i));
    else
        m_entries[static_cast<size_t>(i)].id = newId;
    return 0;
}

int OmbraBenIdList::IsIdIn(int32_t id) const
{
    return Find(id) >= 0;
}

int32_t OmbraBenIdList::GetAsk(int32_t id) const
{
    const int i = Find(id);
    return i < 0 ? 0 : m_entries[static_cast<size_t>(i)].ask;
}

int32_t OmbraBenIdList::GetAskLogin(int32_t id) const
{
    const int i = Find(id);
    return i < 0 ? 0 : m_entries[static_cast<size_t>(i)].askLogin;
}

int OmbraBenIdList::SetAsk(int32_t id, int32_t state, int32_t login)
{
    const int i = Find(id);
    if (i < 0)
        return -1;
    m_entries[static_cast<size_t>(i)].ask = state;
    m_entries[static_cast<size_t>(i)].askLogin = login;
    return 0;
}

int OmbraBenIdList::HasAnyAsk(int32_t state) const
{
    // Since -1 is the wildcard, a stored state of -1 cannot be asked for by itself.
    for (const Entry& e : m_entries)
        if (state == -1 ? e.ask != 0 : e.ask == state)
            return 1;
    return 0;
}

int OmbraBenIdList::HasAllAsk(int32_t state) const
{
    if (state == -1)
        return HasAnyAsk(-1);
    if (state == 0)
        return !HasAnyAsk(-1);
    // Stays false when no entry carries a mark, which makes the answer 0. States 0, 2, 2 give 1
    // for state 2; states 0, 2, 3 give 0.
    bool anyMark = false;
    for (const Entry& e : m_entries) {
        if (e.ask == 0)
            continue;
        if (e.ask != state)
            return 0;
        anyMark = true;
    }
    return anyMark ? 1 : 0;
}

void OmbraBenIdList::ClearAsks()
{
    for (Entry& e : m_entries) {
        e.ask = 0;
        e.askLogin = 0;
    }
}

int OmbraBenIdList::Compare(const OmbraBenIdList& other) const
{
    return m_entries == other.m_entries ? 0 : 1;
}

int OmbraBenIdList::SameEntries(const OmbraBenIdList& other) const
{
    const size_t n = m_entries.size();
    if (n != other.m_entries.size())
        return 0;
    // Up to 16 entries the search in place needs no copies. With equal counts and unique ids,
    // looking up one side's entries in the other is enough.
    if (n <= 16) {
        // Ids are unique within a list, so each entry has at most one partner.
        for (const Entry& e : m_entries) {
            const int i = other.Find(e.id);
            if (i < 0 || !(other.m_entries[static_cast<size_t>(i)] == e))
                return 0;
        }
        return 1;
    }
    auto byId = [](const Entry& a, const Entry& b) { return a.id < b.id; };
    std::vector<Entry> a(m_entries.begin(), m_entries.end());
    std::vector<Entry> b(other.m_entries.begin(), other.m_entries.end());
    // Unique ids leave one possible sorted order, so equal sets become equal vectors. Sorting
    // copies keeps the order of adding in both lists.
    std::sort(a.begin(), a.end(), byId);
    std::sort(b.begin(), b.end(), byId);
    return a == b;
}

int32_t OmbraBenIdList::operator[](int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return 0;
    return m_entries[static_cast<size_t>(index)].id;
}

int OmbraBenIdList::IsWellFormed() const
{
    const size_t n = m_entries.size();
    for (const Entry& e : m_entries)
        if (e.id <= 0)
            return 0;
    if (n <= 16) {
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                if (m_entries[i].id == m_entries[j].id)
                    return 0;
        return 1;
    }
    std::vector<int32_t> ids;
    ids.reserve(n);
    for (const Entry& e : m_entries)
        ids.push_back(e.id);
    // Sorting brings equal ids side by side, where adjacent_find sees them.
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}
