// The store as the programs use it: rows by key, fields of every type, selections, memo
// values, sub-transactions and transactions, deletion, the reserved tables, and what a damaged
// file gives.
#include "StoreTestSupport.h"

#include "FieldTypes.h"
#include "IndexTree.h"
#include "LocalTable.h"
#include "LocalTransManager.h"
#include "Select.h"
#include "StoreFormat.h"
#include "String.h"
#include "TBed.h"
#include "TransManager.h"
#include "Table.h"
#include "TableZugriff.h"
#include "Transaction.h"
#include "XDatum.h"
#include "XTime.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace {

class StoreApiTest : public StoreFixture {
protected:
    TableInfo* Define(const TableInfo::Definition& d)
    {
        TableInfo* info = fs->DefineTable(d);
        EXPECT_NE(info, nullptr) << TakeErrorText();
        return info;
    }
    // The field-1 ids (or another field's values) of the rows a selection gives, in its order.
    std::vector<long> SelectIds(long table, TBed* cond, long* order = nullptr, int orders = 0, long field = 1)
    {
        Select* s = fs->SelectTables(table, cond, 0, 0, order, short(orders));
        EXPECT_NE(s, nullptr) << TakeErrorText();
        return TakeIds(s, field);
    }
    // The field's values of the rows of the selection, in its order; the selection is deleted.
    std::vector<long> TakeIds(Select* s, long field = 1)
    {
        std::vector<long> ids;
        for (long i = 0; s && i < s->GetCount(); ++i) {
            Table* row = s->GetTable(i);
            long id = 0;
            (*row)(field) >> id;
            ids.push_back(id);
            fs->FreeTable(row);
        }
        delete s;
        return ids;
    }
    long CountRows(long table, TBed* cond)
    {
        Select* s = fs->SelectTables(table, cond);
        EXPECT_NE(s, nullptr) << TakeErrorText();
        long n = s ? s->GetCount() : -1;
        delete s;
        return n;
    }
    void AddAccount(long id, long balance, int group)
    {
        Table* t = fs->GetTable(50, &id);
        ASSERT_NE(t, nullptr);
        (*t)(2) << balance;
        (*t)(3) << group;
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        fs->FreeTable(t);
    }
    // Accounts 1 to 300 in one transaction: balance id * 7 % 101, group id % 10.
    void AddThreeHundredAccounts()
    {
        ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
        for (long id = 1; id <= 300; ++id)
            AddAccount(id, id * 7 % 101, int(id % 10));
        ASSERT_EQ(DataBase::endsubtransaction(), 0);
    }
    long Balance(long id)
    {
        Table* t = fs->GetTable(50, &id);
        long b = -999;
        if (t && !t->isnew())
            (*t)(2) >> b;
        fs->FreeTable(t);
        return b;
    }
    std::string Check(long table)
    {
        std::string why;
        if (DataBase::TM->IsNetwork())
            return "";   // through a database server: the files are the server's to check
        auto* tm = static_cast<LocalTransManager*>(DataBase::TM);
        int rc = tm->CheckTable(fs->GetTableInfo(table), why);
        return rc ? "check failed: " + why + " " + TakeErrorText() : "";
    }
};

TEST_F(StoreApiTest, GetTableByKeyGivesANewRowThatCarriesTheKey)
{
    Define(CounterTable());
    // The client's way to take the next workstation number, twice, with a restart between.
    for (int round = 0; round < 2; ++round) {
        TBed* cond = new TBed(1, TBed::Equal, "NextPlatz");
        Select* s = fs->SelectTables(14, cond);
        delete cond;
        ASSERT_NE(s, nullptr);
        long number = 0;
        if (s->GetCount() > 0) {
            Table* first = s->GetTable(0);
            (*first)(2) >> number;
            fs->FreeTable(first);
        }
        delete s;
        EXPECT_EQ(number, round);
        Table* row = fs->GetTable(14, "NextPlatz");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->isnew(), round == 0);
        String name;
        (*row)(1) >> name;
        EXPECT_STREQ(name.GetS(), "NextPlatz");
        (*row)(2) << number + 1;
        ASSERT_EQ(row->save(), 0) << TakeErrorText();
        EXPECT_FALSE(row->isnew());
        fs->FreeTable(row);
        Restart();
    }
    TBed all(1, TBed::BeginsWith, "");
    EXPECT_EQ(CountRows(14, &all), 1);
    EXPECT_EQ(Check(14), "");
}

TEST_F(StoreApiTest, NewTableCarriesTheKeyAndItsSaveNeverDoublesAKey)
{
    Define(AccountTable());
    AddAccount(7, 70, 1);
    // A row made without a look-up: saved under an absent key it is a new row...
    long id = 8;
    Table* fresh = fs->NewTable(50, &id);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isnew());
    long key = 0;
    (*fresh)(1) >> key;
    EXPECT_EQ(key, 8);
    (*fresh)(2) << 80L;
    ASSERT_EQ(fresh->save(), 0) << TakeErrorText();
    fs->FreeTable(fresh);
    // ...and under a key that is stored it updates that row instead of adding a second one.
    id = 7;
    Table* over = fs->NewTable(50, &id);
    ASSERT_NE(over, nullptr);
    (*over)(2) << 71L;
    ASSERT_EQ(over->save(), 0) << TakeErrorText();
    fs->FreeTable(over);
    EXPECT_EQ(Balance(7), 71);
    EXPECT_EQ(Balance(8), 80);
    TBed all(1, TBed::Greater, 0L);
    EXPECT_EQ(CountRows(50, &all), 2);
    EXPECT_EQ(Check(50), "");
    EXPECT_EQ(fs->NewTable(50, nullptr), nullptr);
    FileManager::ClearError();
}

TEST_F(StoreApiTest, KeysAppendedOverManyPagesAndDroppedTransactionsAreFoundAsTheyAre)
{
    Define(AccountTable());
    // Ascending keys fill the index from its right edge over several pages and levels.
    ASSERT_EQ(DataBase::beginsubtransaction(0, 0), 0);
    for (long id = 2; id <= 6000; id += 2)
        AddAccount(id, id * 10, int(id % 7));
    ASSERT_EQ(DataBase::endsubtransaction(nullptr, 0), 0);
    for (long id = 1; id <= 6003; ++id)
        ASSERT_EQ(Balance(id), id % 2 == 0 && id <= 6000 ? id * 10 : -999) << id;
    // Transactions that change pages and are dropped, one after the other (their objects
    // may take the same place in memory): none of their changes is seen afterwards.
    for (long round = 0; round < 40; ++round) {
        ASSERT_EQ(DataBase::beginsubtransaction(0, 0), 0);
        AddAccount(6001 + 2 * round, 1, 1);
        AddAccount(4, 5, 5);
        EXPECT_EQ(Balance(6001 + 2 * round), 1);
        DataBase::TM->abortsubtransaction();
        EXPECT_EQ(Balance(6001 + 2 * round), -999);
        EXPECT_EQ(Balance(4), 40);
    }
    EXPECT_EQ(Check(50), "");
}

