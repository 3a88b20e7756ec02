/*
 * Runs ParseDayCount over a table of texts and expects leading blanks and a sign to be accepted,
 * trailing letters ignored, out-of-range numbers clamped to the int32_t limits, and null read as
 * 0.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "SmallDialogValues.h"

TEST(SmallDialogValuesTest, TheDayCountReadsAsAtolWithoutOverflow)
{
    const struct {
        const char* text;
        int32_t days;
    } cases[] = {
        {"365", 365},
        {"abc", 0},
        {"", 0},
        {"  42x", 42},
        {"-5", -5},
        {"+7", 7},
        {"2147483647", INT32_MAX},
        {"99999999999999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDayCount(c.text), c.days) << (c.text ? c.text : "(null)");
}
