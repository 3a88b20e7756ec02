// File sets of another installation attached through its database server
// (DataBase::AddLinkedIpFileSet): this program works on its own data folder; the other folder
// is served by a database server in a child process (this program again, running
// DbServerHost.Serve) on a loopback port.
#include "DbServedFolder.h"
#include "NetTransManager.h"
#include "StoreTestSupport.h"
#include "Select.h"
#include "String.h"
#include "Table.h"
#include "TableInfo.h"
#include "TableZugriff.h"
#include "TransManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class LinkedThroughServers : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!DbServedFolder::IsServerProcess())
            NetTransManager::InstallLinked();
    }
};
::testing::Environment* const g_linked = ::testing::AddGlobalTestEnvironment(new LinkedThroughServers);

class DbLinkedSetTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        other = ScratchFolder("served");
        port = server.Start(other);
        ASSERT_NE(port, 0) << "the server did not start";
        ASSERT_NE(fs->DefineTable(AccountTable()), nullptr) << TakeErrorText();
        ASSERT_EQ(DataBase::AddLinkedIpFileSet(101, 30, "127.0.0.1", port, 100, 10), 1) << TakeErrorText();
        linked = DataBase::GetFileset(101);
        ASSERT_NE(linked, nullptr);
        ASSERT_NE(linked->DefineTable(CounterTable()), nullptr) << TakeErrorText();
    }
    void TearDown() override
    {
        DataBase::RemovedLinkedFileSet(101);
        DataBase::RemovedLinkedFileSet(102);
        StoreFixture::TearDown();
        server.Stop();
        RemoveFolder(other);
    }
    static int PutCounter(FileSet* set, const char* name, long value)
    {
        Table* t = set->GetTable(14, name);
        if (!t)
            return -1;
        (*t)(2) << value;
        int rc = t->save();
        set->FreeTable(t);
        return rc;
    }
    static int PutAccount(FileSet* set, long id, long balance)
    {
        Table* t = set->GetTable(50, &id);
        if (!t)
            return -1;
        (*t)(2) << balance;
        int rc = t->save();
        set->FreeTable(t);
        return rc;
    }
    // The value of a counter as a fresh connection to the server reads it; -1 when none.
    long CounterThere(const char* name)
    {
        DataBase::RemovedLinkedFileSet(102);
        if (DataBase::AddLinkedIpFileSet(102, 30, "127.0.0.1", port, 100, 10) != 1)
            return -2;
        FileSet* view = DataBase::GetFileset(102);
        long value = -1;
        Select* s = view->SelectTables(14, static_cast<TBed*>(nullptr));
        for (long i = 0; s && i < s->GetCount(); ++i) {
            Table* t = s->GetTable(i);
            String n;
            (*t)(1) >> n;
            if (n == String(name))
                (*t)(2) >> value;
            view->FreeTable(t);
        }
        delete s;
        DataBase::RemovedLinkedFileSet(102);
        return value;
    }
    long AccountHere(long id)
    {
        Table* t = fs->GetTable(50, &id);
        long balance = -1;
        if (t && !t->isnew())
            (*t)(2) >> balance;
        if (t)
            fs->FreeTable(t);
        return balance;
    }

    DbServedFolder server;
    std::string other;
    int port = 0;
    FileSet* linked = nullptr;
};

