// XDateTime: a date and a time of day as one moment (see XDateTime.h).
#include "XDateTime.h"

#include <chrono>
#include <cstring>
#include <ctime>

namespace {

// 70 years of 365 days plus the 17 leap days from 1904 to 1968.
constexpr int64_t kEpochDay = 25567;   // day number of 1970-01-01
constexpr int64_t kSecondsPerDay = 86400;

// The two platform calls take their arguments in opposite order and report success differently;
// callers see only true or false.
bool LocalFields(time_t t, std::tm* out)
{
#ifdef _WIN32
    return localtime_s(out, &t) == 0;
#else
    return localtime_r(&t, out) != nullptr;
#endif
}

// Rounds down where C++ division rounds towards zero. For -1 ms, FloorDiv(-1, 1000) is -1, which
// leaves -1 + 1000 = 999 ms, so the remainder stays in 0 .. 999 before 1970 too.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Seconds since 1970-01-01 00:00 of the wall-clock fields, read as if they were UTC.
int64_t FieldsAsEpochSeconds(const std::tm& f)
{
    XDatum d(f.tm_mday, f.tm_mon + 1, f.tm_year + 1900);
    // A leap second (60) counts as 59, so it cannot spill into the next minute.
    return (int64_t(d.GetValue()) - kEpochDay) * kSecondsPerDay + f.tm_hour * 3600 + f.tm_min * 60 +
           (f.tm_sec > 59 ? 59 : f.tm_sec);
}

}   // namespace

int XDateTime::Set(int day, int month, int year, int hour, int minute, int second, int ms)
{
    // Cleared first, so each early return leaves an invalid value and not the old one.
    Clear();
    if (year < 1900 || year > 9999 || month < 1 || month > 12)
        return -1;
    if (day < 1 || day > XDatum::GetDaysOfMonth(month, year))
        return -1;
    // 24:00 passes only with all smaller fields 0; XTime then stores it as 86400001, its EndOfDay.
    bool endOfDay = hour == 24 && minute == 0 && second == 0 && ms == 0;
    if (!endOfDay &&
        (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999))
        return -1;
    XDatum date(day, month, year);
    if (!date.IsValid())
        return -1;   // 1 January 1900 has no day number
    m_datum = date;
    m_time.Set(hour, minute, second, ms);
    return 0;
}

int XDateTime::IsValid() const
{
    return m_datum.IsValid() && m_time.GetValue() >= 1 && m_time.GetValue() <= XTime::EndOfDay;
}

int64_t XDateTime::Key() const
{
    if (!IsValid())
        return -1;
    // The time is stored plus one, so one is taken off. D at 24:00 adds a full 86400000 and gets
    // the same key as D + 1 at 00:00. The smallest valid key is 86400000, so -1 cannot be mistaken
    // for a moment.
    return int64_t(m_datum.GetValue()) * MsPerDay + (m_time.GetValue() - 1);
}

int XDateTime::SetKey(int64_t key)
{
    if (key < MsPerDay)
        return -1;   // before 1900-01-02 00:00: no day number
    int64_t day = key / MsPerDay;
    if (day > int64_t(UINT32_MAX))
        return -1;
    m_datum.SetValue(static_cast<uint32_t>(day));
    // The remainder is below one day, so the time is 1 .. 86400000 and 24:00 never comes out of a
    // key.
    m_time.SetValue(static_cast<int32_t>(key % MsPerDay + 1));
    return 0;
}

int XDateTime::Add(int32_t ms)
{
    int64_t key = Key();
    if (key < 0)
        return -1;
    // The sum is made in 64 bits; a negative one is refused by SetKey like any other key before
    // day 1.
    return SetKey(key + ms);
}

int64_t XDateTime::DiffMs(const XDateTime& other) const
{
    int64_t a = Key();
    int64_t b = other.Key();
    // 0 is also the answer for equal moments, so a caller that must tell the cases apart checks
    // IsValid first.
    if (a < 0 || b < 0)
        return 0;
    return a - b;
}

void XDateTime::SetCurrent()
{
    using namespace std::chrono;
    int64_t nowMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    int64_t seconds = FloorDiv(nowMs, 1000);
    int ms = static_cast<int>(nowMs - seconds * 1000);
    std::tm f{};
    if (!LocalFields(static_cast<time_t>(seconds), &f)) {
        SetFromEpochSeconds(seconds, ms);   // no zone information: UTC is the best left
        return;
    }
    // Zone fields go straight into date and time; the milliseconds come from the UTC clock
    // unchanged.
    m_datum.Set(f.tm_mday, f.tm_mon + 1, f.tm_year + 1900);
    m_time.Set(f.tm_hour, f.tm_min, f.tm_sec > 59 ? 59 : f.tm_sec, ms);
}

void XDateTime::SetCurrentUtc()
{
    using namespace std::chrono;
    int64_t nowMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    int64_t seconds = FloorDiv(nowMs, 1000);
    SetFromEpochSeconds(seconds, static_cast<int>(nowMs - seconds * 1000));
}

