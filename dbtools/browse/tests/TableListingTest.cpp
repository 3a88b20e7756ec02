// The table listings: type names, the layout text of a table read from the database with the
// names from its field dictionary, and the record text of a context's current table.
#include "TableListing.h"

#include "BrowseTestDatabase.h"
#include "StoreBrowseRecords.h"

#include "Ausdruck.h"
#include "EvalContext.h"
#include "IOContext.h"
#include "ScriptTable.h"
#include "XDatum.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the three parts of the listing code: the name lookup for a field type, the layout text of
// a table, and the record text written to a context's IOContext. The layout tests fill a
// TableLayout from the test database or by hand and compare the text TableInfoText makes of it.
// The record test feeds ListRecords from a fake current table and gathers the output in a
// recorder, so the whole text can be compared with one expected string. That text must match to
// the blank, since columns are padded and long names cut.
TEST(TableListing, FieldTypeNames)
{
    // Indexed by type - 90, so the order is the numbering: 94 and 95 both read DATE, and 101 - 90
    // = 11 picks TEXT.
    const char* expected[] = {"STRING", "CHAR", "INT",    "FLOAT", "DATE", "DATE",
                              "TIME",   "LONG", "DOUBLE", "CALC",  "MEMO", "TEXT"};
    for (int type = 90; type <= 101; ++type)
        EXPECT_STREQ(FieldTypeName(type), expected[type - 90]) << type;
    // The numbers just outside 90 to 101 give an empty string and not a null pointer; EXPECT_STREQ
    // would tell the two apart.
    EXPECT_STREQ(FieldTypeName(89), "");
    EXPECT_STREQ(FieldTypeName(102), "");
    EXPECT_STREQ(FieldTypeName(-1), "");
}

// The record length is the sum of the Laenge column: 2+4+12+1+2+4+2+4+2+8+12+12+12 = 77. Each
// secondary index has a line of its own, with its field ids in index order.
const char* const AllTypesLayout = "Fileset 30 Table 40 Version 0\n"
                                   "No.   Id    Type   Laenge  Bezeichnung\n"
                                   "---------------------------------------------------------\n"
                                   "   1: 32767       INT   2     MemoMark\n"
                                   "   2:    1      LONG   4     Id\n"
                                   "   3:    2    STRING  12     Text\n"
                                   "   4:    3      CHAR   1     Char\n"
                                   "   5:    4       INT   2     Int\n"
                                   "   6:    5     FLOAT   4     Float\n"
                                   "   7:    6      DATE   2     Date16\n"
                                   "   8:    7      DATE   4     Date32\n"
                                   "   9:    8      TIME   2     Time\n"
                                   "  10:    9    DOUBLE   8     Double\n"
                                   "  11:   10      MEMO  12     Memo\n"
                                   "  12:   11      TEXT  12     Note\n"
                                   "  13:   12      CALC  12     Calc\n"
                                   "---------------------------------------------------------\n"
                                   "Recordlaenge: 77\n"
                                   "Primary: 1 \n"
                                   "Secondary: 7 8 \n"
                                   "Secondary: 2 \n";

TEST(TableListing, LayoutOfATableOfEveryType)
{
    BrowseTestDatabase db;
    TableLayout layout;
    ASSERT_TRUE(ReadTableLayout(db.fs, 40, layout));
    EXPECT_EQ(TableInfoText(30, layout), AllTypesLayout);

    // The same layout object is read into again, so the second read must replace the fields and
    // indexes of table 40, not add to them. The lengths give 60 + 4 = 64.
    ASSERT_TRUE(ReadTableLayout(db.fs, 41, layout));
    EXPECT_EQ(TableInfoText(30, layout),
              "Fileset 30 Table 41 Version 0\n"
              "No.   Id    Type   Laenge  Bezeichnung\n"
              "---------------------------------------------------------\n"
              "   1:    1    STRING  60     Code\n"
              "   2:    2      LONG   4     Amount\n"
              "---------------------------------------------------------\n"
              "Recordlaenge: 64\n"
              "Primary: 1 \n");   // no secondary index: no "Secondary: " line

    EXPECT_FALSE(ReadTableLayout(db.fs, 77, layout));
}

TEST(TableListing, EdgesOfTheLayoutText)
{
    // With no fields the two rules follow each other directly, and the primary line still shows id
    // 3 although no field has it.
    TableLayout empty;
    empty.table = 5;
    empty.recordLength = 0;
    empty.primary = {3};
    EXPECT_EQ(TableInfoText(30, empty), "Fileset 30 Table 5 Version 0\n"
                                        "No.   Id    Type   Laenge  Bezeichnung\n"
                                        "---------------------------------------------------------\n"
                                        "---------------------------------------------------------\n"
                                        "Recordlaenge: 0\n"
                                        "Primary: 3 \n");

    TableLayout odd;
    odd.table = 6;
    LayoutField unnamed;   // a field without a dictionary row and of an unknown type
    unnamed.id = 4;
    unnamed.type = 120;
    unnamed.length = 3;
    LayoutField longName;
    longName.id = 5;
    longName.type = 97;
    longName.length = 4;
    longName.name = std::string(60, 'n');
    odd.fields = {unnamed, longName};
    std::string text = TableInfoText(30, odd);
    // The unknown type leaves its column blank but keeps its width, so the length 3 stays in
    // place; the missing name adds nothing after the padding.
    EXPECT_NE(text.find("   1:    4             3     \n"), std::string::npos) << text;
    // The line break right after 47 letters shows that the name of 60 was cut there.
    EXPECT_NE(text.find("   2:    5      LONG   4     " + std::string(47, 'n') + "\n"), std::string::npos) << text;
}

