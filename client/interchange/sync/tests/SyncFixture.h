#pragma once
// The local side of the synchronisation tests: a fresh data folder with calendar data
// ("Office" and "Team", the administrator logged in) and helpers over its engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KalDataFolder.h"
#include "KalSearch.h"
#include "KalPassword.h"
#include "SyncTestSupport.h"

// The native stand-in of the protection keeps its key in a file of the test's own.
// The objects of a calendar as the synchronisation tests look at them: every appointment, event
// and task of the calendar, their texts sorted, and a snapshot of ids, change numbers, stamps
// and texts that a run which writes nothing leaves as it was.
using SyncTexts = std::vector<std::string>;

inline void ChangeText(OmbraKalender& e, int32_t id, const char* text)
{
    std::unique_ptr<OmbraObject> o = e.GetObjectById(id);
    ASSERT_TRUE(o);
    SetTextOf(o.get(), text);
    ASSERT_EQ(e.SaveObject(o.get()), 0);
}

inline std::vector<std::unique_ptr<OmbraObject>> AllObjectsOf(OmbraKalender& e, int32_t kal)
{
    std::vector<std::unique_ptr<OmbraObject>> all;
    for (int what = 0; what < 3; ++what) {
        KalSearch search(10, 0, 0);
        search.What = what;
        search.From.SetValue(10);
        search.Kals.AddId(kal);
        e.StartSearch(search);
        while (auto hit = e.WeiterSuchen(search)) {
            // A hit that cannot be read (its server gone) fails the check instead of handing a
            // null object to the callers.
            std::unique_ptr<OmbraObject> o = e.GetObjectById(hit->GetId());
            if (o)
                all.push_back(std::move(o));
            else
                ADD_FAILURE() << "object " << hit->GetId() << " of calendar " << kal << " could not be read";
        }
    }
    return all;
}

inline SyncTexts SortedTextsOf(OmbraKalender& e, int32_t kal)
{
    SyncTexts t;
    for (auto& o : AllObjectsOf(e, kal))
        t.push_back(TextOf(o.get()).GetS());
    std::sort(t.begin(), t.end());
    return t;
}

inline std::string SnapshotOf(OmbraKalender& e, int32_t kal)
{
    std::string s;
    for (auto& o : AllObjectsOf(e, kal))
        s += std::to_string(o->GetId()) + ":" + std::to_string(o->GetSeqNoChange()) + ":" +
             std::to_string(o->GetLastModifiedTime().GetValue()) + ":" + TextOf(o.get()).GetS() + ";";
    return s;
}

inline void UseSecretKeyFile(const std::string& path)
{
#ifdef _WIN32
    _putenv_s("TIDORA_SECRET_KEY_FILE", path.c_str());
#else
    setenv("TIDORA_SECRET_KEY_FILE", path.c_str(), 1);
#endif
}

class SyncFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);
        folderA = NewFolder("a");
        ASSERT_EQ(data.Open(folderA, "LOCAL00000000001"), "");
        office = data.ImportKal();
        for (OmbraBenutzer* b = Engine().GetBenutzer(); b; b = b->GetNext())
            if (b->GetId() != office)
                team = b->GetId();
        ASSERT_GT(team, 0);
        manager = std::make_unique<SyncPartnerManager>(&Engine(), &ui);
    }
    void TearDown() override
    {
        manager.reset();
        data.Close();
        KalPassword::SetIterations(KalPassword::DefaultIterations);
        for (const std::string& dir : dirs) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

    std::string NewFolder(const char* tag)
    {
        static std::atomic<int> counter{0};
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::string dir =
            (std::filesystem::temp_directory_path() /
             ("tidora-sync-" + std::string(tag) + "-" + std::to_string(now) + "-" + std::to_string(counter++)))
                .string();
        dirs.push_back(dir);
        return dir;
    }

    OmbraKalender& Engine() { return data.Engine(); }

    // A new calendar on which the administrator has every right.
    int32_t NewCalendar(const std::string& name)
    {
        OmbraBenutzer cal;
        cal.SetId(Engine().GetNextId(1));
        cal.SetText(name.c_str());
        EXPECT_EQ(Engine().SaveBenutzer(&cal), 0);
        OmbraLogin* admin = Engine().GetAktLogin();
        admin->SetKalRecht(cal.GetId(), KalRechtAll);
        EXPECT_EQ(admin->Save(Engine().GetFileSet()), 0);
        return cal.GetId();
    }

    // A local object of the kind in the calendar, stored through the engine.
    int32_t MakeLocal(int kind, const char* text, int32_t kal = 0, int priv = 0)
    {
        std::unique_ptr<OmbraObject> o = Engine().CreateObject(kind);
        o->GetIdList().ClearList();
        o->GetIdList().AddId(kal ? kal : office);
        SetTextOf(o.get(), text);
        o->SetPrivate(priv);
        EXPECT_EQ(Engine().SaveObject(o.get()), 0);
        return o->GetId();
    }
    std::unique_ptr<OmbraObject> Local(int32_t id) { return Engine().GetObjectById(id); }
    // A change made here: a new text, stored through the engine (which moves the stamp on).
    void ChangeLocal(int32_t id, const char* text)
    {
        std::unique_ptr<OmbraObject> o = Local(id);
        ASSERT_TRUE(o);
        SetTextOf(o.get(), text);
        ASSERT_EQ(Engine().SaveObject(o.get()), 0);
    }
    // The texts of the local objects of a calendar (all kinds), sorted.
    std::vector<std::string> LocalTexts(int32_t kal)
    {
        std::vector<std::string> texts;
        for (int what = 0; what < 3; ++what) {
            KalSearch search(10, 0, 0);
            search.What = what;
            search.From.SetValue(10);
            search.Kals.AddId(kal);
            Engine().StartSearch(search);
            while (auto hit = Engine().WeiterSuchen(search))
                texts.push_back(TextOf(hit.get()).GetS());
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    static std::vector<std::string> RemoteTexts(const FakeRemote& remote)
    {
        std::vector<std::string> texts;
        for (auto& [id, o] : remote.Objects)
            if (o->GetIdList().GetCount())
                texts.push_back(TextOf(o.get()).GetS());
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Each object of the calendar pair once per side, cross-referenced, with equal stamps.
    void ExpectPaired(FakeRemote& remote, int32_t kal)
    {
        String remotePrefix(remote.Unique.c_str());
        remotePrefix.Add("#");
        String localPrefix = manager->LocalPrefix();
        size_t localCount = 0;
        for (int what = 0; what < 3; ++what) {
            KalSearch search(10, 0, 0);
            search.What = what;
            search.From.SetValue(10);
            search.Kals.AddId(kal);
            Engine().StartSearch(search);
            while (auto hit = Engine().WeiterSuchen(search)) {
                ++localCount;
                std::unique_ptr<OmbraObject> local = Local(hit->GetId());
                SyncReference ref = SyncPartnerManager::FindReference(local.get(), remotePrefix);
                ASSERT_NE(ref.Id, 0) << TextOf(local.get()).GetS();
                ASSERT_TRUE(remote.Objects.count(ref.Id)) << TextOf(local.get()).GetS();
                const OmbraObject* other = remote.Objects.at(ref.Id).get();
                SyncReference back = SyncPartnerManager::FindReference(other, localPrefix);
                EXPECT_EQ(back.Id, local->GetId());
                EXPECT_EQ(TextOf(other), TextOf(local.get()));
                EXPECT_EQ(local->GetSeqNoChange(), other->GetSeqNoChange());
                EXPECT_EQ(local->GetLastModifiedDate(), other->GetLastModifiedDate());
                EXPECT_EQ(ref.SeqNo, other->GetSeqNoChange());
                EXPECT_EQ(back.SeqNo, local->GetSeqNoChange());
                EXPECT_FALSE(ref.IsPending());
            }
        }
        size_t remoteCount = 0;
        for (auto& [id, o] : remote.Objects)
            if (o->GetIdList().GetCount())
                ++remoteCount;
        EXPECT_EQ(localCount, remoteCount);
    }


    ScriptedUi ui;
    std::unique_ptr<SyncPartnerManager> manager;
    KalDataFolder data;
    std::vector<std::string> dirs;
    std::string folderA;
    int32_t office = 0;
    int32_t team = 0;
};