void XDateTime::GetSystemTime(XSystemTime* record) const
{
    if (!record)
        return;
    std::memset(record, 0, sizeof *record);
    if (!IsValid())
        return;
    int d, m, y, h, mi, s, ms;
    m_datum.Get(&d, &m, &y);
    m_time.Get(&h, &mi, &s, &ms);
    record->wYear = static_cast<uint16_t>(y);
    record->wMonth = static_cast<uint16_t>(m);
    // XDatum counts from Monday 0, the record from Sunday 0: Monday becomes 1, and Sunday (6 + 1)
    // % 7 = 0.
    record->wDayOfWeek = static_cast<uint16_t>((m_datum.GetDayOfWeek() + 1) % 7);
    record->wDay = static_cast<uint16_t>(d);
    record->wHour = static_cast<uint16_t>(h);
    record->wMinute = static_cast<uint16_t>(mi);
    record->wSecond = static_cast<uint16_t>(s);
    record->wMilliseconds = static_cast<uint16_t>(ms);
}

int XDateTime::SetSystemTime(const XSystemTime* record)
{
    if (!record) {
        Clear();
        return -1;
    }
    // The record's day of week is ignored. A cleared record has year 0 and so gives an invalid
    // value.
    return Set(record->wDay, record->wMonth, record->wYear, record->wHour, record->wMinute, record->wSecond,
               record->wMilliseconds);
}

// The value must be valid; ToLocal and ToUtc check that first. Milliseconds are split off before
// the shift to 1970, so they stay 0 .. 999 even when the seconds are negative.
int64_t XDateTime::EpochSeconds(int* ms) const
{
    int64_t key = Key();
    *ms = static_cast<int>(key % 1000);
    return key / 1000 - kEpochDay * kSecondsPerDay;
}

int XDateTime::SetFromEpochSeconds(int64_t seconds, int ms)
{
    return SetKey((seconds + kEpochDay * kSecondsPerDay) * 1000 + ms);
}

int XDateTime::GetTimezone()
{
    time_t now = std::time(nullptr);
    std::tm f{};
    if (!LocalFields(now, &f))
        return 0;
    // The local fields read as UTC, minus the true UTC time, leave the zone's offset in seconds.
    int64_t diff = FieldsAsEpochSeconds(f) - int64_t(now);
    // For New York in winter, (-18000 + 30) / 60 is rounded down to -300.
    return static_cast<int>(FloorDiv(diff + 30, 60));   // to the nearest minute
}

int XDateTime::ToLocal()
{
    if (!IsValid())
        return -1;
    int ms;
    int64_t seconds = EpochSeconds(&ms);
    time_t t = static_cast<time_t>(seconds);
    // Catches a time_t too narrow for the date.
    if (int64_t(t) != seconds)
        return -1;
    std::tm f{};
    if (!LocalFields(t, &f))
        return -1;
    return SetFromEpochSeconds(FieldsAsEpochSeconds(f), ms);
}

int XDateTime::ToUtc()
{
    if (!IsValid())
        return -1;
    int ms;
    int64_t local = EpochSeconds(&ms);   // 24:00 is already the next day here
    // Rounding down keeps the second of the day positive: local -1 is day -1, second 86399, which
    // is 23:59:59 on 31 December 1969.
    int64_t day = FloorDiv(local, kSecondsPerDay);
    int64_t sec = local - day * kSecondsPerDay;
    XDatum date;
    date.SetValue(static_cast<uint32_t>(day + kEpochDay));
    int d, m, y;
    date.Get(&d, &m, &y);
    std::tm f{};
    f.tm_year = y - 1900;
    f.tm_mon = m - 1;
    f.tm_mday = d;
    f.tm_hour = static_cast<int>(sec / 3600);
    f.tm_min = static_cast<int>(sec / 60 % 60);
    f.tm_sec = static_cast<int>(sec % 60);
    // A negative value leaves it to mktime to find out whether daylight time applies.
    f.tm_isdst = -1;
    // mktime rewrites f, so the requested fields are kept for the check below.
    std::tm asked = f;
    time_t t = std::mktime(&f);
    if (t == time_t(-1)) {
        // -1 is also the answer for 1969-12-31 23:59:59 UTC: accept it only when it is that.
        std::tm check{};
        if (!LocalFields(t, &check) || FieldsAsEpochSeconds(check) != FieldsAsEpochSeconds(asked))
            return -1;
    }
    return SetFromEpochSeconds(int64_t(t), ms);
}

int XDateTime::ToLocal(int offsetMinutes)
{
    // 35791 * 60000 = 2147460000 still fits in 32 bits; 35792 minutes would not.
    if (offsetMinutes > 35791 || offsetMinutes < -35791)
        return -1;
    return Add(offsetMinutes * 60000);
}

int XDateTime::ToUtc(int offsetMinutes)
{
    if (offsetMinutes > 35791 || offsetMinutes < -35791)
        return -1;
    return Add(-offsetMinutes * 60000);
}
