/*
 * Keeps a failure count and the time of the last failure per client address in one map, guarded by
 * one lock, and turns the count into a wait that the caller carries out.
 */
#include "LoginThrottle.h"

void LoginThrottle::ForgetOldLocked(Clock::time_point now)
{
    AssertHeld(m_lock);
    for (auto it = m_records.begin(); it != m_records.end();)
        it = now - it->second.last > window ? m_records.erase(it) : std::next(it);
    while (m_records.size() > maxAddresses) {
        auto oldest = m_records.begin();
        for (auto it = m_records.begin(); it != m_records.end(); ++it)
            if (it->second.last < oldest->second.last)
                oldest = it;
        m_records.erase(oldest);
    }
}

std::chrono::milliseconds LoginThrottle::DelayFor(const std::string& address)
{
    std::lock_guard<CheckedMutex> guard(m_lock);
    auto it = m_records.find(address);
    if (it == m_records.end() || Clock::now() - it->second.last > window || it->second.failures < 3)
        return std::chrono::milliseconds(0);
    // Five failures give 3 x 1000 ms; from twelve on the default cap of 10000 ms holds.
    auto delay = step * (it->second.failures - 2);
    return delay < maxDelay ? delay : maxDelay;
}

void LoginThrottle::Failed(const std::string& address)
{
    std::lock_guard<CheckedMutex> guard(m_lock);
    Clock::time_point now = Clock::now();
    // Dropping stale records first lets an address whose last failure lies beyond the window start
    // again at 1.
    ForgetOldLocked(now);
    Record& r = m_records[address];
    ++r.failures;
    r.last = now;
}

void LoginThrottle::Succeeded(const std::string& address)
{
    std::lock_guard<CheckedMutex> guard(m_lock);
    m_records.erase(address);
}
