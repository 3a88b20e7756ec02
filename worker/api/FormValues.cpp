/*
 * Turns text from forms and requests into dates, times and numbers. ParseDate and ParseTime return
 * 1 and set their result only when the text is accepted; ParseDecimal has no failure result and
 * gives 0 for null or text without a number.
 */
#include "FormValues.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A run of digits; values beyond what a date or time can hold stay large (no overflow).
long long ReadRun(const char*& p)
{
    long long value = 0;
    // Digits past the cap are still consumed, so p ends behind the run. An empty run gives 0,
    // which makes ":30" a valid 0:30.
    for (; IsDigit(*p); ++p)
        if (value < 1000000000)
            value = value * 10 + (*p - '0');
    return value;
}

bool OnlyBlanks(const char* p)
{
    for (; *p; ++p)
        if (*p != ' ' && *p != '\t')
            return false;
    return true;
}

}   // namespace

int ParseDate(const char* text, XDatum& date)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    long long first = ReadRun(p);
    char separator = *p;
    if (separator != '.' && separator != '/')
        return 0;
    ++p;
    long long second = ReadRun(p);
    if (*p != '.' && *p != '/')
        return 0;
    ++p;
    long long year = ReadRun(p);
    if (!OnlyBlanks(p))
        return 0;
    // The first separator decides the order: "3.4.2024" is 3 April, "3/4/2024" is 4 March.
    long long day = separator == '/' ? second : first;
    long long month = separator == '/' ? first : second;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1940 || year > 10000)
        return 0;
    if (day > XDatum::GetDaysOfMonth(int(month), int(year)))
        return 0;
    date.Set(int(day), int(month), int(year));
    return 1;
}

int ParseTime(const char* text, XTime& time)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    long long hours = ReadRun(p);
    if (*p != ':')
        return 0;
    ++p;
    long long minutes = ReadRun(p);
    while (*p == ' ' || *p == '\t')
        ++p;
    // Only the first letter is looked at: "12:05 am" becomes 0:05, "1:30 pm" 13:30, and "12:05 pm"
    // stays.
    if (*p == 'a' || *p == 'A') {
        if (hours == 12)
            hours = 0;
    } else if (*p == 'p' || *p == 'P') {
        if (hours < 12)
            hours += 12;
    } else if (*p != 0) {
        return 0;
    }
    // 24:00 is accepted as the end of the day, 24:01 is not.
    if (hours < 0 || hours > 24 || minutes < 0 || minutes > 59 || (hours == 24 && minutes != 0))
        return 0;
    time.Set(int(hours), int(minutes), 0, 0);
    return 1;
}

int32_t ParseDecimal(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    // Stops growing once past INT32_MAX, so it cannot overflow; larger numbers are clamped below.
    // "12abc" gives 12.
    for (; IsDigit(*p); ++p)
        if (value <= INT32_MAX)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}
