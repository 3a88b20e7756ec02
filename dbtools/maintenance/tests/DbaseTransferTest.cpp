// dBASE export and import (todbase, fromdbase), reached by name: the bytes of every column
// type, the file as an independent reader (dbfread) sees it, files written by hand imported,
// round trips, and damaged files that import nothing.
#include "MendTestSupport.h"

#include "DbaseTransfer.h"
#include "FieldTypes.h"
#include "Select.h"
#include "Table.h"
#include "TableZugriff.h"
#include "TestData.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr long AllTypes = 40;
constexpr long Accounts = 50;

class DbaseTransferTest : public MendFixture {
protected:
    std::string DbfPath() { return dir + "/out.dbf"; }
    // Every row's fields but the memo fields, as text.
    std::map<long, std::string> AllTypesRows()
    {
        // Keyed by field 1. The bar after each value keeps neighbours apart: "1", "23" and "12",
        // "3" would otherwise compare equal.
        std::map<long, std::string> rows;
        ForEachRow(AllTypes, [&](Table& t) {
            long id = 0;
            t(1) >> id;
            std::string all;
            for (long f = 2; f <= 9; ++f) {
                std::string v;
                t(f) >> v;
                all += v + "|";
            }
            rows[id] = all;
        });
        return rows;
    }
};

// A dBASE III file made by hand: columns (name, type, length, decimals) and records (the flag
// byte and the columns' texts, each already as long as its column).
std::string HandMadeDbf(const std::vector<std::tuple<std::string, char, int, int>>& columns,
                        const std::vector<std::string>& records, long countInHeader = -1)
{
    std::string f;
    // Starts at 1 for the flag byte: columns of 5, 8 and 4 give a record length of 18.
    int recordLength = 1;
    for (const auto& c : columns)
        recordLength += std::get<2>(c);
    // The 32-byte file header, 32 bytes per column and the 0x0D end mark: three columns give 129.
    int headerLength = 32 + 32 * int(columns.size()) + 1;
    // A caller may pass a count that differs from the records given, which makes a file that
    // contradicts its own header.
    long count = countInHeader < 0 ? long(records.size()) : countInHeader;
    f += char(3);
    f += std::string("\x7e\x0c\x12", 3);
    // The count takes four bytes and the two lengths below two each, low byte first.
    for (int i = 0; i < 4; ++i)
        f += char((count >> (8 * i)) & 0xFF);
    f += char(headerLength & 0xFF);
    f += char(headerLength >> 8);
    f += char(recordLength & 0xFF);
    f += char(recordLength >> 8);
    // Fills the file header up to 32 bytes: 1 + 3 + 4 + 2 + 2 + 20.
    f += std::string(20, '\0');
    for (const auto& c : columns) {
        std::string d(32, '\0');
        // The name has the bytes before offset 11, where the type letter goes; a name of at most
        // 10 characters keeps a zero behind it.
        std::memcpy(d.data(), std::get<0>(c).data(), std::get<0>(c).size());
        d[11] = std::get<1>(c);
        d[16] = char(std::get<2>(c));
        d[17] = char(std::get<3>(c));
        f += d;
    }
    f += '\x0d';
    for (const std::string& r : records)
        f += r;
    f += '\x1a';
    return f;
}

// Compares the export byte for byte with a stored file, so any change in header, column order or
// number format shows. Only the three day bytes are taken from the clock.
TEST_F(DbaseTransferTest, GoldenBytesOfEveryColumnType)
{
    Define(AllTypesTable(AllTypes));
    AddAllTypesRow(AllTypes, 7, "Hello", 2.25, "memo");
    Library()->todbase(30, AllTypes, DbfPath().c_str());
    EXPECT_EQ(TakeErrorText(), "");
    std::vector<unsigned char> want = LoadHexFile("dbmend/alltypes.dbf.hex");
    std::string got = ReadFile(DbfPath());
    ASSERT_GT(got.size(), 4u);
    std::time_t now = std::time(nullptr);
    std::tm* t = std::localtime(&now);
    // tm_year already counts from 1900, as the header's year byte does; tm_mon counts from 0, so
    // the month needs one added.
    want[1] = (unsigned char)t->tm_year;   // the day the file was made
    want[2] = (unsigned char)(t->tm_mon + 1);
    want[3] = (unsigned char)t->tm_mday;
    EXPECT_EQ(std::vector<unsigned char>(got.begin(), got.end()), want);
}

