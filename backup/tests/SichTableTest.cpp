// Tables through the data store: a file set backed up and restored, conversion into a changed
// layout, memo values across the new numbering, a consistent snapshot beside a writer, the
// new table file put in place only when complete, and the golden archive bytes.
#include "SichTestSupport.h"

#include "SichArchive.h"
#include "SichEntryHeader.h"
#include "SichPath.h"
#include "SichTableRestore.h"
#include "SichTexts.h"

#include "FieldTypes.h"
#include "FileSet.h"
#include "LocalTransManager.h"
#include "Select.h"
#include "Table.h"
#include "TableZugriff.h"
#include "XDatum.h"

#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

// The version parameter lets a test define the table again with another layout. Field 3 also
// carries the secondary index, so a layout without that field has to drop the index as well.
TableInfo::Definition Appointments(int version = 0)
{
    TableInfo::Definition d;
    d.table = 5;
    d.version = version;
    d.name = "Appointments";
    d.fields = {{1, FieldType::Long, 4, "Id"},
                {2, FieldType::String, 30, "Title"},
                {3, FieldType::Date32, 4, "Day"},
                {4, FieldType::Double, 8, "Amount"}};
    d.primary = {1};
    d.secondary = {{3}};
    return d;
}

// The memo field makes the store add a field of its own, the memo mark: an archive entry of this
// table has four fields, not three.
TableInfo::Definition Notes(int version = 0)
{
    TableInfo::Definition d;
    d.table = 6;
    d.version = version;
    d.name = "Notes";
    d.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::String, 20, "Subject"}, {3, FieldType::Memo, 12, "Body"}};
    d.primary = {1};
    return d;
}

// Tables 7 and 8 share this layout. A stored record has 9 bytes: one status byte, the id at offset
// 1 and the balance at offset 5. The snapshot and golden tests read it at these offsets.
TableInfo::Definition Accounts(long table)
{
    TableInfo::Definition d;
    d.table = table;
    d.name = "Accounts";
    d.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::Long, 4, "Balance"}};
    d.primary = {1};
    return d;
}

// The text depends on the id alone, so a test can build it again to compare after a restore. Its
// length varies with the remainder by 4: note 4 has 12 characters, note 1 has 82 and note 3 has
// 222.
std::string Body(long id)
{
    std::string s = "note " + std::to_string(id) + ":";
    for (long i = 0; i < (id % 4) * 70 + 5; ++i)
        s += char('a' + (id + i) % 26);
    return s;
}

// The helpers work on file set 30 of the running database. An ASSERT inside a void helper ends
// that helper, not the test that called it.
class SichTableTest : public DatabaseFixture {
protected:
    // Asked for anew at each use, so no pointer is carried over the restart of the database in the
    // first test.
    FileSet* Fs() { return DataBase::GetFileset(30); }

    void Define(const TableInfo::Definition& d) { ASSERT_NE(Fs()->DefineTable(d), nullptr) << TakeErrorText(); }

