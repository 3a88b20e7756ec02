// MailByteReader: blocks in, bytes and lines out (see MailByteReader.h).
#include "MailByteReader.h"

#include <algorithm>
#include <cstring>

int MailByteReader::ReadByte(int timeoutSeconds, unsigned char& byte)
{
    if (m_position >= m_count) {
        int received = 0;
        int rc;
        do {
            rc = Fill(m_buffer, BufferSize, &received, timeoutSeconds > 0 ? timeoutSeconds : 1);
        } while (rc == 4 && timeoutSeconds <= 0);
        if (rc != 0)
            return rc;
        if (received <= 0)
            return 9;
        m_count = std::min(received, BufferSize);
        m_position = 0;
    }
    byte = m_buffer[m_position++];
    return 0;
}

void MailByteReader::UnreadByte()
{
    if (m_position > 0)
        --m_position;
}

int MailByteReader::ReadLine(std::string& line, size_t maxChars, int timeoutSeconds, int partnerTimeoutSeconds)
{
    line.clear();
    for (;;) {
        if (m_position >= m_count) {
            // Refill through ReadByte (it waits as the time-out says), then give the byte back.
            unsigned char c = 0;
            if (ReadByte(timeoutSeconds, c) != 0)
                return LineReadFailed;
            UnreadByte();
        }
        // The rest of the line in this block, taken at once.
        const unsigned char* start = m_buffer + m_position;
        const unsigned char* end = m_buffer + m_count;
        const unsigned char* p = start;
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
        const size_t n = size_t(p - start);
        if (line.size() + n > maxChars) {
            const size_t fits = maxChars - line.size();
            line.append(reinterpret_cast<const char*>(start), fits);
            m_position += int(fits) + 1;   // the byte that does not fit is taken too
            m_lineTooLongSeen = true;
            return LineTooLong;
        }
        line.append(reinterpret_cast<const char*>(start), n);
        m_position += int(n);
        if (p == end)
            continue;
        const unsigned char c = *p;
        ++m_position;
        if (c == '\r') {
            unsigned char partner = 0;
            // A carriage return at the very end of what the peer sent ends the line as well.
            if (ReadByte(partnerTimeoutSeconds, partner) == 0 && partner != '\n')
                UnreadByte();
        }
        return LineOk;
    }
}

int MailByteReader::SkipToPeriodLine(int timeoutSeconds, int partnerTimeoutSeconds)
{
    std::string line;
    bool lineStart = false;   // called in the middle of the over-long line
    for (;;) {
        const int rc = ReadLine(line, 1000, timeoutSeconds, partnerTimeoutSeconds);
        if (rc == LineReadFailed)
            return 1;
        if (rc == LineOk && lineStart && line == ".")
            return 0;
        // A piece of an over-long line is not the start of a line.
        lineStart = rc == LineOk;
    }
}

void MailMemoryReader::LogProtocol(int level, const char* text)
{
    if (level & logMask) {
        log += text;
        log += '\n';
    }
}

int MailMemoryReader::Fill(unsigned char* buffer, int size, int* received, int timeoutSeconds)
{
    (void)timeoutSeconds;
    *received = 0;
    if (m_offset >= m_size)
        return 10;
    const size_t n = std::min(m_size - m_offset, size_t(size));
    std::memcpy(buffer, m_data + m_offset, n);
    m_offset += n;
    *received = int(n);
    return 0;
}
