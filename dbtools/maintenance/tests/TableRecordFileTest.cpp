// The table record file (tabletofile, readfromfile), reached by name: the bytes of every field
// type, records read back into another version of the table, and damaged files.
#include "MendTestSupport.h"

#include "FieldTypes.h"
#include "File.h"
#include "FileTEXT.h"
#include "Table.h"
#include "TableRecordFile.h"
#include "TableZugriff.h"
#include "TestData.h"


namespace {

// Writes table rows to a record file with tabletofile, reads them back with readfromfile, and
// feeds whole and damaged byte strings straight to the decoder. A record is a head, one entry for
// each field with its id, type, length and value, and an end mark. As entries carry the field id,
// a record can be read into another version of its table. Reading starts at the file's current
// position, so the tests rewind after writing.
constexpr long AllTypes = 40;

class TableRecordFileTest : public MendFixture {
protected:
    std::string RecordPath() { return dir + "/rows.rec"; }
    // A new, empty record file, open for reading and writing.
    void OpenNew(File& file)
    {
        ASSERT_EQ(file.create(), 0);
        ASSERT_EQ(file.open(2, 1, 1), 0);
    }

    // Fetches the stored row by its key and appends its record at the file's position. The result
    // is the library's own, 1 for written and 0 for refused, and the row is freed in both cases.
    int32_t WriteRow(long table, long id, File& file)
    {
        Table* t = fs->GetTable(table, &id);
        EXPECT_NE(t, nullptr);
        int32_t result = Library()->tabletofile(t, &file);
        fs->FreeTable(t);
        return result;
    }
};

TEST_F(TableRecordFileTest, GoldenBytesOfEveryFieldType)
{
    Define(AllTypesTable(AllTypes));
    AddAllTypesRow(AllTypes, 7, "Hello", 2.25, "abc");
    FileTEXT kind(RecordPath().c_str());
    File file(&kind);
    OpenNew(file);
    EXPECT_EQ(WriteRow(AllTypes, 7, file), 1);
    // The file is closed first, because ReadFile opens the same path on its own.
    file.close();
    std::vector<unsigned char> want = LoadHexFile("dbmend/alltypes_record.hex");
    std::string got = ReadFile(RecordPath());
    EXPECT_EQ(std::vector<unsigned char>(got.begin(), got.end()), want);
}

TEST_F(TableRecordFileTest, RecordsReadBackInOrderIntoTheGivenFileSet)
{
    Define(AllTypesTable(AllTypes));
    AddAllTypesRow(AllTypes, 7, "Hello", 2.25, "abc");
    AddAllTypesRow(AllTypes, 8, "Hello", 2.25, "");
    FileTEXT kind(RecordPath().c_str());
    File file(&kind);
    OpenNew(file);
    EXPECT_EQ(WriteRow(AllTypes, 7, file), 1);
    EXPECT_EQ(WriteRow(AllTypes, 8, file), 1);
    // Both rows go; reading brings them back as new rows, in order.
    DeleteRow(AllTypes, 7);
    DeleteRow(AllTypes, 8);
    // The last argument says where the position counts from: 0 the start, 1 the current place, 2
    // the end. With a zero distance, the last two give the current position and the file's size.
    file.pos(0, 0, 0);
    // The head takes 6 bytes, the 12 entries 6 bytes each before their values, the values 49 with
    // the memo's text, and the end mark 2, so the first record ends at 129.
    const long afterFirst = 6 + 12 * 6 + 4 + 12 + 1 + 2 + 4 + 2 + 4 + 2 + 8 + 2 + 3 + 2 + 3 + 2;
    for (long id : {7L, 8L}) {
        // Goes in as -1 and must come back as 30, the file set kept in the record's head.
        int32_t fileset = -1;
        Table* row = Library()->readfromfile(&file, &fileset);
        ASSERT_NE(row, nullptr) << TakeErrorText();
        EXPECT_EQ(fileset, 30);
        // The row was deleted above, so it counts as new. Reading only fills it; the save below is
        // what puts it back into the table.
        EXPECT_TRUE(row->isnew());
        long value = 0;
        (*row)(1) >> value;
        EXPECT_EQ(value, id);
        std::string text;
        (*row)(2) >> text;
        EXPECT_EQ(text, "Hello");
        double d = 0;
        (*row)(9) >> d;
        EXPECT_EQ(d, 2.25);
        const char* memo;
        long length;
        (*row)(10).getmemo(memo, length);
        EXPECT_EQ(std::string(memo, size_t(length)), id == 7 ? "abc" : "");
        EXPECT_EQ(row->save(), 0);
        fs->FreeTable(row);
        if (id == 7) {
            // Reading must consume the end mark too, or the next call would take those two bytes
            // for the start of a head.
            EXPECT_EQ(file.pos(0, 0, 1), afterFirst);
        }
    }
    EXPECT_EQ(file.pos(0, 0, 1), file.pos(0, 0, 2));
    int32_t fileset = -1;
    EXPECT_EQ(Library()->readfromfile(&file, &fileset), nullptr);   // the end of the file
    TakeErrorText();
    EXPECT_EQ(CountRows(AllTypes), 2);   // both rows stored again
}

TEST_F(TableRecordFileTest, FieldsMatchByIdAcrossTableVersions)
{
    TableInfo::Definition v0;
    v0.table = 45;
    v0.name = "Versions";
    v0.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::String, 10, "Gone"}, {3, FieldType::Int, 2, "Amount"}};
    v0.primary = {1};
    Define(v0);
    long id = 5;
    Table* t = fs->GetTable(45, &id);
    (*t)(2) << "old";
    (*t)(3) << 1234L;
    ASSERT_EQ(t->save(), 0);
    fs->FreeTable(t);
    FileTEXT kind(RecordPath().c_str());
    File file(&kind);
    OpenNew(file);
    // Must come before version 1 is defined, as the record has to carry the fields of version 0,
    // among them field 2, which has no place in version 1 and is dropped on reading.
    EXPECT_EQ(WriteRow(45, 5, file), 1);
    // Version 1: field 2 removed, field 3 now a text, field 4 new.
    TableInfo::Definition v1 = v0;
    v1.version = 1;
    v1.predecessor = 0;
    v1.fields = {{1, FieldType::Long, 4, "Id"}, {3, FieldType::String, 8, "Amount"}, {4, FieldType::Long, 4, "Fresh"}};
    Define(v1);
    file.pos(0, 0, 0);
    int32_t fileset = 30;
    Table* row = Library()->readfromfile(&file, &fileset);
    ASSERT_NE(row, nullptr) << TakeErrorText();
    std::string amount;
    (*row)(3) >> amount;
    EXPECT_EQ(amount, "1234");
    long fresh = -1;
    (*row)(4) >> fresh;
    // Field 4 has no entry in the record, so it reads as zero and not as the -1 set above.
    EXPECT_EQ(fresh, 0);
    fs->FreeTable(row);
}

