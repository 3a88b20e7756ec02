// The overlap check after a guarded save of an appointment, on a real engine.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>
#include <string>

#include "DialogTestData.h"
#include "FrameTestFolder.h"
#include "GuardedSave.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "KalRechtMask.h"
#include "LocaleText.h"
#include "SaveTexts.h"

using namespace dialogtest;

namespace {

// Takes the place of a server for GuardedSave. Save answers 0 and the error text is empty, so no
// test here depends on a network.
struct NoConnection : KalConnection {
    int Save(const OmbraObject*, OmbraObject*, int) override { return 0; }
    String ErrorText(const OmbraBenutzer*) override { return String(); }
};

const XDatum kDay(3, 6, 2026);

// Expected dates and times go through the locale functions, so the expectations hold whatever date
// format the machine uses.
std::string D(XDatum date)
{
    return LocaleDatumText(date).GetS();
}
std::string T(int h, int m)
{
    return LocaleZeitText(XTime(h, m)).GetS();
}

}   // namespace

// Each test gets its own folder, engine and scripted answers. Saves run through GuardedSave, and
// the questions it raises are collected in questions.asked for comparison.
class OverlapCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);   // the logins made here need no strong hashes
        ASSERT_EQ(data.Open(folder.Path()), "");
        office = data.ImportKal();
        // ImportKal returns the id of one calendar only, so the second one is looked up by its
        // name. If no calendar is called Team, team stays 0.
        for (OmbraBenutzer* kal = K().GetBenutzer(); kal; kal = kal->GetNext())
            if (std::string(kal->GetText().GetS()) == "Team")
                team = kal->GetId();
        K().SetDatum(kDay);
        save = std::make_unique<GuardedSave>(K(), questions, connection);
        // Switches the check on with 365 days ahead. For a series from kDay that covers kDay to
        // kDay + 364.
        save->SetOverlapCheck(1, 365);
    }
    // The iteration count is static and would otherwise stay lowered for later tests in the same
    // process.
    void TearDown() override { KalPassword::SetIterations(KalPassword::DefaultIterations); }
    OmbraKalender& K() { return data.Engine(); }
    // Saves a new appointment through the guard, with nullptr as the former state.
    int SaveNew(XDatum date, int fh, int fm, int th, int tm, std::initializer_list<int32_t> kals)
    {
        auto a = K().CreateTermin();
        a->SetDatum(date);
        a->SetVon(XTime(fh, fm));
        a->SetBis(XTime(th, tm));
        a->SetText("Saved");
        // New objects can already carry a calendar, as the series test below relies on. Clearing
        // the list first leaves exactly the ids of kals, in their order.
        a->GetIdList().ClearList();
        for (int32_t k : kals)
            a->GetIdList().AddId(k);
        return save->Save(nullptr, a.get(), nullptr);
    }
    // Rebuilds the whole question: text 160 with date and calendar, the description of the
    // partner, then text 163.
    std::string Message(XDatum date, const char* kal, const std::string& detail)
    {
        return FormatSaveText(160, {D(date), kal}) + detail + SaveText(163);
    }

    // Members are destroyed from the last to the first, so save goes before the engine, questions
    // and connection it was built with, and data goes before its folder.
    FrameTestFolder folder{"overlap"};
    KalDataFolder data;
    ScriptedQuestions questions;
    NoConnection connection;
    std::unique_ptr<GuardedSave> save;
    int32_t office = 0, team = 0;
};

TEST_F(OverlapCheckTest, TouchingIsNoOverlapAndInsideIs)
{
    StoreTermin(K(), kDay, 9, 0, 10, 0, {office});
    // Starting at 10:00, exactly when the stored appointment ends, is no overlap, so nothing is
    // asked.
    EXPECT_EQ(SaveNew(kDay, 10, 0, 11, 0, {office}), 1);
    EXPECT_TRUE(questions.asked.empty());
    questions.answers = {kAnswerYes};
    // 9:30-9:45 lies wholly inside 9:00-10:00 and clear of the one at 10:00, which gives exactly
    // one question.
    EXPECT_EQ(SaveNew(kDay, 9, 30, 9, 45, {office}), 1);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].text, Message(kDay, "Office", " " + T(9, 0) + "-" + T(10, 0) + ": Meeting"));
    EXPECT_EQ(questions.asked[0].caption, "Appointment overlaps");
    EXPECT_EQ(questions.asked[0].style, kStyleYesNo);
}

TEST_F(OverlapCheckTest, OneMessagePerSharedCalendarUntilNo)
{
    StoreTermin(K(), kDay, 14, 0, 15, 0, {office, team});
    questions.answers = {kAnswerYes, kAnswerYes};
    // One partner in two calendars gives two questions, in the order of the saved object's own
    // list: Team first, then Office.
    EXPECT_EQ(SaveNew(kDay, 14, 30, 15, 30, {team, office}), 1);
    ASSERT_EQ(questions.asked.size(), 2u);
    EXPECT_NE(questions.asked[0].text.find("in the calendar Team "), std::string::npos);
    EXPECT_NE(questions.asked[1].text.find("in the calendar Office "), std::string::npos);
    questions.asked.clear();
    questions.answers = {kAnswerNo};
    // This one overlaps both stored appointments in both calendars, yet No on the first question
    // ends the asking. The result of the save is still 1.
    EXPECT_EQ(SaveNew(kDay, 14, 45, 15, 30, {office, team}), 1);
    EXPECT_EQ(questions.asked.size(), 1u);
}

