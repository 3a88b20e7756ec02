// Compiled expressions: the byte form, its golden bytes, ReCompile and damaged input.
#include "CompileSymbolList.h"
#include "DBParser.h"
#include "EvalContextFunc.h"
#include "FileManager.h"
#include "ScriptTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace {

// A table of rows; the current row is chosen by the test.
class RowTable : public ScriptTable {
public:
    // Field id to value for each row. The values are shared so that a row can be copied into the
    // table; expressions themselves need Copy.
    std::vector<std::map<int32_t, std::shared_ptr<Ausdruck>>> rows;
    // Not checked in GetFieldValue, so it must be below rows.size() whenever an expression is
    // evaluated.
    size_t current = 0;
    // Hands out a copy, so the row keeps its value when the caller deletes the result. An unknown
    // field gives null and a reason in error.
    Ausdruck* GetFieldValue(int32_t fieldId, std::string& error) override
    {
        auto& row = rows[current];
        auto f = row.find(fieldId);
        if (f == row.end()) {
            error = "no such field";
            return nullptr;
        }
        return f->second->Copy();
    }
};

// Opened in binary mode so that no byte is changed as a line end. A missing file fails the test
// but still returns an empty vector, because ASSERT cannot be used in a function with a result.
std::vector<uint8_t> ReadBytes(const std::string& name)
{
    std::string path = TIDORA_TESTDATA;
    path += "/script/compiled/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The selection of the overlap check, built in code with the fixed operator codes:
// (#2 >= 36524) and (#2 < 36600).
std::unique_ptr<Ausdruck> OverlapSelection()
{
    // The range is half open: 36524 and 36599 are selected, 36600 is not.
    return std::make_unique<AusdruckOperator>(
        OP_AND, new AusdruckOperator(OP_GE, new AusdruckNumId(2), new AusdruckLong(36524)),
        new AusdruckOperator(OP_LT, new AusdruckNumId(2), new AusdruckLong(36600)));
}

TEST(ScriptCompile, GoldenBytesOfTheOverlapSelection)
{
    std::unique_ptr<Ausdruck> e = OverlapSelection();
    // The source text carries no brackets, because comparisons bind more tightly than and.
    EXPECT_EQ(e->GetSourceText(), "#2 >= 36524 and #2 < 36600");
    std::vector<uint8_t> bytes;
    CompileSymbolList symbols;
    ASSERT_EQ(e->Compile(bytes, symbols), 0);
    EXPECT_EQ(bytes, ReadBytes("overlap-select.bin"));
    EXPECT_EQ(symbols.WriteToMem(), ReadBytes("overlap-select.sym"));
    // Field numbers and whole numbers stand in the byte form itself, so this selection puts
    // nothing into the symbol list.
    EXPECT_EQ(symbols.GetCount(), 0u);
}

TEST(ScriptCompile, GoldenBytesWithNamesAndTexts)
{
    ScriptError error;
    // One expression that mixes a function, a field number, a text, a plain name, a sign, a
    // decimal number and both and and or, so that the golden bytes cover many node kinds.
    std::unique_ptr<Ausdruck> e =
        DBParser::ParseExpression("upper(#3) = \"MEIER\" or len(name) > 2 and -x < 1.5", error);
    ASSERT_NE(e, nullptr) << error.Text();
    std::vector<uint8_t> bytes;
    CompileSymbolList symbols;
    ASSERT_EQ(e->Compile(bytes, symbols), 0);
    EXPECT_EQ(bytes, ReadBytes("names-texts.bin"));
    EXPECT_EQ(symbols.WriteToMem(), ReadBytes("names-texts.sym"));
}

TEST(ScriptCompile, RecompiledExpressionBehavesTheSame)
{
    // In the fifth text the doubled quotes stand for the value "q" with its quotes, which is what
    // field 3 holds in rows with an even day.
    const char* texts[] = {
        "#2 >= 36524 and #2 < 36600",
        "upper(#3) = \"MEIER\" or #2 = 0",
        "left(#3, 2) + \"/\" + #2",
        "#4 * 2.5 - div(#2, 7)",
        "not (#2 <> 36550) or #3 = \"\"\"q\"\"\"",
        "date(1,1,2000) + 5",
        "empty()",
    };
    RowTable table;
    // The days lie on both sides of each limit: 36523 and 36524, 36599 and 36600. The 0 makes #2 =
    // 0 true once.
    for (int32_t day : {0, 36523, 36524, 36550, 36599, 36600, 40000}) {
        std::map<int32_t, std::shared_ptr<Ausdruck>> row;
        row[2] = std::make_shared<AusdruckLong>(day);
        // Odd days get Meier and even days "q", so 36523 meets the comparison with MEIER only
        // through upper.
        row[3] = std::make_shared<AusdruckString>(day % 2 ? "Meier" : "\"q\"");
        row[4] = std::make_shared<AusdruckDouble>(day / 3.0);
        table.rows.push_back(row);
    }
    EvalContextFunc context(nullptr, 10000);
    context.SetCurrentTable(&table);
    for (const char* text : texts) {
        ScriptError error;
        std::unique_ptr<Ausdruck> original = DBParser::ParseExpression(text, error);
        ASSERT_NE(original, nullptr) << text;
        std::vector<uint8_t> bytes;
        CompileSymbolList symbols;
        ASSERT_EQ(original->Compile(bytes, symbols), 0) << text;
        std::vector<uint8_t> memory = symbols.WriteToMem();

        // A new list filled only from the written bytes, so the rebuilt expression cannot lean on
        // anything left in the original list.
        CompileSymbolList received;
        ASSERT_EQ(received.ReadFromMem(memory.data(), static_cast<long>(memory.size())), 0);
        std::unique_ptr<Ausdruck> rebuilt(
            Ausdruck::ReCompile(bytes.data(), static_cast<long>(bytes.size()), &received, &context));
        ASSERT_NE(rebuilt, nullptr) << text;
        EXPECT_EQ(rebuilt->GetSourceText(), original->GetSourceText());
        // The table's own row index is the loop variable: moving it changes what #2 to #4 yield
        // for both expressions. It ends beyond the last row and is set back to 0 for the next
        // text.
        for (table.current = 0; table.current < table.rows.size(); ++table.current) {
            std::unique_ptr<Ausdruck> a(original->Evaluate(&context));
            std::unique_ptr<Ausdruck> b(rebuilt->Evaluate(&context));
            ASSERT_NE(a, nullptr) << text;
            ASSERT_NE(b, nullptr) << text;
            EXPECT_EQ(a->GetValueText(), b->GetValueText()) << text << " row " << table.current;
            // Not every text is a condition, so only agreement between the two is required, not a
            // particular answer.
            EXPECT_EQ(original->IsTrue(&context), rebuilt->IsTrue(&context));
        }
    }
}

TEST(ScriptCompile, DamagedBytesAreRefused)
{
    std::vector<uint8_t> golden = ReadBytes("names-texts.bin");
    std::vector<uint8_t> sym = ReadBytes("names-texts.sym");
    CompileSymbolList symbols;
    ASSERT_EQ(symbols.ReadFromMem(sym.data(), static_cast<long>(sym.size())), 0);
    EvalContextFunc context(nullptr, 10000);
    // Every shorter prefix and every longer block is refused with a reason in the slot.
    for (size_t n = 0; n < golden.size(); ++n) {
        // The slot is emptied each time, otherwise the reason left by a shorter prefix would
        // satisfy the check.
        FileManager::ClearError();
        EXPECT_EQ(Ausdruck::ReCompile(golden.data(), static_cast<long>(n), &symbols, &context), nullptr) << n;
        EXPECT_TRUE(FileManager::HasError()) << n;
    }
    std::vector<uint8_t> longer = golden;
    // A single surplus byte is enough: the block must be used up exactly.
    longer.push_back(0);
    EXPECT_EQ(Ausdruck::ReCompile(longer.data(), static_cast<long>(longer.size()), &symbols, &context), nullptr);
    // An unknown operator code, an unknown version, a symbol beyond the list.
    std::vector<uint8_t> op = {1, 9, 2, 1, 1, 0, 0, 0, 1, 2, 0, 0, 0};
    EXPECT_EQ(Ausdruck::ReCompile(op.data(), static_cast<long>(op.size()), &symbols, &context), nullptr);
    // Only this byte changes. With 2 the block is refused and with 6 it reads 1 = 2, which shows
    // that the operator code alone caused the refusal.
    op[2] = 6;
    std::unique_ptr<Ausdruck> ok(Ausdruck::ReCompile(op.data(), static_cast<long>(op.size()), &symbols, &context));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetSourceText(), "1 = 2");
    std::vector<uint8_t> version = {2, 1, 0, 0, 0, 0};
    EXPECT_EQ(Ausdruck::ReCompile(version.data(), 6, &symbols, &context), nullptr);
    // 0x40 is 64, far beyond the names in the list, and the reason checked below must mention that
    // number.
    std::vector<uint8_t> symbol = {1, 3, 0x40, 0};
    EXPECT_EQ(Ausdruck::ReCompile(symbol.data(), 4, &symbols, &context), nullptr);
    // Takes the most recent reason, so the block with the bad symbol has to be the last one tried
    // before this.
    auto reason = FileManager::TakeError();
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::string(reason->GetShortText()).find("symbol 64"), std::string::npos);
    // Nested without end: refused by depth, not by the stack.
    std::vector<uint8_t> deep = {1};
    for (int i = 0; i < 100000; ++i) {
        deep.push_back(9);
        deep.push_back(17);
    }
    EXPECT_EQ(Ausdruck::ReCompile(deep.data(), static_cast<long>(deep.size()), &symbols, &context), nullptr);
}

