// The guarded save's routes for calendars linked to another installation, through a connection
// that answers from a script.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestData.h"
#include "FrameTestFolder.h"
#include "GuardedSave.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "SaveTexts.h"

using namespace dialogtest;

namespace {

// Plays the other installations: each Save is noted in calls and answered from the front of
// results. With results empty it answers 1, so a test that scripts nothing sees the object
// accepted. engine must be set before the first Save, because the calendar names are looked up
// through it.
struct ScriptedConnection : KalConnection {
    struct Call {
        int32_t previousId;      // -1: none
        std::string calendars;   // of the object sent (edited, else previous)
        int overwrite;
    };
    std::deque<int> results;
    std::vector<Call> calls;
    OmbraKalender* engine = nullptr;

    int Save(const OmbraObject* previous, OmbraObject* edited, int overwrite) override
    {
        // A deletion comes with edited null, so the calendars are then read from previous; one of
        // the two must be given.
        const OmbraObject* sent = edited ? edited : previous;
        std::string kals;
        // Several calendars in one object would show as "X,Y". An expected "[-1 X 0][-1 Y 0]"
        // therefore also proves that each calendar got a call of its own.
        for (int i = 0; i < sent->GetIdList().GetCount(); ++i)
            kals +=
                (kals.empty() ? "" : ",") + std::string(engine->GetBenutzer(sent->GetIdList()[i])->GetText().GetS());
        calls.push_back({previous ? previous->GetId() : -1, (edited ? "" : "delete ") + kals, overwrite});
        if (results.empty())
            return 1;
        const int r = results.front();
        results.pop_front();
        return r;
    }
    String ErrorText(const OmbraBenutzer*) override { return String("host unreachable"); }
};

}   // namespace

class GuardedSaveLinkedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);   // the logins made here need no strong hashes
        ASSERT_EQ(data.Open(folder.Path()), "");
        office = data.ImportKal();
        x = AddCalendar(K(), "X", "x.example");
        y = AddCalendar(K(), "Y", "y.example");
        ASSERT_GT(y, 0);
        // The tests script connection and questions after SetUp and expect the save to follow
        // them. Both are declared before save and so are destroyed after it.
        connection.engine = &K();
        save = std::make_unique<GuardedSave>(K(), questions, connection);
    }
    // The iteration count is a static setting and would otherwise carry over into later tests of
    // the same process.
    void TearDown() override { KalPassword::SetIterations(KalPassword::DefaultIterations); }
    OmbraKalender& K() { return data.Engine(); }
    // An appointment loaded through the linked calendar X.
    std::unique_ptr<OmbraTermin> FromX()
    {
        auto a = std::make_unique<OmbraTermin>();
        // 500 is the object's id at X; the second argument ties it to the linked calendar it came
        // through.
        a->SetId(500, x);
        a->SetText("There");
        a->SetDatum(XDatum(3, 6, 2026));
        a->GetIdList().AddId(x);
        return a;
    }
    std::unique_ptr<OmbraTermin> New(std::initializer_list<int32_t> kals)
    {
        auto a = K().CreateTermin();
        a->SetText("New");
        // A created appointment already has a calendar of its own; without clearing the list it
        // would be saved there too.
        a->GetIdList().ClearList();
        for (int32_t k : kals)
            a->GetIdList().AddId(k);
        return a;
    }
    std::string Calls()
    {
        std::string s;
        for (const auto& c : connection.calls)
            s += "[" + std::to_string(c.previousId) + " " + c.calendars + " " + std::to_string(c.overwrite) + "]";
        return s;
    }

    // folder stands before data, so the engine is closed before the folder object goes.
    FrameTestFolder folder{"linked"};
    KalDataFolder data;
    ScriptedQuestions questions;
    ScriptedConnection connection;
    std::unique_ptr<GuardedSave> save;
    int32_t office = 0, x = 0, y = 0;
};

TEST_F(GuardedSaveLinkedTest, ChangedInPlaceGoesToItsCalendarOnly)
{
    auto previous = FromX();
    auto edited = FromX();
    edited->SetText("Changed");
    int32_t out = 0;
    EXPECT_EQ(save->Save(previous.get(), edited.get(), &out), 1);
    EXPECT_EQ(Calls(), "[500 X 0]");
    // out names the one linked calendar the save went to.
    EXPECT_EQ(out, x);
    EXPECT_TRUE(questions.asked.empty());
}