TEST_F(StoreApiTest, ATransactionOfThousandsOfPagesKeepsEveryRowAfterItsEndAndARestart)
{
    // Beyond a few hundred pages a transaction keeps its page copies in large blocks; the
    // committed pages stay readable from the cache after the transaction is gone, and the files
    // hold the same after a restart.
    Define(AllTypesTable());
    auto memoOf = [](long id) { return std::string(12000, char('a' + id % 26)) + std::to_string(id); };
    const long rows = 500;   // about 1,500 pages of memo records alone
    ASSERT_EQ(DataBase::beginsubtransaction(0, 0), 0);
    for (long id = 1; id <= rows; ++id) {
        Table* t = fs->GetTable(40, &id);
        ASSERT_NE(t, nullptr);
        (*t)(4) << int(id % 30000);
        const std::string memo = memoOf(id);
        ASSERT_EQ((*t)(10).setmemo(memo.data(), long(memo.size())), 0);
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        fs->FreeTable(t);
    }
    ASSERT_EQ(DataBase::endsubtransaction(nullptr, 0), 0);
    auto expectRows = [&] {
        for (long id = 1; id <= rows; ++id) {
            Table* t = fs->GetTable(40, &id);
            ASSERT_NE(t, nullptr);
            ASSERT_FALSE(t->isnew()) << id;
            long i = 0;
            std::string memo;
            (*t)(4) >> i;
            (*t)(10) >> memo;
            EXPECT_EQ(i, id % 30000);
            EXPECT_EQ(memo, memoOf(id)) << id;
            fs->FreeTable(t);
        }
    };
    expectRows();
    Restart();
    expectRows();
    EXPECT_EQ(Check(40), "");
}

TEST_F(StoreApiTest, ScatteredChangesOnNeighbouringPagesKeepTheRowsBetweenThem)
{
    // A commit writes the changes of neighbouring pages in one call with the bytes between
    // them: those bytes must be what the file held.
    Define(AccountTable());
    ASSERT_EQ(DataBase::beginsubtransaction(0, 0), 0);
    for (long id = 1; id <= 4000; ++id)
        AddAccount(id, id, int(id % 7));
    ASSERT_EQ(DataBase::endsubtransaction(nullptr, 0), 0);
    ASSERT_EQ(DataBase::beginsubtransaction(0, 0), 0);
    for (long id = 5; id <= 4000; id += 211)
        AddAccount(id, -id, 1);
    ASSERT_EQ(DataBase::endsubtransaction(nullptr, 0), 0);
    // The files alone: without its log, the folder's first opener has nothing to replay.
    Stop();
    std::filesystem::remove(dir + "/dblog.log");
    Start();
    for (long id = 1; id <= 4000; ++id)
        ASSERT_EQ(Balance(id), id % 211 == 5 ? -id : id) << id;
    EXPECT_EQ(Check(50), "");
}

TEST_F(StoreApiTest, AscendingKeysAppendedInOneTransactionStayInOrderAroundSplitsDeletesAndSmallerKeys)
{
    // One transaction: ascending ids (the last leaf of each index fills and splits again and
    // again), the newest ones deleted (the last leaves empty and leave their parents), smaller
    // ids in between, ascending ids again; the group index's keys ascend with them.
    if (DataBase::TM->IsNetwork())
        GTEST_SKIP() << "the trees are the server's store's, which this test runs locally; through a server it "
                        "would only count round trips";
    Define(AccountTable());
    std::map<long, int> rows;   // id -> group
    auto add = [&](long id, int group) {
        AddAccount(id, id * 3, group);
        rows[id] = group;
    };
    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    for (long id = 2000; id < 6000; id += 2)
        add(id, int(id / 1000));
    for (long id = 5998; id >= 5000; id -= 2) {
        Table* t = fs->GetTable(50, &id);
        ASSERT_NE(t, nullptr);
        t->makeempty();
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        fs->FreeTable(t);
        rows.erase(id);
    }
    for (long id = 3; id < 800; id += 2)
        add(id, 2);
    for (long id = 6000; id < 7000; id += 2)
        add(id, 9);
    // The newest rows read by key and saved again: found, not added a second time.
    for (long id : {6998L, 6996L}) {
        Table* t = fs->GetTable(50, &id);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->isnew()) << id;
        (*t)(2) << id * 5;
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        fs->FreeTable(t);
    }
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    EXPECT_EQ(Balance(6998), 6998 * 5);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(Check(50), "");
        std::vector<long> ids = SelectIds(50, nullptr);
        std::sort(ids.begin(), ids.end());
        std::vector<long> want;
        for (const auto& r : rows)
            want.push_back(r.first);
        EXPECT_EQ(ids, want);
        for (int group : {2, 3, 4, 9}) {
            TBed cond(3, TBed::Equal, group);
            const auto inGroup = [&](const std::pair<const long, int>& r) { return r.second == group; };
            EXPECT_EQ(long(SelectIds(50, &cond).size()), long(std::count_if(rows.begin(), rows.end(), inGroup)))
                << group;
        }
        TBed above(1, TBed::Greater, 4990L);
        EXPECT_EQ(SelectIds(50, &above).size(), size_t(4 + 500)) << "ids 4992 to 4998 and 6000 to 6998";
        Restart();
    }
}

TEST_F(StoreApiTest, ARowGivenBackAndHandedOutAgainCarriesNothingOfItsLastUse)
{
    // Rows given back are handed out again for the thread's next rows: each comes as new as
    // a fresh one, whatever table it served before and whatever was done with it.
    Define(AllTypesTable());
    Define(AccountTable());
    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    for (long id = 1; id <= 3; ++id) {
        Table* t = fs->GetTable(40, &id);
        ASSERT_NE(t, nullptr);
        (*t)(2) << "stored";
        (*t)(4) << 7;
        const std::string memo = "a memo of row " + std::to_string(id);
        ASSERT_EQ((*t)(10).setmemo(memo.data(), long(memo.size())), 0);
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        fs->FreeTable(t);
    }
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Stored rows read, changed without a save, one marked for deletion: given back.
        for (long id = 1; id <= 3; ++id) {
            Table* t = fs->GetTable(40, &id);
            ASSERT_NE(t, nullptr);
            (*t)(2) << "changed";
            const std::string memo(5000, 'x');
            ASSERT_EQ((*t)(10).setmemo(memo.data(), long(memo.size())), 0);
            if (id == 1)
                t->makeempty();
            fs->FreeTable(t);
        }
        std::vector<Table*> taken;
        for (long fresh = 50; fresh < 53; ++fresh) {
            // By key (a read that finds nothing) and as a new row without a read.
            Table* t = fresh < 52 ? fs->NewTable(40, &fresh) : fs->GetTable(40, &fresh);
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->isnew());
            EXPECT_FALSE(t->isempty());
            EXPECT_EQ(t->GetRecordNumber(), -1);
            std::string text = "?", memo = "?";
            long number = -1;
            (*t)(2) >> text;
            (*t)(4) >> number;
            (*t)(10) >> memo;
            EXPECT_EQ(text, "");
            EXPECT_EQ(number, 0);
            EXPECT_EQ(memo, "");
            taken.push_back(t);
        }
        for (Table* t : taken)
            fs->FreeTable(t);
        long account = 100 + round;
        Table* other = fs->GetTable(50, &account);
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(other->isnew());
        long balance = -1;
        (*other)(2) >> balance;
        EXPECT_EQ(balance, 0);
        fs->FreeTable(other);
        std::string text, memo;
        // The stored rows are as they were stored.
        for (long id = 1; id <= 3; ++id) {
            Table* s = fs->GetTable(40, &id);
            ASSERT_NE(s, nullptr);
            (*s)(2) >> text;
            (*s)(10) >> memo;
            EXPECT_FALSE(s->isnew());
            EXPECT_EQ(text, "stored");
            EXPECT_EQ(memo, "a memo of row " + std::to_string(id));
            fs->FreeTable(s);
        }
    }
}

