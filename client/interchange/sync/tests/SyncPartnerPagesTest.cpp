// The partner dialogs' rules without windows: the list's visibility, the storage choices of
// page 188 for administrators and others, the kind change that empties the connection, the
// user page, the pairs grid's cells and entries, the option bits of pages 193 and 195, the
// wizard's buttons, and what "&Finish" writes into tables 30 and 31.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "KalRows.h"
#include "KalSchema.h"
#include "SyncFixture.h"
#include "ServerCalendarPage.h"
#include "SyncPartnerPages.h"

namespace {

class SyncPartnerPagesTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        UseSecretKeyFile(NewFolder("key"));
    }
    int32_t Store(const char* name, int32_t platz, int32_t login)
    {
        SyncPartnerSettings p = SyncNewPartner(Engine().GetNextId(1));
        p.Name = name;
        p.Platz = platz;
        p.LoginId = login;
        EXPECT_EQ(SyncFinishPartner(*manager, p, {}), "");
        return p.Id;
    }
    // The partner's rows of table 31 as (index, local, remote).
    std::vector<std::array<int32_t, 3>> StoredPairs(int32_t id)
    {
        std::vector<std::array<int32_t, 3>> rows;
        KalTransaction tx(1);
        TBed cond(1, TBed::Equal, long(id));
        KalSelect sel(Engine().GetFileSet(), KalTable::SyncCalendarPair, &cond);
        for (long i = 0; i < sel.Count(); ++i) {
            KalRow r = sel.Row(i);
            if (r && !r.IsNew())
                rows.push_back({r.Long(2), r.Long(3), r.Long(4)});
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(SyncPartnerPagesTest, TheListShowsThePartnersOfThisWorkstationAndLogin)
{
    int32_t all = Store("All", 0, 0);
    int32_t here = Store("Here", 3, 0);
    int32_t mine = Store("Mine", 0, 7);
    Store("Elsewhere", 4, 0);
    Store("Someone else's", 0, 8);
    int32_t both = Store("Here and mine", 3, 7);
    std::vector<int32_t> ids;
    for (auto& item : SyncVisiblePartners(*manager, 3, 7))
        ids.push_back(item.Id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{all, here, mine, both}));
    auto items = SyncVisiblePartners(*manager, 4, 9);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Name == "All" || items[1].Name == "All", true);
}

TEST(SyncPartnerPages, StorageChoices)
{
    struct Case {
        int admin;
        int32_t login, platz, loginId;   // the login's id; the row's fields 4 and 5
        std::vector<int> data;           // the items' data in order
        int selected;
        int32_t platzAfter;   // field 4 after the load
    } cases[] = {
        {1, 5, 0, 0, {0, 1, 2}, 2, 0},   // administrator, a row for all
        {1, 5, 3, 0, {0, 1, 2}, 0, 3},   // administrator, a row of this workstation
        {1, 5, 0, 5, {0, 1, 2}, 1, 0},   // administrator, a row of this user
        {0, 5, 0, 0, {0, 1}, 0, 3},      // no administrator: a row for all becomes this workstation's
        {0, 5, 0, 5, {0, 1}, 1, 0},
        {0, 0, 0, 0, {0}, 0, 3},   // no login id: the workstation alone (the combo is disabled)
    };
    for (const Case& c : cases) {
        SyncPartnerSettings row = SyncNewPartner(1);
        row.Platz = c.platz;
        row.LoginId = c.loginId;
        std::vector<SyncStorageItem> items;
        int selected = SyncStorageChoices(row, c.admin, c.login, 3, items);
        std::vector<int> data;
        for (auto& i : items)
            data.push_back(i.Data);
        EXPECT_EQ(data, c.data) << c.admin << c.platz << c.loginId;
        EXPECT_EQ(selected, c.selected) << c.admin << c.platz << c.loginId;
        EXPECT_EQ(row.Platz, c.platzAfter);
    }
    std::vector<SyncStorageItem> items;
    SyncPartnerSettings row;
    SyncStorageChoices(row, 1, 5, 3, items);
    EXPECT_STREQ(items[0].Text, "Save for current workstation");
    EXPECT_STREQ(items[1].Text, "Save for current user");
    EXPECT_STREQ(items[2].Text, "Save for all users and workstations");

    SyncStoreStorage(row, 0, 3, 5);
    EXPECT_EQ(row.Platz, 3);
    EXPECT_EQ(row.LoginId, 0);
    SyncStoreStorage(row, 1, 3, 5);
    EXPECT_EQ(row.Platz, 0);
    EXPECT_EQ(row.LoginId, 5);
    SyncStoreStorage(row, 2, 3, 5);
    EXPECT_EQ(row.Platz, 0);
    EXPECT_EQ(row.LoginId, 0);
}

