// ImportByteSource: buffered bytes of a calendar file (see ImportByteSource.h).
#include "ImportByteSource.h"

#include <new>

namespace {
constexpr size_t kBlockSize = 64 * 1024;
}

ImportByteSource::~ImportByteSource()
{
    Close();
}

// The file belongs to this object from the call on, so it is closed even when the buffer cannot be
// made. All four pointers start out equal: the first Get finds nothing at hand and goes through
// GetSlow to Refill.
int ImportByteSource::OpenFile(std::FILE* file, uint64_t maxBytes)
{
    Close();
    m_storage.reset(new (std::nothrow) unsigned char[kBlockSize]);
    if (!m_storage) {
        std::fclose(file);
        return -1;
    }
    m_file = file;
    m_buffer = m_bufferEnd = m_pos = m_end = m_storage.get();
    m_bufferOffset = 0;
    m_maxBytes = maxBytes;
    m_lineEnd = UINT64_MAX;
    m_status = Ok;
    m_readError = m_cut = m_eof = 0;
    m_open = 1;
    return 0;
}

// With m_eof set and no file, Refill is refused and the block is all there is. With 100 bytes and
// a limit of 60, Get hands out 60 bytes and then End with FileLimit.
void ImportByteSource::OpenMemory(const unsigned char* data, size_t size, uint64_t maxBytes)
{
    Close();
    m_buffer = m_pos = data;
    m_bufferOffset = 0;
    m_maxBytes = maxBytes;
    m_lineEnd = UINT64_MAX;
    m_status = Ok;
    m_readError = m_cut = 0;
    if (uint64_t(size) > maxBytes) {
        // Everything up to the limit is offered; the limit is reported where it is reached.
        size = static_cast<size_t>(maxBytes);
        m_cut = 1;
    }
    m_bufferEnd = data + size;
    m_eof = 1;
    m_open = 1;
    SetEnd();
}

// Can be called repeatedly. The status stays as it was, so GetStatus still answers after closing.
void ImportByteSource::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_storage.reset();
    m_buffer = m_bufferEnd = m_pos = m_end = nullptr;
    m_open = 0;
}

// Must run whenever the buffer or the line limit changes, because Get compares with m_end alone.
// With m_bufferOffset 1000 and m_lineEnd 1500, m_end lies at most 500 bytes behind m_buffer.
void ImportByteSource::SetEnd()
{
    m_end = m_bufferEnd;
    if (m_lineEnd == UINT64_MAX)
        return;
    uint64_t room = m_lineEnd > m_bufferOffset ? m_lineEnd - m_bufferOffset : 0;
    if (room < uint64_t(m_bufferEnd - m_buffer))
        m_end = m_buffer + room;
    if (m_end < m_pos)
        m_end = m_pos;   // the limit lies behind the current byte: Get stops at once
}

void ImportByteSource::BeginLine(uint32_t maxLineBytes)
{
    m_lineEnd = maxLineBytes ? GetOffset() + maxLineBytes : UINT64_MAX;
    SetEnd();
}

int ImportByteSource::Refill()
{
    if (!m_file || m_eof)
        return 0;
    // The last byte stays in front of the new block so that it can still be put back.
    unsigned char* storage = m_storage.get();
    size_t keep = 0;
    if (m_bufferEnd > m_buffer) {
        storage[0] = m_bufferEnd[-1];
        keep = 1;
    }
    // The offset moves on by what was used, less the kept byte. After a first full block of 65536
    // bytes it becomes 65535, and the next read brings up to 65535 new bytes behind the kept one.
    m_bufferOffset += uint64_t(m_bufferEnd - m_buffer) - keep;
    size_t n = std::fread(storage + keep, 1, kBlockSize - keep, m_file);
    if (n < kBlockSize - keep) {
        if (std::ferror(m_file))
            m_readError = 1;
        m_eof = 1;
    }
    m_buffer = storage;
    m_pos = storage + keep;
    size_t available = keep + n;
    uint64_t allowed = m_maxBytes > m_bufferOffset ? m_maxBytes - m_bufferOffset : 0;
    if (uint64_t(available) > allowed) {
        available = static_cast<size_t>(allowed) < keep ? keep : static_cast<size_t>(allowed);
        m_eof = 1;
        m_cut = 1;
    }
    m_bufferEnd = storage + available;
    SetEnd();
    return m_pos < m_bufferEnd;
}

int ImportByteSource::GetSlow()
{
    for (;;) {
        if (m_pos < m_end)
            return *m_pos++;
        // Bytes left behind m_end, or an offset already at the limit, mean that the line is used
        // up. This comes before Refill so that no block is read for a line that may not go on.
        if (m_pos < m_bufferEnd || (m_lineEnd != UINT64_MAX && GetOffset() >= m_lineEnd)) {
            m_status = LineLimit;
            return End;
        }
        if (m_eof || !Refill()) {
            if (m_pos < m_end)
                continue;
            // A read error outranks the size limit. The status is set only when End is returned,
            // so it has a meaning only after End.
            m_status = m_readError ? ReadError : m_cut ? FileLimit : Ok;
            return End;
        }
    }
}

int ImportByteSource::SkipUtf8Bom()
{
    // Get followed by Unget brings the first block into memory without using a byte, so the three
    // bytes can be compared in place. The offset is 3 after a skipped mark.
    if (GetOffset() != 0 || Get() == End)
        return 0;
    Unget();
    if (m_end - m_pos >= 3 && m_pos[0] == 0xEF && m_pos[1] == 0xBB && m_pos[2] == 0xBF) {
        m_pos += 3;
        return 1;
    }
    return 0;
}