// A selection tests one expression per row: the limits of a restricted context count per
// evaluation, not across rows.
TEST(ScriptCompile, LimitsCountPerEvaluation)
{
    EvalContextFunc server(nullptr, 10000);
    // Even at one step a row, a running total would pass 50 long before row 200, so the loop
    // succeeds only if counting starts again for each evaluation.
    server.SetStepLimit(50);
    ScriptError error;
    std::unique_ptr<Ausdruck> e = DBParser::ParseExpression("len(upper(\"ab\")) = 2 and abs(-1) = 1", error);
    ASSERT_NE(e, nullptr);
    for (int row = 0; row < 200; ++row)
        ASSERT_EQ(e->IsTrue(&server), 1) << row << ": " << server.GetLastError().Text();
    server.RequestStop();
    // A stopped evaluation also answers 0, like a false condition; only the error code tells the
    // two apart.
    EXPECT_EQ(e->IsTrue(&server), 0);
    EXPECT_EQ(e->GetError(), SE_STOPPED);
}

TEST(ScriptCompile, SymbolListChecksItsLengths)
{
    CompileSymbolList list;
    // Add returns the index of the name. A repeated name gets its first index back, so it is
    // stored once.
    EXPECT_EQ(list.Add("name"), 0);
    EXPECT_EQ(list.Add("MEIER"), 1);
    EXPECT_EQ(list.Add("name"), 0);
    std::vector<uint8_t> mem = list.WriteToMem();
    // A count in two bytes, then a two-byte length before each text, low byte first: 2 + 2 + 4 + 2
    // + 5 = 15 bytes.
    EXPECT_EQ(mem, (std::vector<uint8_t>{2, 0, 4, 0, 'n', 'a', 'm', 'e', 5, 0, 'M', 'E', 'I', 'E', 'R'}));
    CompileSymbolList back;
    for (size_t n = 0; n < mem.size(); ++n)
        EXPECT_NE(back.ReadFromMem(mem.data(), static_cast<long>(n)), 0) << n;
    std::vector<uint8_t> extra = mem;
    extra.push_back(1);
    EXPECT_NE(back.ReadFromMem(extra.data(), static_cast<long>(extra.size())), 0);
    // After all these refused reads the list is still empty; no partly read names remain.
    EXPECT_EQ(back.GetCount(), 0u);
    ASSERT_EQ(back.ReadFromMem(mem.data(), static_cast<long>(mem.size())), 0);
    EXPECT_EQ(*back.Get(1), "MEIER");
    // Two names have the indexes 0 and 1, so 2 is the first beyond the list and yields null.
    EXPECT_EQ(back.Get(2), nullptr);
}