TEST_F(TableRecordFileTest, MemoLongerThanTheFormatTakesIsRefusedAndNothingWritten)
{
    Define(AllTypesTable(AllTypes));
    // A memo's length is kept in two bytes, so 65535 is the most a record can state.
    std::string big(70000, 'z');
    AddAllTypesRow(AllTypes, 7, "Hello", 2.25, big);
    FileTEXT kind(RecordPath().c_str());
    File file(&kind);
    OpenNew(file);
    EXPECT_EQ(WriteRow(AllTypes, 7, file), 0);
    EXPECT_NE(TakeErrorText().find("at most 65535"), std::string::npos);
    // The size is still 0: the refusal comes before even the head is written, so no partial record
    // is left for a later read.
    EXPECT_EQ(file.pos(0, 0, 2), 0);
}

// Damaged record files: a clear error, nothing half read, and the position behind the last
// whole entry.
TEST(TableFileRecordTest, DamagedRecordsAreRefused)
{
    auto bytes = [](std::initializer_list<int> b) {
        std::string s;
        for (int x : b)
            s += char(x);
        return s;
    };
    // File set 30, table 40 and version 0, each in two bytes with the low byte first.
    const std::string head = bytes({30, 0, 40, 0, 0, 0});
    // Field 1 of type 97 with a length of 4 and the value 7, 10 bytes in all.
    const std::string field1 = bytes({1, 0, 97, 0, 4, 0, 7, 0, 0, 0});
    // The consumed count grows only by whole parts: 6 after the head, 16 after field 1, 18 after
    // the end mark. An entry that claims 200 bytes where 2 are left therefore leaves it at 6.
    struct Case {
        const char* name;
        std::string data;
        bool good;
        uint64_t consumed;
    } cases[] = {
        {"whole", head + field1 + bytes({0xFF, 0xFF}), true, 18},
        {"head cut off", head.substr(0, 4), false, 0},
        {"no end mark", head + field1, false, 16},
        {"entry cut off", head + field1 + bytes({2, 0, 90}), false, 16},
        {"value past the end", head + bytes({2, 0, 90, 0, 200, 0, 1, 2}), false, 6},
        {"memo length past the end", head + bytes({3, 0, 100, 0, 12, 0, 0xFF, 0xFF, 1}), false, 6},
        {"unknown type", head + bytes({3, 0, 17, 0, 1, 0, 0, 0xFF, 0xFF}), false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t at = 0;
        auto read = [&](void* buffer, size_t n) {
            // Compares with what is left instead of adding to the position, so a huge length
            // cannot wrap around. A read that does not fit copies nothing and leaves the position
            // alone.
            if (n > c.data.size() - at)
                return false;
            std::memcpy(buffer, c.data.data() + at, n);
            at += n;
            return true;
        };
        TableFileRecord::Record record;
        uint64_t consumed = 0;
        int rc = TableFileRecord::Decode(read, c.data.size(), record, consumed);
        EXPECT_EQ(rc == 0, c.good) << TakeErrorText();
        EXPECT_EQ(consumed, c.consumed);
        // Drops the error of a refused case, so that it is not reported as the next one's.
        FileManager::ClearError();
    }
}

}   // namespace