#ifndef _WIN32
// What the independent reader makes of an exported file.
std::string DbfRead(const std::string& path)
{
    // Error output is merged into the text, so a failing script shows its message in the
    // comparison instead of leaving an empty string.
    std::string command = "/usr/bin/python3 " + TestDataFile("dbmend/dbfcheck.py") + " " + path + " 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Checks the export with code that shares nothing with the exporter. The expected text lists name,
// type, length and decimals of each column, then a line of dashes, then the rows. The memo field
// has no column there.
TEST_F(DbaseTransferTest, AnIndependentReaderReadsTheExport)
{
    Define(AllTypesTable(AllTypes));
    AddAllTypesRow(AllTypes, 7, "Hello", 2.25, "memo");
    // The text is given in single-byte characters, 0xFC and 0xDF, and the reader must return them
    // as ü and ß. The literal is split because a directly following "e" would be taken as another
    // hex digit of the escape.
    AddAllTypesRow(AllTypes, 8,
                   "Gr\xfc\xdf"
                   "e",
                   -1234567.5, "memo");
    AddAllTypesRow(AllTypes, 9, "", 1e300,
                   "memo");   // a number longer than its column keeps its value, in fewer digits
    Library()->todbase(30, AllTypes, DbfPath().c_str());
    EXPECT_EQ(DbfRead(DbfPath()), "Id        |N|15|0\n"
                                  "Text      |C|12|0\n"
                                  "Char      |N|3|0\n"
                                  "Int       |N|6|0\n"
                                  "Float     |N|15|2\n"
                                  "Date16    |C|11|0\n"
                                  "Date32    |C|19|0\n"
                                  "Time      |C|5|0\n"
                                  "Double    |N|15|2\n"
                                  "--\n"
                                  "7|'Hello'|200|-2|1.5|'08.07.2009'|'17.03.2023'|'10:00'|2.25\n"
                                  "8|'Grüße'|200|-2|1.5|'08.07.2009'|'17.03.2023'|'10:00'|-1234567.5\n"
                                  "9|''|200|-2|1.5|'08.07.2009'|'17.03.2023'|'10:00'|1e+300\n");
}
#endif

// Covers matching by name without regard to case, the flag byte, repeated keys and the update of
// an existing row in one import.
TEST_F(DbaseTransferTest, HandMadeFileImportsByColumnNameWhateverItsCase)
{
    Define(AccountTable(Accounts));
    AddAccount(Accounts, 2, 5, 9);   // a row that exists: its Group has no column and stays
    // Each record text must be exactly 1 + 5 + 8 + 4 = 18 characters: the flag, then ID, balance
    // and EXTRA padded with blanks.
    std::string file = HandMadeDbf({{"ID", 'N', 5, 0}, {"balance", 'N', 8, 0}, {"EXTRA", 'C', 4, 0}},
                                   {
                                       " 1    100     x   ",
                                       "*2    200     y   ",   // deleted in the file: imported all the same
                                       " 1    150     z   ",   // the same key again: the second record wins
                                   });
    WriteFile(DbfPath(), file);
    EXPECT_EQ(Library()->fromdbase(30, Accounts, DbfPath().c_str()), 0) << TakeErrorText();
    auto rows = ReadBalances(Accounts);
    // Row 1 ends with 150 from the third record; row 2 goes from 5 to 200 although its record
    // carries the deleted flag.
    EXPECT_EQ(rows, (std::map<long, long>{{1, 150}, {2, 200}}));
    // Group still being 9 shows that the import changed the existing row 2 and did not replace it
    // with a fresh one.
    long id = 2, group = 0;
    Table* t = fs->GetTable(Accounts, &id);
    (*t)(3) >> group;
    fs->FreeTable(t);
    EXPECT_EQ(group, 9);
}

TEST_F(DbaseTransferTest, ExportedTableImportsBackUnchanged)
{
    Define(AllTypesTable(AllTypes));
    AddAllTypesRow(AllTypes, 7, "Hello", 2.25, "memo");
    AddAllTypesRow(AllTypes, 8, "World", -3.5, "memo");
    // Taken before the rows are deleted, so that the final comparison can hold only if the import
    // brings both back. Memo values are outside it, as they are not exported.
    auto before = AllTypesRows();
    Library()->todbase(30, AllTypes, DbfPath().c_str());
    DeleteRow(AllTypes, 7);
    DeleteRow(AllTypes, 8);
    EXPECT_EQ(Library()->fromdbase(30, AllTypes, DbfPath().c_str()), 0) << TakeErrorText();
    EXPECT_EQ(AllTypesRows(), before);
}

// Each case must return an error code, leave an error text and keep the table at its one row.
TEST_F(DbaseTransferTest, DamagedFileImportsNothing)
{
    Define(AccountTable(Accounts));
    AddAccount(Accounts, 1, 10, 0);
    // In the first case the header counts 5 records but 2 follow. In the second, offset 10 is the
    // low byte of the record length, changed from 14 to 0x30, which is 48. The third is shorter
    // than a file header.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"fewer records than the header counts",
         HandMadeDbf({{"ID", 'N', 5, 0}, {"BALANCE", 'N', 8, 0}}, {" 2    200     ", " 3    300     "}, 5)},
        {"a record length that does not fit the columns",
         HandMadeDbf({{"ID", 'N', 5, 0}, {"BALANCE", 'N', 8, 0}}, {" 2    200     "}).replace(10, 1, "\x30")},
        {"not a dBASE file", "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(DbfPath(), c.bytes);
        EXPECT_NE(Library()->fromdbase(30, Accounts, DbfPath().c_str()), 0);
        EXPECT_NE(TakeErrorText(), "");
        // The first case holds whole records for ids 2 and 3 ahead of the missing ones; neither
        // may appear, so an import that stops midway with rows already stored fails here.
        EXPECT_EQ(ReadBalances(Accounts), (std::map<long, long>{{1, 10}}));
    }
}

