// The guarded save on a real engine and data folder, with scripted questions: the rights
// cases against the engine's own verdict, a change made by another process, mail failures.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChangeListText.h"
#include "DialogTestData.h"
#include "FrameTestFolder.h"
#include "GuardedSave.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "KalRechtMask.h"
#include "SaveTexts.h"
#include "TestProcess.h"
#include "TransManager.h"

using namespace dialogtest;

namespace {

// No linked calendar is reached in these tests.
struct NoConnection : KalConnection {
    int Save(const OmbraObject*, OmbraObject*, int) override
    {
        // ADD_FAILURE marks the test as failed but lets it run on, so a result is still needed; 0
        // is the one for a failed connection.
        ADD_FAILURE() << "a linked calendar was reached";
        return 0;
    }
    String ErrorText(const OmbraBenutzer*) override { return String(); }
};

// SetUp makes this the engine's date, and the tests store their appointments on it, so no result
// depends on the real calendar day.
const XDatum kDay(3, 6, 2026);

}   // namespace

// Opens a fresh data folder with the imported calendars Office and Team and puts a GuardedSave on
// its engine. The tests script questions.answers, call the save, then compare questions.asked and
// what Stored reads back. Logins added by a test stay in the folder until the test ends.
class GuardedSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);   // the logins made here need no strong hashes
        ASSERT_EQ(data.Open(folder.Path()), "");
        office = data.ImportKal();
        // The import returns the id of Office only, so Team is looked up by its name in the
        // engine's linked list; the check below stops the test if it is absent.
        for (OmbraBenutzer* kal = K().GetBenutzer(); kal; kal = kal->GetNext())
            if (std::string(kal->GetText().GetS()) == "Team")
                team = kal->GetId();
        ASSERT_GT(team, 0);
        K().SetDatum(kDay);
        save = std::make_unique<GuardedSave>(K(), questions, connection);
    }
    void TearDown() override
    {
        // The save goes first, while the engine, the questions and the connection it works with
        // still exist.
        save.reset();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
    }

    OmbraKalender& K() { return data.Engine(); }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes
    // on with the login it had before.
    void LogInAdmin() { ASSERT_EQ(K().Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword), 1); }
    // Reads the object back from the engine and gives its text and calendars, such as "Meeting in
    // O0 T1", or "(none)" when the id finds nothing. Tests that work with a restricted login
    // return to the administrator first, so that the login's rights do not colour the answer.
    std::string Stored(int32_t id)
    {
        std::unique_ptr<OmbraObject> o = K().GetObjectById(id);
        if (!o)
            return "(none)";
        std::string s;
        if (o->GetKalObjectType() == KalObjectTermin)
            s = static_cast<OmbraTermin&>(*o).GetText().GetS();
        else if (o->GetKalObjectType() == KalObjectEreignis)
            s = static_cast<OmbraEreignis&>(*o).GetText().GetS();
        return s + " in" + Calendars(*o);
    }
    // Gives each calendar as a letter and its confirmation state, in list order: Office with state
    // 0 and Team with state 1 become " O0 T1". The leading space is why Stored adds " in" without
    // one. A calendar other than these two shows as "?".
    std::string Calendars(const OmbraObject& o)
    {
        std::string s;
        const OmbraBenIdList& list = o.GetIdList();
        for (int i = 0; i < list.GetCount(); ++i)
            s += std::string(" ") +
                 (list[i] == office ? "O"
                  : list[i] == team ? "T"
                                    : "?") +
                 std::to_string(list.GetAsk(list[i]));
        return s;
    }

    FrameTestFolder folder{"save"};
    KalDataFolder data;
    ScriptedQuestions questions;
    NoConnection connection;
    std::unique_ptr<GuardedSave> save;
    int32_t office = 0, team = 0;
};

// ---- the rights cases ------------------------------------------------------------------------

