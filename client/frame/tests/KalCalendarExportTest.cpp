// The export of the whole calendar from a data folder, read back by the import reader.
#include "FrameTestFolder.h"
#include "KalCalendarExport.h"
#include "KalDataFolder.h"
#include "KalObjectLine.h"
#include "OmbraAufgabeW.h"
#include "OmbraBenutzer.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "RecordingReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

class KalCalendarExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Open returns the error text, so an empty string means success.
        ASSERT_EQ(data.Open(folder.File("data")), "");
        // The import calendar serves as the office one, and the last other calendar in the
        // engine's list becomes the team's. The data folder must therefore come with at least two
        // calendars, which the assertion below checks.
        office = data.ImportKal();
        for (OmbraBenutzer* kal = Engine().GetBenutzer(); kal; kal = kal->GetNext())
            if (kal->GetId() != office)
                team = kal->GetId();
        ASSERT_NE(team, 0);
        // Appointments.
        Put(Appointment("A1 March", XDatum(10, 3, 2006), office));
        auto privateOne = Appointment("A2 private April", XDatum(20, 4, 2006), office);
        privateOne->SetPrivate(1);
        Put(std::move(privateOne));
        // Lies within the March ranges but belongs to the other calendar, so it would show up if
        // the choice of calendars were ignored.
        Put(Appointment("A4 team only", XDatum(11, 3, 2006), team));
        auto daily = std::make_unique<OmbraTerminW>();
        daily->SetText("A3 daily from February");
        Series(*daily, XDatum(1, 2, 2006), 0, 1);
        daily->SetVon(XTime(7, 0));
        daily->SetBis(XTime(7, 30));
        Put(std::move(daily), office);
        // Events.
        auto fair = std::make_unique<OmbraEreignis>();
        fair->SetText("E1 fair");
        fair->SetVon(XDatum(5, 3, 2006));
        fair->SetBis(XDatum(7, 3, 2006));
        Put(std::move(fair), office);
        auto weekly = std::make_unique<OmbraEreignisW>();
        weekly->SetText("E2 weekly from mid March");
        Series(*weekly, XDatum(15, 3, 2006), 0, 7);
        weekly->SetBis(XDatum());
        Put(std::move(weekly), office);
        // Tasks.
        auto march = std::make_unique<OmbraAufgabe>();
        march->SetText("T1 March");
        march->SetVon(XDatum(1, 3, 2006));
        march->SetBis(XDatum(31, 3, 2006));
        Put(std::move(march), office);
        auto undated = std::make_unique<OmbraAufgabe>();
        // With neither a start nor an end date this task matches each range the tests use.
        undated->SetText("T2 undated");
        Put(std::move(undated), office);
        auto april = std::make_unique<OmbraAufgabeW>();
        april->SetText("T3 daily from April");
        Series(*april, XDatum(1, 4, 2006), 0, 1);
        Put(std::move(april), office);
    }

    OmbraKalender& Engine() { return data.Engine(); }
    // With kind 0 the first parameter is the interval in days: 1 gives a daily series, 7 a weekly
    // one.
    static void Series(OmbraWiederkehrend& s, XDatum begin, int kind, int every)
    {
        s.SetBeginW(begin);
        s.SetTypW(kind);
        s.SetParamW(0, every);
    }
    std::unique_ptr<OmbraTermin> Appointment(const char* text, XDatum day, int32_t kal)
    {
        auto a = std::make_unique<OmbraTermin>();
        a->SetText(text);
        a->SetDatum(day);
        a->SetVon(XTime(10, 0));
        a->SetBis(XTime(11, 0));
        a->GetIdList().AddId(kal);
        return a;
    }
    // A calendar given here replaces whatever list the object has; 0 keeps the list already set,
    // as Appointment does. The object is destroyed on return, so the tests work with what the
    // engine saved. A failed assertion leaves only this helper, not the test that called it.
    void Put(std::unique_ptr<OmbraObject> object, int32_t kal = 0)
    {
        if (kal) {
            object->GetIdList().ClearList();
            object->GetIdList().AddId(kal);
        }
        ASSERT_EQ(Engine().SaveObject(object.get()), 0);
    }

    // The texts of the objects of an exported file, as our reader reads them.
    std::set<std::string> ReadBack(const std::string& path)
    {
        // Reading the file back checks the writer and the reader together. The result is a set, so
        // neither the order of the objects in the file nor a text that occurs twice can be seen in
        // it.
        RecordingReader reader;
        String error = reader.ImportFile(path.c_str());
        EXPECT_EQ(std::string(error.GetS()), "");
        std::set<std::string> texts;
        for (const auto& built : reader.objects)
            texts.insert(ObjectLine(built.kind, built.object.get(), 1).GetS());
        return texts;
    }

    // Members are destroyed in reverse order, so the data folder object goes first and its
    // directory is deleted after it. Swapping the two would remove the files under an engine still
    // in use.
    FrameTestFolder folder{"export"};
    KalDataFolder data;
    int32_t office = 0, team = 0;
};

