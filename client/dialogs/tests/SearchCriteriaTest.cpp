// What the search and free-time dialogs write: the presets of the modes, the type filter, the
// three-state boxes, the calendars split by server name, the free-time flags and duration.
#include <gtest/gtest.h>

#include <algorithm>

#include "DialogTestData.h"
#include "FrameTestFolder.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "KalRechtMask.h"
#include "KalSearch.h"
#include "SearchCriteria.h"

using namespace dialogtest;

TEST(SearchCriteria, EachModePresetsItsKindBoxCalendarsAndLogin)
{
    using C = SearchPresetCalendars;
    using A = SearchPresetAsk;
    // Mode 0 is the plain search. Modes 1 to 3 ask for open marks in the current calendar and 4 to
    // 6 for denied ones in all calendars, by kind 0, 1, 2. Modes 7 to 12 pair open and denied for
    // each kind and add the current login. 13 is past the last mode and falls back to the plain
    // preset.
    struct Case {
        int mode, searchFor;
        A ask;
        C calendars;
        bool login;
    } cases[] = {
        {0, 0, A::None, C::Shown, false},   {1, 0, A::Open, C::Current, false}, {2, 1, A::Open, C::Current, false},
        {3, 2, A::Open, C::Current, false}, {4, 0, A::Denied, C::All, false},   {5, 1, A::Denied, C::All, false},
        {6, 2, A::Denied, C::All, false},   {7, 0, A::Open, C::All, true},      {8, 0, A::Denied, C::All, true},
        {9, 1, A::Open, C::All, true},      {10, 1, A::Denied, C::All, true},   {11, 2, A::Open, C::All, true},
        {12, 2, A::Denied, C::All, true},   {13, 0, A::None, C::Shown, false},
    };
    for (const Case& c : cases) {
        SearchModePreset p = SearchPresetOf(c.mode);
        EXPECT_EQ(p.searchFor, c.searchFor) << c.mode;
        EXPECT_EQ(p.ask, c.ask) << c.mode;
        EXPECT_EQ(p.calendars, c.calendars) << c.mode;
        EXPECT_EQ(p.currentLogin, c.login) << c.mode;
    }
}