namespace {

// Appointments and events have separate rights, KalRechtChangeTermin and KalRechtChangeEreignis
// for example, and the same lack of a view right is judged differently for them in the table.
enum Family { Appointment, Event };

// One edit by one login: who may do what, what is stored, what the user makes of it, how the
// questions are answered, and what must come out. The test makes a login from rights and admin,
// stores the object as administrator and saves the edit as that login.
struct RightsCase {
    const char* name;
    Family family;
    int admin;
    std::map<char, int32_t> rights;   // 'O' Office, 'T' Team
    // The stored object: calendars with (state, marked by the login?) and flags; none: new.
    std::vector<std::tuple<char, int, bool>> stored;
    // Both are applied only when stored has calendars; a new object is not saved beforehand.
    int storedPrivate, storedImported;
    // The edited object: its calendars with (state, marked by the login?) and private flag.
    std::vector<std::tuple<char, int, bool>> edited;
    int editedPrivate;
    // All of them must be used up: the test fails if an answer is left over, since a question was
    // then not asked.
    std::vector<int> answers;
    // 1: stored. 0: not stored, after OK or when leaving calendars out left none. -1: cancelled,
    // or No to the import warning.
    int expected;
    std::vector<int> styles;   // the questions' styles in order (139: dialog 139)
    // With 0 the text is not compared, even where a question is expected. The two removed-calendar
    // cases use this; their message is compared in full in TheRefusedCalendarIsNamed.
    int firstText;             // the string the first question starts with (0: none)
    const char* after;         // what is stored afterwards ("changed in O0 T1", "(none)", ...)
    bool sameVerdict;          // the engine's check judges the edit alike
};

// The cases turn on few differences. A login with only the view right may set its own accepted
// mark (2) back to 1 or 0, but keeping it at 2 is refused. With the confirm right on Team, adding
// Team raises dialog 139: entering with a mark stores "changed in O0 T1", leaving out stores
// "changed in O0", cancelling keeps "Meeting in O0". If leaving out drops the last calendar, the
// result is 0. An appointment needs the view right in the calendar it already lies in, an event
// does not.
const RightsCase kRightsCases[] = {
    {"AdministratorWithoutRights",
     Appointment,
     1,
     {},
     {},
     0,
     0,
     {{'T', 0, false}},
     0,
     {},
     1,
     {},
     0,
     "changed in T0",
     true},
    {"OwnOpenMarkKept",
     Appointment,
     0,
     {{'O', KalRechtViewTermin}},
     {{'O', 1, true}},
     0,
     0,
     {{'O', 1, true}},
     0,
     {},
     1,
     {},
     0,
     "changed in O1",
     true},
    {"OwnAcceptedMarkSetBackToOpen",
     Appointment,
     0,
     {{'O', KalRechtViewTermin}},
     {{'O', 2, true}},
     0,
     0,
     {{'O', 1, true}},
     0,
     {},
     1,
     {},
     0,
     "changed in O1",
     true},
    {"OwnAcceptedMarkSetBackToNone",
     Appointment,
     0,
     {{'O', KalRechtViewTermin}},
     {{'O', 2, true}},
     0,
     0,
     {{'O', 0, false}},
     0,
     {},
     1,
     {},
     0,
     "changed in O0",
     true},
    {"OwnAcceptedMarkKeptIsRefused",
     Appointment,
     0,
     {{'O', KalRechtViewTermin}},
     {{'O', 2, true}},
     0,
     0,
     {{'O', 2, true}},
     0,
     {kAnswerOk},
     0,
     {kStyleOkCancel},
     152,
     "Meeting in O2",
     true},
    {"ConfirmMarkRightEntersWithMark",
     Appointment,
     0,
     {{'O', 0x9}, {'T', KalRechtAskTermin}},
     {{'O', 0, false}},
     0,
     0,
     {{'O', 0, false}, {'T', 0, false}},
     0,
     {kNoRightsWithMark},
     1,
     {139},
     155,
     "changed in O0 T1",
     true},
    {"ConfirmMarkRightLeavesTheCalendarOut",
     Appointment,
     0,
     {{'O', 0x9}, {'T', KalRechtAskTermin}},
     {{'O', 0, false}},
     0,
     0,
     {{'O', 0, false}, {'T', 0, false}},
     0,
     {kNoRightsLeaveOut},
     1,
     {139},
     155,
     "changed in O0",
     true},
    {"ConfirmMarkRightCancelled",
     Appointment,
     0,
     {{'O', 0x9}, {'T', KalRechtAskTermin}},
     {{'O', 0, false}},
     0,
     0,
     {{'O', 0, false}, {'T', 0, false}},
     0,
     {kNoRightsCancel},
     -1,
     {139},
     155,
     "Meeting in O0",
     true},
    {"RemovedCalendarWithoutChangeRightOk",
     Appointment,
     0,
     {{'O', 0x9}, {'T', KalRechtViewTermin}},
     {{'O', 0, false}, {'T', 0, false}},
     0,
     0,
     {{'O', 0, false}},
     0,
     {kAnswerOk},
     0,
     {kStyleOkCancel},
     0,
     "Meeting in O0 T0",
     true},
    {"RemovedCalendarWithoutChangeRightCancel",
     Appointment,
     0,
     {{'O', 0x9}, {'T', KalRechtViewTermin}},
     {{'O', 0, false}, {'T', 0, false}},
     0,
     0,
     {{'O', 0, false}},
     0,
     {kAnswerCancel},
     -1,
     {kStyleOkCancel},
     0,
     "Meeting in O0 T0",
     true},
    {"AppointmentNeedsViewRightWhereItIs",
     Appointment,
     0,
     {{'O', KalRechtChangeTermin}, {'T', KalRechtChangeTermin}},
     {{'O', 0, false}},
     0,
     0,
     {{'O', 0, false}, {'T', 0, false}},
     0,
     {kAnswerOk},
     0,
     {kStyleOkCancel},
     156,
     "Meeting in O0",
     true},
    {"EventNeedsNoViewRightWhereItIs",
     Event,
     0,
     {{'O', KalRechtChangeEreignis}, {'T', KalRechtChangeEreignis}},
     {{'O', 0, false}},
     0,
     0,
     {{'O', 0, false}, {'T', 0, false}},
     0,
     {},
     1,
     {},
     0,
     "changed in O0 T0",
     true},
    {"PrivateWithoutPrivateRightOk",
     Appointment,
     0,
     {{'O', 0x9}},
     {{'O', 0, false}},
     0,
     0,
     {{'O', 0, false}},
     1,
     {kAnswerOk},
     0,
     {kStyleOkCancel},
     645,
     "Meeting in O0",
     true},
    {"PrivateWithoutPrivateRightCancel",
     Appointment,
     0,
     {{'O', 0x9}},
     {{'O', 0, false}},
     0,
     0,
     {{'O', 0, false}},
     1,
     {kAnswerCancel},
     -1,
     {kStyleOkCancel},
     645,
     "Meeting in O0",
     true},
    {"NoLongerPrivateWithoutPrivateRight",
     Appointment,
     1,
     {{'O', 0x9}},
     {{'O', 0, false}},
     1,
     0,
     {{'O', 0, false}},
     0,
     {kAnswerOk},
     0,
     {kStyleOkCancel},
     645,
     "Meeting in O0",
     true},
    {"EveryCalendarDropped",
     Appointment,
     0,
     {{'O', 0x9}, {'T', KalRechtViewTermin}},
     {{'O', 0, false}},
     0,
     0,
     {{'T', 0, false}},
     0,
     {kNoRightsLeaveOut},
     0,
     {139},
     154,
     "Meeting in O0",
     true},
    {"ImportedObjectWarningAnsweredNo",
     Appointment,
     0,
     {{'O', 0x9}},
     {{'O', 0, false}},
     0,
     1,
     {{'O', 0, false}},
     0,
     {kAnswerNo},
     -1,
     {kStyleYesNo},
     149,
     "Meeting in O0",
     false},
};

}   // namespace

