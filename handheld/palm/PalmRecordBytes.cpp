/*
 * Converts dates, times and texts between desktop values and the handheld's record layout, and
 * reads record bytes through a cursor that checks the remaining size before it moves. The
 * converters refuse what the layout cannot hold, so callers must look at the answer before they
 * use the value.
 */
#include "PalmRecordBytes.h"

#include <cstring>

namespace PalmBytes {

XDatum FirstDate()
{
    return XDatum(1, 1, 1904);
}

XDatum LastDate()
{
    return XDatum(31, 12, 2031);
}

bool IsRepresentable(XDatum date)
{
    return date.IsValid() && date >= FirstDate() && date <= LastDate();
}

uint16_t SwapWord(uint16_t word)
{
    return uint16_t((word >> 8) | (word << 8));
}

bool PackDate(XDatum date, uint16_t& word)
{
    if (!IsRepresentable(date))
        return false;
    int day = 0, month = 0, year = 0;
    date.Get(&day, &month, &year);
    // 15 March 2024 gives 120 << 9 | 3 << 5 | 15 = 0xF06F. The year has seven bits, hence the end
    // at 1904 + 127 = 2031.
    word = uint16_t(((year - 1904) << 9) | (month << 5) | day);
    return true;
}

bool UnpackDate(uint16_t word, XDatum& date)
{
    int day = word & 0x1F;
    int month = (word >> 5) & 0x0F;
    int year = (word >> 9) + 1904;
    if (day == 0 || month < 1 || month > 12)
        return false;
    date.Set(day, month, year);
    // A day that the month does not have passes the checks above and is left to IsValid; date has
    // been overwritten by then.
    return date.IsValid();
}

uint16_t PackTime(XTime time)
{
    if (!time.IsValid())
        return None;
    return uint16_t((time.GetHour() << 8) | time.GetMinute());
}

bool UnpackTime(uint16_t word, XTime& time)
{
    int hour = word >> 8;
    int minute = word & 0xFF;
    // 24:00 passes and 24:01 does not. None (0xFFFF) fails too, because its minute byte is 255.
    if (minute > 59 || hour > 24 || (hour == 24 && minute != 0))
        return false;
    time.Set(hour, minute);
    return true;
}

// Expects bare LF; a CR already in the text would be doubled.
std::string LfToCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string CrLfToLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            out.push_back(c);
    return out;
}

bool Reader::Byte(uint8_t& value)
{
    if (Left() < 1)
        return false;
    value = m_data[m_at++];
    return true;
}

bool Reader::Word(uint16_t& value)
{
    if (Left() < 2)
        return false;
    value = uint16_t((m_data[m_at] << 8) | m_data[m_at + 1]);
    m_at += 2;
    return true;
}

bool Reader::Skip(size_t n)
{
    if (Left() < n)
        return false;
    m_at += n;
    return true;
}

bool Reader::Bytes(size_t n, std::vector<uint8_t>& out)
{
    if (Left() < n)
        return false;
    out.assign(m_data + m_at, m_data + m_at + n);
    m_at += n;
    return true;
}

bool Reader::Text(std::string& out)
{
    // The search is limited to the bytes left, so a text without its zero byte fails and the
    // position stays.
    const void* end = Left() ? std::memchr(m_data + m_at, 0, Left()) : nullptr;
    if (!end)
        return false;
    size_t n = size_t(static_cast<const uint8_t*>(end) - (m_data + m_at));
    out.assign(reinterpret_cast<const char*>(m_data + m_at), n);
    m_at += n + 1;
    return true;
}

}   // namespace PalmBytes
