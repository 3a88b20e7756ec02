// The settings pages' conversions: the level entries both ways, the corrections of a
// confirmed sheet, and the calendar lists of the list editors.
#include "WorkerSettingsPages.h"

#include <gtest/gtest.h>

namespace {

using namespace WorkerPages;

TEST(WorkerSettingsPagesTest, LevelEntriesAreWrittenBackAsChosen)
{
    // Each file entry, confirmed and written, reads back as the same entry.
    for (int file = 0; file < 9; ++file)
        for (int event = 0; event < 4; ++event) {
            WorkerSettings s;
            ApplyLevelEntries(s, event, file);
            WorkerSettings back;
            back.ApplyEventLevel(s.EventLevelName());
            back.ApplyFileLevel(s.FileLevelName());
            EXPECT_EQ(EventEntry(back), event);
            EXPECT_EQ(FileEntry(back), file) << s.FileLevelName();
        }
    WorkerSettings s;
    ApplyLevelEntries(s, 3, 4);
    EXPECT_EQ(s.FileLevelName(), "Information2");
    ApplyLevelEntries(s, 3, 3);
    EXPECT_EQ(s.FileLevelName(), "Information1");
    ApplyLevelEntries(s, -1, -1);   // nothing chosen: unchanged
    EXPECT_EQ(s.FileLevelName(), "Information1");
}

TEST(WorkerSettingsPagesTest, CorrectionsOfAConfirmedSheet)
{
    EXPECT_EQ(LogSizeFromKb("5"), 10000);
    EXPECT_EQ(LogSizeKb(10000), "9");
    EXPECT_EQ(LogSizeFromKb("1024"), 1048576);
    EXPECT_EQ(LogSizeFromKb(""), 10000);
    EXPECT_EQ(LogSizeKb(1048576), "1024");
    EXPECT_EQ(LogFilesFromText("1"), 2);
    EXPECT_EQ(LogFilesFromText("12"), 12);
    EXPECT_EQ(PortFromText("0"), 80);
    EXPECT_EQ(PortFromText(""), 80);
    EXPECT_EQ(PortFromText("8080"), 8080);
    EXPECT_EQ(MaxClientsFromText("0"), 200);
    EXPECT_EQ(MaxClientsFromText("1000"), 1000);
    EXPECT_EQ(NumberFromText("0"), 0) << "a session time-out of 0 stays 0";
    EXPECT_EQ(NumberFromText("x"), 0);
}

TEST(WorkerSettingsPagesTest, CalendarListsShowOnlyLocalCalendarsAndDropTheOthers)
{
    const std::vector<CalendarChoice> choices = {{101, "Office"}, {105, "Anna"}, {0, "broken"}};
    // 999: deleted or linked from elsewhere: not shown, not written back.
    EXPECT_EQ(CalendarCells("105\n999\n101", choices), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(CalendarListFromCells({"1", "", "0", "2", "7", "x"}, choices), "105\n101");
    EXPECT_EQ(JoinRows({"a@x", "", "b@y", ""}), "a@x\nb@y");
}

}   // namespace

#include "WorkerService.h"

namespace {

TEST(WorkerServiceTest, DependenciesOnlyWhenAskedWithTheDatabaseServerOfTheSameInstance)
{
    EXPECT_EQ(WorkerService::Dependencies(0, false), "");
    EXPECT_EQ(WorkerService::Dependencies(3, false), "");
    EXPECT_EQ(WorkerService::Dependencies(0, true), std::string("Tidora Database Server\0LanmanWorkstation\0", 41));
    EXPECT_EQ(WorkerService::Dependencies(8, true), std::string("Tidora Database Server 8\0LanmanWorkstation\0", 43));
}

}   // namespace
