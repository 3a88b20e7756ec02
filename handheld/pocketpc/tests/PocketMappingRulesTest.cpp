// The value rules of the Pocket Outlook mapping, as tables.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "PocketMappingRules.h"
#include "TdppcTestSupport.h"

using namespace wince;

TEST(PocketMappingRules, ReminderMinutesBecomeTheLargestWholeUnit)
{
    struct Case {
        int32_t minutes;
        bool event;
        int mode;
        int param;
    };
    const Case cases[] = {
        {0, false, 4, 0},   // 0 is divisible by every unit
        {120, false, 1, 2}, {2880, false, 2, 2}, {10080, false, 3, 1}, {80640, false, 4, 2}, {20160, false, 3, 2},
        {90, false, 0, 90}, {15, false, 0, 15},  {90, true, 2, 1},   // events count in days, at least 1
        {3000, true, 2, 2}, {60, true, 2, 1},    {1440, true, 2, 1},   {-60, false, 1, -1},  {-30, true, 2, 1},
    };
    for (const Case& c : cases) {
        OmbraErinnerung r;
        r.SetDatum(Day(2024, 1, 1));
        ReminderFromMinutes(c.minutes, c.event, r);
        EXPECT_EQ(r.GetMode(), c.mode) << c.minutes << (c.event ? " event" : "");
        EXPECT_EQ(r.GetParam(), c.param) << c.minutes << (c.event ? " event" : "");
        EXPECT_EQ(r.GetValid(), 1);
        EXPECT_EQ(r.GetTyp(), 0);
        EXPECT_EQ(r.GetZeitEntered().GetValue(), 1);
        EXPECT_EQ(r.GetDatum(), Day(2024, 1, 1));   // not touched
    }
}

TEST(PocketMappingRules, RelativeRemindersGoBackAsMinutes)
{
    struct Case {
        int mode;
        int param;
        int32_t minutes;
    };
    const Case cases[] = {
        {0, 25, 25},
        {1, 2, 120},
        {2, 3, 4320},
        {3, 1, 10080},
        {4, 2, 80640},
        {5, 7, 5},
        {-1, 7, 5},   // another mode: 5
        {4, INT32_MAX, INT32_MAX},
        {4, INT32_MIN, INT32_MIN},   // clamped, no overflow
    };
    for (const Case& c : cases) {
        OmbraTermin t;
        t.GetErinnerung().SetValid(1);
        t.GetErinnerung().SetMode(c.mode);
        t.GetErinnerung().SetParam(c.param);
        EXPECT_EQ(MinutesBeforeStart(t), c.minutes) << c.mode << " " << c.param;
    }
}

TEST(PocketMappingRules, FixedRemindersCountFromTheStart)
{
    struct Case {
        const char* what;
        KalObjectType type;
        XDatum start;   // appointment: Datum; event: Von
        XTime von;      // appointment only
        XDatum reminderDay;
        XTime entered;
        int32_t minutes;
    };
    const XDatum d = Day(2024, 3, 5);
    const Case cases[] = {
        {"a day before, later in the day", KalObjectTermin, d, Time(9, 0), d - 1, Time(18, 0), 1440 - 540},
        {"a day before, earlier", KalObjectTermin, d, Time(9, 0), d - 1, Time(8, 30), 1440 + 30},
        {"same day, before", KalObjectTermin, d, Time(9, 0), d, Time(8, 15), 45},
        {"same day, after the start", KalObjectTermin, d, Time(9, 0), d, Time(9, 30), 0},
        {"after the day", KalObjectTermin, d, Time(9, 0), d + 1, Time(8, 0), 5},
        {"no reminder date", KalObjectTermin, Day(1900, 1, 3), Time(0, 0), XDatum(), Time(0, 0), 2 * 1440},
        {"event, a day before at 18:00", KalObjectEreignis, d, XTime(), d - 1, Time(18, 0), 360},
        {"event, same day", KalObjectEreignis, d, XTime(), d, Time(18, 0), 0},
        {"event, after", KalObjectEreignis, d, XTime(), d + 2, Time(8, 0), 5},
        {"event, three days before at 00:00", KalObjectEreignis, d, XTime(), d - 3, Time(0, 0), 3 * 1440},
        {"recurring appointment", KalObjectTerminW, d, Time(9, 0), d - 1, Time(9, 0), 5},
        {"recurring event", KalObjectEreignisW, d, XTime(), d - 1, Time(9, 0), 5},
    };
    for (const Case& c : cases) {
        std::unique_ptr<OmbraObject> o;
        switch (c.type) {
        case KalObjectTermin:
        case KalObjectTerminW: {
            auto t = c.type == KalObjectTermin ? std::make_unique<OmbraTermin>()
                                               : std::unique_ptr<OmbraTermin>(std::make_unique<OmbraTerminW>());
            t->SetDatum(c.start);
            t->SetVon(c.von);
            o = std::move(t);
            break;
        }
        default: {
            auto e = c.type == KalObjectEreignis ? std::make_unique<OmbraEreignis>()
                                                 : std::unique_ptr<OmbraEreignis>(std::make_unique<OmbraEreignisW>());
            e->SetVon(c.start);
            o = std::move(e);
            break;
        }
        }
        OmbraErinnerung& r = o->GetErinnerung();
        r.SetValid(1);
        r.SetTyp(1);
        r.SetDatum(c.reminderDay);
        r.SetZeitEntered(c.entered);
        EXPECT_EQ(MinutesBeforeStart(*o), c.minutes) << c.what;
    }
    // A day number far in the future does not overflow the count.
    OmbraTermin far;
    XDatum huge;
    huge.SetValue(4000000000u);
    far.SetDatum(huge);
    far.GetErinnerung().SetTyp(1);
    EXPECT_EQ(MinutesBeforeStart(far), INT32_MAX);
}