TEST_F(StoreApiTest, TextKeysOfEveryLengthStayInOrderThroughInsertsChangesAndDeletes)
{
    // Keys of 0 to 200 bytes, many the beginning of others, in a key of its own and behind a
    // number: pages of the indices fill, split, lose entries and take new ones in their place.
    TableInfo::Definition d;
    d.table = 70;
    d.name = "Names";
    d.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::String, 200, "Name"}, {3, FieldType::Int, 2, "Group"}};
    d.primary = {1};
    d.secondary = {{2}, {3, 2}};
    Define(d);
    std::mt19937 random(7);
    const std::string stems[] = {"", "a", "ab", "abc", "abd", "b", "ba", "zz"};
    auto name = [&] {
        std::string n = stems[random() % 8];
        const size_t more = random() % 4 == 0 ? 0 : random() % 4 == 0 ? 200 : random() % 40;
        while (n.size() < 200 && more > 0 && n.size() < more)
            n += char('a' + random() % 3);
        return n;
    };
    std::map<long, std::pair<std::string, int>> rows;
    for (int round = 0; round < 12; ++round) {
        ASSERT_EQ(DataBase::beginsubtransaction(0, 0), 0);
        for (int op = 0; op < 250; ++op) {
            long id = long(1 + random() % 1200);
            Table* t = fs->GetTable(70, &id);
            ASSERT_NE(t, nullptr) << TakeErrorText();
            const unsigned what = random() % 20;
            if (what < 6 && !t->isnew()) {
                t->makeempty();
                rows.erase(id);
            } else if (what < 9 && !t->isnew()) {
                const int group = int(random() % 5);
                (*t)(3) << group;
                rows[id].second = group;
            } else {
                const std::string n = name();
                const int group = int(random() % 5);
                (*t)(2) << n.c_str();
                (*t)(3) << group;
                rows[id] = {n, group};
            }
            ASSERT_EQ(t->save(), 0) << TakeErrorText();
            fs->FreeTable(t);
        }
        ASSERT_EQ(DataBase::endsubtransaction(nullptr, 0), 0);
        if (round == 8) {
            // Whole stretches of every index go: leaves empty and leave their parents.
            ASSERT_EQ(DataBase::beginsubtransaction(0, 0), 0);
            for (auto r = rows.begin(); r != rows.end();) {
                if (r->first < 400 || r->second.first.empty() || r->second.first[0] == 'a' || r->second.second == 0) {
                    long id = r->first;
                    Table* t = fs->GetTable(70, &id);
                    ASSERT_NE(t, nullptr);
                    t->makeempty();
                    ASSERT_EQ(t->save(), 0) << TakeErrorText();
                    fs->FreeTable(t);
                    r = rows.erase(r);
                } else {
                    ++r;
                }
            }
            ASSERT_EQ(DataBase::endsubtransaction(nullptr, 0), 0);
            EXPECT_EQ(Check(70), "");
        }
    }
    auto select = [&](TBed* cond, long* order = nullptr, int orders = 0) { return SelectIds(70, cond, order, orders); };
    auto want = [&](const std::function<bool(const std::string&, int)>& keep) {
        std::set<long> ids;
        for (const auto& r : rows)
            if (keep(r.second.first, r.second.second))
                ids.insert(r.first);
        return ids;
    };
    auto asSet = [](const std::vector<long>& v) { return std::set<long>(v.begin(), v.end()); };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as written" : "after a restart");
        EXPECT_EQ(Check(70), "");
        for (const char* text : {"", "a", "ab", "abc", "abd", "b", "zz", "zzz", "c"}) {
            const std::string stem = text;
            SCOPED_TRACE("begins with \"" + stem + "\"");
            TBed begins(2, TBed::BeginsWith, stem.c_str());
            EXPECT_EQ(asSet(select(&begins)),
                      want([&](const std::string& n, int) { return n.compare(0, stem.size(), stem) == 0; }));
            TBed equal(2, TBed::Equal, stem.c_str());
            EXPECT_EQ(asSet(select(&equal)), want([&](const std::string& n, int) { return n == stem; }));
        }
        for (int probe = 0; probe < 20; ++probe) {
            const std::string n = std::next(rows.begin(), long(random() % rows.size()))->second.first;
            TBed equal(2, TBed::Equal, n.c_str());
            EXPECT_EQ(asSet(select(&equal)), want([&](const std::string& m, int) { return m == n; })) << n;
        }
        TBed range(new TBed(2, TBed::Greater, "ab"), TBed::And, new TBed(2, TBed::LessEqual, "abd"));
        EXPECT_EQ(asSet(select(&range)), want([](const std::string& n, int) { return n > "ab" && n <= "abd"; }));
        // Each group in the order of the names.
        // Each index scanned between bounds cut anywhere in its entries (also inside the
        // zeros after a text): exactly the entries that begin with the bound's bytes.
        if (!DataBase::TM->IsNetwork()) {
            LocalTable* lt = static_cast<LocalTransManager*>(DataBase::TM)->Local(fs->GetTableInfo(70));
            Transaction tx;
            tx.kind = Transaction::Read;
            for (auto& tree : lt->trees) {
                const uint32_t size = tree->EntrySize();
                std::vector<std::vector<uint8_t>> all;
                ASSERT_EQ(tree->Scan(&tx, {}, {},
                                     [&](const uint8_t* e, int32_t) {
                                         all.emplace_back(e, e + size);
                                         return true;
                                     }),
                          0);
                ASSERT_EQ(all.size(), rows.size());
                ASSERT_TRUE(std::is_sorted(all.begin(), all.end()));
                for (int probe = 0; probe < 80; ++probe) {
                    std::vector<uint8_t> bound = all[random() % all.size()];
                    const uint32_t n = uint32_t(random() % (size + 1));
                    if (n > 0 && probe % 3 == 0)
                        bound[n - 1] = uint8_t(bound[n - 1] + (probe % 2 ? 1 : -1));
                    auto begins = [&](const std::vector<uint8_t>& e) { return std::memcmp(e.data(), bound.data(), n); };
                    std::vector<std::vector<uint8_t>> within, after, got, gotAfter;
                    for (const auto& e : all) {
                        if (begins(e) == 0)
                            within.push_back(e);
                        if (begins(e) > 0)
                            after.push_back(e);
                    }
                    IndexTree::Bound at{bound.data(), n, true};
                    IndexTree::Bound past{bound.data(), n, false};
                    ASSERT_EQ(tree->Scan(&tx, at, at,
                                         [&](const uint8_t* e, int32_t) {
                                             got.emplace_back(e, e + size);
                                             return true;
                                         }),
                              0);
                    ASSERT_EQ(tree->Scan(&tx, past, {},
                                         [&](const uint8_t* e, int32_t) {
                                             gotAfter.emplace_back(e, e + size);
                                             return true;
                                         }),
                              0);
                    EXPECT_EQ(got, within) << "bound of " << n << " bytes";
                    EXPECT_EQ(gotAfter, after) << "bound of " << n << " bytes";
                    int32_t recno = -1;
                    EXPECT_EQ(tree->FindFirst(&tx, bound.data(), n, recno), within.empty() ? 0 : 1);
                    if (!within.empty()) {
                        EXPECT_EQ(recno, IndexTree::DecodeRecno(within[0].data() + size - 4));
                    }
                }
            }
            static_cast<LocalTransManager*>(DataBase::TM)->Abort(&tx);
        }
        for (int g = 0; g < 5; ++g) {
            TBed group(3, TBed::Equal, g);
            long order[] = {2};
            std::vector<long> ordered = select(&group, order, 1);
            EXPECT_EQ(asSet(ordered), want([g](const std::string&, int h) { return h == g; })) << g;
            for (size_t i = 1; i < ordered.size(); ++i)
                EXPECT_LE(rows[ordered[i - 1]].first, rows[ordered[i]].first);
        }
        Restart();
    }
}

