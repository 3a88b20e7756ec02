// Date and time texts: the time picture without seconds, the end of the day, the pictures.
#include "DateTimeTexts.h"

#include <gtest/gtest.h>

namespace {

// Rows differ in where the seconds stand and what touches them. A separator next to the seconds
// goes with them, the one before in "HH:mm:ss" and the one after in "ss:HH:mm", while a trailing
// tt stays. Without a matching separator only the s letters vanish: the quoted picture keeps both
// blanks and its literal 's', and an empty separator leaves "HH:mm:" with its last colon.
TEST(DateTimeTexts, TimePictureDropsTheSeconds)
{
    struct Case {
        const char* format;
        const char* separator;
        const char* picture;
    } const cases[] = {
        {"HH:mm:ss", ":", "HH:mm"}, {"h:mm:ss tt", ":", "h:mm tt"},
        {"H:mm", ":", "H:mm"},      {"HH.mm.s", ".", "HH.mm"},
        {"ss:HH:mm", ":", "HH:mm"}, {"HH 'h' mm 'min' ss 's'", ":", "HH 'h' mm 'min'  's'"},
        {"HH:mm:ss", "", "HH:mm:"}, {"", ":", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimePictureWithoutSeconds(c.format, c.separator), c.picture) << c.format;
}

TEST(DateTimeTexts, PictureFormatting)
{
    // Thursday, 5 March 2026.
    EXPECT_EQ(FormatDatePicture("dd.MM.yyyy", 5, 3, 2026, 3), "05.03.2026");
    // Single letters print without a leading zero, and yy keeps the last two digits, so 2026
    // becomes 26.
    EXPECT_EQ(FormatDatePicture("d/M/yy", 5, 3, 2026, 3), "5/3/26");
    // The last argument is the weekday counted from Monday as 0, so 3 names Thursday.
    EXPECT_EQ(FormatDatePicture("dddd, MMMM d, yyyy", 5, 3, 2026, 3), "Thursday, March 5, 2026");
    // Outside a quoted part, two quotes are one literal quote and the d between the pairs is still
    // a field, hence '5' and not 'd'.
    EXPECT_EQ(FormatDatePicture("ddd MMM ''d''", 5, 3, 2026, 3), "Thu Mar '5'");
    EXPECT_EQ(FormatTimePicture("H 'o''clock'", 9, 0, 0), "9 o'clock");
    EXPECT_EQ(FormatDatePicture("'day' d", 5, 3, 2026, 3), "day 5");
    // Month 13 makes the whole text empty, with no partial output.
    EXPECT_EQ(FormatDatePicture("dd.MM.yyyy", 5, 13, 2026, 3), "");
    EXPECT_EQ(FormatTimePicture("HH:mm", 7, 5, 0), "07:05");
    // Hour 0 is 12 AM on the 12-hour clock; 23 becomes 23 - 12 = 11 PM.
    EXPECT_EQ(FormatTimePicture("h:mm tt", 0, 30, 0), "12:30 AM");
    EXPECT_EQ(FormatTimePicture("h:mm tt", 23, 59, 59), "11:59 PM");
    EXPECT_EQ(FormatTimePicture("H:mm:ss", 9, 0, 7), "9:00:07");
}

TEST(DateTimeTexts, WindowTexts)
{
    DateTimeTexts german("dd.MM.yyyy", "HH:mm");
    EXPECT_STREQ(german.GetDatumText(XDatum(5, 3, 2026)).GetS(), "05.03.2026");
    EXPECT_STREQ(german.GetDatumText(XDatum()).GetS(), "");
    EXPECT_STREQ(german.GetZeitText(XTime(9, 52, 31)).GetS(), "09:52");
    // The end of the day shows as 23:59, in a 12-hour picture as 11:59 PM.
    XTime endOfDay;
    endOfDay.SetValue(XTime::EndOfDay);
    EXPECT_STREQ(german.GetZeitText(endOfDay).GetS(), "23:59");
    DateTimeTexts english("M/d/yyyy", "h:mm tt");
    EXPECT_STREQ(english.GetZeitText(endOfDay).GetS(), "11:59 PM");
    // Midnight as 0:00 is the start of the day and must stay distinct from the end-of-day value,
    // which shows as 11:59 PM.
    EXPECT_STREQ(english.GetZeitText(XTime(0, 0)).GetS(), "12:00 AM");
    EXPECT_STREQ(english.GetDatumText(XDatum(31, 12, 1999)).GetS(), "12/31/1999");
}

TEST(DateTimeTexts, LocalePicturesAndLongDate)
{
    DateTimeTexts fromLocale;
    // The pictures come from the locale of the machine here, so only what holds for each locale is
    // checked: a date picture exists and the time picture has no seconds.
    EXPECT_FALSE(fromLocale.GetShortDatePicture().empty());
    EXPECT_EQ(fromLocale.GetTimePicture().find('s'), std::string::npos);
    std::string longText = GetLongDatumText(XDatum(5, 3, 2026)).GetS();
    EXPECT_NE(longText.find("2026"), std::string::npos) << longText;
    EXPECT_STREQ(GetLongDatumText(XDatum()).GetS(), "");
#ifndef _WIN32
    EXPECT_EQ(longText, "Thursday, March 5, 2026");
    EXPECT_EQ(fromLocale.GetTimePicture(), "h:mm tt");
#endif
}

}   // namespace
