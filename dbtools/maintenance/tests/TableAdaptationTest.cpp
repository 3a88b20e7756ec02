// Version conversion and index building (tmconvertversion, tmcreateindex, tmcreateindices,
// tmconvertfromold), reached by name.
#include "MendTestSupport.h"

#include "DirectTable.h"
#include "FieldTypes.h"
#include "PlatformFile.h"
#include "StoreFormat.h"
#include "Table.h"
#include "TableZugriff.h"

namespace {

// Builds table files in an older state, hands them to the maintenance library and reads the rows
// back through the store. OldRows leaves 27 live rows of version 0 on disk. The conversion tests
// then define newer versions, have the records carried over by tmconvertversion or by a repair,
// and end in ExpectConverted, while the other tests rebuild indices or convert an old file format.
// Files opened directly are closed before the store reads the table again.
constexpr long Items = 70;

TableInfo::Definition ItemsV0()
{
    TableInfo::Definition d;
    d.table = Items;
    d.name = "Items";
    d.fields = {{1, FieldType::Long, 4, "Id"},
                {2, FieldType::String, 10, "Name"},
                {3, FieldType::Int, 2, "Amount"},
                {4, FieldType::Memo, 12, "Note"}};
    d.primary = {1};
    d.secondary = {{3}};
    return d;
}

// Field 2 removed, field 3 a text now, field 5 new; the note stays.
TableInfo::Definition ItemsNext(int version, int predecessor)
{
    TableInfo::Definition d;
    d.table = Items;
    d.version = version;
    d.predecessor = predecessor;
    d.name = "Items";
    d.fields = {{1, FieldType::Long, 4, "Id"},
                {3, FieldType::String, 8, "Amount"},
                {4, FieldType::Memo, 12, "Note"},
                {5, FieldType::Long, 4, "Extra"}};
    d.primary = {1};
    d.secondary = {{3}};
    return d;
}

// Both conversion tests start from OldRows and end in ExpectConverted, so the formulas id * 11 for
// the amount and id * 29 for the note's length must stay the same in the two methods.
class TableAdaptationTest : public MendFixture {
protected:
    // Version 0 with rows 1..40 (every third deleted), then the files the store leaves.
    void OldRows()
    {
        Define(ItemsV0());
        for (long id = 1; id <= 40; ++id) {
            // No row has this key yet, so the store hands out a new row that already carries the
            // id; field 1 is therefore never assigned.
            Table* t = fs->GetTable(Items, &id);
            (*t)(2) << ("item" + std::to_string(id));
            (*t)(3) << id * 11;
            // The lengths run from 29 to 1160 bytes, more than the 12 bytes of the memo field, so
            // the notes need continuation records and a conversion has to carry whole chains.
            std::string note = NoteText(id, size_t(id * 29));
            (*t)(4).setmemo(note.data(), long(note.size()));
            ASSERT_EQ(t->save(), 0);
            fs->FreeTable(t);
        }
        // Deletes 3, 6, up to 39, which is 13 rows, and leaves 27. The gaps show whether a
        // conversion or an index build brings deleted records back.
        for (long id = 3; id <= 40; id += 3)
            DeleteRow(Items, id);
        Restart();
    }
    // A table file of the version that still waits for its records (header byte 3 set).
    void WaitingFile(int version, long recordSize)
    {
        DirectTableFile f(30, Items, version, recordSize);
        ASSERT_EQ(f.file().create(), 0);
        ASSERT_EQ(f.file().open(2, 1, 1), 0);
        ASSERT_EQ(f.file().setheaderbyte(3, 1), 0);
        f.file().close();
    }
    void ExpectConverted()
    {
        for (long id = 1; id <= 40; ++id) {
            SCOPED_TRACE(id);
            Table* t = fs->GetTable(Items, &id);
            ASSERT_NE(t, nullptr) << TakeErrorText();
            // A deleted key must come back as a new row. A row that is not new here would mean
            // that a deleted record was carried over.
            EXPECT_EQ(t->isnew() != 0, id % 3 == 0);
            if (id % 3) {
                std::string amount;
                // Starts at -1 so that the 0 expected below can only come from the converted row:
                // a field without a source in version 0 reads as zero.
                long extra = -1;
                (*t)(3) >> amount;
                (*t)(5) >> extra;
                // The amount was an Int in version 0 and is a text now, so id 2 must read as "22";
                // the field is matched by its id 3 and its value converted.
                EXPECT_EQ(amount, std::to_string(id * 11));
                EXPECT_EQ(extra, 0);
                const char* note;
                long length;
                EXPECT_EQ((*t)(4).getmemo(note, length), 0);
                EXPECT_EQ(std::string(note, size_t(length)), NoteText(id, size_t(id * 29)));
            }
            fs->FreeTable(t);
        }
        EXPECT_EQ(Check(Items), "");
    }
};

}   // namespace