TEST(SyncPartnerPages, ChangingTheKindEmptiesTheConnection)
{
    SyncPartnerSettings row = SyncNewPartner(1);
    row.Connection = "server:1970";
    SyncStoreKind(row, 0);
    EXPECT_EQ(row.Connection, String("server:1970"));
    SyncStoreKind(row, 1);
    EXPECT_EQ(row.Connection.Length(), 0);
    EXPECT_EQ(row.Kind, 1);
}

TEST(SyncPartnerPages, TheUserPage)
{
    SyncPartnerSettings row = SyncNewPartner(1);
    EXPECT_EQ(SyncStoreUser(row, 0, "remote", ""), 0);
    EXPECT_EQ(row.UserChoice, 1);
    EXPECT_EQ(row.UserName, String("remote"));
    EXPECT_EQ(SyncStoreUser(row, 0, "remote", std::string(50, 'p')), 1);   // the question is asked
    EXPECT_EQ(row.Password.Length(), 39);
    EXPECT_EQ(SyncStoreUser(row, 1, "ignored", "ignored"), 0);
    EXPECT_EQ(row.UserChoice, 0);
    EXPECT_EQ(row.UserName.Length(), 0);
    EXPECT_EQ(row.Password.Length(), 0);
}

TEST(SyncPartnerPages, ThePairsGrid)
{
    std::vector<int32_t> ids = {40, 41, 57};
    EXPECT_EQ(SyncPairCellText(ids, 57), "2");
    EXPECT_EQ(SyncPairCellText(ids, 40), "0");
    EXPECT_EQ(SyncPairCellText(ids, 99), "");
    EXPECT_EQ(SyncPairCellId(ids, "1"), 41);
    EXPECT_EQ(SyncPairCellId(ids, "3"), 0);
    EXPECT_EQ(SyncPairCellId(ids, ""), 0);
    EXPECT_EQ(SyncPairCellId(ids, "-1"), 0);
    EXPECT_EQ(SyncPairCellId(ids, "99999999999"), 0);

    // Two data rows (1, 2) and the trailing row 3.
    EXPECT_EQ(SyncPairCommit(1, 2, "", ""), SyncPairEdit::RemoveRow);
    EXPECT_EQ(SyncPairCommit(1, 2, "", "0"), SyncPairEdit::Take);
    EXPECT_EQ(SyncPairCommit(2, 2, "1", ""), SyncPairEdit::Take);
    EXPECT_EQ(SyncPairCommit(3, 2, "1", ""), SyncPairEdit::Extend);
    EXPECT_EQ(SyncPairCommit(3, 2, "", ""), SyncPairEdit::Take);
    EXPECT_EQ(SyncPairCommit(0, 2, "x", ""), SyncPairEdit::Refuse);
}