// A row's SetInteger writes every field as << of the same number does: fitted to the field's
// type, as text into a text or memo field, and nothing into a field the table lacks.
TEST_F(StoreApiTest, SetIntegerWritesEveryFieldAsTheStreamOperatorDoes)
{
    Define(AllTypesTable());
    long one = 1, two = 2;
    Table* streamed = fs->GetTable(40, &one);
    Table* direct = fs->GetTable(40, &two);
    ASSERT_NE(streamed, nullptr);
    ASSERT_NE(direct, nullptr);
    TableInfo* info = fs->GetTableInfo(40);
    const long length = info->GetRecordLength();
    const long pastId = info->GetField(info->FindField(1)).offset + 4;   // the rows differ only in their ids
    for (long field = 2; field <= 13; ++field) {
        for (long value : {0L, -1L, 300L, -1234L, 70000L, long(INT32_MAX), long(INT32_MIN)}) {
            SCOPED_TRACE(std::to_string(field) + " " + std::to_string(value));
            (*streamed)(field) << value;
            const std::string streamError = TakeErrorText();
            direct->SetInteger(field, value);
            EXPECT_EQ(TakeErrorText(), streamError);
            std::string a, b;
            (*streamed)(field) >> a;
            (*direct)(field) >> b;
            EXPECT_EQ(a, b);
            EXPECT_EQ(
                std::memcmp(streamed->GetRecord() + pastId, direct->GetRecord() + pastId, size_t(length - pastId)), 0);
        }
    }
    fs->FreeTable(streamed);
    fs->FreeTable(direct);
}

TEST_F(StoreApiTest, EveryFieldTypeKeepsItsValueAcrossARestart)
{
    Define(AllTypesTable());
    std::string longMemo;
    for (int i = 0; i < 3000; ++i)
        longMemo += char('a' + i % 26);
    {
        long id = 7;
        Table* t = fs->GetTable(40, &id);
        ASSERT_NE(t, nullptr);
        (*t)(2) << "a text longer than twelve";
        (*t)(3) << 300L;   // CHAR holds 0..255
        (*t)(4) << -1234;
        (*t)(5) << 2.5;
        (*t)(6) << XDatum(24, 12, 2024);
        (*t)(7) << XDatum(1, 1, 2100);
        (*t)(8) << XTime(9, 52, 30);   // seconds are not kept
        (*t)(9) << 1234567.890625;
        ASSERT_EQ((*t)(10).setmemo(longMemo.data(), long(longMemo.size())), 0);
        (*t)(11) << "a short note";
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        fs->FreeTable(t);
    }
    Restart();
    long id = 7;
    Table* t = fs->GetTable(40, &id);
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->isnew());
    String text;
    long c = 0, i = 0;
    double f = 0, d = 0;
    XDatum d16, d32;
    XTime time;
    std::string memo, note, calc;
    (*t)(2) >> text;
    (*t)(3) >> c;
    (*t)(4) >> i;
    (*t)(5) >> f;
    (*t)(6) >> d16;
    (*t)(7) >> d32;
    (*t)(8) >> time;
    (*t)(9) >> d;
    (*t)(10) >> memo;
    (*t)(11) >> note;
    (*t)(12) >> calc;
    EXPECT_STREQ(text.GetS(), "a text longe");
    EXPECT_EQ(c, 255);
    EXPECT_EQ(i, -1234);
    EXPECT_EQ(f, 2.5);
    EXPECT_EQ(d16, XDatum(24, 12, 2024));
    EXPECT_EQ(d32, XDatum(1, 1, 2100));
    EXPECT_EQ(time, XTime(9, 52));
    EXPECT_EQ(d, 1234567.890625);
    EXPECT_EQ(memo, longMemo);
    EXPECT_EQ(note, "a short note");
    EXPECT_EQ(calc, "");
    // Text forms of the same fields.
    std::string s;
    (*t)(6) >> s;
    EXPECT_EQ(s, "24.12.2024");
    (*t)(8) >> s;
    EXPECT_EQ(s, "09:52");
    char buffer[13];
    (*t)(2) >> buffer;
    EXPECT_STREQ(buffer, "a text longe");
    // A field the table does not have reads as nothing and says so.
    long missing = 5;
    (*t)(99) >> missing;
    EXPECT_EQ(missing, 0);
    EXPECT_NE(TakeErrorText(), "");
    fs->FreeTable(t);
    EXPECT_EQ(Check(40), "");
}