    // GetTable gives the stored row for the key or a new one, so the same call adds a row or
    // overwrites it. The row has to be given back with FreeTable after the save.
    void PutAppointment(long id, const std::string& title, int day, double amount)
    {
        Table* t = Fs()->GetTable(5, &id);
        ASSERT_NE(t, nullptr);
        (*t)(2) << title.c_str();
        (*t)(3) << XDatum(day, 3, 2024);
        (*t)(4) << amount;
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        Fs()->FreeTable(t);
    }
    // The memo is handed over with its length rather than as a terminated string; a second call
    // for the same id replaces the body.
    void PutNote(long id, const std::string& subject, const std::string& body)
    {
        Table* t = Fs()->GetTable(6, &id);
        ASSERT_NE(t, nullptr);
        (*t)(2) << subject.c_str();
        ASSERT_EQ((*t)(3).setmemo(body.data(), long(body.size())), 0);
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        Fs()->FreeTable(t);
    }
    // Saving an emptied row is what deletes the record; makeempty is followed by save for that
    // reason.
    void Delete(long table, long id)
    {
        Table* t = Fs()->GetTable(table, &id);
        ASSERT_NE(t, nullptr);
        t->makeempty();
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        Fs()->FreeTable(t);
    }
    void Fill()
    {
        Define(Appointments());
        Define(Notes());
        // The day runs from 1 to 28 and is valid in March: id 27 gives 28, id 28 gives 1.
        // Multiples of 1.25 are exact in a double, so the amounts compare without rounding.
        for (long id = 1; id <= 40; ++id)
            PutAppointment(id, "Termin " + std::to_string(id), int(id % 28) + 1, id * 1.25);
        for (long id = 1; id <= 30; ++id)
            PutNote(id, "Subject " + std::to_string(id), Body(id));
        // Deleted records (also notes with memo chains) lie before live ones.
        for (long id : {2L, 3L, 17L})
            Delete(5, id);
        // Notes 1 and 9 have bodies of 82 characters, note 4 one of 12. 27 notes and 37
        // appointments stay.
        for (long id : {1L, 4L, 9L})
            Delete(6, id);
    }
    // Every row of a table as text, fields by id, memo values included.
    std::string Dump(long table)
    {
        Select* s = Fs()->SelectTables(table, nullptr);
        // ASSERT cannot be used in a function that returns a value, hence the expectation and the
        // separate return.
        EXPECT_NE(s, nullptr) << TakeErrorText();
        if (!s)
            return "";
        TableInfo* info = s->GetTableInfo();
        std::string out;
        for (long i = 0; i < s->GetCount(); ++i) {
            Table* row = s->GetTable(i);
            for (int p = 0; p < info->GetFieldCount(); ++p) {
                const TableInfo::Field& f = info->GetField(p);
                // The memo mark belongs to the store and not to the row's values, so it is kept
                // out of a text that is compared before and after a restore.
                if (f.id == TableInfo::MemoMarkId)
                    continue;
                std::string v;
                if (FieldType::IsMemo(f.type)) {
                    const char* data = nullptr;
                    long length = 0;
                    EXPECT_EQ((*row)(f.id).getmemo(data, length), 0) << TakeErrorText();
                    // The length decides how much is taken, so zero bytes in a memo stay; a null
                    // pointer is replaced before it reaches the string.
                    v.assign(data ? data : "", size_t(length));
                } else {
                    (*row)(f.id) >> v;
                }
                out += std::to_string(f.id) + "=" + v + ";";
            }
            out += "\n";
            Fs()->FreeTable(row);
        }
        // The rows have been given back one by one in the loop; the selection goes last because
        // they were fetched through it.
        delete s;
        return out;
    }
    // Gives an empty text for a sound table and the reason otherwise, so that a failed EXPECT_EQ
    // prints it. The cast is not checked at run time: the database must be running with the local
    // transaction manager.
    std::string Check(long table)
    {
        std::string why;
        auto* tm = static_cast<LocalTransManager*>(DataBase::TM);
        return tm->CheckTable(Fs()->GetTableInfo(table), why) ? "check failed: " + why : "";
    }
    // A negative table number means the whole file set. Finish is called only if the adding
    // succeeded, and the message is copied before that because the archive object ends with this
    // function.
    int Backup(const std::string& archive, long table = -1)
    {
        SichArchive a(&cb);
        a.SetPath(archive.c_str());
        a.StartCompress();
        int ok = table < 0 ? a.AddFileset(30) : a.AddTable(30, table);
        message = a.GetMessage();
        return ok && a.Finish();
    }
    // The caller's callback carries the selection and counts the problems, so each restore gets
    // its own. A nonzero result can still go with reported problems: tables passed over do not
    // make Extract fail.
    int Restore(const std::string& archive, TestCallback& restore, int mode = 0)
    {
        SichArchive r(&restore);
        r.SetPath(archive.c_str());
        r.SetTransManagerMode(mode);
        int ok = r.Extract();
        message = r.GetMessage();
        return ok;
    }
    std::string FilesetFolder() { return dataDir + "fs030"; }
    // A restore builds the new table file under a name with the staging suffix. Neither a finished
    // nor a failed one may leave such a file in the folder.
    bool StagingLeft()
    {
        for (const auto& e : std::filesystem::directory_iterator(FilesetFolder()))
            if (e.path().string().find(SichTableRestore::StagingSuffix()) != std::string::npos)
                return true;
        return false;
    }

