// The dBASE browse window's data side: field placement, edits, the deletion flag, appending,
// and files that do not open.
#include "DbfBrowseModel.h"

#include "BrowseTestDatabase.h"
#include "GridUser.h"

#include "File.h"
#include "FileDBASE.h"
#include "FileManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Byte 0 of a record is the deletion flag, so the first field starts at 1 and the next ones at 1 +
// 8 = 9 and 9 + 8 = 17.
TEST(DbfFields, PlacementByType)
{
    std::vector<FileDBASE::Descriptor> descriptors = {FileDBASE::MakeDescriptor("NAME", 'C', 8, 0),
                                                      FileDBASE::MakeDescriptor("AMOUNT", 'N', 8, 2),
                                                      FileDBASE::MakeDescriptor("BORN", 'D', 8, 0)};
    std::vector<DbfField> fields = DbfFieldsFromDescriptors(descriptors);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].offset, 1);
    EXPECT_EQ(fields[1].offset, 9);
    EXPECT_EQ(fields[2].offset, 17);
    EXPECT_EQ(DbfHeaderText(fields[0]), "NAME : CHAR[8]");
    EXPECT_EQ(DbfHeaderText(fields[1]), "AMOUNT : NUM[8]");
    EXPECT_EQ(DbfHeaderText(fields[2]), "BORN : NUM[8]");   // every type but "C" is NUM
    // The header "NAME : CHAR[8]" has 14 characters at 10 each, which gives 140 against 100 for
    // the field.
    EXPECT_EQ(DbfColumnWidth(fields[0]), 140);              // the header is wider than 10 * (8 + 2)
    FileDBASE::Descriptor wide = FileDBASE::MakeDescriptor("X", 'C', 30, 0);
    // Here the field wins: 10 * (30 + 2) = 320 against 120 for the 12 characters of "X :
    // CHAR[30]".
    EXPECT_EQ(DbfColumnWidth(DbfFieldsFromDescriptors({wide})[0]), 320);

    // Typed text is trimmed, cut to the field's length and padded with blanks: on the left for
    // type N, on the right for type C. So "42" becomes six blanks and 42, and "  ab  " becomes ab
    // and six blanks.
    struct Case {
        int field;
        std::string typed;
        std::string stored;
    } cases[] = {
        {1, "42", "      42"},           {0, "  ab  ", "ab      "}, {0, "", "        "},
        {0, "abcdefghijkl", "abcdefgh"},   // cut at the field's length
        {1, "123456789012", "12345678"},   // cut, never before the field
        {2, " 20261224 ", "20261224"},
    };
    for (const Case& c : cases) {
        // The fields end at byte 24, so 27 bytes leave two behind the last field. The '#' filling
        // makes a write outside the field visible.
        std::string record(27, '#');
        record[0] = ' ';
        PlaceDbfText(record.data(), fields[size_t(c.field)], c.typed);
        const DbfField& f = fields[size_t(c.field)];
        EXPECT_EQ(record.substr(size_t(f.offset), size_t(f.length)), c.stored) << c.typed;
        // Nothing outside the field changed.
        std::string outside = record.substr(0, size_t(f.offset)) + record.substr(size_t(f.offset + f.length));
        // The search starts at 1 because byte 0 was set to a blank above and is no '#'.
        EXPECT_EQ(outside.find_first_not_of('#', 1), std::string::npos) << c.typed;
        EXPECT_EQ(DbfCellText(record.data(), f), TrimBlanks(c.stored)) << c.typed;
    }
}

// A dBASE file written by the framework's FileDBASE with three records.
std::string MakeDbf(const std::string& folder)
{
    std::string path = folder + "/people.dbf";
    FileDBASE format(path.c_str());
    format.fields = {FileDBASE::MakeDescriptor("NAME", 'C', 8, 0), FileDBASE::MakeDescriptor("AMOUNT", 'N', 8, 0),
                     FileDBASE::MakeDescriptor("FLAG", 'L', 1, 0)};
    File file(&format);
    EXPECT_EQ(file.create(), 0);
    EXPECT_EQ(file.open(2, 1, 1), 0);
    // A record is 1 + 8 + 8 + 1 = 18 bytes: deletion flag, NAME, AMOUNT and FLAG. The star marks
    // bob as deleted.
    const char* records[] = {" alice          1T", "*bob            2F", " carol         33T"};
    for (long i = 0; i < 3; ++i) {
        // file[0] and file[1] select the place of the next transfer, with the record number in
        // file[1]. Both are set again before each write; ReadRecord does the same before its read.
        file[0] = 2;
        file[1] = i;
        file << records[i];
    }
    EXPECT_EQ(file.close(), 0);
    return path;
}

