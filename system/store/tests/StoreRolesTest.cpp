// The transaction manager's operations as the database server hands them on (records of
// registered files, table operations by primary key, the file set's lists, selections as
// streams), and a file set of another installation attached from its directory.
#include "StoreTestSupport.h"

#include "FieldTypes.h"
#include "File.h"
#include "LocalTransManager.h"
#include "Select.h"
#include "StoreFormat.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"
#include "Transaction.h"
#include "TransManager.h"

#include <cstring>

namespace {

class StoreRolesTest : public StoreFixture {
protected:
    TransManager* tm() { return DataBase::TM; }
    TableInfo* info = nullptr;
    void SetUp() override
    {
        StoreFixture::SetUp();
        if (IsSkipped())
            return;
        info = fs->DefineTable(AccountTable());
        ASSERT_NE(info, nullptr) << TakeErrorText();
        DataBase::beginsubtransaction(0);
        for (long id = 1; id <= 10; ++id) {
            Table* t = fs->GetTable(50, &id);
            (*t)(2) << id * 100;
            (*t)(3) << int(id % 3);
            ASSERT_EQ(t->save(), 0);
            fs->FreeTable(t);
        }
        ASSERT_EQ(DataBase::endsubtransaction(), 0);
    }
};

TEST_F(StoreRolesTest, RecordOperationsOnRegisteredFiles)
{
    int32_t file = tm()->registerfile(30, 50, 0, 0, int32_t(info->GetRecordLength()));
    ASSERT_GT(file, 0);
    EXPECT_EQ(tm()->registerfile(30, 50, 0, 0, 0), file);   // the same file, the same number
    EXPECT_EQ(tm()->registerfile(30, 77, 0, 0, 0), -1);     // no such table
    TakeErrorText();
    EXPECT_EQ(tm()->getrecnumber(30, file), 10);
    EXPECT_EQ(tm()->getreclen(30, file), info->GetRecordLength());
    // A record as the server sends it: the status byte before the data.
    short status = -1;
    char* rec = tm()->getrecordex(30, file, 4, &status);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rec[-1], 0);
    int32_t id, balance;
    std::memcpy(&id, rec, 4);
    std::memcpy(&balance, rec + 4, 4);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(balance, 500);
    // A change through the record operations inside a client transaction.
    Transaction* t = DataBase::begintransaction(0, 100, 0);
    tm()->makecurrent(t);
    EXPECT_EQ(tm()->lockrecord(30, file, 4), 0);
    balance = 555;
    std::memcpy(rec + 4, &balance, 4);
    EXPECT_EQ(tm()->writechanged(rec), 0);
    tm()->releaserecord(rec);
    EXPECT_EQ(tm()->lockrecord(30, file, 99), FileManagerError::OutOfRange);
    TakeErrorText();
    int32_t fresh = tm()->getnewrecord(30, file);
    EXPECT_EQ(fresh, 10);
    char* gone = tm()->getrecord(30, file, fresh);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(tm()->writemarked(gone), 0);   // the new record goes back to the free list
    tm()->releaserecord(gone);
    tm()->makecurrent(nullptr);
    EXPECT_EQ(DataBase::endtransaction(t), 0);
    long five = 5;
    Table* row = fs->GetTable(50, &five);
    long b = 0;
    (*row)(2) >> b;
    EXPECT_EQ(b, 555);
    fs->FreeTable(row);
    // Beyond the end: no record; the backup's read gives the bytes with the status byte.
    EXPECT_EQ(tm()->getrecordex(30, file, 11, &status), nullptr);
    EXPECT_EQ(status, 3);
    std::vector<char> buffer(64, 0);
    int32_t n = tm()->backuprecord(30, file, 10, buffer.data(), int32_t(buffer.size()));
    EXPECT_EQ(n, int32_t(info->GetFileRecordSize()));
    EXPECT_EQ(buffer[0] & 1, 1);   // deleted
    EXPECT_EQ(tm()->backuprecord(30, file, 11, buffer.data(), int32_t(buffer.size())), 0);
}

