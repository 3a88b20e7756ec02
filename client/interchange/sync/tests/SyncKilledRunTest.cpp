// Runs in a child process killed at random moments between two data folders (shared-folder
// connection), then a run to the end: both sides converge, every object once per side, and the
// next run changes nothing. Between the runs objects are added on both sides and changed on
// either side. TIDORA_SYNC_KILLS sets the number of killed runs (default 6).
#ifndef _WIN32
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "DataBase.h"
#include "SyncFixture.h"

namespace {

using Texts = std::vector<std::string>;
constexpr int Kinds[] = {KalObjectTermin,   KalObjectTerminW,  KalObjectAufgabe,
                         KalObjectAufgabeW, KalObjectEreignis, KalObjectEreignisW};
constexpr long SetOfB = 126;

class QuietUi : public ScriptedUi {};

// The texts and stamps of a calendar of an engine.
std::string Describe(OmbraKalender& e, int32_t kal, Texts* texts = nullptr)
{
    std::string s;
    for (int what = 0; what < 3; ++what) {
        KalSearch search(10, 0, 0);
        search.What = what;
        search.From.SetValue(10);
        search.Kals.AddId(kal);
        e.StartSearch(search);
        while (auto hit = e.WeiterSuchen(search)) {
            auto o = e.GetObjectById(hit->GetId());
            s += std::to_string(o->GetId()) + ":" + std::to_string(o->GetSeqNoChange()) + ":" + TextOf(o.get()).GetS() +
                 ";";
            if (texts)
                texts->push_back(TextOf(o.get()).GetS());
        }
    }
    if (texts)
        std::sort(texts->begin(), texts->end());
    return s;
}

int32_t Office(OmbraKalender& e)
{
    return e.GetAktBenutzer()->GetId();
}

// The text of the object with the text from becomes to (0: there is none).
int ChangeByText(OmbraKalender& e, const std::string& from, const std::string& to)
{
    for (int what = 0; what < 3; ++what) {
        KalSearch search(10, 0, 0);
        search.What = what;
        search.From.SetValue(10);
        search.Kals.AddId(Office(e));
        e.StartSearch(search);
        while (auto hit = e.WeiterSuchen(search)) {
            if (TextOf(hit.get()).GetS() != from)
                continue;
            ChangeText(e, hit->GetId(), to.c_str());
            return 1;
        }
    }
    return 0;
}

class SyncKilledRunTest : public ::testing::Test {
protected:
    void SetUp() override { KalPassword::SetIterations(1000); }
    void TearDown() override
    {
        KalPassword::SetIterations(KalPassword::DefaultIterations);
        std::error_code ec;
        for (auto& d : {a, b})
            std::filesystem::remove_all(d, ec);
    }
    // A run to its end (or to its death) in this process on the folders.
    String RunOnce(std::string* hereOut = nullptr, std::string* thereOut = nullptr, Texts* here = nullptr,
                   Texts* there = nullptr)
    {
        KalDataFolder data;
        EXPECT_EQ(data.Open(a, "LOCAL00000000001"), "");
        QuietUi ui;
        SyncPartnerManager manager(&data.Engine(), &ui);
        manager.AddKind(std::make_unique<SharedFolderCalendar>(nullptr));
        SyncPartnerSettings p;
        p.Name = "Killed";
        p.Kind = 1;
        p.Connection = (b + "/").c_str();
        p.UserChoice = 1;
        p.UserName = KalDataFolder::AdminName;
        p.Password = KalDataFolder::AdminPassword;
        p.DateRange = 1;
        String warnings;
        String error = manager.Run(p, {}, warnings);
        // ("Team" has no rights here or there and is left out with its reasons.)
        EXPECT_EQ(std::string(warnings.GetS()).find("Errors occured"), std::string::npos) << warnings.GetS();
        if (hereOut) {
            *hereOut = Describe(data.Engine(), Office(data.Engine()), here);
            EXPECT_EQ(DataBase::AddLinkedFileSet(SetOfB, 30, 0, 50, 1000, 300, b.c_str()), 1);
            OmbraKalender other(DataBase::GetFileset(SetOfB));
            other.Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword);
            *thereOut = Describe(other, Office(other), there);
            // Every object here names its counterpart, which names it back.
            String prefixB("REMOTE0000000002#"), prefixA("LOCAL00000000001#");
            for (int what = 0; what < 3; ++what) {
                KalSearch search(10, 0, 0);
                search.What = what;
                search.From.SetValue(10);
                search.Kals.AddId(Office(data.Engine()));
                data.Engine().StartSearch(search);
                while (auto hit = data.Engine().WeiterSuchen(search)) {
                    auto o = data.Engine().GetObjectById(hit->GetId());
                    SyncReference ref = SyncPartnerManager::FindReference(o.get(), prefixB);
                    auto c = other.GetObjectById(ref.Id);
                    EXPECT_TRUE(c) << TextOf(o.get()).GetS();
                    if (c) {
                        EXPECT_EQ(SyncPartnerManager::FindReference(c.get(), prefixA).Id, o->GetId());
                        EXPECT_EQ(c->GetSeqNoChange(), o->GetSeqNoChange());
                        EXPECT_EQ(SyncPartnerManager::FindReference(c.get(), prefixA).SeqNo, o->GetSeqNoChange());
                        EXPECT_EQ(ref.SeqNo, c->GetSeqNoChange());
                    }
                }
            }
            DataBase::RemovedLinkedFileSet(SetOfB);
        }
        return error;
    }
    std::string a, b;
};