TEST_F(GuardedSaveLinkedTest, MovedHomeIsStoredHereWithANewIdAndDeletedThere)
{
    auto previous = FromX();
    auto edited = FromX();
    edited->GetIdList().ClearList();
    edited->GetIdList().AddId(office);
    int32_t out = 0;
    EXPECT_EQ(save->Save(previous.get(), edited.get(), &out), 1);
    EXPECT_EQ(Calls(), "[500 delete X 0]");
    EXPECT_EQ(out, x);
    KalTerminList day = K().GetTermine(XDatum(3, 6, 2026));
    ASSERT_EQ(day.size(), 1u);
    EXPECT_STREQ(day[0]->GetText().GetS(), "There");
    // The id 500 counts at X only, so the copy stored here gets an id from the local engine and no
    // link.
    EXPECT_NE(day[0]->GetId(), 500);
    EXPECT_EQ(day[0]->GetLinkedKalId(), 0);
}

TEST_F(GuardedSaveLinkedTest, NewForTwoLinkedCalendarsIsCreatedInEach)
{
    auto edited = New({x, y});
    int32_t out = 0;
    EXPECT_EQ(save->Save(nullptr, edited.get(), &out), 1);
    EXPECT_EQ(Calls(), "[-1 X 0][-1 Y 0]");
    // Two linked calendars were served, so no single id fits and out is -1; with x alone, as
    // below, it is x.
    EXPECT_EQ(out, -1);

    connection.calls.clear();
    auto mixed = New({x, office});
    EXPECT_EQ(save->Save(nullptr, mixed.get(), &out), 1);
    EXPECT_EQ(Calls(), "[-1 X 0]");
    EXPECT_EQ(out, x);
    EXPECT_EQ(mixed->GetIdList().GetCount(), 1);   // the caller's object keeps its local calendars
    EXPECT_TRUE(K().GetObjectById(mixed->GetId()));
}

TEST_F(GuardedSaveLinkedTest, AConflictAnsweredYesIsSentAgainWithOverwrite)
{
    // The first call takes the 3, a conflict, and asks. Yes sends the same object again with
    // overwrite 1, and that call takes the 1.
    connection.results = {3, 1};
    questions.answers = {kAnswerYes};
    auto previous = FromX();
    auto edited = FromX();
    EXPECT_EQ(save->Save(previous.get(), edited.get(), nullptr), 1);
    EXPECT_EQ(Calls(), "[500 X 0][500 X 1]");
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].text,
              std::string(SaveText(125)) + "X" + SaveText(126) + SaveText(127) + SaveText(128));
    EXPECT_EQ(questions.asked[0].style, kStyleYesNoCancel);
}

TEST_F(GuardedSaveLinkedTest, EachRefusalAsksAndItsAnswerDecides)
{
    // Result 0 is a failed connection and adds ErrorText to the message, while 2 and 3 are
    // refusals with texts of their own. OK and No give 0, Cancel gives -1.
    const struct {
        int result;
        int answer;
        int expected;
        std::string text;
    } cases[] = {
        {0, kAnswerOk, 0, std::string(SaveText(117)) + "X" + SaveText(118) + "host unreachable" + SaveText(119)},
        {0, kAnswerCancel, -1, std::string(SaveText(117)) + "X" + SaveText(118) + "host unreachable" + SaveText(119)},
        {2, kAnswerOk, 0, std::string(SaveText(121)) + "X" + SaveText(122) + SaveText(123)},
        {3, kAnswerNo, 0, std::string(SaveText(125)) + "X" + SaveText(126) + SaveText(127) + SaveText(128)},
        {3, kAnswerCancel, -1, std::string(SaveText(125)) + "X" + SaveText(126) + SaveText(127) + SaveText(128)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.answer));
        // One result is scripted per case: after these answers the calendar must not be tried
        // again, as a second call would be answered 1.
        connection.results = {c.result};
        questions.asked.clear();
        questions.answers = {c.answer};
        auto edited = New({x});
        EXPECT_EQ(save->Save(nullptr, edited.get(), nullptr), c.expected);
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0].text, c.text);
        EXPECT_EQ(questions.asked[0].caption, "Note!");
    }
}

TEST_F(GuardedSaveLinkedTest, CancelStopsTheRestAndKeepsWhatWasStored)
{
    // X accepts, Y fails and its question is cancelled. The calls show no "delete X" afterwards:
    // what X has taken stays there.
    connection.results = {1, 0};
    questions.answers = {kAnswerCancel};
    auto edited = New({x, y, office});
    EXPECT_EQ(save->Save(nullptr, edited.get(), nullptr), -1);
    EXPECT_EQ(Calls(), "[-1 X 0][-1 Y 0]");
    EXPECT_FALSE(K().GetObjectById(edited->GetId()));   // the local part was never reached
}

TEST_F(GuardedSaveLinkedTest, TheEngineAnswersConnectionFailureForEveryLinkedCalendar)
{
    // The engine's own connection takes the place of the scripted one and gives 0, the result
    // treated above as a failed connection, together with a text to show.
    EngineConnection engine(K());
    auto edited = New({x});
    EXPECT_EQ(engine.Save(nullptr, edited.get(), 0), 0);
    EXPECT_GT(engine.ErrorText(K().GetBenutzer(x)).Length(), 0);
}