    TestCallback cb;
    std::string message;
};

TEST_F(SichTableTest, AFileSetComesBackAsItWasBackedUp)
{
    Fill();
    std::string appointments = Dump(5), notes = Dump(6);
    ASSERT_FALSE(notes.empty());
    std::string archive = (*scratch) / "fs30.qus";
    ASSERT_TRUE(Backup(archive)) << message;
    std::vector<std::string> entries = ListEntries(InflateArchive(archive));
    ASSERT_EQ(entries.size(), 3u);
    // rfind with position 0 tests for a prefix. The numbers are file set, table and field count;
    // the record size and count that follow are left open.
    EXPECT_EQ(entries[0].rfind("table 30 5 4 ", 0), 0u) << entries[0];
    EXPECT_EQ(entries[1].rfind("table 30 6 4 ", 0), 0u) << entries[1];   // with the memo mark
    EXPECT_EQ(entries[2], "end");
    EXPECT_TRUE(cb.Listed("Fileset 30 Table 5"));

    // Changes after the backup: all of them go.
    PutAppointment(1, "changed", 1, 0);
    Delete(5, 4);
    PutAppointment(99, "new", 2, 3);
    // 5000 bytes are far more than the longest body from Fill, which has 223.
    PutNote(2, "changed", std::string(5000, 'z'));
    Delete(6, 5);

    TestCallback restore;
    restore.SelectFileset(30);
    ASSERT_TRUE(Restore(archive, restore)) << message;
    EXPECT_EQ(restore.GetProblemCount(), 0);
    // The dumps hold the rows in the order of the selection, so the order must come back as well
    // as the values.
    EXPECT_EQ(Dump(5), appointments);
    EXPECT_EQ(Dump(6), notes);
    EXPECT_EQ(Check(5), "");
    EXPECT_EQ(Check(6), "");
    EXPECT_FALSE(StagingLeft());

    // And after a restart of the program, from the files alone.
    StopDatabase();
    // The restart drops what the database held in memory; equal dumps now prove that the restored
    // files themselves are right.
    StartDatabase();
    EXPECT_EQ(Dump(5), appointments);
    EXPECT_EQ(Dump(6), notes);
    // The deleted records are gone: the table file holds the live rows one after the other.
    TableInfo* info = Fs()->GetTableInfo(5);
    // 40 rows less the three deleted in Fill; row 99, added after the backup, does not count any
    // more.
    EXPECT_EQ(info->GetRecordCount(), 37);
}

TEST_F(SichTableTest, OneTableAloneAndOnlyTheSelectedOne)
{
    Fill();
    std::string archive = (*scratch) / "t5.qus";
    ASSERT_TRUE(Backup(archive, 5)) << message;
    std::vector<std::string> entries = ListEntries(InflateArchive(archive));
    // The table and the end mark.
    ASSERT_EQ(entries.size(), 2u);
    std::string before6 = Dump(6);
    Delete(5, 1);
    Delete(6, 2);
    // Taken after the deletion: a restore that wrongly touched table 6 would bring note 2 back and
    // change the dump.
    std::string after6 = Dump(6);
    TestCallback restore;
    restore.SelectTable(30, 6);   // not in the archive: nothing happens
    ASSERT_TRUE(Restore(archive, restore)) << message;
    EXPECT_EQ(Dump(6), after6);
    TestCallback restore5;
    restore5.SelectTable(30, 5);
    ASSERT_TRUE(Restore(archive, restore5)) << message;
    long id = 1;
    Table* t = Fs()->GetTable(5, &id);
    // GetTable gives a new, empty row for a missing key, so a row that is not new shows that
    // record 1, deleted after the backup, has returned.
    EXPECT_FALSE(t->isnew());
    Fs()->FreeTable(t);
    // Note 2 is still missing, so restoring table 5 has left table 6 alone.
    EXPECT_NE(Dump(6), before6);
}

