#pragma once
// DayMarkCache: the day marks of the last 24 months the month navigator showed.
//
// An entry is a month (1 to 12, 0 = free), a year and two masks, appointments and events: bit
// d - 1 is set when day d of the month is marked. Used entries are always at the front, in the
// order in which they were taken. Taking a month that is not cached while all 24 entries are
// used drops entry 0 (the oldest, even when it was used a moment ago): entries 1 to 23 move
// down by one and the month takes entry 23. A hit does not move its entry.
#include <cstdint>

class DayMarkCache {
public:
    static constexpr int Size = 24;

    DayMarkCache() { Clear(); }

    void Clear();
    // The index of the month's entry; -1 when it is not cached.
    int Find(int month, int year) const;
    // The index of the month's entry, taken with empty masks when it was not cached
    // (*taken = 1 then, else 0).
    int Take(int month, int year, int* taken = nullptr);
    // Removes the month's entry (the later ones move down by one, the last becomes free).
    // 1 when it was cached.
    int Remove(int month, int year);

    int Count() const;
    int Month(int index) const { return m_month[index]; }
    int Year(int index) const { return m_year[index]; }
    uint32_t TerminMask(int index) const { return m_termin[index]; }
    uint32_t EreignisMask(int index) const { return m_ereignis[index]; }
    void SetTerminDay(int index, int day) { m_termin[index] |= uint32_t(1) << (day - 1); }
    void SetEreignisDay(int index, int day) { m_ereignis[index] |= uint32_t(1) << (day - 1); }

private:
    uint8_t m_month[Size];
    int16_t m_year[Size];
    uint32_t m_termin[Size];
    uint32_t m_ereignis[Size];
};