TEST_F(TableAdaptationTest, ConvertVersionCarriesFieldsByIdFromTheNewestOlderFile)
{
    OldRows();
    // Version 1 was defined but never got a file; version 2 follows it.
    Define(ItemsNext(1, 0));
    // Version 2 names version 1 as its predecessor, and that one names version 0. As version 1 has
    // no file, the conversion has to go on along this chain until it finds the file of version 0.
    TableInfo* v2 = Define(ItemsNext(2, 1));
    ASSERT_NE(v2, nullptr);
    ASSERT_FALSE(PlatformFile::Exists(TablePath(Items, 1)));
    FileTMDescription description{30, int32_t(Items), 2, int16_t(v2->GetFileRecordSize()), 0};
    DirectTableFile target(30, Items, 2, v2->GetFileRecordSize());
    ASSERT_EQ(target.file().create(), 0);
    ASSERT_EQ(target.file().open(2, 1, 1), 0);
    // Marks the new file as waiting for its records, as WaitingFile does; the conversion must
    // clear the byte again once the records are in.
    ASSERT_EQ(target.file().setheaderbyte(3, 1), 0);
    EXPECT_EQ(Library()->tmconvertversion(DataBase::TM, 30, &description, &target.file()), 1) << TakeErrorText();
    EXPECT_EQ(target.file().getheaderbyte(3), 0);
    // Only live records, numbered from 0 on: the 27 rows and their notes' continuation records.
    long records = target.file().GetRecordCount();
    target.file().close();
    long continuation = 0;
    for (long id = 1; id <= 40; ++id)
        if (id % 3) {
            // In a continuation record 9 bytes come before the text: the status byte, two bytes of
            // mark, two of field id and four for the next record.
            long capacity = v2->GetFileRecordSize() - 9;
            // Rounds up to whole records. If the capacity were 20, the 29 bytes of note 1 would
            // need (29 + 19) / 20 = 2 records.
            continuation += (id * 29 + capacity - 1) / capacity;
        }
    EXPECT_EQ(records, 27 + continuation);
    EXPECT_FALSE(PlatformFile::Exists(TablePath(Items, 0)));   // the old version went once the new one was safe
    // With the file of version 0 gone, the rows read here can only come from the converted file.
    ExpectConverted();
}

TEST_F(TableAdaptationTest, RepairConvertsAFileThatStillHoldsAnOlderVersion)
{
    OldRows();
    TableInfo* v1 = Define(ItemsNext(1, 0));
    ASSERT_NE(v1, nullptr);
    // The file has the new version's record size but no records yet; the rows are still in the
    // file of version 0.
    WaitingFile(1, v1->GetFileRecordSize());
    long id = 1;
    EXPECT_EQ(fs->GetTable(Items, &id), nullptr);   // the store does not read a waiting file
    TakeErrorText();
    EXPECT_EQ(Repair(Items, 1), 1);
    EXPECT_TRUE(SaidLine("...Convertversion required"));
    EXPECT_FALSE(PlatformFile::Exists(TablePath(Items, 0)));
    ExpectConverted();
}

TEST_F(TableAdaptationTest, IndicesBuiltEqualTheStoresOwn)
{
    OldRows();
    // Indices lost: each built on its own, then all at once.
    PlatformFile::Remove(TablePath(Items, 0, 30, "ix1"));
    PlatformFile::Remove(TablePath(Items, 0, 30, "ix2"));
    // The one open data file serves all the index calls below, so it is closed only after the last
    // of them.
    DirectTableFile data(30, Items, 0, fs->GetTableInfo(Items)->GetFileRecordSize());
    ASSERT_EQ(data.file().open(0, 1, 1), 0);
    for (int index = 0; index < 2; ++index)
        EXPECT_EQ(Library()->tmcreateindex(DataBase::TM, 30, Items, 0, &data.file(), index, fs->GetTableInfo(Items)),
                  1);
    EXPECT_EQ(Check(Items), "");
    EXPECT_EQ(Library()->tmcreateindices(DataBase::TM, 30, Items, 0, 0, &data.file()), 1);
    EXPECT_EQ(Check(Items), "");
    EXPECT_EQ(Library()->tmcreateindex(DataBase::TM, 30, Items, 0, &data.file(), 5, nullptr), 0);   // no such index
    TakeErrorText();
    data.file().close();
    EXPECT_EQ(CountRows(Items), 27);   // the deleted records stay out of the indices
}

TEST_F(TableAdaptationTest, ConvertFromOldTurnsTheOldLastRecordMarkIntoDeleted)
{
    Define(AccountTable(50));
    for (long id = 1; id <= 5; ++id)
        AddAccount(50, id, id, 0);
    Restart();
    Stop();
    // Record 4, counted from 0, holds account 5. A record takes 11 bytes (status, id, balance,
    // group), so its status byte lies 44 bytes behind the header.
    Patch(TablePath(50), long(StoreFormat::DataHeaderSize) + 4 * 11, "\x02");
    Start();
    DirectTableFile file(30, 50, 0, 11);
    ASSERT_EQ(file.file().open(2, 1, 0), 0);
    EXPECT_EQ(Library()->tmconvertfromold(DataBase::TM, 30, 50, 0, 0, &file.file()), 1) << TakeErrorText();
    EXPECT_EQ(file.file().getheaderbyte(94), 1);
    file.file().close();
    // Both index files are gone at this point, yet the reads below expect four rows and matching
    // indices, so the indices have to be made anew when the table is next used.
    EXPECT_FALSE(PlatformFile::Exists(TablePath(50, 0, 30, "ix1")));
    EXPECT_FALSE(PlatformFile::Exists(TablePath(50, 0, 30, "ix2")));
    auto rows = ReadBalances(50);
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.count(5), 0u);
    EXPECT_EQ(Check(50), "");
    EXPECT_EQ(Library()->tmconvertfromold(DataBase::TM, 30, 50, 0, 1, nullptr), 0);   // the close flag only closes
}