TEST_F(DbLinkedSetTest, TheRowsOfALinkedSetLiveInTheOtherInstallation)
{
    EXPECT_EQ(linked->GetNumber(), 101);
    EXPECT_EQ(linked->GetStorageNumber(), 30);
    ASSERT_EQ(PutCounter(linked, "elsewhere", 42), 0) << TakeErrorText();
    EXPECT_EQ(CounterThere("elsewhere"), 42);
    // The table is the other folder's file set 30; this program's own set 30 has no table 14.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(other) / "fs030"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(other) / "fs101"));
    EXPECT_EQ(fs->GetTableInfo(14), nullptr);
    TakeErrorText();
    // Detached, the number is no longer the server's.
    DataBase::RemovedLinkedFileSet(101);
    EXPECT_EQ(DataBase::GetFileset(101)->GetTableInfo(14), nullptr);
    TakeErrorText();
    // A server that is not there, and numbers and ports out of range.
    int closedPort = port;
    server.Stop();
    EXPECT_EQ(DataBase::AddLinkedIpFileSet(103, 30, "127.0.0.1", closedPort, 100, 10), 0);
    EXPECT_NE(TakeErrorText(), "");
    EXPECT_EQ(DataBase::AddLinkedIpFileSet(103, 30, "127.0.0.1", 0, 100, 10), 0);
    EXPECT_EQ(DataBase::AddLinkedIpFileSet(300, 30, "127.0.0.1", closedPort, 100, 10), 0);
    EXPECT_EQ(DataBase::AddLinkedIpFileSet(103, 30, nullptr, closedPort, 100, 10), 0);
    TakeErrorText();
}

// A sub-transaction of this program takes in what it does on the linked set: both sides are
// committed together, or dropped together.
TEST_F(DbLinkedSetTest, ASubTransactionSpansBothInstallations)
{
    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    ASSERT_EQ(PutAccount(fs, 1, 100), 0);
    ASSERT_EQ(PutCounter(linked, "dropped", 1), 0);
    DataBase::TM->abortsubtransaction();
    EXPECT_EQ(AccountHere(1), -1);
    EXPECT_EQ(CounterThere("dropped"), -1);

    // Nested: the inner end only counts down; the outer abort drops everything.
    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    ASSERT_EQ(DataBase::beginsubtransaction(1), 0);
    ASSERT_EQ(PutCounter(linked, "inner", 2), 0);
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    ASSERT_EQ(PutAccount(fs, 2, 200), 0);
    DataBase::TM->abortsubtransaction();
    EXPECT_EQ(CounterThere("inner"), -1);
    EXPECT_EQ(AccountHere(2), -1);

    // A reading sub-transaction that begins to write on the other side.
    ASSERT_EQ(DataBase::beginsubtransaction(1), 0);
    ASSERT_EQ(PutCounter(linked, "read first", 5), 0);
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    EXPECT_EQ(CounterThere("read first"), 5);

    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    ASSERT_EQ(PutAccount(fs, 3, 300), 0);
    ASSERT_EQ(PutCounter(linked, "kept", 3), 0);
    // Not committed yet: a reader on another thread (its own connection) does not see it.
    long meanwhile = -2;
    std::thread reader([&] {
        meanwhile = CounterThere("kept");
        DataBase::ThreadEnd();
    });
    reader.join();
    EXPECT_EQ(meanwhile, -1);
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    EXPECT_EQ(AccountHere(3), 300);
    EXPECT_EQ(CounterThere("kept"), 3);

    // Outside any sub-transaction every write stands alone.
    ASSERT_EQ(PutCounter(linked, "alone", 4), 0);
    EXPECT_EQ(CounterThere("alone"), 4);
}

// When the other installation's server cannot commit (it went away), this program's part of
// the sub-transaction is dropped too, and the end answers the failure.
TEST_F(DbLinkedSetTest, AFailedCommitThereDropsTheWorkHere)
{
    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    ASSERT_EQ(PutAccount(fs, 7, 700), 0);
    ASSERT_EQ(PutCounter(linked, "lost", 7), 0);
    server.Stop();
    EXPECT_NE(DataBase::endsubtransaction(), 0);
    TakeErrorText();
    EXPECT_EQ(DataBase::TM->GetSubtransactionDepth(), 0);
    EXPECT_EQ(AccountHere(7), -1);
    // The program goes on with its own data.
    ASSERT_EQ(PutAccount(fs, 8, 800), 0);
    EXPECT_EQ(AccountHere(8), 800);
}

