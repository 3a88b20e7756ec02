// The partner rows of table 30 and the pairs of table 31: round trips, the protected password,
// plain passwords stored earlier, the pairs kept by index, visibility and deletion.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KalRows.h"
#include "KalSchema.h"
#include "SecretProtection.h"
#include "SyncFixture.h"

namespace {

class SyncPartnerTablesTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        keyFile = NewFolder("key");
        UseSecretKeyFile(keyFile);
    }
    std::string StoredPassword(int32_t id)
    {
        KalKey k;
        k.Long(id);
        KalRow r = KalRow::ByKey(Engine().GetFileSet(), KalTable::SyncPartner, k.Data());
        return r.Text(9);
    }
    std::string keyFile;
};

TEST_F(SyncPartnerTablesTest, APartnerRoundTripsWithItsPasswordProtected)
{
    SyncPartnerSettings p;
    p.Id = Engine().GetNextId(1);
    p.Name = "Branch office";
    p.Kind = 1;
    p.Platz = 3;
    p.LoginId = 0;
    p.Connection = "D:\\Data\\";
    p.UserChoice = 1;
    p.UserName = "remote";
    p.Password = "s3cret!";
    p.KalChoice = 1;
    p.UniqueId = "REMOTE0000000002";
    p.Options = 0x1FF;
    p.DateRange = 2;
    p.StartDatum = XDatum(1, 1, 2024).GetValue();
    p.EndDatum = XDatum(31, 12, 2024).GetValue();
    ASSERT_EQ(manager->SavePartner(p), "");
    EXPECT_EQ(StoredPassword(p.Id), SecretProtection::Prefix);
    std::string stored = Engine().GetSetting(("SyncPartnerPassword" + std::to_string(p.Id)).c_str()).GetS();
    EXPECT_EQ(stored.rfind(SecretProtection::Prefix, 0), 0u);
    EXPECT_GT(stored.size(), 5u);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);

    SyncPartnerSettings r;
    ASSERT_EQ(manager->ReadPartner(p.Id, r), 1);
    EXPECT_EQ(r.Name, p.Name);
    EXPECT_EQ(r.Kind, 1);
    EXPECT_EQ(r.Platz, 3);
    EXPECT_EQ(r.Connection, p.Connection);
    EXPECT_EQ(r.UserName, p.UserName);
    EXPECT_EQ(r.Password, String("s3cret!"));
    EXPECT_EQ(r.KalChoice, 1);
    EXPECT_EQ(r.UniqueId, p.UniqueId);
    EXPECT_EQ(r.Options, 0x1FF);
    EXPECT_EQ(r.DateRange, 2);
    EXPECT_EQ(r.StartDatum, p.StartDatum);
    EXPECT_EQ(r.EndDatum, p.EndDatum);

    // A password stored in plain text before is still read.
    {
        KalKey k;
        k.Long(p.Id);
        KalRow row = KalRow::ByKey(Engine().GetFileSet(), KalTable::SyncPartner, k.Data());
        row.SetText(9, "plain old");
        ASSERT_EQ(row.Get()->save(), 0);
    }
    ASSERT_EQ(manager->ReadPartner(p.Id, r), 1);
    EXPECT_EQ(r.Password, String("plain old"));
    EXPECT_EQ(manager->ReadPartner(p.Id + 1000, r), 0);
}

TEST_F(SyncPartnerTablesTest, PairsAreKeptByIndexAndGoWithTheirPartner)
{
    const int32_t id = Engine().GetNextId(1), other = Engine().GetNextId(1);
    ASSERT_EQ(manager->SavePairs(id, {{1, 11}, {2, 12}, {3, 13}}), "");
    ASSERT_EQ(manager->SavePairs(other, {{9, 99}}), "");
    SyncCalendarPairs pairs;
    manager->ReadPairs(id, pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].LocalKal, 3);
    EXPECT_EQ(pairs[2].RemoteKal, 13);
    // Fewer pairs: the rows from the new count on go.
    ASSERT_EQ(manager->SavePairs(id, {{5, 15}}), "");
    manager->ReadPairs(id, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].LocalKal, 5);
    SyncPartnerSettings p;
    p.Id = id;
    p.Name = "x";
    ASSERT_EQ(manager->SavePartner(p), "");
    ASSERT_EQ(manager->DeletePartner(id), "");
    EXPECT_EQ(manager->ReadPartner(id, p), 0);
    EXPECT_EQ(Engine().GetSetting(("SyncPartnerPassword" + std::to_string(id)).c_str()), String(""));
    manager->ReadPairs(id, pairs);
    EXPECT_TRUE(pairs.empty());
    manager->ReadPairs(other, pairs);
    EXPECT_EQ(pairs.size(), 1u);
    String w;
    EXPECT_EQ(manager->Run(id, w), "Internal Error");
}

TEST_F(SyncPartnerTablesTest, WhoSeesAndChangesAPartner)
{
    struct Case {
        int32_t platz, login;   // fields 4 and 5
        int visibleHere;        // for workstation 3 and login 7
        int changeableByUser;   // for a login that is no administrator
    } cases[] = {
        {0, 0, 1, 0}, {3, 0, 1, 1}, {4, 0, 0, 1}, {0, 7, 1, 1}, {0, 8, 0, 1}, {3, 7, 1, 1},
    };
    for (const Case& c : cases) {
        SyncPartnerSettings p;
        p.Platz = c.platz;
        p.LoginId = c.login;
        EXPECT_EQ(SyncPartnerManager::IsPartnerVisible(p, 3, 7), c.visibleHere) << c.platz << "/" << c.login;
        EXPECT_EQ(SyncPartnerManager::MayChangePartner(p, 0), c.changeableByUser);
        EXPECT_EQ(SyncPartnerManager::MayChangePartner(p, 1), 1);
    }
}

}   // namespace