TEST(SearchCriteria, TaskTypesHaveNoBoldAndTheOthersKeepTheIndex)
{
    // For tasks (kind 2) the box index counts a Bold entry that the stored types lack: index 1
    // becomes 0, and each later one drops by one, so 5 becomes 4. No selection, -1, stays -1 for
    // every kind.
    struct Case {
        int searchFor, index, filter;
    } cases[] = {
        {2, -1, -1}, {2, 0, 0}, {2, 1, 0}, {2, 2, 1}, {2, 3, 2},   {2, 5, 4},   // tasks: Bold is Normal
        {0, 3, 3},   {0, 1, 1}, {1, 5, 5}, {3, 2, 2}, {0, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchTypeFilterOf(c.searchFor, c.index), c.filter) << c.searchFor << "/" << c.index;
}

TEST(SearchCriteria, AnIndeterminateBoxMeansEither)
{
    // -1 is the value for no filter, so only a ticked or a cleared box narrows the search.
    EXPECT_EQ(TriStateFilterOf(1), 1);
    EXPECT_EQ(TriStateFilterOf(0), 0);
    EXPECT_EQ(TriStateFilterOf(2), -1);   // BST_INDETERMINATE
}

TEST(SearchCriteria, ALinkedCalendarLandsInTheServerListOnly)
{
    FrameTestFolder folder{"searchsplit"};
    KalDataFolder data;
    ASSERT_EQ(data.Open(folder.Path()), "");
    OmbraKalender& engine = data.Engine();
    const int32_t office = data.ImportKal();
    // The server name in the third argument is what makes this calendar a linked one; the other
    // two have none.
    const int32_t linked = AddCalendar(engine, "Branch", "branch.example.org");
    const int32_t local = AddCalendar(engine, "Room");
    KalSearch search;
    search.LocalKalIds.AddId(999);   // a former search's lists are emptied
    search.ServerKalIds.AddId(998);
    // The linked id is given first and the local ones keep their given order, so the split depends
    // on the calendar's server name and not on its position.
    SplitSearchCalendars(engine, {linked, office, local}, search);
    ASSERT_EQ(search.LocalKalIds.GetCount(), 2);
    EXPECT_EQ(search.LocalKalIds[0], office);
    EXPECT_EQ(search.LocalKalIds[1], local);
    ASSERT_EQ(search.ServerKalIds.GetCount(), 1);
    EXPECT_EQ(search.ServerKalIds[0], linked);

    // An empty selection empties both lists too, so nothing is left over from the search before.
    SplitSearchCalendars(engine, {}, search);
    EXPECT_EQ(search.LocalKalIds.GetCount(), 0);
    EXPECT_EQ(search.ServerKalIds.GetCount(), 0);
}

TEST(SearchCriteria, WeekdayBitsOnlyWithTheWeekdayBoxAndThenAlways0x200)
{
    // Index 0 is Monday and 6 is Sunday. The day bits start at 0x4, so Sunday is 0x4 << 6 = 0x100.
    const bool none[7] = {}, mondayAndSunday[7] = {true, false, false, false, false, false, true};
    // Days ticked while the weekday box is off are ignored.
    EXPECT_EQ(FreeTimeFlagsOf(false, false, false, mondayAndSunday), 0);
    // 0x200 records the box itself, so a ticked box without a day differs from an unticked box.
    EXPECT_EQ(FreeTimeFlagsOf(false, false, true, none), 0x200);
    EXPECT_EQ(FreeTimeFlagsOf(false, false, true, mondayAndSunday), 0x200 | 0x4 | 0x100);
    EXPECT_EQ(FreeTimeFlagsOf(true, true, false, none), 0x3);
    EXPECT_EQ(FreeTimeFlagsOf(true, false, true, none), 0x201);
}

TEST(SearchCriteria, AnEmptyZeroOrNonNumberDurationSearchesOneMinute)
{
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // 90min gives 90. Results below 1 are raised to 1, and a number too large ends at the 32-bit
    // maximum.
    struct Case {
        const char* text;
        int32_t minutes;
    } cases[] = {
        {"", 1},      {"0", 1},      {"abc", 1},
        {nullptr, 1}, {"-5", 1},     {"30", 30},
        {"  45", 45}, {"90min", 90}, {"999999999999999999999", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeTimeDurationOf(c.text), c.minutes) << (c.text ? c.text : "(null)");
}

TEST(SearchCriteria, LoginChoicesInTableOrderAndFreeTimeCalendarsByTheViewRight)
{
    KalPassword::SetIterations(1000);
    FrameTestFolder folder{"searchlogins"};
    KalDataFolder data;
    ASSERT_EQ(data.Open(folder.Path()), "");
    OmbraKalender& engine = data.Engine();
    const int32_t office = data.ImportKal();
    const int32_t hidden = AddCalendar(engine, "Hidden");
    const int32_t seen = AddCalendar(engine, "Seen");
    // The clerk may view appointments in one calendar and only tasks in the other. Free time is
    // about appointments, so just the first of them may be offered.
    const int32_t clerk = AddLogin(engine, "clerk", {{seen, KalRechtViewTermin}, {hidden, KalRechtViewAufgabe}});
    std::vector<SearchLoginChoice> logins = SearchLoginChoices(engine);
    ASSERT_GE(logins.size(), 2u);
    // The login just added stands last, which shows that the choices keep the table's order.
    EXPECT_EQ(logins.back().id, clerk);
    EXPECT_EQ(logins.back().name, "clerk");

    ASSERT_TRUE(LogInAs(engine, "clerk"));
    EXPECT_EQ(FreeTimeCalendarsOf(engine), (std::vector<int32_t>{seen}));
    // The same engine is now asked as administrator, who gets each calendar without a right being
    // granted for it.
    ASSERT_EQ(engine.Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword), 1);
    std::vector<int32_t> every;   // an administrator: every calendar, in the engine's order
    for (OmbraBenutzer* kal = engine.GetBenutzer(); kal; kal = kal->GetNext())
        every.push_back(kal->GetId());
    EXPECT_EQ(FreeTimeCalendarsOf(engine), every);
    EXPECT_NE(std::find(every.begin(), every.end(), office), every.end());
    // The count is static, so it is set back for the tests that follow in this process.
    KalPassword::SetIterations(KalPassword::DefaultIterations);
}
