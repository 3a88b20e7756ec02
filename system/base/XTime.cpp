// XTime: a time of day as milliseconds since midnight plus one (see XTime.h).
#include "XTime.h"

#include "XDatum.h"   // XSystemTime
#include "XDateTime.h"

#include <cstring>

void XTime::SetCurrent()
{
    // Goes through XDateTime, which does the zone conversion.
    XDateTime now;
    now.SetCurrent();
    *this = now.GetTime();
}

void XTime::CutMS()
{
    // The stored one is taken off before rounding and put back after: 1501 (1.5 seconds) becomes
    // 1001, and 24:00 keeps its value.
    if (m_value > 0)
        m_value = ((m_value - 1) / 1000) * 1000 + 1;
}

// For 45296790, v is 45296789, which splits into 12 h, 34 min, 56 s and 789 ms. Hours are not
// reduced to a day, so 24:00 gives hour 24.
void XTime::SplitValue(int32_t value, int* hour, int* minute, int* second, int* ms)
{
    int64_t v = int64_t(value) - 1;   // 64 bits: value - 1 must not overflow for INT32_MIN
    int64_t h = v / 3600000;
    v %= 3600000;
    int64_t m = v / 60000;
    v %= 60000;
    int64_t s = v / 1000;
    v %= 1000;
    if (hour)
        *hour = static_cast<int>(h);
    if (minute)
        *minute = static_cast<int>(m);
    if (second)
        *second = static_cast<int>(s);
    if (ms)
        *ms = static_cast<int>(v);
}

// No time gives 0 here, the same as midnight; IsValid tells them apart.
int XTime::GetHour() const
{
    int h;
    SplitValue(m_value, &h, nullptr, nullptr, nullptr);
    return h;
}

int XTime::GetMinute() const
{
    int m;
    SplitValue(m_value, nullptr, &m, nullptr, nullptr);
    return m;
}

int XTime::GetSecond() const
{
    int s;
    SplitValue(m_value, nullptr, nullptr, &s, nullptr);
    return s;
}

int XTime::GetMs() const
{
    int ms;
    SplitValue(m_value, nullptr, nullptr, nullptr, &ms);
    return ms;
}

void XTime::GetSystemTime(XSystemTime* record) const
{
    if (!record)
        return;
    // Date fields are cleared too, so a date written into the same record earlier is lost.
    std::memset(record, 0, sizeof *record);
    if (m_value <= 0)
        return;   // no time: a cleared record rather than a millisecond field of 65535
    int h, m, s, ms;
    SplitValue(m_value, &h, &m, &s, &ms);
    record->wHour = static_cast<uint16_t>(h);
    record->wMinute = static_cast<uint16_t>(m);
    record->wSecond = static_cast<uint16_t>(s);
    record->wMilliseconds = static_cast<uint16_t>(ms);
}

void XTime::SetSystemTime(const XSystemTime* record)
{
    if (!record) {
        m_value = 0;
        return;
    }
    // Fields are not range-checked, and a cleared record gives midnight (1), not "no time".
    Set(record->wHour, record->wMinute, record->wSecond, record->wMilliseconds);
}
