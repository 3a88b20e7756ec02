#pragma once
// XDatum: a calendar date as one unsigned day number.
//
// Day number d is the date d days after 1 January 1900 (Gregorian): 1900-01-02 is 1,
// 2000-01-01 is 36524. 0 means no date; 1900-01-01 and every earlier date are stored as 0.
// Dates compare as unsigned numbers; adding n days adds n to the value.
//
// Set takes the day unchecked (31 February is 3 March, day 0 the last day of the month
// before). A month outside 1..12, and a result before 1900-01-02 or beyond the 32-bit range,
// give no date (0). SplitValue, Set's inverse, keeps every date from 1900-01-02 to
// 9999-12-31 unchanged.
//
// Weeks: GetDayOfWeek counts Monday 0 .. Sunday 6. GetWeekOfYear is the ISO 8601 week: weeks
// begin on Monday and week 1 is the week that holds the year's first Thursday, so 29 to 31
// December may lie in week 1 of the next year and 1 to 3 January in week 52 or 53 of the year
// before; the year offset tells which year the week belongs to (-1, 0 or +1 against
// GetYear()). Two dates lie in the same week exactly when week number and GetYear() plus
// offset agree.
//
// Names are English, in full ("January", "Monday"), as the user interface shows them.
#include <cstdint>

class String;

// The eight fields of a system time record, in the platform's order.
struct XSystemTime {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

class XDatum {
public:
    static const int DaysPerMonth[12];
    static const int DaysBeforeMonth[12];

    XDatum() = default;
    XDatum(int day, int month, int year) { Set(day, month, year); }

    void Set(int day, int month, int year);   // month 1..12; the day is not validated
    void SetValue(uint32_t value) { m_value = value; }
    uint32_t GetValue() const { return m_value; }
    int IsValid() const { return m_value != 0; }

    static int IsLeapYear(int year);
    static int GetDaysOfMonth(int month, int year);   // 0 for a month outside 1..12
    static void SplitValue(uint32_t value, int* day, int* month, int* year);

    int GetDay() const;
    int GetMonth() const;
    int GetYear() const;
    void Get(int* day, int* month, int* year) const { SplitValue(m_value, day, month, year); }

    void SetLocal();                                 // today's local date
    void GetSystemTime(XSystemTime* record) const;   // clears the record, writes year, month, day
    void SetSystemTime(const XSystemTime* record);   // date fields only
                                                     // (a null record: no date in, nothing out)

    int GetDayOfWeek() const;    // Monday 0 .. Sunday 6; -1 for no date
    int GetWeekOfYear() const;   // ISO 8601 week number 1..53; 0 for no date
    // The same, and the year the week belongs to as an offset to GetYear() (-1, 0, +1; 0 for no
    // date). yearOffset may be null.
    int GetWeekOfYear(int* yearOffset) const;
    static const char* GetMonthName(int month);                             // 1..12, English; "" outside
    static const char* GetWeekDayName(int dayOfWeek);                       // 0 Monday .. 6 Sunday, English; "" outside
    const char* GetMonthName() const { return GetMonthName(GetMonth()); }   // of this date
    const char* GetWeekDayName() const { return GetWeekDayName(GetDayOfWeek()); }   // of this date

    XDatum& operator+=(int days)
    {
        m_value += days;
        return *this;
    }
    XDatum& operator-=(int days)
    {
        m_value -= days;
        return *this;
    }
    XDatum operator+(int days) const
    {
        XDatum d(*this);
        d += days;
        return d;
    }
    XDatum operator-(int days) const
    {
        XDatum d(*this);
        d -= days;
        return d;
    }
    int64_t operator-(const XDatum& other) const { return int64_t(m_value) - int64_t(other.m_value); }
    bool operator==(const XDatum& other) const { return m_value == other.m_value; }
    bool operator!=(const XDatum& other) const { return m_value != other.m_value; }
    bool operator<(const XDatum& other) const { return m_value < other.m_value; }
    bool operator<=(const XDatum& other) const { return m_value <= other.m_value; }
    bool operator>(const XDatum& other) const { return m_value > other.m_value; }
    bool operator>=(const XDatum& other) const { return m_value >= other.m_value; }

private:
    uint32_t m_value = 0;
};