// Opens the file a second time with its own format object, so a test sees what the model has
// written and not what the grid shows. The result has exactly recordlength bytes, flag byte
// included.
std::string ReadRecord(const std::string& path, long record)
{
    FileDBASE format(path.c_str());
    File file(&format);
    EXPECT_EQ(file.open(0, 1, 1), 0);
    // recordlength is used only after open, since the format was made from nothing but a path. The
    // extra byte is cut off again by the resize below.
    std::string buffer(size_t(format.recordlength) + 1, '\0');
    file[0] = 2;
    file[1] = record;
    file >> buffer.data();
    file.close();
    buffer.resize(size_t(format.recordlength));
    return buffer;
}

// Takes the count from a fresh opening, independent of model.Count().
long RecordCount(const std::string& path)
{
    FileDBASE format(path.c_str());
    File file(&format);
    EXPECT_EQ(file.open(0, 1, 1), 0);
    long n = format.recordcount;
    file.close();
    return n;
}

class DbfBrowse : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = ScratchFolder("tabscope_dbf");
        path = MakeDbf(folder);
        std::string error;
        // ASSERT leaves SetUp here, so Fill does not run on a model without a file.
        ASSERT_EQ(model.Open(path, error), 0) << error;
        model.Fill();
    }
    void TearDown() override
    {
        // The file has to be closed before its folder goes, since Windows does not delete an open
        // file. Tests that closed the model themselves get here with a closed one, so Close must
        // accept a second call.
        model.Close();
        std::filesystem::remove_all(folder);
    }
    std::string Cell(int column, int row) { return user.Cell(column, row); }
    int Edit(int column, int row, const std::string& text) { return user.Edit(column, row, text); }
    void Reopen()
    {
        model.Close();
        // Empties the grid, so that Cell finds no old text and has to ask the model, which reads
        // the file again.
        grid.model = GridModel();
        std::string error;
        ASSERT_EQ(model.Open(path, error), 0) << error;
        model.Fill();
    }

    std::string folder, path;
    // The model refers to the grid and the user to both, so this order of declaration matters.
    GridModelBrowseGrid grid;
    DbfBrowseModel model{grid};
    GridUser<DbfBrowseModel> user{model, grid};
};

TEST_F(DbfBrowse, ShowsHeadersAndTrimmedFields)
{
    // Five columns are the row number, the deletion mark and three fields; five rows are the
    // header, three records and the new row.
    EXPECT_EQ(grid.model.Columns(), 5);
    EXPECT_EQ(grid.model.Rows(), 5);
    EXPECT_EQ(grid.GetText(1, 0), "Del");
    EXPECT_EQ(grid.GetText(2, 0), "NAME : CHAR[8]");
    EXPECT_EQ(grid.GetText(3, 0), "AMOUNT : NUM[8]");
    EXPECT_EQ(grid.GetText(4, 0), "FLAG : NUM[1]");
    EXPECT_EQ(Cell(0, 1), "1");
    EXPECT_EQ(Cell(0, 4), "New");
    EXPECT_EQ(Cell(2, 1), "alice");
    EXPECT_EQ(Cell(3, 3), "33");
    // A mark cell holds the byte 1 followed by a blank, or by X for a deleted record.
    EXPECT_EQ(Cell(1, 1), "\x01 ");
    EXPECT_EQ(Cell(1, 2), "\x01X");
    EXPECT_EQ(Cell(2, 4), "");
    EXPECT_EQ(Cell(1, 4), "\x01 ");
    EXPECT_EQ(model.MayEdit(1, 4), 0);
}

TEST_F(DbfBrowse, EditsAreWrittenAlignedByType)
{
    // Grid row 1 is record 0 and column 3 is the second field, because the header row and the two
    // leading columns come first.
    EXPECT_EQ(Edit(3, 1, "42"), 1);
    EXPECT_EQ(Edit(2, 3, "  ab  "), 1);
    EXPECT_EQ(Edit(2, 1, "a name far too long"), 1);
    // "a name far too long" is cut to its first 8 characters, and 42 is moved to the right end of
    // its field.
    EXPECT_EQ(ReadRecord(path, 0), " a name f      42T");
    EXPECT_EQ(ReadRecord(path, 2), " ab            33T");
    // The deletion flag: X marks, anything else restores; a deleted record can be edited.
    EXPECT_EQ(Edit(1, 1, "\x01X"), 1);
    EXPECT_EQ(ReadRecord(path, 0)[0], '*');
    EXPECT_EQ(Edit(1, 2, "\x01 "), 1);
    EXPECT_EQ(ReadRecord(path, 1)[0], ' ');
    // Row 1 is marked as deleted by now; the edit must change the amount and leave the star in
    // place.
    EXPECT_EQ(Edit(3, 1, "7"), 1);
    EXPECT_EQ(ReadRecord(path, 0), "*a name f       7T");
    EXPECT_EQ(RecordCount(path), 3);
}