// A current table of every field type with two records.
class FixtureTable : public ScriptTable {
public:
    // Answers for record 0 whatever record is being listed. The "text 2" expected for the second
    // record can therefore only come through GetRecordFieldValue.
    Ausdruck* GetFieldValue(int32_t fieldId, std::string& error) override
    {
        return GetRecordFieldValue(0, fieldId, error);
    }
    // Makes a new value object on each call, built from the one-based number k. Field 9 is
    // described in fields but has no case here, so it takes the error path, and the listing must
    // show it with an empty value.
    Ausdruck* GetRecordFieldValue(long record, int32_t fieldId, std::string& error) override
    {
        long k = record + 1;
        switch (fieldId) {
        case 1: return new AusdruckLong(int32_t(k));
        case 2: return new AusdruckString("text " + std::to_string(k));
        case 3: return new AusdruckLong(65);
        case 5: return new AusdruckDouble(2.5);
        // Record 0 gets a real date; record 1 gets 0, which the listing shows as empty text.
        case 6: return new AusdruckDatum(k == 1 ? XDatum(24, 12, 2026).GetValue() : 0);
        case 7: return new AusdruckDatum(XDatum(1, 1, 2027).GetValue());
        // 9 * 60 + 30 is 570, so the stored number is one above the minutes of the time shown.
        case 8: return new AusdruckLong(571);   // 09:30
        case 10: return new AusdruckString(std::string(120, 'm'));
        default: error = "no such field"; return nullptr;
        }
    }
    int GetFieldCount() const override { return int(fields.size()); }
    // Positions count from 0 and are not field ids: id 4 is left out, so position 3 is field 5. A
    // position out of range gives -1 and leaves info untouched.
    int GetFieldInfo(int position, ScriptFieldInfo& info) const override
    {
        if (position < 0 || size_t(position) >= fields.size())
            return -1;
        info = fields[size_t(position)];
        return 0;
    }

    std::vector<ScriptFieldInfo> fields = {
        {1, 97, 4, "Id"},    {2, 90, 12, "Text"},  {3, 91, 1, "Char"},
        {5, 93, 4, "Float"}, {6, 94, 2, "Date16"}, {7, 95, 4, "Date32"},
        {8, 96, 2, "Time"},  {9, 98, 8, "Double"}, {10, 100, 12, std::string(40, 'L')},
    };
};

// Joins all output into one string, so the comparison does not depend on how the listing splits
// its text into calls.
class Recorder : public IOContext {
public:
    void Output(const char* text) override { written += text; }
    std::string written;
};

// A global, because the idle callback is a plain function and can carry no state of its own.
int g_idles = 0;
void CountIdle()
{
    ++g_idles;
}

const char* const Hyphens = "----------------------------------------------------------------------\n";

// Builds the expected text for the zero-based record r: the heading shows r, the values r + 1. The
// name of 40 letters is cut to 31, which is still wider than the padded column, while the memo
// value of 120 letters is written whole.
std::string RecordText(long r, const std::string& d16)
{
    std::string k = std::to_string(r + 1);
    return std::string(Hyphens) + std::to_string(r) + "\n" + Hyphens +
           "   1 |       LONG |                        Id |" + k +
           "\n"
           "   2 |     STRING |                      Text |text " +
           k +
           "\n"
           "   3 |       CHAR |                      Char |65\n"
           "   5 |      FLOAT |                     Float |2.5\n"
           "   6 |       DATE |                    Date16 |" +
           d16 +
           "\n"
           "   7 |       DATE |                    Date32 |01.01.2027\n"
           "   8 |       TIME |                      Time |09:30\n"
           "   9 |     DOUBLE |                    Double |\n"
           "  10 |       MEMO | " +
           std::string(31, 'L') + " |" + std::string(120, 'm') + "\n";
}

TEST(TableListing, RecordsOfTheCurrentTable)
{
    EvalContext context;
    Recorder out;
    context.SetIOContext(&out);
    FixtureTable table;
    context.SetCurrentTable(&table);
    g_idles = 0;
    // The end is exclusive: 0 to 2 lists records 0 and 1.
    ListRecords(0, 2, context, &CountIdle);
    EXPECT_EQ(out.written, RecordText(0, "24.12.2026") + RecordText(1, ""));
    // 9 fields times 2 records; the field without a value counts too.
    EXPECT_EQ(g_idles, 18);   // after every field

    out.written.clear();
    ListRecords(3, 3, context, &CountIdle);   // first equal to end: nothing at all
    ListRecords(4, 3, context, nullptr);
    EXPECT_EQ(out.written, "");

    // Without a current table the listing writes nothing, even with an output set.
    context.SetCurrentTable(nullptr);
    ListRecords(0, 5, context, nullptr);
    EXPECT_EQ(out.written, "");
    // The recorder is destroyed before the context, which was declared first, so the context must
    // let go of it here.
    context.SetIOContext(nullptr);
}

}   // namespace