// Rows and records asked for ahead inside a reading sub-transaction answer exactly what the
// server answers without it (found, not found, deleted, beyond the end), each once; a write in
// the transaction and the transaction's end drop what was received, so nothing stale is read.
TEST_F(DbLinkedSetTest, RowsAskedForAheadAnswerAsTheServerDoes)
{
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) {   // more than two windows of calls
        names.push_back("counter " + std::to_string(i));
        ASSERT_EQ(PutCounter(linked, names.back().c_str(), i), 0) << TakeErrorText();
    }
    {
        Table* t = linked->GetTable(14, "counter 7");
        ASSERT_TRUE(t && !t->isnew());
        t->makeempty();
        ASSERT_EQ(t->save(), 0);
        linked->FreeTable(t);
    }
    TableInfo* info = linked->GetTableInfo(14);
    ASSERT_NE(info, nullptr);
    auto value = [&](const char* name) {
        Table* t = linked->GetTable(14, name);
        long v = t && !t->isnew() ? 0 : -1;
        if (t && !t->isnew())
            (*t)(2) >> v;
        if (t)
            linked->FreeTable(t);
        return v;
    };
    std::vector<const char*> keys;
    for (const std::string& n : names)
        keys.push_back(n.c_str());
    keys.push_back("no such counter");

    ASSERT_EQ(DataBase::beginsubtransaction(1), 0);
    DataBase::TM->prefetchprim(info, keys);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(value(names[size_t(i)].c_str()), i == 7 ? -1 : i) << names[size_t(i)];
    EXPECT_EQ(value("no such counter"), -1);
    // Asked for once, read twice: the second read goes to the server.
    EXPECT_EQ(value("counter 3"), 3);

    // Records by number, as a selection reads them, with a deleted one and one beyond the end.
    Select* all = linked->SelectTables(14, static_cast<TBed*>(nullptr));
    ASSERT_NE(all, nullptr);
    std::vector<int32_t> records;
    for (long i = 0; i < all->GetCount(); ++i)
        records.push_back(int32_t(all->GetRecordNumber(i)));
    std::vector<std::pair<int, std::string>> direct;
    auto readRecords = [&](std::vector<std::pair<int, std::string>>& out) {
        for (int32_t r : records) {
            short status = -5;
            char* data =
                DataBase::TM->getrecordex(int(linked->GetNumber()), int32_t(info->GetDataFileNumber()), r, &status);
            out.push_back({status, data ? std::string(data, size_t(info->GetRecordLength())) : std::string("none")});
            DataBase::TM->releaserecord(data);
        }
    };
    records.push_back(100000);
    records.push_back(7);
    readRecords(direct);
    std::vector<std::pair<int, std::string>> ahead;
    DataBase::TM->prefetchrecords(int(linked->GetNumber()), int32_t(info->GetDataFileNumber()), records);
    readRecords(ahead);
    EXPECT_EQ(ahead, direct);
    delete all;

    // A write inside the transaction drops what was asked for.
    DataBase::TM->prefetchprim(info, {"counter 9"});
    ASSERT_EQ(PutCounter(linked, "counter 9", 900), 0);
    EXPECT_EQ(value("counter 9"), 900);
    ASSERT_EQ(DataBase::endsubtransaction(), 0);

    // So does the end: the next transaction reads what was committed meanwhile.
    ASSERT_EQ(DataBase::beginsubtransaction(1), 0);
    DataBase::TM->prefetchprim(info, {"counter 11"});
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    ASSERT_EQ(PutCounter(linked, "counter 11", 1100), 0);
    ASSERT_EQ(DataBase::beginsubtransaction(1), 0);
    EXPECT_EQ(value("counter 11"), 1100);
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    // Outside a reading transaction nothing is asked for ahead.
    DataBase::TM->prefetchprim(info, {"counter 12"});
    ASSERT_EQ(PutCounter(linked, "counter 12", 1200), 0);
    EXPECT_EQ(value("counter 12"), 1200);
}

}   // namespace

TEST(DbServerHost, Serve)
{
    if (!DbServedFolder::IsServerProcess())
        GTEST_SKIP() << "runs only as the server of the other installation";
    DbServedFolder::ServeFolderOfThisProcess();
}