TEST_F(SichTableTest, AChangedLayoutTakesTheValuesByFieldId)
{
    Fill();
    std::string archive = (*scratch) / "layout.qus";
    ASSERT_TRUE(Backup(archive)) << message;

    // Version 1 of both tables: a shorter text, a field gone, a double become a long, a new
    // field; the notes' subject becomes a memo, the body a text field, the record grows.
    TableInfo::Definition a = Appointments(1);
    // Version 0 is the layout that Fill defined and that the archive describes.
    a.predecessor = 0;
    a.fields = {{1, FieldType::Long, 4, "Id"},
                {2, FieldType::String, 10, "Title"},
                {4, FieldType::Long, 4, "Amount"},
                {5, FieldType::Int, 2, "New"}};
    // The one secondary index was on field 3, which this layout no longer has.
    a.secondary.clear();
    Define(a);
    TableInfo::Definition n = Notes(1);
    n.predecessor = 0;
    // Position and type change together: field 7 now stands where the subject was, and the subject
    // has moved to the end. A copy by position would put the subject into Extra; the field id has
    // to decide.
    n.fields = {{1, FieldType::Long, 4, "Id"},
                {7, FieldType::String, 40, "Extra"},
                {3, FieldType::Text, 12, "Body"},
                {2, FieldType::Memo, 12, "Subject"}};
    Define(n);

    TestCallback restore;
    restore.SelectAll();
    ASSERT_TRUE(Restore(archive, restore)) << message;
    EXPECT_EQ(restore.GetProblemCount(), 0);
    long id = 10;
    Table* t = Fs()->GetTable(5, &id);
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->isnew());
    std::string title;
    // Starting at -1 shows that the 0 expected below was really read from the new field.
    long amount = 0, added = -1;
    (*t)(2) >> title;
    (*t)(4) >> amount;
    (*t)(5) >> added;
    // Nine characters, so the value fits the shortened field of ten.
    EXPECT_EQ(title, "Termin 10");
    EXPECT_EQ(amount, 12);   // 12.5, cut to a whole number as the store converts
    EXPECT_EQ(added, 0);
    Fs()->FreeTable(t);
    id = 3;
    t = Fs()->GetTable(5, &id);
    EXPECT_TRUE(t->isnew());   // deleted before the backup
    Fs()->FreeTable(t);

    // These notes were not deleted in Fill, and their bodies have 152, 222 and 223 characters.
    for (long note : {2L, 3L, 27L}) {
        Table* r = Fs()->GetTable(6, &note);
        ASSERT_NE(r, nullptr);
        ASSERT_FALSE(r->isnew()) << note;
        const char* data = nullptr;
        long length = 0;
        ASSERT_EQ((*r)(3).getmemo(data, length), 0) << TakeErrorText();
        // The body is now of type Text but is still read with getmemo; the descriptor keeps its 12
        // bytes.
        EXPECT_EQ(std::string(data, size_t(length)), Body(note));
        ASSERT_EQ((*r)(2).getmemo(data, length), 0) << TakeErrorText();
        EXPECT_EQ(std::string(data, size_t(length)), "Subject " + std::to_string(note));
        std::string extra = "?";
        (*r)(7) >> extra;
        EXPECT_EQ(extra, "");
        Fs()->FreeTable(r);
    }
    EXPECT_EQ(Check(5), "");
    EXPECT_EQ(Check(6), "");
}