TEST_F(OverlapCheckTest, OffOrUnchangedPlaceAsksNothing)
{
    StoreTermin(K(), kDay, 9, 0, 10, 0, {office});
    auto other = StoreTermin(K(), kDay, 9, 30, 10, 30, {office});
    // The copy changes only the text. Its time still overlaps 9:00-10:00, so silence shows that an
    // unchanged date, time and calendar skip the check.
    auto renamed = other->GetCopy();
    static_cast<OmbraTermin&>(*renamed).SetText("Renamed");
    EXPECT_EQ(save->Save(other.get(), renamed.get(), nullptr), 1);
    // Only taken out of a calendar: no check either.
    auto inTwo = StoreTermin(K(), kDay, 9, 15, 9, 50, {office, team});
    auto fewer = inTwo->GetCopy();
    fewer->GetIdList().RemoveId(team);
    EXPECT_EQ(save->Save(inTwo.get(), fewer.get(), nullptr), 1);
    save->SetOverlapCheck(0, 365);
    EXPECT_EQ(SaveNew(kDay, 9, 0, 10, 0, {office}), 1);
    EXPECT_TRUE(questions.asked.empty());
}

TEST_F(OverlapCheckTest, APartnerTheLoginMayNotSeeIsNotDescribed)
{
    StoreTermin(K(), kDay, 9, 0, 10, 0, {office});
    // This login may see that the time is taken but not by what, so its question gives the times
    // followed by text 161. The blind login has no view right at all and gets text 162 without
    // times.
    ASSERT_GT(AddLogin(K(), "busy", {{office, KalRechtChangeTermin | KalRechtViewEmptyTermin}}), 0);
    ASSERT_GT(AddLogin(K(), "blind", {{office, KalRechtChangeTermin}}), 0);
    ASSERT_TRUE(LogInAs(K(), "busy"));
    questions.answers = {kAnswerYes};
    EXPECT_EQ(SaveNew(kDay, 9, 30, 9, 45, {office}), 1);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].text, Message(kDay, "Office", " " + T(9, 0) + "-" + T(10, 0) + SaveText(161)));
    ASSERT_TRUE(LogInAs(K(), "blind"));
    questions.asked.clear();
    questions.answers = {kAnswerYes, kAnswerYes};
    // 9:40-9:50 meets both 9:00-10:00 and 9:30-9:45, hence two answers are scripted.
    EXPECT_EQ(SaveNew(kDay, 9, 40, 9, 50, {office}), 1);
    ASSERT_EQ(questions.asked.size(), 2u);   // the first and the one "busy" saved
    EXPECT_EQ(questions.asked[0].text, Message(kDay, "Office", SaveText(162)));
}

TEST_F(OverlapCheckTest, ADailySeriesIsComparedOverTheDaysAhead)
{
    StoreTermin(K(), kDay + 50, 10, 0, 11, 0, {office});     // touches
    StoreTermin(K(), kDay + 100, 9, 30, 10, 30, {office});   // overlaps
    StoreTermin(K(), kDay + 364, 8, 0, 9, 30, {office});     // the last day searched
    StoreTermin(K(), kDay + 365, 9, 0, 10, 0, {office});     // beyond
    auto once = K().CreateTerminW();                         // one occurrence, 09:15-09:20
    once->SetBeginW(kDay + 10);
    once->SetMaxZahlW(1);
    once->SetVon(XTime(9, 15));
    once->SetBis(XTime(9, 20));
    ASSERT_EQ(K().SaveTermin(once.get()), 0);

    // Nothing but the defaults is set: the questions below show that a new series falls into the
    // Office calendar.
    auto series = K().CreateTerminW();   // every day from kDay, 09:00-10:00
    questions.answers = {kAnswerYes, kAnswerYes, kAnswerYes};
    EXPECT_EQ(save->Save(nullptr, series.get(), nullptr), 1);
    // The single appointments come first by date, then the series, which is why kDay + 10 follows
    // kDay + 364.
    ASSERT_EQ(questions.asked.size(), 3u);
    EXPECT_EQ(questions.asked[0].text, Message(kDay + 100, "Office", " " + T(9, 30) + "-" + T(10, 30) + ": Meeting"));
    // Only the first 60 characters are compared, so the description of the partner is left out of
    // the comparison.
    EXPECT_EQ(questions.asked[1].text.substr(0, 60), Message(kDay + 364, "Office", "").substr(0, 60));
    EXPECT_EQ(questions.asked[2].text, Message(kDay + 10, "Office", " " + T(9, 15) + "-" + T(9, 20) + ": "));

    // A day count of 0 searches nothing; a huge one ends at the last date there is.
    save->SetOverlapCheck(1, 0);
    questions.asked.clear();
    auto again = K().CreateTerminW();
    EXPECT_EQ(save->Save(nullptr, again.get(), nullptr), 1);
    EXPECT_TRUE(questions.asked.empty());
    save->SetOverlapCheck(1, INT_MAX);
    auto third = K().CreateTerminW();
    // Six partners are stored by now: three overlapping single ones, the one-occurrence series and
    // two daily series. No on the fifth question keeps the sixth from being asked.
    questions.answers = {kAnswerYes, kAnswerYes, kAnswerYes, kAnswerYes, kAnswerNo};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(save->Save(nullptr, third.get(), nullptr), 1);
    // With INT_MAX days the search must still end in reasonable time, so its duration is bounded
    // as well as its result.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(questions.asked.size(), 5u);   // kDay+100, +364, +365, then the first series: No
}