TEST(ScriptCompile, RestrictedContextRefusesOutsideFunctionsWhenRebuilding)
{
    ScriptError error;
    std::unique_ptr<Ausdruck> e = DBParser::ParseExpression("len(readfile(\"secret.txt\")) > 0", error);
    std::vector<uint8_t> bytes;
    CompileSymbolList symbols;
    // Compiling does not ask whether a function may be used; the restricted context decides when
    // the bytes are rebuilt.
    ASSERT_EQ(e->Compile(bytes, symbols), 0);
    EvalContextFunc server(nullptr, 10000);   // as the database server makes it
    ASSERT_TRUE(server.IsRestricted());
    FileManager::ClearError();
    EXPECT_EQ(Ausdruck::ReCompile(bytes.data(), static_cast<long>(bytes.size()), &symbols, &server), nullptr);
    auto reason = FileManager::TakeError();
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::string(reason->GetShortText()).find("not allowed"), std::string::npos);
    // Unknown functions and a missing context are refused too.
    std::unique_ptr<Ausdruck> unknown = DBParser::ParseExpression("nosuch(1)", error);
    // Both are emptied so that this block stands alone and its symbol numbers start at 0 again.
    bytes.clear();
    symbols.Clear();
    // An unknown function name still parses and compiles, since names are looked up only while
    // rebuilding.
    ASSERT_EQ(unknown->Compile(bytes, symbols), 0);
    EXPECT_EQ(Ausdruck::ReCompile(bytes.data(), static_cast<long>(bytes.size()), &symbols, &server), nullptr);
    EXPECT_EQ(Ausdruck::ReCompile(bytes.data(), static_cast<long>(bytes.size()), &symbols, nullptr), nullptr);
    // Objects have no compiled form.
    AusdruckObject object(nullptr);
    EXPECT_NE(object.Compile(bytes, symbols), 0);
}

}   // namespace
