/*
 * Appointments and tasks share one map keyed by object id, and each entry carries a kind tag, so
 * an id names at most one item across both kinds. Apart from Instance, the methods hold the
 * store's single lock for their whole body and pass items in and out by copy, so no caller keeps a
 * reference into the map. The lock is not recursive: a method that holds it must not call another
 * that takes it.
 */
#include "PoomStore.h"

namespace wince {

PoomStore& PoomStore::Instance()
{
    static PoomStore store;
    return store;
}

void PoomStore::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.clear();
}

CEOID PoomStore::AddAppointment(const PoomAppointmentData& data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const CEOID oid = m_nextOid++;
    // An entry has room for both kinds; the half that does not match Kind stays at its defaults
    // and is not read.
    m_items.emplace(oid, Stored{PoomKind::Appointment, data, PoomTaskData()});
    return oid;
}

CEOID PoomStore::AddTask(const PoomTaskData& data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const CEOID oid = m_nextOid++;
    m_items.emplace(oid, Stored{PoomKind::Task, PoomAppointmentData(), data});
    return oid;
}

bool PoomStore::UpdateAppointment(CEOID oid, const PoomAppointmentData& data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_items.find(oid);
    if (it == m_items.end() || it->second.Kind != PoomKind::Appointment)
        return false;
    it->second.Appointment = data;
    return true;
}

bool PoomStore::UpdateTask(CEOID oid, const PoomTaskData& data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_items.find(oid);
    if (it == m_items.end() || it->second.Kind != PoomKind::Task)
        return false;
    it->second.Task = data;
    return true;
}

bool PoomStore::Remove(CEOID oid)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Erasing by key gives 0 or 1, so removing the same id twice returns false the second time.
    return m_items.erase(oid) == 1;
}

bool PoomStore::FindAppointment(CEOID oid, PoomAppointmentData& data) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_items.find(oid);
    // On a miss or a wrong kind the caller's record is left as it was.
    if (it == m_items.end() || it->second.Kind != PoomKind::Appointment)
        return false;
    data = it->second.Appointment;
    return true;
}

bool PoomStore::FindTask(CEOID oid, PoomTaskData& data) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_items.find(oid);
    if (it == m_items.end() || it->second.Kind != PoomKind::Task)
        return false;
    data = it->second.Task;
    return true;
}

bool PoomStore::Contains(CEOID oid) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_items.count(oid) == 1;
}

bool PoomStore::KindOf(CEOID oid, PoomKind& kind) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_items.find(oid);
    if (it == m_items.end())
        return false;
    kind = it->second.Kind;
    return true;
}

std::vector<CEOID> PoomStore::Oids(PoomKind kind) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<CEOID> oids;
    // The map runs by ascending id: a task, an appointment and a task added to a fresh store give
    // the tasks 0x00010001 and 0x00010003.
    for (const auto& [oid, item] : m_items)
        if (item.Kind == kind)
            oids.push_back(oid);
    return oids;
}

size_t PoomStore::Count(PoomKind kind) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    size_t n = 0;
    for (const auto& entry : m_items)
        n += entry.second.Kind == kind ? 1 : 0;
    return n;
}

}   // namespace wince