TEST_F(StoreApiTest, SelectionsMeetTheirConditionsWithOrWithoutAnIndex)
{
    Define(AccountTable());
    ASSERT_NO_FATAL_FAILURE(AddThreeHundredAccounts());

    struct Case {
        const char* name;
        std::function<TBed*()> make;
        std::function<bool(long id, long balance, int group)> want;
        bool indexed;
    } cases[] = {
        {"group = 3", [] { return new TBed(3, TBed::Equal, 3); }, [](long, long, int g) { return g == 3; }, true},
        {"balance < 10", [] { return new TBed(2, TBed::Less, 10L); }, [](long, long b, int) { return b < 10; }, false},
        {"id >= 290", [] { return new TBed(1, TBed::GreaterEqual, 290L); }, [](long i, long, int) { return i >= 290; },
         true},
        {"id > 10 and id <= 20",
         [] { return new TBed(new TBed(1, TBed::Greater, 10L), TBed::And, new TBed(1, TBed::LessEqual, 20L)); },
         [](long i, long, int) { return i > 10 && i <= 20; }, true},
        {"group = 3 or group = 4",
         [] { return new TBed(new TBed(3, TBed::Equal, 3), TBed::Or, new TBed(3, TBed::Equal, 4)); },
         [](long, long, int g) { return g == 3 || g == 4; }, false},
        {"group = 2 and balance != 0",
         [] { return new TBed(new TBed(3, TBed::Equal, 2), TBed::And, new TBed(2, TBed::NotEqual, 0L)); },
         [](long, long b, int g) { return g == 2 && b != 0; }, true},
        {"balance = 2.5 (never)", [] { return new TBed(2, TBed::Equal, 2.5); }, [](long, long, int) { return false; },
         false},
        {"id = \"42\" (text value)", [] { return new TBed(1, TBed::Equal, "42"); },
         [](long i, long, int) { return i == 42; }, true},
        {"balance begins with 9", [] { return new TBed(2, TBed::BeginsWith, "9"); },
         [](long, long b, int) { return std::to_string(b)[0] == '9'; }, false},
        {"field 77 (not there)", [] { return new TBed(77, TBed::Equal, 1); }, [](long, long, int) { return false; },
         false},
    };
    LocalTable* lt = DataBase::TM->IsNetwork()
                         ? nullptr
                         : static_cast<LocalTransManager*>(DataBase::TM)->Local(fs->GetTableInfo(50));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TBed> cond(c.make());
        std::set<long> want;
        for (long id = 1; id <= 300; ++id)
            if (c.want(id, id * 7 % 101, int(id % 10)))
                want.insert(id);
        const std::vector<long> ids = SelectIds(50, cond.get());
        EXPECT_EQ(std::set<long>(ids.begin(), ids.end()), want);
        if (!lt)
            continue;   // through a database server: whether it used an index is the server's
        Transaction tx;
        tx.kind = Transaction::Read;
        std::vector<int32_t> records;
        bool used = false;
        ASSERT_EQ(lt->Select(&tx, cond.get(), nullptr, {}, false, 0, records, &used), 0);
        EXPECT_EQ(used, c.indexed);
        static_cast<LocalTransManager*>(DataBase::TM)->Abort(&tx);
    }
    // Order by balance, then reverse, then at most 5 rows.
    long order[] = {2, 1};
    TBed group5(3, TBed::Equal, 5);
    Select* s = fs->SelectTables(50, &group5, 0, 0, order, 2);
    ASSERT_NE(s, nullptr);
    long last = -1;
    for (long i = 0; i < s->GetCount(); ++i) {
        Table* row = s->GetTable(i);
        long b = 0;
        (*row)(2) >> b;
        EXPECT_LE(last, b);
        last = b;
        fs->FreeTable(row);
    }
    EXPECT_EQ(s->GetCount(), 30);
    delete s;
    s = fs->SelectTables(50, &group5, 5, 1, order, 1);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetCount(), 5);
    Table* top = s->GetTable(0);
    long b = 0;
    (*top)(2) >> b;
    EXPECT_EQ(b, last);
    fs->FreeTable(top);
    // The selection travels as a stream and comes back whole.
    std::vector<char> stream(size_t(s->getstreamsize()));
    s->writestream(stream.data());
    Select back(fs, stream.data(), long(stream.size()));
    EXPECT_TRUE(back.IsValid());
    ASSERT_EQ(back.GetCount(), 5);
    EXPECT_EQ(back.GetRecordNumber(4), s->GetRecordNumber(4));
    delete s;
    Select broken(fs, stream.data(), long(stream.size()) - 1);
    EXPECT_FALSE(broken.IsValid());
    EXPECT_EQ(Check(50), "");
}

// A selection's row filter may itself select (an expression of the script engine that reads
// other rows): the inner selection gives its own rows and leaves the outer one whole.
TEST_F(StoreApiTest, ASelectionInsideAnotherOnesRowFilterLeavesTheOuterOneWhole)
{
    Define(AccountTable());
    ASSERT_NO_FATAL_FAILURE(AddThreeHundredAccounts());
    if (DataBase::TM->IsNetwork())
        GTEST_SKIP() << "row filters run only on a local store";
    TableInfo* info = fs->GetTableInfo(50);
    const int idAt = info->GetField(info->FindField(1)).offset;
    // Rows of group 4 above id 100, each checked against a selection of its group.
    auto groupFour = [&](const char* record) {
        int32_t id;
        std::memcpy(&id, record + idAt, sizeof id);
        TBed sameGroup(3, TBed::Equal, int(id % 10));
        Select* inner = fs->SelectTables(50, &sameGroup);
        const long n = inner ? inner->GetCount() : -1;
        delete inner;
        return n == 30 && id % 10 == 4;
    };
    TBed above(1, TBed::Greater, 100L);
    const int32_t order[] = {1};
    Select* s =
        static_cast<LocalTransManager*>(DataBase::TM)->SelectFiltered(fs, 50, &above, groupFour, 0, 0, order, 1);
    ASSERT_NE(s, nullptr) << TakeErrorText();
    const std::vector<long> ids = TakeIds(s);
    std::vector<long> want;
    for (long id = 104; id <= 300; id += 10)
        want.push_back(id);
    EXPECT_EQ(ids, want);
    // Selections after it still meet their conditions.
    TBed group7(3, TBed::Equal, 7);
    EXPECT_EQ(CountRows(50, &group7), 30);
}

TEST_F(StoreApiTest, MemoValuesSpanRecordsAndGiveThemBackWhenReplaced)
{
    Define(AllTypesTable());
    auto write = [&](long id, const std::string& value) {
        Table* t = fs->GetTable(40, &id);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ((*t)(10).setmemo(value.data(), long(value.size())), 0);
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        fs->FreeTable(t);
    };
    auto read = [&](long id) {
        Table* t = fs->GetTable(40, &id);
        std::string v = "(none)";
        if (t) {
            const char* data;
            long n;
            if ((*t)(10).getmemo(data, n) == 0)
                v.assign(data, size_t(n));
            else
                v = "(error) " + TakeErrorText();
        }
        fs->FreeTable(t);
        return v;
    };
    std::string big(10000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('A' + (i * 31) % 26);
    write(1, big);
    write(2, "second row");
    EXPECT_EQ(read(1), big);
    // Replacing a value over and over gives the old records back: after the first
    // replacement (old and new chain side by side in one transaction) the file stops growing.
    write(1, big.substr(0, 9000));
    long count = fs->GetTableInfo(40)->GetRecordCount();
    for (int round = 1; round < 5; ++round)
        write(1, big.substr(0, 9000 + round * 100));
    EXPECT_EQ(fs->GetTableInfo(40)->GetRecordCount(), count);
    EXPECT_EQ(read(1), big.substr(0, 9400));
    // A row saved without touching its memo keeps it.
    {
        long id = 2;
        Table* t = fs->GetTable(40, &id);
        (*t)(4) << 5;
        ASSERT_EQ(t->save(), 0);
        fs->FreeTable(t);
    }
    EXPECT_EQ(read(2), "second row");
    // A damaged continuation record is reported, never handed out as the value. (Through a
    // database server the chains lie elsewhere in the file; the damage is the server's files'.)
    if (DataBase::TM->IsNetwork())
        return;
    Restart();
    std::string path = dir + "/fs030/t00040v0.dat";
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(0, std::ios::end);
        std::streamoff size = f.tellg();
        std::vector<char> all(static_cast<size_t>(size));
        f.seekg(0);
        f.read(all.data(), size);
        std::string needle = big.substr(0, 20);
        auto at = std::search(all.begin(), all.end(), needle.begin(), needle.end());
        ASSERT_NE(at, all.end());
        f.seekp(at - all.begin() + 5);
        f.put('#');
    }
    Restart();
    EXPECT_EQ(read(1).substr(0, 7), "(error)");
    EXPECT_EQ(read(2), "second row");
}

