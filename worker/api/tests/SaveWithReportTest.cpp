// The save with report: the lines of each problem code, in the engine's order, and the
// engine's result passed through, against a real calendar engine.
#include "KalTestSupport.h"
#include "SaveWithReport.h"
#include "WebTexts.h"

#include <gtest/gtest.h>

namespace {

// An engine whose mail distribution always fails for the object's first calendar, address 0.
class FailingMailEngine : public OmbraKalender {
public:
    using OmbraKalender::OmbraKalender;

protected:
    int Distribute(int32_t, const OmbraObject* before, const OmbraObject* after, int32_t,
                   std::vector<KalSaveProblem>& problems) override
    {
        // Without an object after the change, the one before it supplies the calendar list. The
        // list must not be empty, as its first entry is read unchecked.
        const OmbraObject* o = after ? after : before;
        problems.push_back({KalSaveProblem::MailFailed, o->GetIdList()[0], 0});
        return 1;
    }
};

class SaveWithReportTest : public KalFixture {
protected:
    // Gives an unsaved appointment that belongs to exactly one calendar. The list is cleared
    // first, so nothing CreateTermin may have entered can add a calendar to the report.
    std::unique_ptr<OmbraTermin> Appointment(OmbraKalender& k, int32_t kal)
    {
        auto t = k.CreateTermin();
        t->SetDatum(XDatum(3, 6, 2026));
        t->SetText("Review");
        t->GetIdList().ClearList();
        t->GetIdList().AddId(kal);
        return t;
    }
    // Builds the expected report: each line is closed by a break tag, the last one too.
    std::string Lines(std::initializer_list<std::string> lines)
    {
        std::string all;
        for (const std::string& l : lines)
            all += l + "<br>";
        return all;
    }
    // Puts a name into the text's first placeholder. The text must contain one, because replace
    // throws when find returns npos.
    std::string Fill(int id, const std::string& with)
    {
        std::string text = WebText(id);
        return text.replace(text.find("%s"), 2, with);
    }
};

TEST_F(SaveWithReportTest, EachCodeGivesItsLinesInTheEnginesOrder)
{
    auto k = Engine();
    int32_t sales = AddCalendar(*k, "Sales");
    OmbraBenutzer* salesCal = k->GetBenutzer(sales);
    // This first address is the one the MailFailed rows mean by their last number 0. Address 4 in
    // the last row does not exist and so gives an empty name.
    ASSERT_EQ(salesCal->AddEMail("sales@example.org", "Team"), 0);
    struct Case {
        int32_t family;
        std::vector<KalSaveProblem> problems;
        std::string report;
    };
    // The family chooses the wording: NoRights is text 30 for an appointment but 46 for a task,
    // and MailFailed is 35 or 51. Changed gives two lines and no name, and code 7 stands between
    // two known ones to show that it is skipped without disturbing its neighbours.
    const Case cases[] = {
        {KalObjectTermin,
         {{KalSaveProblem::NoRights, sales, 0}, {KalSaveProblem::MailFailed, sales, 0}},
         Lines({Fill(30, "Sales"), Fill(35, "sales@example.org")})},
        {KalObjectTermin,
         {{KalSaveProblem::Changed, 0, 0}},
         Lines({"The appointment has been changed by another user.", "You changes has not been saved! "})},
        {KalObjectEreignis,
         {{KalSaveProblem::NeedsAsk, sales, 0}, {KalSaveProblem::NoRightsOriginal, 0, 0}},
         Lines({Fill(40, "Sales"), WebText(41)})},
        {KalObjectAufgabe,
         {{KalSaveProblem::NoRightsRemove, sales, 0}, {KalSaveProblem::NoPrivateRights, sales, 0}},
         Lines({Fill(50, "Sales"), Fill(344, "Sales")})},
        // An unknown calendar or address gives an empty name; unknown codes add nothing.
        {KalObjectAufgabe,
         {{KalSaveProblem::NoRights, 999, 0}, {7, sales, 0}, {KalSaveProblem::MailFailed, sales, 4}},
         Lines({Fill(46, ""), Fill(51, "")})},
    };
    for (const Case& c : cases) {
        // The text already there must survive, since the report is appended and not replaced.
        String report("before:");
        AppendSaveReport(*k, c.family, c.problems, report);
        EXPECT_EQ(std::string(report.GetS()), "before:" + c.report);
    }
}

TEST_F(SaveWithReportTest, ARefusedSaveReportsTheCalendarAndARecurringDeleteTakesTheSeries)
{
    // The login may view appointments in the calendar but not write them, which is what makes the
    // save below fail.
    int32_t login = AddLogin("reader", "pw", {{firstKal, KalRechtViewTermin}});
    auto k = Engine();
    OmbraLogin reader(fs, login);
    k->SetAktLogin(&reader);
    auto t = Appointment(*k, firstKal);
    String report;
    // A null object before the change means a new appointment. Result 0 says that nothing was
    // saved, and the report names the calendar that refused.
    EXPECT_EQ(SaveTerminWithReport(*k, nullptr, t.get(), report, 1), 0);
    EXPECT_EQ(std::string(report.GetS()), Lines({Fill(30, "Office")}));

    OmbraLogin admin(fs, adminId);
    k->SetAktLogin(&admin);
    auto series = k->CreateTerminW();
    series->GetIdList().ClearList();
    series->GetIdList().AddId(firstKal);
    // Saved through the engine directly, as mere preparation, so the delete below finds a stored
    // series.
    ASSERT_EQ(k->SaveTermin(series.get()), 0);
    String none;
    // A null object after the change asks for deletion. Success gives 1 and leaves the report
    // empty.
    EXPECT_EQ(SaveTerminWithReport(*k, series.get(), nullptr, none, 1), 1);
    EXPECT_EQ(none.Length(), 0);
    EXPECT_FALSE(k->GetObjectById(series->GetId()));
    // Through the kind dispatch: an object of another family is refused without a save.
    auto task = k->CreateAufgabe();
    // The refusal is -1 and not the 0 of a failed save, so a caller can tell a wrong kind of
    // object from missing rights.
    EXPECT_EQ(SaveObjectWithReport(*k, KalObjectTermin, nullptr, task.get(), none, 1), -1);
}

TEST_F(SaveWithReportTest, ProblemsOfASaveThatWentThroughAreReportedAndTheResultPassedOn)
{
    // Built here and not by the fixture's Engine(), because the overridden Distribute is needed.
    FailingMailEngine k(fs);
    ASSERT_TRUE(k.IsReady());
    OmbraBenutzer* office = k.GetBenutzer(firstKal);
    ASSERT_EQ(office->AddEMail("office@example.org", "Office"), 0);
    OmbraLogin admin(fs, adminId);
    k.SetAktLogin(&admin);
    auto t = Appointment(k, firstKal);
    String report;
    // A failed mail does not undo the save: the result is 1 and the appointment can be found,
    // while the report still carries the line about the address.
    EXPECT_EQ(SaveTerminWithReport(k, nullptr, t.get(), report, 1), 1);
    EXPECT_EQ(std::string(report.GetS()), Lines({Fill(35, "office@example.org")}));
    EXPECT_TRUE(k.GetObjectById(t->GetId()));
}

}   // namespace