TEST_F(GuardedSaveTest, EveryRightsCaseAsTheEngineJudgesIt)
{
    // All cases share one data folder, so each gets a login name of its own: user1, user2 and so
    // on.
    int n = 0;
    for (const RightsCase& c : kRightsCases) {
        SCOPED_TRACE(c.name);
        // The login and the starting object are made as administrator, so that the rights under
        // test do not already limit the preparation.
        LogInAdmin();
        const std::string loginName = "user" + std::to_string(++n);
        std::map<int32_t, int32_t> rights;
        for (const auto& [role, mask] : c.rights)
            rights[role == 'O' ? office : team] = mask;
        const int32_t me = AddLogin(K(), loginName.c_str(), rights, c.admin);
        ASSERT_GT(me, 0);
        auto kalOf = [&](char role) { return role == 'O' ? office : team; };
        // Replaces the whole calendar list. mine enters the login under test as the one who set
        // the state, which is what tells an own mark from somebody else's; otherwise 0 is entered.
        auto fill = [&](OmbraObject& o, const std::vector<std::tuple<char, int, bool>>& kals) {
            o.GetIdList().ClearList();
            for (const auto& [role, state, mine] : kals) {
                o.GetIdList().AddId(kalOf(role));
                o.GetIdList().SetAsk(kalOf(role), state, mine ? me : 0);
            }
        };
        // Stays null for a case without stored calendars, which tells the save that the object is
        // new.
        std::unique_ptr<OmbraObject> previous;
        std::unique_ptr<OmbraObject> fresh;
        if (c.family == Appointment) {
            auto a = K().CreateTermin();
            a->SetText("Meeting");
            fresh = std::move(a);
        } else {
            auto e = K().CreateEreignis();
            e->SetText("Meeting");
            fresh = std::move(e);
        }
        if (!c.stored.empty()) {
            fill(*fresh, c.stored);
            fresh->SetPrivate(c.storedPrivate);
            fresh->SetStatusImport(c.storedImported);
            ASSERT_EQ(K().SaveObject(fresh.get()), 0);
            // Copied after the save, so that it matches the object as the engine left it.
            previous = fresh->GetCopy();
        }
        // Starts from the same object and so keeps its id; calendars, private flag and text are
        // then overwritten with the edit.
        std::unique_ptr<OmbraObject> edited = fresh->GetCopy();
        fill(*edited, c.edited);
        edited->SetPrivate(c.editedPrivate);
        if (c.family == Appointment)
            static_cast<OmbraTermin&>(*edited).SetText("changed");
        else
            static_cast<OmbraEreignis&>(*edited).SetText("changed");
        // From here on both the engine's check and the guarded save run with the rights of the
        // login under test.
        ASSERT_TRUE(LogInAs(K(), loginName.c_str()));

        std::vector<KalSaveProblem> problems;
        // The engine's check works on a copy, so nothing it may alter reaches the object given to
        // the guarded save. It has to run before that save, while the store still matches
        // previous.
        std::unique_ptr<OmbraObject> probe = edited->GetCopy();
        const int verdict =
            K().SaveObjectWithAll(edited->GetKalObjectType(), previous.get(), probe.get(), 1, 1, 0, 0, problems);
        questions.asked.clear();
        questions.answers.assign(c.answers.begin(), c.answers.end());
        // Starts at a value the save does not give, so the 0 expected below proves that out was
        // written and that no linked calendar took part.
        int32_t out = 99;
        const int result = save->Save(previous.get(), edited.get(), &out);

        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(out, 0);
        EXPECT_TRUE(questions.answers.empty());
        std::vector<int> styles;
        for (const AskedQuestion& q : questions.asked)
            styles.push_back(q.style);
        EXPECT_EQ(styles, c.styles);
        // Only the first 30 characters are compared, enough to tell which message came; the rest
        // is left open.
        if (c.firstText && !questions.asked.empty()) {
            const std::string start = std::string(SaveText(c.firstText)).substr(0, 30);
            EXPECT_EQ(questions.asked[0].text.substr(0, 30), start);
        }
        EXPECT_EQ(questions.suspended, 0);
        // Back to the administrator, so that the stored object can be read whatever the login
        // under test may see.
        LogInAdmin();
        // A new object that was not stored has nothing to look up, so its answer is set here; in
        // the other cases the store is read.
        EXPECT_EQ(c.stored.empty() && result != 1 ? "(none)" : Stored(fresh->GetId()), c.after);
        // The engine must say 1 exactly where no question is expected. A case that ends well after
        // a question still counts as refused: ConfirmMarkRightEntersWithMark returns 1, but the
        // engine says 0. The import warning is left out of this, as the engine's check does not
        // judge it alike.
        if (c.sameVerdict) {
            EXPECT_EQ(verdict, c.styles.empty() ? 1 : 0) << "the engine judges otherwise";
        }
        // After a save that did not go through, edited must hold the previous calendars and text
        // again, so a dialog that goes on using it shows what is stored.
        if (result != 1 && previous) {
            EXPECT_EQ(Calendars(*edited), Calendars(*previous)) << "edited shows previous";
            const String text = c.family == Appointment ? static_cast<OmbraTermin&>(*edited).GetText()
                                                        : static_cast<OmbraEreignis&>(*edited).GetText();
            EXPECT_STREQ(text.GetS(), "Meeting") << "edited shows previous";
        }
    }
}

