/*
 * Collects page bytes in one block that grows by replacement, so a pointer from Data() goes stale
 * when an Append needs a larger block.
 */
#include "OutputBuffer.h"

#include <cstring>
#include <new>

long OutputBuffer::Append(const void* bytes, size_t count)
{
    if (count == 0)
        return long(m_length);
    if (!bytes)
        return -1;
    if (!m_data || m_length + count > m_capacity) {
        // Capacity 100, length 90 and 20 new bytes give 210, so repeated appends copy less often.
        size_t size = m_capacity + m_length + count;
        std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
        if (!block)
            return -1;
        if (m_length)
            std::memcpy(block.get(), m_data.get(), m_length);
        m_data = std::move(block);
        m_capacity = size;
    }
    std::memcpy(m_data.get() + m_length, bytes, count);
    m_length += count;
    return long(m_length);
}

long OutputBuffer::Append(const char* text)
{
    return text ? Append(text, std::strlen(text)) : long(m_length);
}
