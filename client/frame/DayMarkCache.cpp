/*
 * Holds the day marks in four parallel arrays in which one index names one entry. A month of 0
 * ends the used part, so Count and Find stop at the first 0 and Remove closes the gap it makes. A
 * caller gets an index from Take or Find and sets or reads day bits through it. That index holds
 * only until a Remove, a Clear or a Take that drops entry 0 moves the entries.
 */
#include "DayMarkCache.h"

#include <cstring>

void DayMarkCache::Clear()
{
    std::memset(m_month, 0, sizeof m_month);
    std::memset(m_year, 0, sizeof m_year);
    std::memset(m_termin, 0, sizeof m_termin);
    std::memset(m_ereignis, 0, sizeof m_ereignis);
}

int DayMarkCache::Count() const
{
    int n = 0;
    while (n < Size && m_month[n] != 0)
        ++n;
    return n;
}

int DayMarkCache::Find(int month, int year) const
{
    for (int i = 0; i < Size && m_month[i] != 0; ++i)
        if (m_month[i] == month && m_year[i] == year)
            return i;
    return -1;
}

int DayMarkCache::Take(int month, int year, int* taken)
{
    const int found = Find(month, year);
    if (taken)
        *taken = found < 0;
    if (found >= 0)
        return found;
    // Used entries have no gaps, so their count is also the index of the first free one.
    int index = Count();
    if (index == Size) {
        std::memmove(m_month, m_month + 1, (Size - 1) * sizeof m_month[0]);
        std::memmove(m_year, m_year + 1, (Size - 1) * sizeof m_year[0]);
        std::memmove(m_termin, m_termin + 1, (Size - 1) * sizeof m_termin[0]);
        std::memmove(m_ereignis, m_ereignis + 1, (Size - 1) * sizeof m_ereignis[0]);
        index = Size - 1;
    }
    m_month[index] = static_cast<uint8_t>(month);
    m_year[index] = static_cast<int16_t>(year);
    m_termin[index] = 0;
    m_ereignis[index] = 0;
    return index;
}

int DayMarkCache::Remove(int month, int year)
{
    const int found = Find(month, year);
    if (found < 0)
        return 0;
    // With found = 20, behind is 3: entries 21 to 23 move to 20 to 22. With found = 23 it is 0 and
    // only the clearing below acts.
    const int behind = Size - 1 - found;
    std::memmove(m_month + found, m_month + found + 1, behind * sizeof m_month[0]);
    std::memmove(m_year + found, m_year + found + 1, behind * sizeof m_year[0]);
    std::memmove(m_termin + found, m_termin + found + 1, behind * sizeof m_termin[0]);
    std::memmove(m_ereignis + found, m_ereignis + found + 1, behind * sizeof m_ereignis[0]);
    m_month[Size - 1] = 0;
    m_year[Size - 1] = 0;
    m_termin[Size - 1] = 0;
    m_ereignis[Size - 1] = 0;
    return 1;
}