TEST_F(SyncKilledRunTest, ARunKilledAtRandomMomentsConverges)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string base =
        (std::filesystem::temp_directory_path() / ("tidora-sync-kill-" + std::to_string(now))).string();
    a = base + "-a";
    b = base + "-b";
    Texts expected;
    // New objects of every kind on both sides, so that every run has work to be killed in.
    auto add = [&](int round, int count) {
        for (const auto& [folder, unique, tag] :
             {std::tuple{b, "REMOTE0000000002", "B"}, std::tuple{a, "LOCAL00000000001", "A"}}) {
            KalDataFolder data;
            ASSERT_EQ(data.Open(folder, unique), "");
            // A change here of one of the previous round's objects made here, and there of
            // one made there (never both of one pair: that would be a conflict).
            if (round > 0) {
                std::string from =
                    std::string(tag) + " " + std::to_string(round - 1) + "." + (tag[0] == 'A' ? "0" : "1");
                std::string to = from + " changed";
                ASSERT_EQ(ChangeByText(data.Engine(), from, to), 1) << from;
                *std::find(expected.begin(), expected.end(), from) = to;
            }
            for (int i = 0; i < count; ++i) {
                std::unique_ptr<OmbraObject> o = data.Engine().CreateObject(Kinds[i % 6]);
                std::string text = std::string(tag) + " " + std::to_string(round) + "." + std::to_string(i);
                SetTextOf(o.get(), text.c_str());
                ASSERT_EQ(data.Engine().SaveObject(o.get()), 0);
                expected.push_back(text);
            }
        }
    };
    const char* env = std::getenv("TIDORA_SYNC_KILLS");
    const int kills = env && std::atoi(env) > 0 ? std::atoi(env) : 6;
    std::mt19937 random{unsigned(now)};
    int killedMidway = 0;
    for (int k = 0; k < kills; ++k) {
        add(k, 24);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            String error = RunOnce();
            _exit(error.Length() ? 2 : 0);
        }
        usleep(useconds_t(std::uniform_int_distribution<int>(10, 200)(random)) * 1000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        killedMidway += WIFSIGNALED(status) ? 1 : 0;
    }
    EXPECT_GT(killedMidway, 0);
    std::printf("%d of %d runs killed before their end\n", killedMidway, kills);
    std::sort(expected.begin(), expected.end());
    std::string here, there;
    Texts hereTexts, thereTexts;
    ASSERT_EQ(RunOnce(&here, &there, &hereTexts, &thereTexts), "");
    EXPECT_EQ(hereTexts, expected);
    EXPECT_EQ(thereTexts, expected);
    std::string here2, there2;
    ASSERT_EQ(RunOnce(&here2, &there2), "");
    EXPECT_EQ(here2, here);
    EXPECT_EQ(there2, there);
}

}   // namespace
#endif