TEST(PocketMappingRules, PriorityAndImportance)
{
    const struct {
        int32_t importance;
        int priority;
    } toDesktop[] = {{1, 0}, {0, 1}, {2, 10}, {3, 0}, {-1, 0}};
    for (const auto& c : toDesktop)
        EXPECT_EQ(PriorityFromImportance(c.importance, 0), c.priority) << c.importance;

    const struct {
        int priority;
        int32_t importance;
    } toHandheld[] = {{0, 1}, {1, 0}, {3, 0}, {4, 0}, {-2, 0}, {INT32_MIN, 0}, {5, 2}, {10, 2}, {INT32_MAX, 2}};
    for (const auto& c : toHandheld)
        EXPECT_EQ(ImportanceFromPriority(c.priority), c.importance) << c.priority;

    // Low, normal and high survive a round; the desktop's priority 3 comes back as low.
    for (int32_t importance : {0, 1, 2})
        EXPECT_EQ(ImportanceFromPriority(PriorityFromImportance(importance, 0)), importance);
    EXPECT_EQ(PriorityFromImportance(ImportanceFromPriority(3), 0), 1);
}

TEST(PocketMappingRules, WeekdayMasks)
{
    const struct {
        int32_t mask;
        int bits;
    } cases[] = {
        {PoomSunday, 64}, {PoomMonday, 1},    {PoomTuesday, 2}, {PoomWednesday, 4}, {PoomThursday, 8},
        {PoomFriday, 16}, {PoomSaturday, 32}, {0x3E, 31},       {0x7F, 127},        {0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WeekdayBitsFromMask(c.mask), c.bits) << c.mask;
        EXPECT_EQ(MaskFromWeekdayBits(c.bits), c.mask) << c.bits;
    }
    EXPECT_EQ(WeekdayBitsFromMask(0x80 | PoomMonday), 1);   // no eighth day
    EXPECT_EQ(MaskFromWeekdayBits(0x80 | 1), PoomMonday);

    const struct {
        int32_t mask;
        int weekday;
    } lowest[] = {
        {PoomSunday, 6},
        {PoomMonday, 0},
        {PoomTuesday, 1},
        {PoomWednesday, 2},
        {PoomThursday, 3},
        {PoomFriday, 4},
        {PoomSaturday, 5},
        {PoomMonday | PoomFriday, 0},
        {PoomSunday | PoomMonday, 6},
        {0, 0},
        {0x80, 0},
    };
    for (const auto& c : lowest)
        EXPECT_EQ(WeekdayFromMask(c.mask), c.weekday) << c.mask;
    for (int day = 0; day < 7; ++day)
        EXPECT_EQ(WeekdayFromMask(MaskFromWeekday(day)), day);
    EXPECT_EQ(MaskFromWeekday(7), 0);
    EXPECT_EQ(MaskFromWeekday(-1), 0);
}