TEST_F(StoreRolesTest, TableOperationsByPrimaryKey)
{
    std::vector<char> record(size_t(info->GetRecordLength()), 0);
    int32_t key = 7;
    long recno = -1;
    EXPECT_EQ(info->readprim(reinterpret_cast<const char*>(&key), record.data(), &recno), 1);
    EXPECT_EQ(recno, 6);
    int32_t balance;
    std::memcpy(&balance, record.data() + 4, 4);
    EXPECT_EQ(balance, 700);
    key = 70;
    EXPECT_EQ(info->readprim(reinterpret_cast<const char*>(&key), record.data(), &recno), 0);
    // save: a new row by its key, then the same key again updates it (a = -1 both times).
    std::vector<char> fresh(size_t(info->GetRecordLength()), 0);
    int32_t id = 70, amount = 7000;
    std::memcpy(fresh.data(), &id, 4);
    std::memcpy(fresh.data() + 4, &amount, 4);
    long stored = info->save(fresh.data(), -1, 0, 0, 0, 0);
    EXPECT_EQ(stored, 10);
    amount = 7001;
    std::memcpy(fresh.data() + 4, &amount, 4);
    EXPECT_EQ(info->save(fresh.data(), -1, 0, 0, 0, 0), stored);
    EXPECT_EQ(info->GetRecordCount(), 11);
    // lock by key for a transaction, then delete by key.
    Transaction* t = DataBase::begintransaction(0, 100, 0);
    short q = -1;
    EXPECT_NE(info->lockprim(0, reinterpret_cast<const char*>(&id), &q, t), 0);
    EXPECT_EQ(q, 0);
    int32_t none = 12345;
    EXPECT_EQ(info->lockprim(0, reinterpret_cast<const char*>(&none), &q, t), 0);
    EXPECT_EQ(q, 1);
    EXPECT_EQ(DataBase::endtransaction(t), 0);
    EXPECT_EQ(info->delprim(reinterpret_cast<const char*>(&id)), 1);
    EXPECT_EQ(info->delprim(reinterpret_cast<const char*>(&id)), 0);
    // The key of an index from a record (the raw field bytes).
    char head[8];
    EXPECT_EQ(info->buildindexhead(1, record.data(), head), 2);
    int16_t group;
    std::memcpy(&group, head, 2);
    EXPECT_EQ(group, 7 % 3);
    std::string why;
    if (!tm()->IsNetwork()) {   // through a database server the files are the server's to check
        EXPECT_EQ(static_cast<LocalTransManager*>(tm())->CheckTable(info, why), 0) << why;
    }
}

TEST_F(StoreRolesTest, FileSetListsAndRegisteredFiles)
{
    // The lists the server hands to its clients, through MemObject.
    const uint8_t* v = static_cast<const uint8_t*>(fs->verlist.access());
    bool found = false;
    for (long i = 0; i < fs->verzahl; ++i)
        if (StoreFormat::Get32(v + 6 * i) == 50) {
            found = true;
            EXPECT_EQ(v[6 * i + 4], 0);   // version
            EXPECT_EQ(v[6 * i + 5], 1);   // current
        }
    fs->verlist.free();
    EXPECT_TRUE(found);
    EXPECT_EQ(fs->reczahl, fs->verzahl);
    const uint8_t* x = static_cast<const uint8_t*>(fs->idxlist.access());
    int indexFields = 0;
    for (long i = 0; i < fs->idxzahl; ++i)
        if (StoreFormat::Get32(x + 20 * i) == 50)
            ++indexFields;
    fs->idxlist.free();
    EXPECT_EQ(indexFields, 2);   // primary (1 field) and one secondary (1 field)
    // Field descriptors and names as gettablefields and gettablenames send them.
    std::vector<char> fields(size_t(info->GetFieldCount()) * 16), names(size_t(info->GetFieldCount()) * 20);
    info->GetFieldDescriptors(fields.data());
    info->GetFieldNames(names.data());
    EXPECT_EQ(StoreFormat::Get16(reinterpret_cast<uint8_t*>(fields.data()) + 16), 2);    // id of field 2
    EXPECT_EQ(StoreFormat::Get16(reinterpret_cast<uint8_t*>(fields.data()) + 18), 97);   // LONG
    EXPECT_STREQ(names.data() + 20, "Balance");
    // Every file of every table version, numbered.
    char* entries = nullptr;
    int32_t count = tm()->registerallfilesfromfileset(30, &entries);
    ASSERT_GT(count, 0);
    int files50 = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = reinterpret_cast<const uint8_t*>(entries) + 14 * i;
        if (StoreFormat::Get32(e) == 50) {
            ++files50;
            EXPECT_EQ(int32_t(StoreFormat::Get32(e + 10)), tm()->registerfile(30, 50, 0, e[5], 0));
        }
    }
    delete[] entries;
    EXPECT_EQ(files50, 3);   // table file and two indices
}