TEST_F(GuardedSaveTest, TheRefusedCalendarIsNamed)
{
    // The login may change Office but only view Team, so taking the appointment out of Team is
    // what gets refused, and the message must name Team and not Office.
    const int32_t me = AddLogin(K(), "named", {{office, 0x9}, {team, KalRechtViewTermin}});
    ASSERT_GT(me, 0);
    auto a = StoreTermin(K(), kDay, 9, 0, 10, 0, {office, team});
    ASSERT_TRUE(LogInAs(K(), "named"));
    auto edited = a->GetCopy();
    edited->GetIdList().RemoveId(team);
    questions.answers = {kAnswerOk};
    // out may be null when the caller does not need the linked calendar. OK to the message gives
    // 0; Cancel would give -1.
    EXPECT_EQ(save->Save(a.get(), edited.get(), nullptr), 0);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].text, "You don't have enough rights for the calendar Team to do this changes!");
    EXPECT_EQ(questions.asked[0].caption, "Note!");
}

TEST_F(GuardedSaveTest, DeletionNeedsTheChangeRightOrAnOwnMark)
{
    auto mine = StoreTermin(K(), kDay, 9, 0, 10, 0, {office});
    auto other = StoreTermin(K(), kDay, 11, 0, 12, 0, {office});
    const int32_t me = AddLogin(K(), "deleter", {{office, KalRechtViewTermin}});
    // The open mark is entered under the login's own id and stored before that login takes over.
    // It is the only difference between the two appointments that matters here.
    mine->GetIdList().SetAsk(office, 1, me);
    ASSERT_EQ(K().SaveTermin(mine.get()), 0);
    ASSERT_TRUE(LogInAs(K(), "deleter"));
    // A null edited means deletion. The view right alone would not do, but the own mark does, so
    // no question is scripted for this call.
    EXPECT_EQ(save->Save(mine.get(), nullptr, nullptr), 1);
    questions.answers = {kAnswerCancel};
    // This appointment has no mark of the login, so the deletion raises a question; cancelling it
    // gives -1 and the appointment stays.
    EXPECT_EQ(save->Save(other.get(), nullptr, nullptr), -1);
    LogInAdmin();
    EXPECT_EQ(Stored(mine->GetId()), "(none)");
    EXPECT_EQ(Stored(other->GetId()), "Meeting in O0");
}