TEST_F(StoreApiTest, AValueForAMemoFieldBeyondTheThirtySecondIsRefusedNotDropped)
{
    TableInfo::Definition d;
    d.table = 60;
    d.name = "ManyNotes";
    d.fields.push_back({1, FieldType::Long, 4, "Id"});
    for (short f = 2; f <= 35; ++f)   // 34 memo fields
        d.fields.push_back({f, FieldType::Memo, 0, "Note" + std::to_string(f)});
    d.primary = {1};
    Define(d);
    long id = 1;
    Table* t = fs->GetTable(60, &id);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ((*t)(33).setmemo("32nd", 4), 0);   // the 32nd memo field: stored
    ASSERT_EQ(t->save(), 0) << TakeErrorText();
    ASSERT_EQ((*t)(34).setmemo("33rd", 4), 0);   // the 33rd: refused, the row stays as stored
    EXPECT_EQ(t->save(), FileManagerError::InvalidArgument);
    EXPECT_NE(TakeErrorText().find("memo field 34"), std::string::npos);
    fs->FreeTable(t);
    Table* again = fs->GetTable(60, &id);
    ASSERT_NE(again, nullptr);
    const char* data = nullptr;
    long n = 0;
    ASSERT_EQ((*again)(33).getmemo(data, n), 0);
    EXPECT_EQ(std::string(data, size_t(n)), "32nd");
    ASSERT_EQ((*again)(34).getmemo(data, n), 0);
    EXPECT_EQ(n, 0);
    fs->FreeTable(again);
    EXPECT_EQ(Check(60), "");
}

TEST_F(StoreApiTest, SubTransactionsCommitAtTheOutermostEndAndTransactionsOnlyWhenEnded)
{
    Define(AccountTable());
    AddAccount(1, 100, 1);
    // Nested changing sub-transactions: nothing is stored before the outermost end.
    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    AddAccount(2, 200, 2);
    ASSERT_EQ(DataBase::beginsubtransaction(1), 0);
    EXPECT_EQ(Balance(2), 200);   // a transaction sees its own changes
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    std::thread other([&] {
        DataBase::ThreadStart();
        EXPECT_EQ(Balance(2), -999);   // another thread does not see them yet
        DataBase::ThreadEnd();
    });
    other.join();
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    EXPECT_EQ(Balance(2), 200);
    // A sub-transaction that is given up leaves nothing.
    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    AddAccount(3, 300, 3);
    DataBase::TM->abortsubtransaction();
    EXPECT_EQ(Balance(3), -999);
    EXPECT_NE(DataBase::endsubtransaction(), 0);   // no bracket open
    TakeErrorText();
    // Transactions as objects: aborted leaves no trace, ended commits.
    Transaction* t = DataBase::begintransaction(0, 100, 0);
    ASSERT_NE(t, nullptr);
    DataBase::TM->makecurrent(t);
    AddAccount(4, 400, 4);
    EXPECT_EQ(Balance(4), 400);
    DataBase::aborttransaction(t);
    EXPECT_EQ(DataBase::endtransaction(t), 0);
    DataBase::TM->makecurrent(nullptr);
    EXPECT_EQ(Balance(4), -999);
    t = DataBase::begintransaction(0, 100, 0);
    DataBase::TM->makecurrent(t);
    AddAccount(5, 500, 5);
    DataBase::TM->makecurrent(nullptr);
    EXPECT_EQ(DataBase::endtransaction(t), 0);
    EXPECT_EQ(Balance(5), 500);
    // A read-only transaction cannot change anything.
    t = DataBase::begintransaction(0, 100, 0);
    DataBase::TM->settransreadonly(t);
    DataBase::TM->makecurrent(t);
    long id = 6;
    Table* row = fs->GetTable(50, &id);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->save(), 0);
    TakeErrorText();
    fs->FreeTable(row);
    DataBase::TM->makecurrent(nullptr);
    EXPECT_EQ(DataBase::endtransaction(t), 0);
    Restart();
    EXPECT_EQ(Balance(1), 100);
    EXPECT_EQ(Balance(2), 200);
    EXPECT_EQ(Balance(3), -999);
    EXPECT_EQ(Balance(4), -999);
    EXPECT_EQ(Balance(5), 500);
    EXPECT_EQ(Check(50), "");
}

TEST_F(StoreApiTest, DeletedRowsFreeTheirRecordsForNewRows)
{
    Define(AccountTable());
    for (long id = 1; id <= 5; ++id)
        AddAccount(id, id, 0);
    long id = 3;
    Table* t = fs->GetTable(50, &id);
    long recno = t->GetRecordNumber();
    t->makeempty();
    ASSERT_EQ(t->save(), 0);
    EXPECT_TRUE(t->isnew());
    fs->FreeTable(t);
    EXPECT_EQ(Balance(3), -999);
    Table* byNumber = fs->GetTable(50, recno);
    ASSERT_NE(byNumber, nullptr);
    EXPECT_TRUE(byNumber->isnew());   // a deleted record reads as a new row
    fs->FreeTable(byNumber);
    EXPECT_EQ(fs->GetTable(50, 5L), nullptr);   // beyond the end: none
    AddAccount(9, 9, 0);
    id = 9;
    t = fs->GetTable(50, &id);
    EXPECT_EQ(t->GetRecordNumber(), recno);   // the freed record is taken again
    fs->FreeTable(t);
    EXPECT_EQ(fs->GetTableInfo(50)->GetRecordCount(), 5);
    // Changing a row's key to another row's key is refused and changes nothing.
    id = 1;
    t = fs->GetTable(50, &id);
    (*t)(1) << 2L;
    EXPECT_EQ(t->save(), FileManagerError::DuplicateKey);
    TakeErrorText();
    fs->FreeTable(t);
    EXPECT_EQ(Balance(1), 1);
    EXPECT_EQ(Balance(2), 2);
    EXPECT_EQ(Check(50), "");
}

