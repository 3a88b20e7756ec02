// The console's own functions over a real table: usetable, list and showtableinfo (here with
// the portable listings in place of the loaded library), and a table of every field type as
// the current table.
#include "ConsoleContext.h"

#include "BrowseTestDatabase.h"
#include "StoreBrowseRecords.h"
#include "TableListing.h"

#include "DBParser.h"
#include "IOContext.h"
#include "Table.h"
#include "TableZugriff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps normal output and errors apart, so that a test can compare the output exactly and show the
// error text when a script fails.
class Recorder : public IOContext {
public:
    void Output(const char* text) override { written += text; }
    void OutputError(const char* text) override { errors += text; }
    std::string written, errors;
};

// Writes nothing when the layout cannot be read, so an unknown table shows up as missing output
// and not as an error.
void PortableShowTableInfo(long fileset, long table, EvalContext* context)
{
    TableLayout layout;
    if (ReadTableLayout(DataBase::GetFileset(fileset), table, layout))
        context->Output(TableInfoText(fileset, layout));
}
void PortableList(long first, long end, EvalContext* context)
{
    ListRecords(first, end, *context, nullptr);
}
// A flag outside the fixture, because Browse is a plain function with no object to record its call
// in.
bool g_browsed = false;
bool Browse(long, long)
{
    // The assignment is also the answer: it sets the flag and returns true, which the script
    // prints as 1.
    return g_browsed = true;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only three entries are filled in. The one for dBASE files keeps its default, which the
        // browsedbf call below relies on.
        ConsoleContext::Library library;
        library.showTableInfo = &PortableShowTableInfo;
        library.list = &PortableList;
        library.browse = &Browse;
        context = std::make_unique<ConsoleContext>("test", library);
        context->SetIOContext(&out);
        parser = std::make_unique<DBParser>(context.get());
    }
    // Runs a text as a script; the added quit line ends it. An answer of 1 does not mean that
    // nothing went wrong: the list call with a wrong argument below also gives 1, so a test for
    // errors has to look at out.errors.
    int Run(const std::string& text)
    {
        std::string script = text + "\nquit\n";
        parser->lexstringdo(script.data(), long(script.size()));
        int answer = parser->yyparse();
        parser->lexendstringdo();
        return answer;
    }

    // Members are destroyed from the last to the first: the parser goes before the context it
    // points to, the context before its output, and the database last.
    BrowseTestDatabase db;
    Recorder out;
    std::unique_ptr<ConsoleContext> context;
    std::unique_ptr<DBParser> parser;
};

TEST_F(Console, ListsARealTableOfEveryType)
{
    db.AddAllTypes(1, "one");
    int32_t key = 1;
    Table* row = db.fs->GetTable(40, &key);
    (*row)(10) << "a memo";
    ASSERT_EQ(row->save(), 0);
    db.fs->FreeTable(row);

    // The two usetable answers, 1 for table 40 and 0 for the undefined table 77, are printed
    // without a separator as "10". The failed call leaves table 40 current, as the listing after
    // it shows. The end of list(0, 1) is exclusive, so record 0 alone is listed.
    ASSERT_EQ(Run("print usetable(30, 40), usetable(30, 77)\nlist(0, 1)\nprint #2"), 1) << out.errors;
    const std::string hyphens(70, '-');
    std::string expected = "10\n";
    expected += hyphens + "\n0\n" + hyphens + "\n";
    // The number column is 5 wide, the type 10 and the name 25, right-aligned. The last line,
    // "one", is not part of the listing but the output of print #2, field 2 of the current record.
    expected += "32767 |        INT |                  MemoMark |0\n"
                "   1 |       LONG |                        Id |1\n"
                "   2 |     STRING |                      Text |one\n"
                "   3 |       CHAR |                      Char |65\n"
                "   4 |        INT |                       Int |-7\n"
                "   5 |      FLOAT |                     Float |2.5\n"
                "   6 |       DATE |                    Date16 |24.12.2026\n"
                "   7 |       DATE |                    Date32 |01.01.2027\n"
                "   8 |       TIME |                      Time |09:30\n"
                "   9 |     DOUBLE |                    Double |1234.5\n"
                "  10 |       MEMO |                      Memo |a memo\n"
                "  11 |       TEXT |                      Note |\n"
                "  12 |       CALC |                      Calc |\n"
                "one\n";
    EXPECT_EQ(out.written, expected);
}

TEST_F(Console, ShowTableInfoBrowseAndErrors)
{
    ASSERT_EQ(Run("showtableinfo(30, 41)"), 1) << out.errors;
    // The expected first line is 30 characters long with its line break, hence the substr length.
    EXPECT_EQ(out.written.substr(0, 30), "Fileset 30 Table 41 Version 0\n");
    EXPECT_NE(out.written.find("   1:    1    STRING  60     Code\n"), std::string::npos);
    ASSERT_EQ(Run("print browse(30, 40), browsedbf(\"x.dbf\")"), 1);
    EXPECT_TRUE(g_browsed);
    EXPECT_NE(out.written.find("10\n"), std::string::npos);   // no dBASE entry: 0
    // Drops earlier error texts, so that the search below can find only what the next script
    // reports.
    out.errors.clear();
    EXPECT_EQ(Run("list(\"a\", 2)"), 1);
    EXPECT_NE(out.errors.find("list: argument 1 must be a number"), std::string::npos) << out.errors;
}

}   // namespace