TEST_F(GuardedSaveTest, TwoMailFailuresGiveTwoMessagesAndTheSaveStands)
{
    OmbraBenutzer* kal = K().GetBenutzer(office);
    // Two addresses of 250 letters without an @ are accepted by the calendar, but mail to them
    // fails. That gives one message per address, in the order they were added.
    ASSERT_EQ(kal->AddEMail(std::string(250, 'x').c_str(), ""), 0);
    ASSERT_EQ(kal->AddEMail(std::string(250, 'y').c_str(), ""), 0);
    ASSERT_EQ(K().SaveBenutzer(kal), 0);
    auto a = K().CreateTermin();
    a->SetText("Mailed");
    // The result is 1 although both mails fail: a mail failure is reported and does not undo the
    // stored appointment.
    EXPECT_EQ(save->Save(nullptr, a.get(), nullptr), 1);
    ASSERT_EQ(questions.asked.size(), 2u);
    EXPECT_EQ(questions.asked[0].text, "Mail to " + std::string(250, 'x') + " couldn't be sent!");
    EXPECT_EQ(questions.asked[1].text, "Mail to " + std::string(250, 'y') + " couldn't be sent!");
    EXPECT_EQ(questions.asked[1].caption, "Attention");
    EXPECT_EQ(questions.asked[1].style, kStyleReport);
    EXPECT_EQ(Stored(a->GetId()), "Mailed in O0");
}

