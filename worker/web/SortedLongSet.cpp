/*
 * Keeps the array sorted while inserting, by a linear walk and a shift, which is what lets the
 * lookup halve its range.
 */
#include "SortedLongSet.h"

#include <cstring>
#include <new>

int SortedLongSet::Insert(int32_t number)
{
    if (!m_data || m_count >= m_capacity) {
        int capacity = m_capacity + 30;
        std::unique_ptr<int32_t[]> grown(new (std::nothrow) int32_t[size_t(capacity)]);
        // The old array is still in place here, so a failed allocation loses no number.
        if (!grown)
            return -1;
        if (m_count > 0)
            std::memcpy(grown.get(), m_data.get(), size_t(m_count) * sizeof(int32_t));
        m_data = std::move(grown);
        m_capacity = capacity;
    }
    int at = 0;
    while (at < m_count && m_data[at] < number)
        ++at;
    if (at < m_count && m_data[at] == number)
        return 0;
    // The ranges overlap, hence memmove; inserting 4 into {3, 5} gives at 1 and moves the 5 to
    // index 2.
    std::memmove(m_data.get() + at + 1, m_data.get() + at, size_t(m_count - at) * sizeof(int32_t));
    m_data[at] = number;
    ++m_count;
    return 0;
}

void SortedLongSet::Free()
{
    m_data.reset();
    m_count = 0;
    m_capacity = 0;
}

int SortedLongSet::Find(int32_t number) const
{
    // In an empty set hi is -1, so the null array is not read.
    int lo = 0, hi = m_count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (m_data[mid] == number)
            return mid;
        if (m_data[mid] < number)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}