TEST_F(StoreApiTest, ReservedTablesDescribeTheTables)
{
    Define(CounterTable());
    Define(AccountTable());
    // The table directory lists every table (the backup's way to find them).
    const std::vector<long> listed = SelectIds(99996, nullptr, nullptr, 0, 0);
    const std::set<long> tables(listed.begin(), listed.end());
    EXPECT_EQ(tables, (std::set<long>{14, 50, 99996, 99997, 99998, 99999}));
    // The field dictionary by its key: table, version, position.
    char key[8];
    int32_t table = 50;
    int16_t version = 0, position = 2;
    std::memcpy(key, &table, 4);
    std::memcpy(key + 4, &version, 2);
    std::memcpy(key + 6, &position, 2);
    Table* row = fs->GetTable(99999, static_cast<const void*>(key));
    ASSERT_NE(row, nullptr);
    char name[32];
    (*row)(6) >> name;
    EXPECT_STREQ(name, "Group");
    fs->FreeTable(row);
    // The same by a selection of three equal conditions (the browse window's way).
    TBed* cond = new TBed(new TBed(new TBed(0, TBed::Equal, 50L), TBed::And, new TBed(1, TBed::Equal, 0)), TBed::And,
                          new TBed(2, TBed::Equal, 1));
    Select* s = fs->SelectTables(99999, cond);
    delete cond;
    ASSERT_EQ(s->GetCount(), 1);
    row = s->GetTable(0);
    (*row)(6) >> name;
    EXPECT_STREQ(name, "Balance");
    fs->FreeTable(row);
    delete s;
    // Another program sees a table defined after it started.
    std::thread([&] {
        DataBase::ThreadStart();
        EXPECT_NE(fs->DefineTable(AllTypesTable(41)), nullptr);
        DataBase::ThreadEnd();
    }).join();
    Restart();
    TableInfo* info = fs->GetTableInfo(41);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetFieldCount(), 13);   // the memo mark first
    EXPECT_STREQ(info->GetFieldName(0), "MemoMark");
    EXPECT_STREQ(info->GetFieldName(3), "Char");
    EXPECT_EQ(info->GetPrimaryKeyLength(), 4);
    EXPECT_EQ(info->GetIndexKeyLength(1), 6);
    // Defining the same layout again is no error; another layout under that version is.
    EXPECT_EQ(fs->DefineTable(AllTypesTable(41)), info);
    TableInfo::Definition changed = AllTypesTable(41);
    changed.fields[1].length = 20;
    EXPECT_EQ(fs->DefineTable(changed), nullptr);
    EXPECT_NE(TakeErrorText(), "");
    changed.version = 1;
    changed.predecessor = 0;
    EXPECT_NE(fs->DefineTable(changed), nullptr) << TakeErrorText();
}

TEST_F(StoreApiTest, NewTableVersionTakesTheOldRowsOver)
{
    TableInfo::Definition v0 = AccountTable(60);
    Define(v0);
    long order[] = {1};
    for (long id = 1; id <= 20; ++id) {
        Table* t = fs->GetTable(60, &id);
        (*t)(2) << id * 10;
        (*t)(3) << int(id % 3);
        ASSERT_EQ(t->save(), 0);
        fs->FreeTable(t);
    }
    long gone = 4;
    Table* t = fs->GetTable(60, &gone);
    t->makeempty();
    t->save();
    fs->FreeTable(t);
    TableInfo::Definition v1 = v0;
    v1.version = 1;
    v1.predecessor = 0;
    v1.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::String, 10, "Balance"}, {4, FieldType::Int, 2, "New"}};
    v1.secondary.clear();
    Define(v1);
    Restart();
    Select* s = fs->SelectTables(60, static_cast<TBed*>(nullptr), 0, 0, order, 1);
    ASSERT_NE(s, nullptr) << TakeErrorText();
    EXPECT_EQ(s->GetCount(), 19);
    Table* row = s->GetTable(9);
    long id = 0, fresh = -1;
    std::string balance;
    (*row)(1) >> id;
    (*row)(2) >> balance;
    (*row)(4) >> fresh;
    EXPECT_EQ(id, 11);
    EXPECT_EQ(balance, "110");   // LONG into STRING by its text
    EXPECT_EQ(fresh, 0);         // a new field starts empty
    fs->FreeTable(row);
    delete s;
    EXPECT_EQ(Check(60), "");
}

TEST_F(StoreApiTest, IndicesAreRebuiltFromTheTableFile)
{
    Define(AccountTable());
    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    for (long id = 1; id <= 500; ++id)
        AddAccount(id, id, int(id % 7));
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    Stop();
    {
        // The primary index becomes something else entirely.
        std::ofstream garbage(dir + "/fs030/t00050v0.ix1", std::ios::binary | std::ios::trunc);
        garbage << "this is not an index file of the store";
    }
    {
        // A damaged page of the secondary index.
        std::fstream f(dir + "/fs030/t00050v0.ix2", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 + 100);
        f.put('\x55');
    }
    Start();
    // The foreign primary index makes the store build both again before the first use.
    EXPECT_EQ(Balance(250), 250);
    EXPECT_EQ(Check(50), "");
    TBed g(3, TBed::Equal, 3);
    EXPECT_EQ(CountRows(50, &g), 72);

    // A damaged index that is found only when read: an error, then an index rebuild mends it
    // (the whole repair, DataBase::repair, is the maintenance library's: dbmend's tests).
    Stop();
    {
        std::fstream f(dir + "/fs030/t00050v0.ix2", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 + 200);
        f.put('\x33');
    }
    Start();
    Select* s = fs->SelectTables(50, &g);
    EXPECT_EQ(s, nullptr);
    EXPECT_NE(TakeErrorText(), "");
    EXPECT_EQ(DataBase::TM->rebuildindices(30, 50, fs->GetTableInfo(50)->GetVersion()), 1);
    EXPECT_EQ(CountRows(50, &g), 72);
    EXPECT_EQ(Check(50), "");

    // An index whose header names another page layout is not read as this one: its pages
    // (here sound checksums over bytes of no node) are built again.
    ASSERT_EQ(DataBase::TM->preparefileset(30), 0);   // the files hold everything now
    Stop();
    const std::string secondary = dir + "/fs030/t00050v0.ix2";
    auto patch = [&](uint8_t layout) {
        std::fstream f(secondary, std::ios::in | std::ios::out | std::ios::binary);
        std::vector<uint8_t> head(StoreFormat::PageSize), page(StoreFormat::PageSize, 0x41);
        f.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
        const uint8_t before = head[48];
        head[48] = layout;
        StoreFormat::Put32(head.data() + 124, StoreFormat::HeaderChecksum(head.data()));
        page[0] = 1;
        StoreFormat::Put32(page.data() + 8, StoreFormat::PageChecksum(page.data()));
        f.seekp(0);
        f.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        if (layout != before)
            f.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
        return before;
    };
    EXPECT_EQ(patch(0), IndexTree::PageLayout);
    Start();
    EXPECT_EQ(CountRows(50, &g), 72);
    EXPECT_EQ(Check(50), "");
    ASSERT_EQ(DataBase::TM->preparefileset(30), 0);
    Stop();
    EXPECT_EQ(patch(IndexTree::PageLayout), IndexTree::PageLayout);
    Start();
}