// A store that refuses the object (a note beyond the largest value it keeps): the
// sub-transaction is rolled back before the user hears of it (a question asked with one open
// fails the test), the save answers -1, nothing is stored, and the next save goes through.
TEST_F(GuardedSaveTest, AStoreThatRefusesTheObjectIsToldAndLeavesNothingHalfDone)
{
    auto refused = K().CreateTermin();
    refused->SetText("Refused");
    // 64 << 20 is 67,108,864, so the note is one byte longer than 64 MiB. SetNotiz still accepts
    // it, which leaves the refusal to the store during the save.
    const std::string note(size_t(64 << 20) + 1, 'n');
    ASSERT_EQ(refused->SetNotiz(note.c_str()), 0);
    EXPECT_EQ(save->Save(nullptr, refused.get(), nullptr), -1);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].text, "The changes could not be stored!");
    EXPECT_EQ(questions.asked[0].style, kStyleReport);
    for (const auto& stored : K().GetTermine(kDay))
        EXPECT_STRNE(stored->GetText().GetS(), "Refused");

    auto next = K().CreateTermin();
    next->SetText("Stored");
    EXPECT_EQ(save->Save(nullptr, next.get(), nullptr), 1);
    EXPECT_EQ(Stored(next->GetId()), "Stored in O0");
}

// ---- changes made by another process -----------------------------------------------------

// The child: changes the object TIDORA_SAVE_CHILD_ID of the data folder TIDORA_SAVE_CHILD
// ("date+member": its date and member link; "state": only its change sequence number).
TEST(GuardedSaveChild, Main)
{
    // Only ChangeInChild sets this variable. In an ordinary run it is empty and the test is
    // skipped, so it changes nothing by itself.
    const std::string folder = EnvOr("TIDORA_SAVE_CHILD");
    if (folder.empty())
        GTEST_SKIP() << "runs as a child only";
    KalDataFolder data;
    ASSERT_EQ(data.Open(folder), "");
    std::unique_ptr<OmbraObject> o = data.Engine().GetObjectById(std::stoi(EnvOr("TIDORA_SAVE_CHILD_ID")));
    ASSERT_TRUE(o);
    // The cast holds because the parent tests pass only ids of appointments made with StoreTermin.
    auto& a = static_cast<OmbraTermin&>(*o);
    if (EnvOr("TIDORA_SAVE_CHILD_WHAT") == "date+member") {
        // Moves the appointment one day on, from 3 to 4 June, and links a member. The text stays
        // the same, so the parent's question must name the date and the member link and nothing
        // else.
        a.SetDatum(a.GetDatum() + 1);
        a.SetMnr(7, 1);
    } else {
        // Only the sequence number moves on while the content stays equal, which the parent must
        // report as a changed state.
        a.SetSeqNoChange(a.GetSeqNoChange() + 2);
    }
    // Stored through the engine directly, without the guarded save, as this process has nobody to
    // answer a question.
    ASSERT_EQ(data.Engine().SaveTermin(&a), 0);
}