TEST_F(DbfBrowse, AppendsTheNewRowOnlyWithText)
{
    model.LeaveRow(4);   // entered and left without typing: nothing appended
    EXPECT_EQ(RecordCount(path), 3);
    EXPECT_EQ(model.Count(), 3);

    EXPECT_EQ(Edit(2, 4, "dave"), 1);
    EXPECT_EQ(Edit(3, 4, "5"), 1);
    // The mark goes straight into the grid, as MayEdit refuses this cell in the new row. LeaveRow
    // takes it from there, and the record is appended with a star.
    grid.SetText(1, 4, "\x01X");
    model.LeaveRow(4);
    EXPECT_EQ(model.Count(), 4);
    EXPECT_EQ(Cell(0, 4), "4");
    EXPECT_EQ(Cell(0, 5), "New");
    // The cursor moves on to the new empty row, which is now row 5, so that the next record can be
    // typed at once.
    EXPECT_EQ(grid.model.CursorRow(), 5);
    model.Close();
    EXPECT_EQ(RecordCount(path), 4);
    // FLAG was not typed and stays blank.
    EXPECT_EQ(ReadRecord(path, 3), "*dave           5 ");
    Reopen();
    EXPECT_EQ(Cell(2, 4), "dave");
    EXPECT_EQ(Cell(1, 4), "\x01X");
}

// What the dBASE reader of Debian's python3-dbfread (an independent implementation) reads
// from the file: the present records, then the deleted ones.
std::string ReadWithDbfread(const std::string& path)
{
#ifdef _WIN32
    return std::string();
#else
    // The Python code stands in single quotes for the shell and so uses double quotes itself. 2>&1
    // puts an error message into the answer, which then does not begin with the expected record
    // and makes the test skip.
    std::string command =
        "/usr/bin/python3 -c 'import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding=\"latin-1\", load=True)\n"
        "print(\" | \".join(\"%s %s %s\" % (r[\"NAME\"], r[\"AMOUNT\"], r[\"FLAG\"]) for r in t.records))\n"
        "print(\" | \".join(\"%s %s %s\" % (r[\"NAME\"], r[\"AMOUNT\"], r[\"FLAG\"]) for r in t.deleted))' '" +
        path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::string();
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
#endif
}

TEST_F(DbfBrowse, AnIndependentReaderReadsTheWrittenFile)
{
    // Reads the unedited file first, to learn whether the reader works here. The empty answer on
    // Windows or after a failed popen skips the test too.
    if (ReadWithDbfread(path).rfind("alice 1 True", 0) != 0)
        GTEST_SKIP() << "python3-dbfread is not installed";
    EXPECT_EQ(Edit(3, 1, "42"), 1);
    EXPECT_EQ(Edit(2, 3, "  ab  "), 1);
    EXPECT_EQ(Edit(1, 2, "\x01 "), 1);   // bob is present again
    EXPECT_EQ(Edit(1, 3, "\x01X"), 1);   // ab is deleted
    EXPECT_EQ(Edit(2, 4, "eve"), 1);
    EXPECT_EQ(Edit(3, 4, "7"), 1);
    model.LeaveRow(4);
    model.Close();
    // The first line holds the present records, the second the deleted ones. The reader turns T
    // and F into True and False, and eve's blank FLAG into None.
    EXPECT_EQ(ReadWithDbfread(path), "alice 42 True | bob 2 False | eve 7 None\nab 33 True\n");
}

TEST(DbfBrowseOpen, FilesThatAreNotDbaseOpenNothing)
{
    std::string folder = ScratchFolder("tabscope_dbfbad");
    GridModelBrowseGrid grid;
    DbfBrowseModel model(grid);
    std::string error;
    EXPECT_NE(model.Open(folder + "/missing.dbf", error), 0);
    EXPECT_FALSE(error.empty());
    {
        // The stream lives in its own block, so the text is written and the file closed before the
        // model opens it.
        std::ofstream junk(folder + "/junk.dbf", std::ios::binary);
        junk << "this is not a dBASE file at all, only some text";
    }
    // Without this the message of the first failure would satisfy the check after the second.
    error.clear();
    EXPECT_NE(model.Open(folder + "/junk.dbf", error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(FileManager::ep, nullptr);   // the error was taken from the slot
    std::filesystem::remove_all(folder);
}

}   // namespace
