#pragma once
// XTime: a time of day as milliseconds since midnight plus one.
//
// 0 means no time; 00:00:00.000 is 1; 23:59:59.999 is 86400000; 86400001 (24:00) stands
// for the end of the day.
#include <cstdint>

struct XSystemTime;

class XTime {
public:
    static constexpr int32_t EndOfDay = 86400001;

    XTime() = default;
    XTime(int hour, int minute, int second = 0, int ms = 0) { Set(hour, minute, second, ms); }

    // value = h * 3600000 + m * 60000 + s * 1000 + 1 + ms; no range check (the sum wraps
    // around in 32 bits for absurd arguments instead of overflowing).
    void Set(int hour, int minute, int second = 0, int ms = 0)
    {
        m_value = static_cast<int32_t>(uint32_t(hour) * 3600000u + uint32_t(minute) * 60000u +
                                       uint32_t(second) * 1000u + 1u + uint32_t(ms));
    }
    void SetValue(int32_t value) { m_value = value; }
    int32_t GetValue() const { return m_value; }
    int IsValid() const { return m_value != 0; }

    void SetCurrent();   // the local time now, with milliseconds
    void CutMS();        // a value above 0 becomes whole seconds; 0 (and below) stays

    // From value - 1 by signed division: hour, then minute, second and millisecond of the rest.
    // Value 0 (no time) thus gives 0, 0, 0 and millisecond -1. Each pointer may be null.
    static void SplitValue(int32_t value, int* hour, int* minute, int* second, int* ms);
    void Get(int* hour, int* minute, int* second, int* ms) const { SplitValue(m_value, hour, minute, second, ms); }
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetMs() const;

    // Clears the record, then writes hour, minute, second and milliseconds; a value of 0 or
    // below (no time) leaves the record cleared.
    void GetSystemTime(XSystemTime* record) const;
    void SetSystemTime(const XSystemTime* record);   // a null record gives no time

    bool operator==(const XTime& other) const { return m_value == other.m_value; }
    bool operator!=(const XTime& other) const { return m_value != other.m_value; }
    bool operator<(const XTime& other) const { return m_value < other.m_value; }
    bool operator<=(const XTime& other) const { return m_value <= other.m_value; }
    bool operator>(const XTime& other) const { return m_value > other.m_value; }
    bool operator>=(const XTime& other) const { return m_value >= other.m_value; }

private:
    int32_t m_value = 0;
};