TEST(PocketMappingRules, TheLocationBlockGoesToTheDesktopAndNotBack)
{
    const PocketMappingTexts texts = DefaultPocketMappingTexts();
    const std::string block = "--Further Outlook Information--\r\nPlace: ";
    EXPECT_EQ(ComposeNote("Room 4", "HQ", texts), "Room 4\r\n" + block + "HQ");
    EXPECT_EQ(ComposeNote("", "HQ", texts), "\r\n" + block + "HQ");
    EXPECT_EQ(ComposeNote("Room 4", "", texts), "Room 4");

    const struct {
        const char* note;
        const char* body;
    } cases[] = {
        {"Room 4\r\n--Further Outlook Information--\r\nPlace: HQ", "Room 4"},
        {"\r\n--Further Outlook Information--\r\nPlace: HQ", ""},
        {"--Further Outlook Information--\r\nPlace: HQ", ""},
        {"a\r\nb\r\n\r\n--Further Outlook Information--", "a\r\nb\r\n"},
        {"a\n--Further Outlook Information--", "a\n"},   // only our own CR LF is taken
        {"a\r\n\n\r--Further Outlook Information--x", "a\r\n\n\r"},
        {"a --Further Outlook Information--", "a --Further Outlook Information--"},   // not at a line start
        {"a\r\n--Further Outlook", "a\r\n--Further Outlook"},
        {"plain note", "plain note"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyFromNote(c.note, texts), c.body) << c.note;
    EXPECT_EQ(BodyFromNote(nullptr, texts), "");

    // A body survives any number of rounds with a location.
    for (const char* body : {"B", "B\r\n", "", "\r\n\r\nx"}) {
        std::string current = body;
        for (int round = 0; round < 3; ++round)
            current = BodyFromNote(ComposeNote(current, "HQ", texts).c_str(), texts);
        EXPECT_EQ(current, body);
    }
}

TEST(PocketMappingRules, TextsOfAnyLengthConvertBothWays)
{
    // German letters in the Windows and in the DOS code page reach Pocket Outlook alike.
    std::u16string wide;
    ASSERT_TRUE(TextToUnicode("\xE4\x84 \xDF\xE1 \x15", 7, wide));
    EXPECT_EQ(wide, u"\u00E4\u00E4 \u00DF\u00DF \u00A7");
    std::string narrow;
    ASSERT_TRUE(TextFromUnicode(u"\u00E4\u00DF\u20AC", 3, narrow));
    EXPECT_EQ(narrow, "\xE4\xDF\x80");   // the system's 8-bit code page (Windows-1252 here)
    // Beyond the German letters the way to the handheld reads the DOS code page, as the fixed
    // tables say: a Windows e with acute accent arrives as a blank.
    ASSERT_TRUE(TextToUnicode("caf\xE9", 4, wide));
    EXPECT_EQ(wide, u"caf ");

    // 40000 characters: more than the 8-bit String holds; nothing is cut.
    std::string note;
    for (int i = 0; i < 40000; ++i)
        note += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(TextToUnicode(note.c_str(), note.size(), wide));
    ASSERT_EQ(wide.size(), note.size());
    ASSERT_TRUE(TextFromUnicode(wide.c_str(), wide.size(), narrow));
    EXPECT_EQ(narrow, note);

    // A surrogate pair at a piece boundary converts as it does inside a short text.
    String alone;
    ASSERT_EQ(alone.FromUnicode(u"\U0001F600y"), 0);
    std::u16string pairs(8191, u'x');
    pairs += u"\U0001F600";
    pairs += u"y";
    ASSERT_TRUE(TextFromUnicode(pairs.c_str(), pairs.size(), narrow));
    EXPECT_EQ(narrow, std::string(8191, 'x') + alone.GetS());

    // A 0 unit or byte ends the text; a null text is empty.
    const char16_t withZero[] = {u'a', 0, u'b'};
    ASSERT_TRUE(TextFromUnicode(withZero, 3, narrow));
    EXPECT_EQ(narrow, "a");
    ASSERT_TRUE(TextFromUnicode(nullptr, 5, narrow));
    EXPECT_EQ(narrow, "");
    ASSERT_TRUE(TextToUnicode("a\0b", 3, wide));
    EXPECT_EQ(wide, u"a");
}

TEST(PocketMappingRules, DateTimeRecords)
{
    SYSTEMTIME r{};
    ASSERT_EQ(DateTimeRecord(Day(2024, 3, 5), Time(22, 15, 30), r), S_OK);
    EXPECT_EQ(r.wYear, 2024);
    EXPECT_EQ(r.wMonth, 3);
    EXPECT_EQ(r.wDay, 5);
    EXPECT_EQ(r.wHour, 22);
    EXPECT_EQ(r.wMinute, 15);
    EXPECT_EQ(r.wSecond, 30);

    // Milliseconds never go to Pocket Outlook.
    ASSERT_EQ(DateTimeRecord(Day(2024, 3, 5), XTime(8, 0, 0, 999), r), S_OK);
    EXPECT_EQ(r.wMilliseconds, 0);
    EXPECT_EQ(r.wSecond, 0);

    // 24:00 is the next day at 00:00, across a month and a year.
    ASSERT_EQ(DateTimeRecord(Day(2024, 12, 31), TimeValue(XTime::EndOfDay), r), S_OK);
    EXPECT_EQ(r.wYear, 2025);
    EXPECT_EQ(r.wMonth, 1);
    EXPECT_EQ(r.wDay, 1);
    EXPECT_EQ(r.wHour, 0);

    // No time is 00:00; a date past the year 9999 is refused before it could wrap.
    ASSERT_EQ(DateTimeRecord(Day(2024, 3, 5), XTime(), r), S_OK);
    EXPECT_EQ(r.wHour, 0);
    XDatum far;
    far.SetValue(4000000000u);
    r.wYear = 1;
    EXPECT_EQ(DateTimeRecord(far, Time(1, 0), r), E_INVALIDARG);
    EXPECT_EQ(DateTimeRecord(Day(9999, 12, 31), TimeValue(XTime::EndOfDay), r), E_INVALIDARG);
    EXPECT_EQ(r.wYear, 1);

    // Back: date and time of day of a record.
    SYSTEMTIME t{2024, 3, 2, 5, 7, 8, 9, 0};
    EXPECT_EQ(DateOfRecord(t), Day(2024, 3, 5));
    EXPECT_EQ(TimeOfRecord(t), Time(7, 8, 9));
}
