#pragma once
// XDateTime: a moment as a date (XDatum) and a time of day (XTime).
//
// Rules:
// - Valid when the date is a date (not 0) and the time lies in 1 .. 86400001 (00:00 to the
//   end of the day, 24:00). A default XDateTime is not valid.
// - Set(date, time) stores both parts as given, 24:00 included: "this date at 24:00" keeps its
//   date, so callers that ask for the end of a day get that day back from GetDatum(). Set from
//   seven numbers checks every field (day within its month, year 1900 .. 9999, hour 0..23 or
//   24:00:00.000, minute and second 0..59, millisecond 0..999); a bad field gives an invalid
//   value and -1. 1 January 1900 has no day number and so gives an invalid value as well.
// - Comparisons, Add and DiffMs work on the moment: date D at 24:00 equals D + 1 at 00:00.
//   Every invalid value compares equal to every other invalid one and before every valid one.
// - Add (milliseconds, signed 32-bit) crosses day, month and year boundaries both ways; its
//   result always has a time below 24:00 (so Add(0) turns D 24:00 into D + 1 00:00). Adding to
//   an invalid value, or past the range of dates (before 1900-01-02 00:00 or beyond the
//   largest day number), fails with -1 and leaves the value unchanged.
// - CutMS drops the milliseconds of the time (XTime::CutMS); the date stays.
// - SetCurrent is the local wall-clock time now with milliseconds; SetCurrentUtc the same in
//   UTC.
// - Time zones: GetTimezone is the machine's offset of local time from UTC right now, in
//   minutes (local minus UTC: +60 in Central European winter time, -300 in New York winter).
//   ToLocal takes the value as UTC and makes it local wall-clock time; ToUtc is the inverse.
//   Both use the platform's time-zone rules for that very moment, so a summer date gets the
//   summer offset whatever the season today. A local time that occurs twice (the hour when
//   clocks go back) is taken in daylight time when the platform decides so; one that does
//   not occur (the hour skipped in spring) is moved forward by the platform. The C library
//   on Windows knows no moments before 1970 or after 3000: there both return -1 and leave the
//   value unchanged. ToLocal(offset) and ToUtc(offset) shift by a fixed offset in minutes
//   instead (|offset| at most 35791). Milliseconds are kept by every conversion.
#include "XDatum.h"
#include "XTime.h"

#include <cstdint>

class XDateTime {
public:
    static constexpr int64_t MsPerDay = 86400000;

    XDateTime() = default;
    XDateTime(const XDatum& date, const XTime& time) : m_datum(date), m_time(time) {}
    XDateTime(int day, int month, int year, int hour, int minute, int second = 0, int ms = 0)
    {
        Set(day, month, year, hour, minute, second, ms);
    }

    void Set(const XDatum& date, const XTime& time)
    {
        m_datum = date;
        m_time = time;
    }
    // Day, month, year, hour, minute, second, millisecond; checked (see above): 0 or -1.
    int Set(int day, int month, int year, int hour, int minute, int second = 0, int ms = 0);
    void SetDatum(const XDatum& date) { m_datum = date; }
    void SetTime(const XTime& time) { m_time = time; }
    void Clear()
    {
        m_datum = XDatum();
        m_time = XTime();
    }

    const XDatum& GetDatum() const { return m_datum; }
    const XTime& GetTime() const { return m_time; }
    int GetDay() const { return m_datum.GetDay(); }
    int GetMonth() const { return m_datum.GetMonth(); }
    int GetYear() const { return m_datum.GetYear(); }
    int GetHour() const { return m_time.GetHour(); }
    int GetMinute() const { return m_time.GetMinute(); }
    int GetSecond() const { return m_time.GetSecond(); }
    int GetMs() const { return m_time.GetMs(); }

    int IsValid() const;

    void SetCurrent();      // local time now, with milliseconds
    void SetCurrentUtc();   // UTC now, with milliseconds
    void CutMS() { m_time.CutMS(); }

    int Add(int32_t ms);   // 0, or -1 with the value unchanged
    // This moment minus the other in milliseconds; 0 when either is invalid.
    int64_t DiffMs(const XDateTime& other) const;

    // The whole record (date and time fields; day of week Sunday 0 as the platform counts).
    void GetSystemTime(XSystemTime* record) const;
    // Set from the record's date and time fields, checked as Set from seven numbers.
    int SetSystemTime(const XSystemTime* record);

    static int GetTimezone();         // minutes, local minus UTC, now
    int ToLocal();                    // UTC to local by the zone's rules at that moment
    int ToUtc();                      // local to UTC by the zone's rules at that moment
    int ToLocal(int offsetMinutes);   // adds the offset
    int ToUtc(int offsetMinutes);     // subtracts the offset

    bool operator==(const XDateTime& other) const { return Key() == other.Key(); }
    bool operator!=(const XDateTime& other) const { return Key() != other.Key(); }
    bool operator<(const XDateTime& other) const { return Key() < other.Key(); }
    bool operator<=(const XDateTime& other) const { return Key() <= other.Key(); }
    bool operator>(const XDateTime& other) const { return Key() > other.Key(); }
    bool operator>=(const XDateTime& other) const { return Key() >= other.Key(); }

private:
    // Milliseconds since 1900-01-01 00:00 for a valid value, -1 otherwise.
    int64_t Key() const;
    // Sets the value from a millisecond count since 1900-01-01 00:00; -1 (unchanged) when the
    // result has no day number.
    int SetKey(int64_t key);
    // Seconds since 1970-01-01 00:00 of the fields as they stand (zone-free), and the ms.
    int64_t EpochSeconds(int* ms) const;
    int SetFromEpochSeconds(int64_t seconds, int ms);

    XDatum m_datum;
    XTime m_time;
};