// Adds a second process that changes an object in the same data folder. The test's own copy is
// then out of date, which is the situation the guarded save has to notice.
class GuardedSaveOtherComputerTest : public GuardedSaveTest {
protected:
    // Runs GuardedSaveChild.Main as a process of its own and waits for its end, so the change is
    // stored before the test goes on. A failed check in the child gives an exit code other than 0
    // and fails here. As a helper it cannot stop the calling test.
    void ChangeInChild(int32_t id, const char* what)
    {
        TestProcess child = TestProcess::Start("GuardedSaveChild.Main", {{"TIDORA_SAVE_CHILD", folder.Path()},
                                                                         {"TIDORA_SAVE_CHILD_ID", std::to_string(id)},
                                                                         {"TIDORA_SAVE_CHILD_WHAT", what}});
        ASSERT_TRUE(child.Started());
        ASSERT_EQ(child.Wait(), 0);
    }
    // Builds the whole message: the list of changed points stands between string 79 and strings 80
    // and 81.
    std::string Question(const char* points)
    {
        return std::string(SaveText(79)) + points + SaveText(80) + SaveText(81);
    }
};

TEST_F(GuardedSaveOtherComputerTest, NoOrCancelKeepsTheOtherChangeAndYesOverwritesIt)
{
    // Keeps the state from before the child's change and is passed as previous in all three saves.
    // As it is never refreshed, the difference is found each time.
    auto a = StoreTermin(K(), kDay, 9, 0, 10, 0, {office});
    ChangeInChild(a->GetId(), "date+member");
    // No and Cancel must have the same effect: -1, the child's change kept, and the edited copy
    // back at the text "Meeting".
    for (int answer : {kAnswerNo, kAnswerCancel}) {
        auto edited = a->GetCopy();
        static_cast<OmbraTermin&>(*edited).SetText("mine");
        questions.asked.clear();
        questions.answers = {answer};
        EXPECT_EQ(save->Save(a.get(), edited.get(), nullptr), -1);
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0].text, Question("Date,Link to member"));
        EXPECT_EQ(questions.asked[0].caption, "Attention");
        EXPECT_EQ(questions.asked[0].style, kStyleYesNoCancel);
        EXPECT_EQ(static_cast<OmbraTermin&>(*edited).GetText().GetS(), std::string("Meeting"));
    }
    // Read from the store again: the two refused saves left the child's date, 4 June, in place.
    std::unique_ptr<OmbraObject> now = K().GetObjectById(a->GetId());
    EXPECT_EQ(static_cast<OmbraTermin&>(*now).GetDatum(), kDay + 1);

    auto edited = a->GetCopy();
    static_cast<OmbraTermin&>(*edited).SetText("mine");
    questions.asked.clear();
    questions.answers = {kAnswerYes};
    // Yes stores the edited object as a whole, so the child's date goes back to 3 June together
    // with the new text.
    EXPECT_EQ(save->Save(a.get(), edited.get(), nullptr), 1);
    EXPECT_EQ(questions.asked.size(), 1u);
    now = K().GetObjectById(a->GetId());
    EXPECT_EQ(static_cast<OmbraTermin&>(*now).GetDatum(), kDay);
    EXPECT_EQ(static_cast<OmbraTermin&>(*now).GetText().GetS(), std::string("mine"));
}

