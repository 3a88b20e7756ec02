// The value parsers of the iCalendar import (see ICalValueParsers.h).
#include "ICalValueParsers.h"

namespace {

// Keeps later products inside 64 bits: a number stops growing below 10^13, and that many weeks
// times 604800 is about 6.05e18, under the 9.22e18 that an int64_t holds. It lies far beyond 32
// bits, so Clamp32 still gives the result of the full number.
constexpr int64_t kNumberCap = 1000000000000LL;   // digits beyond this change nothing

int IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int32_t Clamp32(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Reads the digits at p (none: 0) and moves p behind them.
int64_t ReadNumber(const char*& p)
{
    int64_t n = 0;
    while (IsDigit(*p)) {
        if (n < kNumberCap)
            n = n * 10 + (*p - '0');
        ++p;
    }
    return n;
}

// Reads exactly count digits and stops at the first other byte, the terminating zero included, so
// a short text is not read beyond its end. *value is written only on success.
int Digits(const char* p, int count, int* value)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (!IsDigit(p[i]))
            return 0;
        v = v * 10 + (p[i] - '0');
    }
    *value = v;
    return 1;
}

// The index is the weekday number that FindByDay compares, so the order must stay Monday to
// Sunday.
const char kDayCodes[7][3] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

}   // namespace

// "P1DT2H30M" runs through both halves: 86400 for the day, then 7200 and 1800 in the loop, 95400
// in all. The sign is applied last, at the return.
int32_t ParseDuration(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    int64_t sign = 1;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        sign = -1;
        ++p;
    }
    if (*p != 'P')
        return 0;
    ++p;
    int64_t total = 0;
    if (*p != 'T') {
        int64_t n = ReadNumber(p);
        if (*p == 'W')
            return Clamp32(n * 604800 * sign);
        if (*p == 'D') {
            total = n * 86400;
            ++p;
        } else {
            total = n;
        }
    }
    if (*p != 'T')
        return Clamp32(total * sign);
    ++p;
    if (*p == 0)
        return Clamp32(total * sign);
    for (;;) {
        int64_t m = ReadNumber(p);
        switch (*p) {
        case 'H': total += m * 3600; break;
        case 'M': total += m * 60; break;
        case 'S': total += m; break;
        default: return 0;
        }
        ++p;
        // Capping after each unit keeps a text with very many units from overflowing the sum.
        if (total > kNumberCap)
            total = kNumberCap;
        if (*p == 0)
            return Clamp32(total * sign);
    }
}

XDateTime ParseDateTime(const char* text)
{
    XDateTime result;
    if (!text)
        return result;
    int year, month, day;
    // Each test runs only when the one before found all its digits, so text + 4 and text + 6 do
    // not point behind the terminating zero.
    if (!Digits(text, 4, &year) || !Digits(text + 4, 2, &month) || !Digits(text + 6, 2, &day))
        return result;
    if (text[8] != 'T') {
        result.Set(day, month, year, 0, 0, 0, 0);
        return result;
    }
    int hour, minute, second;
    if (!Digits(text + 9, 2, &hour) || !Digits(text + 11, 2, &minute) || !Digits(text + 13, 2, &second))
        return result;
    if (result.Set(day, month, year, hour, minute, second, 0) != 0)
        return XDateTime();
    // The T and all fourteen digits have been seen by now, so index 15 is at the latest the
    // terminating zero.
    if (text[15] == 'Z') {
        // The rules of that moment; where the platform has none (before 1970 on Windows), the
        // machine's offset of today.
        if (result.ToLocal() != 0 && result.ToLocal(XDateTime::GetTimezone()) != 0)
            return XDateTime();
    }
    return result;
}

// Walks the list item by item; the first item with the weekday wins. For "1MO,-1FR" and weekday 4,
// MO has code 0 and is passed over, then FR matches and the ordinal becomes -1.
int FindByDay(const char* list, int weekday, int32_t* ordinal)
{
    if (!list || !*list)
        return 0;
    const char* p = list;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        int64_t sign = 1;
        if (*p == '+') {
            ++p;
        } else if (*p == '-') {
            sign = -1;
            ++p;
        }
        int64_t number = ReadNumber(p);
        while (*p == ' ' || *p == '\t')
            ++p;
        int code = -1;
        if (p[0] != 0) {
            for (int k = 0; k < 7; ++k) {
                if (p[0] == kDayCodes[k][0] && p[1] == kDayCodes[k][1]) {
                    code = k;
                    break;
                }
            }
        }
        if (code < 0)
            return 0;
        if (code == weekday) {
            if (ordinal)
                *ordinal = Clamp32(sign * number);
            return 1;
        }
        // Both letters matched a code, so stepping over them cannot pass the terminating zero.
        p += 2;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p != ',' || p[1] == 0)
            return 0;
        ++p;
    }
}

int32_t LeadingNumber(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    int64_t sign = 1;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        sign = -1;
        ++p;
    }
    return Clamp32(sign * ReadNumber(p));
}

// Add takes milliseconds in 32 bits, so one step can cover at most 2147483 seconds. For 2147483647
// seconds the first loop makes 1000 steps and leaves 647, which the last call adds as 647000.
int AddSeconds(XDateTime& moment, int32_t seconds)
{
    int64_t d = seconds;
    while (d > 2147483) {
        if (moment.Add(2147483000) != 0)
            return -1;
        d -= 2147483;
    }
    while (d < -2147483) {
        if (moment.Add(-2147483000) != 0)
            return -1;
        d += 2147483;
    }
    return moment.Add(static_cast<int32_t>(d * 1000));
}