TEST_F(SichTableTest, TheSnapshotHoldsNoHalfOfACommit)
{
    Define(Accounts(7));
    Define(Accounts(8));
    // Ids run from 0 to 19 to suit the remainders the writer computes. Two tables of 20 rows at
    // 1000 make the fixed sum of 40000.
    for (long id = 0; id < 20; ++id) {
        for (long table : {7L, 8L}) {
            Table* t = Fs()->GetTable(table, &id);
            (*t)(2) << 1000L;
            ASSERT_EQ(t->save(), 0);
            Fs()->FreeTable(t);
        }
    }
    // A writer moves amounts from table 7 to table 8, both in one transaction.
    std::atomic<bool> stop{false};
    // Written by the writer thread and read by the test, hence atomic.
    std::atomic<long> commits{0};
    std::thread writer([&] {
        // The writer is a thread of its own and has to sign on to the database before its first
        // access and sign off after its last.
        DataBase::ThreadStart();
        FileSet* fs = DataBase::GetFileset(30);
        unsigned seed = 1;
        while (!stop) {
            // A small generator with a fixed seed; unsigned overflow is well defined. The two rows
            // are taken from different bits of the same number.
            seed = seed * 1103515245u + 12345u;
            long a = long(seed >> 8) % 20, b = long(seed >> 16) % 20;
            // Both changes belong to one subtransaction. With one for each table, a snapshot could
            // rightly show the amount taken from table 7 and not yet added to table 8.
            DataBase::beginsubtransaction(0);
            Table* ra = fs->GetTable(7, &a);
            Table* rb = fs->GetTable(8, &b);
            long va = 0, vb = 0;
            (*ra)(2) >> va;
            (*rb)(2) >> vb;
            (*ra)(2) << va - 7;
            (*rb)(2) << vb + 7;
            // The single bar runs both saves even if the first fails; a double bar would skip the
            // second after an error.
            int rc = ra->save() | rb->save();
            fs->FreeTable(ra);
            fs->FreeTable(rb);
            // The subtransaction is ended first, whatever the saves returned; a commit counts only
            // if the end and both saves gave 0.
            if (DataBase::endsubtransaction() == 0 && rc == 0)
                ++commits;
        }
        DataBase::ThreadEnd();
    });
    for (int round = 0; round < 6; ++round) {
        std::string archive = (*scratch) / ("snap" + std::to_string(round) + ".qus");
        ASSERT_TRUE(Backup(archive)) << message;
        std::string stream = InflateArchive(archive);
        // Sum the balances of both table entries.
        long long total = 0;
        size_t at = 0;
        int tables = 0;
        while (at + SichEntryHeader::Size <= stream.size()) {
            SichEntryHeader h;
            ASSERT_EQ(h.Decode(reinterpret_cast<const uint8_t*>(stream.data() + at)), "");
            if (h.kind == SichEntryEnd)
                break;
            // The records start behind the header and one descriptor of 6 bytes for each field, 12
            // bytes for this table.
            size_t data = at + SichEntryHeader::Size + size_t(h.fieldCount) * 6;
            for (int32_t j = 0; j < h.recordCount; ++j) {
                const uint8_t* rec =
                    reinterpret_cast<const uint8_t*>(stream.data() + data + size_t(j) * size_t(h.recordSize));
                // Bit 0 of the status byte marks a deleted record, whose remaining bytes are no
                // balance.
                if (rec[0] & 1)
                    continue;
                int32_t balance;
                // The balance follows the status byte and the 4-byte id. It lies at an odd offset
                // within the record, so it is copied instead of read through a pointer.
                std::memcpy(&balance, rec + 1 + 4, 4);
                total += balance;
            }
            ++tables;
            // The length in the header counts descriptors and records together but not the header
            // itself.
            at += SichEntryHeader::Size + h.length;
        }
        EXPECT_EQ(tables, 2);
        // Half a commit would show as a difference of 7: 39993 if only table 7 had changed, 40007
        // if only table 8 had.
        EXPECT_EQ(total, 40000) << "round " << round;
        // Gives the writer time to commit between two backups, so that the rounds see different
        // states.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The flag must be set before the join, as the writer's loop has no other end.
    stop = true;
    writer.join();
    // Without real commits beside the backups the sum would hold by itself and prove nothing.
    EXPECT_GT(commits.load(), 5);
}

TEST_F(SichTableTest, AnIncompleteRestoreLeavesTheLiveTableAlone)
{
    Fill();
    std::string archive = (*scratch) / "cut.qus";
    ASSERT_TRUE(Backup(archive, 5)) << message;
    // These changes make the live table differ from the archive, so a part of the archive that got
    // through would show in the dump.
    Delete(5, 1);
    PutAppointment(77, "after the backup", 3, 4);
    std::string live = Dump(5);
    // The archive ends inside the table's records.
    std::string stream = InflateArchive(archive);
    // What stays is the header, the four descriptors and 1040 bytes of records. The 40 records
    // need at least 1840 bytes for their fields alone (4 + 30 + 4 + 8 each), so the cut falls
    // among them.
    std::string cut = stream.substr(0, SichEntryHeader::Size + 4 * 6 + 20 * 52);
    uLongf n = compressBound(uLong(cut.size()));
    std::string packed(n, 0);
    // The shortened stream is packed as a complete zlib stream. Unpacking ends without an error,
    // and the missing bytes can be noticed only by the length in the entry's header.
    compress2(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(cut.data()),
              uLong(cut.size()), 6);
    // compressBound gave an upper limit; compress2 has put the real size into n.
    packed.resize(n);
    std::string broken = (*scratch) / "broken.qus";
    WriteFile(broken, packed);
    TestCallback restore;
    restore.SelectAll();
    EXPECT_FALSE(Restore(broken, restore));
    EXPECT_EQ(message, "Internal Error!");
    EXPECT_EQ(Dump(5), live);
    EXPECT_EQ(Check(5), "");
    EXPECT_FALSE(StagingLeft());
}

TEST_F(SichTableTest, TablesThatCannotBeRestoredHereAreReported)
{
    Fill();
    std::string archive = (*scratch) / "t5.qus";
    ASSERT_TRUE(Backup(archive, 5)) << message;
    std::string before = Dump(5);
    Delete(5, 1);
    std::string changed = Dump(5);

    // Over the network a table is never restored.
    TestCallback network;
    network.SelectAll();
    // The refusal is not an error of the extraction: the call succeeds, while the callback gets
    // the text and one problem.
    ASSERT_TRUE(Restore(archive, network, 2)) << message;
    EXPECT_TRUE(network.Listed(SichTexts::Get(7)));
    EXPECT_EQ(network.GetProblemCount(), 1);
    EXPECT_EQ(Dump(5), changed);

    // A table the database does not describe is passed over with a message.
    std::string stream = InflateArchive(archive);
    uint32_t other = 77;
    // The table number is the fourth 4-byte number of the header, after kind, length and file set.
    // The table is the first entry, so offset 12 of the stream turns table 5 into 77.
    std::memcpy(stream.data() + 12, &other, 4);
    uLongf n = compressBound(uLong(stream.size()));
    std::string packed(n, 0);
    compress2(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(stream.data()),
              uLong(stream.size()), 6);
    packed.resize(n);
    std::string unknown = (*scratch) / "unknown.qus";
    WriteFile(unknown, packed);
    TestCallback restore;
    restore.SelectAll();
    ASSERT_TRUE(Restore(unknown, restore)) << message;
    // The message is set although the restore succeeded; it names the table first and then the
    // file set.
    EXPECT_EQ(message, SichTexts::Format(105, {"77", "30"}));
    EXPECT_EQ(restore.GetProblemCount(), 1);
    EXPECT_EQ(Dump(5), changed);
    (void)before;
}

TEST_F(SichTableTest, ADamagedMemoValueIsCopiedAsItIsAndNeverReadAsGood)
{
    Define(Notes());
    PutNote(1, "one", Body(1));
    PutNote(2, "two", Body(2));
    std::string archive = (*scratch) / "memo.qus";
    ASSERT_TRUE(Backup(archive, 6)) << message;
    std::string stream = InflateArchive(archive);
    SichEntryHeader h;
    ASSERT_EQ(h.Decode(reinterpret_cast<const uint8_t*>(stream.data())), "");
    // The body descriptor of row 1: its length one more than its chain holds.
    size_t bodyAt = 0;
    // Zero serves as "not found", since no record can start at the beginning of the stream, where
    // the header is.
    for (int32_t j = 0; j < h.recordCount && !bodyAt; ++j) {
        size_t rec = SichEntryHeader::Size + size_t(h.fieldCount) * 6 + size_t(j) * size_t(h.recordSize);
        int32_t id;
        std::memcpy(&id, stream.data() + rec + 3, 4);
        // A live record with a memo mark of zero and the id 1. The id alone would not do, because
        // the bytes at that place mean something else in deleted records and in those that
        // continue a memo.
        if (stream[rec] == 0 && stream[rec + 1] == 0 && stream[rec + 2] == 0 && id == 1)
            bodyAt = rec + 1 + 2 + 4 + 20;
    }
    ASSERT_NE(bodyAt, 0u);
    int32_t length;
    // The length is the last of the descriptor's 12 bytes' three numbers, at offset 8; for note 1
    // it is 82 and becomes 83.
    std::memcpy(&length, stream.data() + bodyAt + 8, 4);
    EXPECT_EQ(length, int32_t(Body(1).size()));
    ++length;
    std::memcpy(stream.data() + bodyAt + 8, &length, 4);
    uLongf n = compressBound(uLong(stream.size()));
    std::string packed(n, 0);
    compress2(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(stream.data()),
              uLong(stream.size()), 6);
    packed.resize(n);
    WriteFile(archive, packed);
    TestCallback restore;
    restore.SelectAll();
    ASSERT_TRUE(Restore(archive, restore)) << message;
    // The restore does not compare a memo's length with its chain, so the changed value counts as
    // no problem here.
    EXPECT_EQ(restore.GetProblemCount(), 0);
    // The records came back as they were stored: the other value is whole, the damaged one
    // is reported by the store when it is read, never handed out.
    for (long note : {1L, 2L}) {
        Table* r = Fs()->GetTable(6, &note);
        ASSERT_NE(r, nullptr);
        ASSERT_FALSE(r->isnew());
        const char* data = nullptr;
        long length = 0;
        if (note == 1) {
            // The store finds the mismatch on reading: getmemo returns an error and leaves a text.
            EXPECT_NE((*r)(3).getmemo(data, length), 0);
            EXPECT_NE(TakeErrorText(), "");
        } else {
            ASSERT_EQ((*r)(3).getmemo(data, length), 0) << TakeErrorText();
            EXPECT_EQ(std::string(data, size_t(length)), Body(2));
        }
        Fs()->FreeTable(r);
    }
}

// The golden archive: two files and a table, written by this writer; the entries checked byte
// for byte, and the committed archive files (also cut into volumes) read by an independent
// reader (tests/sich_list.py). TIDORA_UPDATE_GOLDEN=1 writes them anew.
TEST_F(SichTableTest, GoldenArchiveBytes)
{
    const std::string golden = std::string(TIDORA_TESTDATA) + "/backup/";
    Define(Accounts(7));
    // The balances become 99, 199 and 299; the last one needs two bytes, which shows the byte
    // order in the check at the end.
    for (long id = 1; id <= 3; ++id) {
        Table* t = Fs()->GetTable(7, &id);
        (*t)(2) << id * 100 - 1;
        ASSERT_EQ(t->save(), 0);
        Fs()->FreeTable(t);
    }
    // Deleting the middle row leaves a deleted record between two live ones, and the archive has
    // to carry it.
    Delete(7, 2);
    std::string work = (*scratch) / ("golden" + Sep());
    WriteFile(work + "docs" + Sep() + "note.txt", "Termin am Montag um 10:00\r\n");
    WriteFile(work + "docs" + Sep() + "empty.txt", "");
    std::string cwd = std::filesystem::current_path().string();
    // The files are added by relative names, so the archive holds docs/note.txt and not the
    // scratch folder, which would make the bytes differ between runs.
    std::filesystem::current_path(work);
    // Writes the same three entries each time; only the volume limit differs, and 0 means a single
    // file.
    auto write = [&](const std::string& name, uint64_t limit) {
        SichArchive a(&cb);
        a.SetPath(name.c_str());
        a.SetVolumeLimit(limit);
        cb.defaultAnswer = TestCallback::AnswerOk;
        a.StartCompress();
        EXPECT_EQ(a.AddFile("docs/note.txt"), 1);
        EXPECT_EQ(a.AddFile("docs/empty.txt"), 1);
        EXPECT_EQ(a.AddTable(30, 7), 1) << a.GetMessage();
        EXPECT_EQ(a.Finish(), 1);
    };
    write("golden.qus", 0);
    write("golden-vol.qus", 48);   // three volumes
    std::filesystem::current_path(cwd);
    std::string stream = InflateArchive(work + "golden.qus");
    // The division into volumes must not change the unpacked stream.
    EXPECT_EQ(InflateArchive(work + "golden-vol.qus"), stream);
    std::vector<std::string> entries = ListEntries(stream);
    std::string listing;
    for (const std::string& e : entries)
        listing += e + "\n";
    // 27 is the text with its carriage return and line feed. The table line gives file set 30,
    // table 7, two fields, 9 bytes a record and three records, the deleted one included.
    EXPECT_EQ(listing, "file 27 docs/note.txt\nfile 0 docs/empty.txt\ntable 30 7 2 9 3\nend\n");

    // Updating happens before the comparisons, which then read the files just written; such a run
    // shows nothing about a change of the format.
    if (const char* update = std::getenv("TIDORA_UPDATE_GOLDEN"); update && *update == '1') {
        std::filesystem::create_directories(golden);
        WriteFile(golden + "golden.entries", stream);
        WriteFile(golden + "golden.list", listing);
        for (const auto& e : std::filesystem::directory_iterator(work))
            if (e.path().extension() == ".qus")
                std::filesystem::copy_file(e.path(), golden + e.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
    }
    // The unpacked bytes are compared, not the packed ones, so a zlib that compresses differently
    // does not break the test.
    EXPECT_EQ(stream, ReadFile(golden + "golden.entries"));
    EXPECT_EQ(listing, ReadFile(golden + "golden.list"));
    bool whole = false;
    EXPECT_EQ(InflateArchive(golden + "golden.qus", &whole), stream);
    EXPECT_TRUE(whole);
    EXPECT_EQ(InflateArchive(golden + "golden-vol.qus", &whole), stream);
    EXPECT_TRUE(whole);
    // The bytes of the table entry: descriptors, then the records with their status bytes.
    const std::string table = stream.substr(2 * SichEntryHeader::Size + 27);
    // Numbers of 4 bytes, the low byte first.
    const unsigned char expected[] = {
        2,  0, 0, 0, 39, 0, 0, 0,   // kind 2, length 2 * 6 + 3 * 9
        30, 0, 0, 0, 7,  0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0,
    };
    EXPECT_EQ(table.substr(0, sizeof expected), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    const unsigned char data[] = {
        1, 0, 97, 0, 4, 0,  2, 0, 97, 0, 4, 0,   // id LONG 4, balance LONG 4
        0, 1, 0,  0, 0, 99, 0, 0, 0,             // row 1: 99
        1,                                       // record 1 deleted (its bytes: the free list)
    };
    // Covers the two descriptors, 12 bytes, and the status byte of the first record.
    EXPECT_EQ(table.substr(SichEntryHeader::Size, 13), std::string(reinterpret_cast<const char*>(data), 13));
    // Of the deleted record only the status byte is fixed by this check; it starts 9 bytes after
    // the first record.
    EXPECT_EQ(table.substr(SichEntryHeader::Size + 12 + 9, 1), std::string(1, '\x01'));
    // The length is given because the literal contains zero bytes and would otherwise end at the
    // first one. The bytes are status 0, id 3 and 0x012b, which is 299.
    EXPECT_EQ(table.substr(SichEntryHeader::Size + 12 + 18, 9), std::string("\0\x03\0\0\0\x2b\x01\0\0", 9));
}

}   // namespace