TEST_F(GuardedSaveOtherComputerTest, TheStateAloneIsAskedAbout)
{
    auto a = StoreTermin(K(), kDay, 9, 0, 10, 0, {office});
    ChangeInChild(a->GetId(), "state");
    // The copy is not edited at all: the question depends on what the other process stored, not on
    // changes made here.
    auto edited = a->GetCopy();
    questions.answers = {kAnswerNo};
    EXPECT_EQ(save->Save(a.get(), edited.get(), nullptr), -1);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].text, Question("State (Import/Edit)"));
}

TEST_F(GuardedSaveOtherComputerTest, CheckChangedLeavesOneSubTransactionOnGoAndNoneOnRefusal)
{
    auto a = StoreTermin(K(), kDay, 9, 0, 10, 0, {office});
    // On go the sub-transaction stays open, so that the caller can store within the same one that
    // checked; the caller must then end it.
    EXPECT_EQ(save->CheckChanged(*a), 1);
    EXPECT_EQ(DataBase::TM->GetSubtransactionDepth(), 1);
    // The test takes the caller's part and ends it; otherwise the depths compared below would
    // start from 1.
    DataBase::endsubtransaction(nullptr, 0);
    ChangeInChild(a->GetId(), "state");
    questions.answers = {kAnswerCancel};
    // On a refusal the caller has nothing to end: CheckChanged has already closed its
    // sub-transaction.
    EXPECT_EQ(save->CheckChanged(*a), 0);
    EXPECT_EQ(DataBase::TM->GetSubtransactionDepth(), 0);
    questions.answers = {kAnswerYes};
    // The child's change is still unanswered in the store, so the question comes again. Yes then
    // leaves one sub-transaction open, just as an unchanged object does.
    EXPECT_EQ(save->CheckChanged(*a), 1);
    EXPECT_EQ(DataBase::TM->GetSubtransactionDepth(), 1);
    DataBase::endsubtransaction(nullptr, 0);
}

// ---- the list of changed points ------------------------------------------------------------

TEST(ChangeListTextTest, EveryPointInItsOrderAndNothingElse)
{
    // Each of the twelve lowest bits names one point, and higher bits name none: 0xFFFFF000 gives
    // an empty list. The order of the names is not that of the bits: 0x41 is 0x40 and 0x01 and
    // gives "Date,Link to member", while 0x14 is 0x10 and 0x04 and gives
    // "Reminder-settings,Content".
    const struct {
        int32_t mask;
        const char* text;
    } cases[] = {
        {0x01, "Link to member"},
        {0x02, "Note"},
        {0x04, "Content"},
        {0x08, "Type"},
        {0x10, "Reminder-settings"},
        {0x20, "associated calendars"},
        {0x40, "Date"},
        {0x80, "Time"},
        {0x100, "Recurring-settings"},
        {0x200, "State (Import/Edit)"},
        {0x400, "External references (Outlook/Import/Palm)"},
        {0x800, "Private Marker"},
        {0, ""},
        {0x1000, ""},
        {int32_t(0xFFFFF000), ""},
        {0x41, "Date,Link to member"},
        {0xC0, "Date,Time"},
        {0x14, "Reminder-settings,Content"},
        {int32_t(0xFFFFFFFF),
         "Date,Time,Reminder-settings,associated calendars,Content,Private Marker,Link to member,Note,"
         "Recurring-settings,Type,State (Import/Edit),External references (Outlook/Import/Palm)"},
    };
    for (const auto& c : cases) {
        // Text that is already there shows that the list is appended to the string and does not
        // replace it.
        String text("start:");
        ChangeListText(text, c.mask);
        EXPECT_EQ(std::string(text.GetS()), std::string("start:") + c.text) << std::hex << c.mask;
    }
}