TEST_F(StoreRolesTest, MaintenanceGetsTheFileOfARegisteredTable)
{
    ASSERT_EQ(tm()->preparefileset(30), 0);
    int32_t handle = tm()->registertablefile(30, 50, 0, 0);
    ASSERT_GT(handle, 0);
    File* file = tm()->fileofhandle(handle);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->open(0, 4, 1), 0) << TakeErrorText();
    EXPECT_EQ(file->GetRecordCount(), 10);
    EXPECT_EQ(file->getheaderbyte(94), 2);   // the indices are built
    file->close();
    tm()->releasehandle(handle);
    // Bulk mode around a rebuild, as the index builder uses it.
    short a, b;
    tm()->getmode(&a, &b);
    tm()->setmode(0, -1);
    EXPECT_EQ(tm()->rebuildindices(30, 50, 0), 1);
    tm()->setmode(a, b);
    EXPECT_EQ(tm()->endbulk(), 1);
    std::string why;
    EXPECT_EQ(static_cast<LocalTransManager*>(tm())->CheckTable(info, why), 0) << why;
}

TEST_F(StoreRolesTest, SelectionTravelsAsAStreamWithItsCondition)
{
    // The server's select: a condition from bytes, its own read-only transaction, the stream.
    TBed cond(new TBed(3, TBed::Equal, 1), TBed::And, new TBed(2, TBed::GreaterEqual, 400L));
    std::vector<char> wire(size_t(cond.getstreamsize()));
    cond.writestream(wire.data());
    TBed received(wire.data(), long(wire.size()));
    ASSERT_TRUE(received.IsValid());
    Transaction* t = DataBase::begintransaction(0, 100, 0);
    tm()->settransreadonly(t);
    tm()->makecurrent(t);
    Select* s = fs->SelectTables(50, &received);
    tm()->makecurrent(nullptr);
    EXPECT_EQ(DataBase::endtransaction(t), 0);
    ASSERT_NE(s, nullptr);
    std::vector<char> stream(size_t(s->getstreamsize()));
    s->writestream(stream.data());
    delete s;
    Select client(fs, stream.data(), long(stream.size()));
    ASSERT_TRUE(client.IsValid());
    ASSERT_EQ(client.GetCount(), 3);   // ids 4, 7 and 10 (group 1; id 1's 100 is too small)
    Table* row = client.GetTable(1);
    long id = 0;
    (*row)(1) >> id;
    EXPECT_EQ(id, 7);
    fs->FreeTable(row);
}

TEST_F(StoreRolesTest, LinkedFileSetFromAnotherInstallation)
{
    // Another installation's database in its own directory, file set 30 there.
    std::string other = ScratchFolder("linked");
    EXPECT_EQ(DataBase::AddLinkedFileSet(101, 30, 0, 50, 1000, 300, other.c_str()), 0);   // nothing there yet
    TakeErrorText();
    Stop();
    FileManager fm2;
    FileManager::enterpfad(0, other.c_str());
    FileManager::enterpfad(1, other.c_str());
    {
        MemVerwalt mv2(2000000, 4000000, 8000000);
        DataBase db2;
        ASSERT_EQ(DataBase::InitTM(1, 1), 0);
        FileSet* remote = DataBase::GetFileset(30);
        ASSERT_NE(remote->DefineTable(CounterTable()), nullptr);
        Table* t = remote->GetTable(14, "elsewhere");
        (*t)(2) << 42L;
        ASSERT_EQ(t->save(), 0);
        remote->FreeTable(t);
    }
    Start();
    ASSERT_EQ(DataBase::AddLinkedFileSet(101, 30, 0, 50, 1000, 300, other.c_str()), 1) << TakeErrorText();
    FileSet* linked = DataBase::GetFileset(101);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->GetStorageNumber(), 30);

    Table* t = linked->GetTable(14, "elsewhere");
    ASSERT_NE(t, nullptr) << TakeErrorText();
    long value = 0;
    (*t)(2) >> value;
    EXPECT_EQ(value, 42);
    linked->FreeTable(t);
    // The local file set 30 does not have it.
    EXPECT_EQ(fs->GetTableInfo(14), nullptr);
    TakeErrorText();
    DataBase::RemovedLinkedFileSet(101);
    Stop();
    RemoveFolder(other);
    Start();
}

}   // namespace