TEST(SyncPartnerPages, OptionBitsAndButtons)
{
    EXPECT_EQ(SyncStoreDirections(0x1FF, 0x05), 0x105);
    EXPECT_EQ(SyncStoreDirections(0x2000, 0xFF), 0x20FF);
    EXPECT_EQ(SyncConflictShown(0x1FF), 0);
    EXPECT_EQ(SyncConflictShown(0x0FF), -1);
    EXPECT_EQ(SyncConflictShown(0x2100 | 0x800), 5);
    EXPECT_EQ(SyncConflictShown(0x0C00), 3);
    EXPECT_EQ(SyncStoreConflict(0x3FFF, 0x400), 0x4FF);
    EXPECT_EQ(SyncStoreConflict(0x1FF, 0), 0xFF);

    struct {
        int page, back, next, finish, def;
    } pages[] = {{0, 0, 1, 0, 4}, {1, 1, 1, 0, 4}, {2, 1, 1, 1, 4}, {5, 1, 1, 1, 4}, {6, 1, 0, 1, 3}};
    for (auto& p : pages) {
        SyncWizardButtonState b = SyncWizardButtons(p.page);
        EXPECT_EQ(b.Back, p.back) << p.page;
        EXPECT_EQ(b.Next, p.next) << p.page;
        EXPECT_EQ(b.Finish, p.finish) << p.page;
        EXPECT_EQ(b.DefaultId, p.def) << p.page;
    }
}

TEST(SyncPartnerPages, TheDateRange)
{
    SyncPartnerSettings row = SyncNewPartner(1);
    SyncStoreDateRange(row, 2, 800, 0);
    EXPECT_EQ(row.DateRange, 2);
    EXPECT_EQ(row.StartDatum, 800u);
    EXPECT_EQ(row.EndDatum, 0u);
    SyncStoreDateRange(row, 1, 800, 900);
    EXPECT_EQ(row.StartDatum, 0u);
    EXPECT_EQ(row.EndDatum, 0u);
}

TEST_F(SyncPartnerPagesTest, FinishWritesThePartnerAndItsPairsAndDropsTheRest)
{
    SyncPartnerSettings row = SyncNewPartner(Engine().GetNextId(1));
    row.Name = "Branch";
    row.KalChoice = 1;
    ASSERT_EQ(SyncFinishPartner(*manager, row, {{office, 10}, {team, 11}, {office, 12}}), "");
    EXPECT_EQ(StoredPairs(row.Id).size(), 3u);

    // The second of three removed: indices 0 and 1 stay, index 2 goes.
    ASSERT_EQ(SyncFinishPartner(*manager, row, {{office, 10}, {office, 12}}), "");
    EXPECT_EQ(StoredPairs(row.Id), (std::vector<std::array<int32_t, 3>>{{0, office, 10}, {1, office, 12}}));

    SyncPartnerSettings read;
    ASSERT_EQ(manager->ReadPartner(row.Id, read), 1);
    EXPECT_EQ(read.Name, String("Branch"));
    EXPECT_EQ(read.Options, SyncNewPartnerOptions);

    // "All with identical names": every stored pair goes.
    row.KalChoice = 0;
    ASSERT_EQ(SyncFinishPartner(*manager, row, {}), "");
    EXPECT_TRUE(StoredPairs(row.Id).empty());
}

TEST_F(SyncPartnerPagesTest, TheSharePageKeepsItsFieldsWhenTheFolderHoldsNoDatabase)
{
    SharedFolderCalendar share(manager.get());
    String field6 = "before", field11 = "id";
    std::string shown;
    auto note = [&](const char* text, const char* caption) { shown = std::string(caption) + "|" + text; };
    EXPECT_EQ(SharedFolderPageStore(share, NewFolder("empty"), field6, field11, note), 0);
    EXPECT_EQ(shown, "Note|Couldn't find the Tidora database-files in the specified directory!");
    EXPECT_EQ(field6, String("before"));
    EXPECT_EQ(field11, String("id"));
    EXPECT_EQ(share.GetFirstBenutzer(), nullptr);    // closed after the failure
    EXPECT_EQ(share.CreatePage(nullptr), nullptr);   // no page maker without windows
}

}   // namespace
