// Runs of one partner against a connection in memory: every kind both ways, a second run that
// changes nothing, the login choices, a cancelled scan, and runs ended at every write that the
// next run completes without duplicates.
#include <gtest/gtest.h>

#include <set>

#include "SyncFixture.h"

namespace {

using Texts = std::vector<std::string>;
// Calendar id on the fake side. The objects put there and the pairs handed to Run both use it, so
// the two have to agree.
constexpr int32_t RemoteKal = 900;
// Fill makes one object of each kind per side and Expected builds its texts from the same list, so
// six kinds give 12 texts after a full run.
constexpr int Kinds[] = {KalObjectTermin,   KalObjectTerminW,  KalObjectAufgabe,
                         KalObjectAufgabeW, KalObjectEreignis, KalObjectEreignisW};

class SyncRunTest : public SyncFixture {
protected:
    // The manager takes ownership of the fake. The reference is taken before the move, since the
    // pointer is null afterwards, and it may be used only until the test replaces the manager.
    FakeRemote& AddRemote(const char* unique, int batch = 0)
    {
        auto remote = std::make_unique<FakeRemote>(unique, batch);
        FakeRemote& r = *remote;
        manager->AddKind(std::move(remote));
        return r;
    }
    // The default 511 (0x1FF) sets all nine low option bits. Tests that want less pass their own
    // value, such as 0 for the login cases.
    SyncPartnerSettings Partner(int32_t options = 511)
    {
        SyncPartnerSettings p;
        p.Name = "Branch";
        // Has to be the kind of a connection added to the manager.
        // NoKindOrNoPairOnlyOpensAndLogsIn sets 3 instead and gets "Internal Error".
        p.Kind = 7;
        p.UserChoice = 1;
        p.UserName = "remote";
        p.Password = "pw";
        p.KalChoice = 1;
        p.Options = options;
        p.DateRange = 1;
        return p;
    }
    // Every kind on both sides: "Here n" in the calendar here, "There n" in the remote one.
    void Fill(FakeRemote& remote, int32_t kal)
    {
        for (int kind : Kinds) {
            MakeLocal(kind, ("Here " + std::to_string(kind)).c_str(), kal);
            remote.Put(Engine().CreateObject(kind), RemoteKal, ("There " + std::to_string(kind)).c_str());
        }
    }
    // What the objects of a calendar hold, to see that a run changed nothing.
    std::string Snapshot(int32_t kal)
    {
        // Each object adds its id, change number, modification time and reference count, for
        // example "12:3:500:1;". The text is not part of it, so an edit shows only through the
        // stamps. Two snapshots are equal only if the searches also return the objects in the same
        // order.
        std::string s;
        for (int what = 0; what < 3; ++what) {
            KalSearch search(10, 0, 0);
            search.What = what;
            search.From.SetValue(10);
            search.Kals.AddId(kal);
            Engine().StartSearch(search);
            // The search keeps its position between calls and gives null after the last hit, which
            // ends the loop.
            while (auto hit = Engine().WeiterSuchen(search)) {
                auto o = Local(hit->GetId());
                s += std::to_string(o->GetId()) + ":" + std::to_string(o->GetSeqNoChange()) + ":" +
                     std::to_string(o->GetLastModifiedTime().GetValue()) + ":" +
                     std::to_string(o->GetExternalRefCount()) + ";";
            }
        }
        return s;
    }
    static Texts Expected()
    {
        Texts t;
        for (int kind : Kinds) {
            t.push_back("Here " + std::to_string(kind));
            t.push_back("There " + std::to_string(kind));
        }
        // Sorted because the tests compare whole vectors, where the order counts as much as the
        // content.
        std::sort(t.begin(), t.end());
        return t;
    }
    // Handed to every run of a test and not cleared between them, so one check at the end of a
    // test covers all its runs.
    String warnings;
};

TEST_F(SyncRunTest, EveryKindBothWaysAndASecondRunChangesNothing)
{
    for (int batch = 0; batch < 2; ++batch) {
        SCOPED_TRACE(batch ? "batch" : "one by one");
        const int32_t calId = NewCalendar(batch ? "Batch" : "Single");
        // A new manager for each pass drops the previous fake. With its own calendar and unique id
        // as well, the second pass meets nothing that the first one left.
        manager = std::make_unique<SyncPartnerManager>(&Engine(), &ui);
        FakeRemote& remote = AddRemote(batch ? "RUNBATCH" : "RUNSINGLE", batch);
        Fill(remote, calId);
        SyncCalendarPairs pairs{{calId, RemoteKal}};
        ASSERT_EQ(manager->Run(Partner(), pairs, warnings), "");
        EXPECT_EQ(LocalTexts(calId), Expected());
        EXPECT_EQ(RemoteTexts(remote), Expected());
        ExpectPaired(remote, calId);
        EXPECT_EQ(ui.Title,
                  batch ? "Synchronizing with other Tidora: Branch" : "Synchronizing with other Tidora: Branch");
        EXPECT_TRUE(ui.Ended);

        std::string before = Snapshot(calId);
        // The snapshot covers this side and the write counter covers the other one. Both must
        // stand still for the second run to count as changing nothing.
        int writes = remote.Writes;
        ASSERT_EQ(manager->Run(Partner(), pairs, warnings), "");
        EXPECT_EQ(remote.Writes, writes);
        EXPECT_EQ(Snapshot(calId), before);

        // Changes and deletions on either side reach the other one.
        std::unique_ptr<OmbraObject> first =
            Local(SyncPartnerManager::FindReference(remote.Objects.begin()->second.get(), manager->LocalPrefix()).Id);
        // The local partner of the first remote object, found through the reference that the run
        // left on that remote object.
        ASSERT_TRUE(first);
        ChangeLocal(first->GetId(), "Edited here");
        // The edit here, the edit there and the deletion use the first, second and third remote
        // object. Three different pairs are touched, so no pair is changed on both sides.
        auto second = std::next(remote.Objects.begin());
        remote.Change(second->first, "Edited there");
        // The id is copied out first, because erasing the entry invalidates its iterator.
        int32_t goneThere = std::next(second)->first;
        remote.Objects.erase(goneThere);
        ASSERT_EQ(manager->Run(Partner(), pairs, warnings), "");
        EXPECT_EQ(LocalTexts(calId), RemoteTexts(remote));
        // Of the 12 objects only the deleted one goes; the two edits keep the count, which leaves
        // 11.
        EXPECT_EQ(LocalTexts(calId).size(), 11u);
        ExpectPaired(remote, calId);
    }
    EXPECT_EQ(warnings, String(""));
}

TEST_F(SyncRunTest, TheLoginChoices)
{
    // One row is one run with an empty pair list, so only the login decides its result. The last
    // field is the text Run returns, "" for success.
    struct Case {
        const char* name;
        // With 0 the session's password is used, and the question comes only if there is none.
        // With 1 the stored name is used, and the question comes if that name is empty, even when
        // a session password exists.
        int userChoice;
        const char* userName;
        const char* sessionPassword;
        int answer;             // the login question's answer
        int questions;          // asked how often
        const char* sentName;   // what reached the other side ("" when nothing)
        const char* sentPassword;
        const char* error;
    } cases[] = {
        {"the current user with the session's password", 0, "", "typed", 1, 0, "admin", "typed", ""},
        {"the current user without a session password", 0, "", "", 1, 1, "remote", "secret", ""},
        {"the current user, question cancelled", 0, "", "", 0, 1, "", "", "Abort by user"},
        {"no name: asked", 1, "", "typed", 1, 1, "remote", "secret", ""},
        {"no name, question cancelled", 1, "", "", 0, 1, "", "", "Abort by user"},
        {"a stored name", 1, "stored", "", 1, 0, "stored", "pw", ""},
        {"a refused name", 1, "nobody", "", 1, 0, "nobody", "pw", "Invalid user on remote Tidora!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the question count and the prompt for each case. Assigning to the same object
        // keeps its address, which is what the manager receives below.
        ui = ScriptedUi();
        ui.LoginAnswer = c.answer;
        manager = std::make_unique<SyncPartnerManager>(&Engine(), &ui);
        manager->SetSessionPassword(c.sessionPassword);
        FakeRemote& remote = AddRemote("LOGIN");
        SyncPartnerSettings p = Partner(0);
        p.UserChoice = c.userChoice;
        p.UserName = c.userName;
        EXPECT_EQ(std::string(manager->Run(p, {}, warnings).GetS()), c.error);
        EXPECT_EQ(ui.LoginQuestions, c.questions);
        if (c.questions) {
            EXPECT_EQ(ui.Prompt, "Please enter the username and password for the remote Tidora.");
        }
        // The first character of sentName tells whether a login is expected: an empty name means
        // 0. "nobody" still counts as 1, because the refusal comes after the name was sent.
        EXPECT_EQ(remote.Logins, *c.sentName ? 1 : 0);
        EXPECT_EQ(remote.LoginName, c.sentName);
        EXPECT_EQ(remote.LoginPassword, c.sentPassword);
        if (remote.Logins) {
            EXPECT_EQ(remote.LoginStored, 0);   // never a stored password record
        }
        // The progress display has to be closed after a cancelled question and a refused login
        // too.
        EXPECT_TRUE(ui.Ended);
    }
}

TEST_F(SyncRunTest, ACancelDuringTheLocalScanStillTransfersWhatWasDecided)
{
    FakeRemote& remote = AddRemote("CANCEL", 1);
    for (int i = 0; i < 3; ++i)
        MakeLocal(KalObjectTermin, ("A" + std::to_string(i)).c_str());
    MakeLocal(KalObjectAufgabe, "T");
    remote.Put(Engine().CreateObject(KalObjectTermin), RemoteKal, "There");
    ui.AbortAfterUpdates = 2;   // the first object of the scan (the first update is the start)
    // A cancel during the scan is no failure of the run, so the returned text is empty.
    ASSERT_EQ(manager->Run(Partner(), {{office, RemoteKal}}, warnings), "");
    // Only A0 had been scanned when the cancel came. A1, A2 and the task T stay unsent and are
    // left to a later run.
    EXPECT_EQ(RemoteTexts(remote), (Texts{"A0", "There"}));
    EXPECT_EQ(ui.Messages,
              (std::vector<std::string>{"Initializing", "Scanning local appointments", "Transferring data"}));
    // "There" is missing because the cancelled run brings nothing in from the other side.
    EXPECT_EQ(LocalTexts(office), (Texts{"A0", "A1", "A2", "T"}));
}

TEST_F(SyncRunTest, NoKindOrNoPairOnlyOpensAndLogsIn)
{
    FakeRemote& remote = AddRemote("NOTHING");
    MakeLocal(KalObjectTermin, "A");
    // These option bits select no kind of object, so nothing is transferred although a pair is
    // given. The next run is the reverse case: all options, but no pair.
    ASSERT_EQ(manager->Run(Partner(0x30), {{office, RemoteKal}}, warnings), "");
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_TRUE(remote.Objects.empty());
    // One login for each of the two runs above, although neither had anything to transfer.
    EXPECT_EQ(remote.Logins, 2);
    SyncPartnerSettings unknown = Partner();
    unknown.Kind = 3;
    EXPECT_EQ(manager->Run(unknown, {}, warnings), "Internal Error");
}

// A run ended right after each of its writes to the other side (as a killed program would),
// then run again: every object once per side, paired, and a third run changes nothing.
TEST_F(SyncRunTest, ARunEndedAtAnyWriteConverges)
{
    // Number of writes in an undisturbed run, learnt in round 0. The loop condition lets that
    // round through while this is still 0; if it finds 12, rounds 1 to 12 follow, each ending at a
    // different write.
    int clean = 0;
    for (int death = 0; death == 0 || death <= clean; ++death) {
        SCOPED_TRACE("ended after write " + std::to_string(death));
        const int32_t calId = NewCalendar(("Killed " + std::to_string(death)));
        manager = std::make_unique<SyncPartnerManager>(&Engine(), &ui);
        FakeRemote& remote = AddRemote(("KILLED" + std::to_string(death)).c_str());
        Fill(remote, calId);
        SyncCalendarPairs pairs{{calId, RemoteKal}};
        // 0 lets the run reach its end; any other number ends it after that write.
        remote.DieAtWrite = death;
        String error = manager->Run(Partner(), pairs, warnings);
        if (death == 0) {
            ASSERT_EQ(error, "");
            clean = remote.Writes;
            // The six new objects alone need six writes there. More are required so that the
            // rounds also end runs at writes other than these.
            ASSERT_GT(clean, 6);
        } else {
            ASSERT_EQ(error, "killed");
            // Only the death is switched off. The manager and the fake stay, so the repeated run
            // finds exactly what the ended one left on both sides.
            remote.DieAtWrite = 0;
            ASSERT_EQ(manager->Run(Partner(), pairs, warnings), "");
        }
        EXPECT_EQ(LocalTexts(calId), Expected());
        EXPECT_EQ(RemoteTexts(remote), Expected());
        ExpectPaired(remote, calId);
        std::string before = Snapshot(calId);
        int writes = remote.Writes;
        ASSERT_EQ(manager->Run(Partner(), pairs, warnings), "");
        EXPECT_EQ(remote.Writes, writes);
        EXPECT_EQ(Snapshot(calId), before);
    }
}

}   // namespace
