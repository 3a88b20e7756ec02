/*
 * Collects bytes in a vector until an append would pass the limit, then moves them all to a
 * temporary file and goes on there. Appends and reads share one file position, and m_fileAtEnd
 * tells an append whether it must seek first.
 */
#include "SichSpool.h"

#include "SichFileSystem.h"

#include <cstring>

SichSpool::SichSpool(size_t memoryLimit) : m_limit(memoryLimit) {}

SichSpool::~SichSpool()
{
    Clear();
}

void SichSpool::Clear()
{
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
        SichFileSystem::Remove(m_path);
    }
    m_memory.clear();
    m_memory.shrink_to_fit();
    m_size = 0;
}

int SichSpool::Spill()
{
    m_file = SichFileSystem::CreateTemporary(m_path);
    if (!m_file)
        return 1;
    if (!m_memory.empty() && fwrite(m_memory.data(), 1, m_memory.size(), m_file) != m_memory.size())
        return 1;
    m_memory.clear();
    m_memory.shrink_to_fit();
    m_fileAtEnd = true;
    return 0;
}

int SichSpool::Append(const void* data, size_t n)
{
    // With a limit of 100 and 80 bytes held, 20 more stay in memory, while 21 cause the spill.
    if (!m_file && m_memory.size() + n > m_limit && Spill() != 0)
        return 1;
    if (!m_file) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_memory.insert(m_memory.end(), p, p + n);
    } else {
        if (!m_fileAtEnd && SichFileSystem::Seek(m_file, 0, SEEK_END) != 0)
            return 1;
        m_fileAtEnd = true;
        if (fwrite(data, 1, n, m_file) != n)
            return 1;
    }
    m_size += n;
    return 0;
}

int SichSpool::Read(uint64_t offset, void* data, size_t n)
{
    // Compared by subtraction, so that a huge n cannot wrap around in offset + n.
    if (offset > m_size || n > m_size - offset)
        return 1;
    if (!m_file) {
        std::memcpy(data, m_memory.data() + offset, n);
        return 0;
    }
    // Cleared before the seek, so that the next append returns to the end even when this read
    // fails.
    m_fileAtEnd = false;
    if (SichFileSystem::Seek(m_file, int64_t(offset), SEEK_SET) != 0)
        return 1;
    return fread(data, 1, n, m_file) == n ? 0 : 1;
}
