/*
 * Reads a signed decimal count, gathering the digits in 64 bits so that the range can be checked
 * before narrowing.
 */
#include "SmallDialogValues.h"

#include <cctype>
#include <cstdint>

int32_t ParseDayCount(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        // Held at 2147483648, one past INT32_MAX, so that -2147483648 still comes out exactly and
        // longer digit runs cannot overflow.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        return value > INT32_MAX ? INT32_MIN : int32_t(-value);
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}