TEST_F(KalCalendarExportTest, EveryKindOfTheChosenCalendarsWithinTheRange)
{
    struct Case {
        XDatum from, to;
        int32_t privateEntries;
        std::set<std::string> texts;
    };
    // Both ends of a range are included, and an entry with a duration counts as soon as it
    // overlaps. For 6 to 10 March the appointment on the 10th is in, the fair of 5 to 7 March
    // overlaps, and the task of 1 to 31 March spans the range. The series begun on 1 February
    // still runs, while those starting on 15 March and 1 April come too late. With only 1 April as
    // the start, the task ending on 31 March drops out.
    const Case cases[] = {
        // No range: everything of the office calendar but the private appointment.
        {{},
         {},
         0,
         {"A1 March", "A3 daily from February", "E1 fair", "E2 weekly from mid March", "T1 March", "T2 undated",
          "T3 daily from April"}},
        {{},
         {},
         1,
         {"A1 March", "A2 private April", "A3 daily from February", "E1 fair", "E2 weekly from mid March", "T1 March",
          "T2 undated", "T3 daily from April"}},
        // Only a to date: series at their first occurrence when that is not after it.
        {{}, XDatum(1, 3, 2006), 0, {"A3 daily from February", "T1 March", "T2 undated"}},
        // Only a from date.
        {XDatum(1, 4, 2006),
         {},
         1,
         {"A2 private April", "A3 daily from February", "E2 weekly from mid March", "T2 undated",
          "T3 daily from April"}},
        // Both.
        {XDatum(6, 3, 2006),
         XDatum(10, 3, 2006),
         0,
         {"A1 March", "A3 daily from February", "E1 fair", "T1 March", "T2 undated"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        KalExportOptions options;
        options.from = c.from;
        options.to = c.to;
        options.privateEntries = c.privateEntries;
        options.calendars = {office};
        // Each case writes its own file. The number is raised here, so the message of a failed
        // comparison counts the cases from 1.
        std::string path = folder.File("out" + std::to_string(n++) + ".ics");
        KalExportCount count;
        ASSERT_EQ(KalExportCalendar(Engine(), options, path.c_str(), 2, &count), 1);
        EXPECT_EQ(ReadBack(path), c.texts) << n;
        // Catches what the set hides: an object written twice would raise the count above the
        // number of distinct texts.
        EXPECT_EQ(count.written, long(c.texts.size()));
    }
}

TEST_F(KalCalendarExportTest, KindsCalendarsAndFormatsAsChosen)
{
    KalExportOptions options;
    // Two calendars are combined, so the team's appointment joins those of the office. The private
    // one stays out although the option is not touched, so leaving private entries out is the
    // default.
    options.calendars = {team, office};
    options.appointments = 1;
    options.events = 0;
    options.tasks = 0;
    std::string path = folder.File("team.vcs");
    // Format 1 writes the VERSION:1.0 file checked below, format 2 is the one used for the .ics
    // files. The count is optional and may be null.
    ASSERT_EQ(KalExportCalendar(Engine(), options, path.c_str(), 1, nullptr), 1);
    EXPECT_EQ(ReadBack(path), (std::set<std::string>{"A1 March", "A3 daily from February", "A4 team only"}));
    EXPECT_NE(folder.Read("team.vcs").find("VERSION:1.0"), std::string::npos);

    // No calendar named: nothing written, an empty but complete file.
    options.calendars.clear();
    // The kinds are switched on again, so that only the empty calendar list can be the reason for
    // an empty result.
    options.events = options.tasks = 1;
    ASSERT_EQ(KalExportCalendar(Engine(), options, folder.File("none.ics").c_str(), 2, nullptr), 1);
    EXPECT_TRUE(ReadBack(folder.File("none.ics")).empty());
}

TEST_F(KalCalendarExportTest, AFileThatCannotBeWrittenLeavesNothingBehind)
{
    KalExportOptions options;
    options.calendars = {office};
    // The parent folders do not exist. The export must report 0 and must not create them, not even
    // the first one.
    std::string missing = folder.File("no/such/folder/out.ics");
    EXPECT_EQ(KalExportCalendar(Engine(), options, missing.c_str(), 2, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File("no")));
    // Format 3 is not known. It is refused without leaving an empty file, although the path itself
    // could be written.
    EXPECT_EQ(KalExportCalendar(Engine(), options, folder.File("x.ics").c_str(), 3, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File("x.ics")));
}

}   // namespace