// Needs no store, so it runs without the fixture. Each line of the table gives a field type and
// length, then the column letter, width and decimals expected: type 93 of 4 bytes becomes N, 15
// wide with 2 decimals.
TEST(DbaseColumnTest, TypeMapAndNames)
{
    struct Case {
        short type, length;
        char letter;
        int columnLength, decimals;
    } cases[] = {{90, 30, 'C', 30, 0}, {91, 1, 'N', 3, 0},  {92, 2, 'N', 6, 0},
                 {93, 4, 'N', 15, 2},  {94, 2, 'C', 11, 0}, {95, 4, 'C', 19, 0},
                 {96, 2, 'C', 5, 0},   {97, 4, 'N', 15, 0}, {98, 8, 'N', 15, 2}};
    for (const Case& c : cases) {
        DbaseTransfer::Column column;
        // Ends the test on a refusal, because the checks below would otherwise read a column that
        // was not filled in.
        ASSERT_TRUE(DbaseTransfer::ColumnOf(c.type, c.length, column)) << c.type;
        EXPECT_EQ(column.type, c.letter) << c.type;
        EXPECT_EQ(column.length, c.columnLength) << c.type;
        EXPECT_EQ(column.decimals, c.decimals) << c.type;
    }
    DbaseTransfer::Column none;
    // Types 99 to 101 are refused whatever the length, which is how the memo field drops out of an
    // export.
    for (short memo : {99, 100, 101})
        EXPECT_FALSE(DbaseTransfer::ColumnOf(memo, 12, none));
    // Names come out exactly 10 characters long with their case kept: short ones are padded with
    // blanks, long ones cut.
    EXPECT_EQ(DbaseTransfer::ColumnName("Id"), "Id        ");
    EXPECT_EQ(DbaseTransfer::ColumnName("AVeryLongFieldName"), "AVeryLongF");
}

}   // namespace