TEST_F(StoreApiTest, DamagedOrForeignTableFilesGiveAnError)
{
    Define(AccountTable());
    AddAccount(1, 1, 1);
    // The first start after a stop replays the log into the files and empties it; only then
    // is the table file alone the truth (damage written over by the log would be mended).
    Restart();
    struct Case {
        const char* what;
        long offset;
        char value;
    } cases[] = {{"mark", 0, 'X'}, {"header checksum", 20, '\x7f'}, {"record count beyond the file", 26, '\x10'}};
    std::string path = dir + "/fs030/t00050v0.dat";
    std::vector<char> original;
    Stop();
    {
        std::ifstream in(path, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> bytes = original;
        bytes[size_t(c.offset)] = c.value;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        Start();
        long id = 1;
        Table* t = fs->GetTable(50, &id);
        EXPECT_EQ(t, nullptr);
        auto e = FileManager::TakeError();
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->GetCode() == FileManagerError::Damaged || e->GetCode() == FileManagerError::Foreign)
            << e->GetShortText();
        fs->FreeTable(t);
        Stop();
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(original.data(), std::streamsize(original.size()));
    }
    Start();
    EXPECT_EQ(Balance(1), 1);
}

struct HandlerCall {
    int calls = 0;
    short kind = -1;
    int32_t table = 0;
    std::string text;
} g_handlerCall;

short RecordingHandler(TransManager*, void* error, short kind, short, uint8_t fileset,
                       const DataBase::FileDescription* file, short, short, short, short)
{
    ++g_handlerCall.calls;
    g_handlerCall.kind = kind;
    g_handlerCall.table = file ? file->table : 0;
    char text[512];
    static_cast<FileManagerError*>(error)->GetShortDescription(text, sizeof text);
    g_handlerCall.text = text;
    EXPECT_EQ(fileset, 30);
    return 1;
}

TEST_F(StoreApiTest, InstalledErrorHandlerHearsOfDamagedFiles)
{
    Define(AccountTable());
    AddAccount(1, 1, 1);
    Restart();
    Stop();
    {
        std::fstream f(dir + "/fs030/t00050v0.dat", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1);
        f.put('Q');
    }
    Start();
    DataBase::SetErrorHandler(RecordingHandler);
    long id = 1;
    EXPECT_EQ(fs->GetTable(50, &id), nullptr);
    DataBase::SetErrorHandler(nullptr);
    EXPECT_EQ(g_handlerCall.calls, 1);
    EXPECT_EQ(g_handlerCall.kind, 1);
    EXPECT_EQ(g_handlerCall.table, 50);
    EXPECT_NE(g_handlerCall.text.find("t00050v0.dat"), std::string::npos);
    EXPECT_NE(TakeErrorText(), "");   // the caller still sees the error
}

TEST(FieldTransformTest, ConvertsBetweenFieldTypes)
{
    struct Case {
        const char* name;
        short from;
        std::vector<uint8_t> src;
        short to;
        long toLength;
        std::vector<uint8_t> want;
        int result;
    };
    auto text = [](const char* s, size_t n) {
        std::vector<uint8_t> v(n, 0);
        std::memcpy(v.data(), s, std::min(n, std::strlen(s)));
        return v;
    };
    auto le = [](int64_t v, int n) {
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i)
            out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
        return out;
    };
    uint32_t day = XDatum(24, 12, 2024).GetValue();
    Case cases[] = {
        {"long to text", 97, le(-42, 4), 90, 6, text("-42", 6), 0},
        {"text to long", 90, text(" 123 ", 8), 97, 4, le(123, 4), 0},
        {"text to int too big", 90, text("70000", 8), 92, 2, le(32767, 2), 1},
        {"bad text to long", 90, text("abc", 8), 97, 4, le(0, 4), 1},
        {"text to date", 90, text("24.12.2024", 12), 95, 4, le(day, 4), 0},
        {"ISO text to date16", 90, text("2024-12-24", 12), 94, 2, le(day, 2), 0},
        {"date to text", 95, le(day, 4), 90, 11, text("24.12.2024", 11), 0},
        {"date to short text", 95, le(day, 4), 90, 5, text("24.12", 5), 1},
        {"no date to text", 94, le(0, 2), 90, 4, text("", 4), 0},
        {"date32 to date16", 95, le(day, 4), 94, 2, le(day, 2), 0},
        {"time to text", 96, le(9 * 60 + 52 + 1, 2), 90, 6, text("09:52", 6), 0},
        {"text to time", 90, text("24:00", 6), 96, 2, le(1441, 2), 0},
        {"bad time", 90, text("25:00", 6), 96, 2, le(0, 2), 1},
        {"double to long", 98, le(0x4004000000000000LL, 8), 97, 4, le(2, 4), 1},   // 2.5 cut
        {"char to int", 91, le(200, 1), 92, 2, le(200, 2), 0},
        {"int to char", 92, le(-1, 2), 91, 1, le(0, 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(size_t(c.toLength), 0xEE);
        EXPECT_EQ(DataBase::ms_transform(c.from, c.src.data(), long(c.src.size()), c.to, out.data(), c.toLength),
                  c.result);
        EXPECT_EQ(out, c.want);
    }
    // Memo values travel as descriptors with the marker -1.
    MemoValue src;
    src.data = "memo text";
    src.length = 9;
    char buffer[5];
    MemoValue dst;
    dst.data = buffer;
    dst.length = 5;
    EXPECT_EQ(DataBase::ms_transform(100, &src, sizeof src, 100, &dst, sizeof dst), 1);
    EXPECT_EQ(std::string(buffer, size_t(dst.length)), "memo ");
    EXPECT_EQ(DataBase::ms_transform(55, &src, 4, 90, buffer, 5), -1);
}

TEST(ConditionStreamTest, TravelsAsBytesAndRefusesDamagedStreams)
{
    TBed cond(new TBed(new TBed(3, TBed::Equal, 2), TBed::Or, new TBed(7, TBed::BeginsWith, "Mei")), TBed::And,
              new TBed(new TBed(5, TBed::GreaterEqual, XDatum(1, 1, 2020)), TBed::And, new TBed(6, TBed::Less, 2.5)));
    std::vector<char> bytes(size_t(cond.getstreamsize()));
    cond.writestream(bytes.data());
    TBed back(bytes.data(), long(bytes.size()));
    ASSERT_TRUE(back.IsValid());
    std::vector<char> again(size_t(back.getstreamsize()));
    back.writestream(again.data());
    EXPECT_EQ(again, bytes);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TBed shorter(bytes.data(), long(cut));
        EXPECT_FALSE(shorter.IsValid()) << cut;
    }
    // A stream that nests deeper than the reader allows.
    std::vector<char> deep = {'T', 'B', 1};
    for (int i = 0; i < 100; ++i) {
        deep.push_back(2);
        deep.push_back(0);
    }
    TBed tooDeep(deep.data(), long(deep.size()));
    EXPECT_FALSE(tooDeep.IsValid());
}

}   // namespace
