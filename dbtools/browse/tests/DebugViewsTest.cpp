// The debugger dialogs' texts and actions on a real script context: symbol views, a
// variable's lines, typed expressions, "Set", watches and global breakpoints.
#include "DebugViews.h"

#include "DBParser.h"
#include "EvalContextFunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace debugviews;

class DebugViewsTest : public ::testing::Test {
protected:
    // Returns void because ASSERT needs it. A failed script leaves Run only, and the calling test
    // goes on.
    void Run(const std::string& text)
    {
        std::string script = text + "\nquit\n";
        parser.lexstringdo(script.data(), long(script.size()));
        ASSERT_EQ(parser.yyparse(), 1) << text;
        parser.lexendstringdo();
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The parser is given the context's address, so the context is declared first and destroyed
    // last.
    EvalContextFunc context{"", 100, ScriptRights::Full};
    DBParser parser{&context};
};

TEST_F(DebugViewsTest, SymbolViews)
{
    Run("a := 5\nlong := \"" + std::string(60, 'v') + "\"\nlocal none\nprocedure P(x)\nreturn x\nendprocedure");
    std::vector<std::string> variables = SymbolLines(context, Variables);
    EXPECT_TRUE(Has(variables, "a\t(5)"));
    EXPECT_TRUE(Has(variables, "long\t(" + std::string(40, 'v') + ")"));   // cut to 40
    // A declared variable without a value is listed with empty brackets.
    EXPECT_TRUE(Has(variables, "none\t()"));
    std::vector<std::string> functions = SymbolLines(context, Functions);
    // A procedure of the script has nothing behind the TAB, while a built-in function is marked as
    // internal.
    EXPECT_TRUE(Has(functions, "P\t"));
    EXPECT_TRUE(Has(functions, "left\t(internal)"));
    EXPECT_FALSE(Has(functions, "a\t"));
    std::vector<std::string> strings = SymbolLines(context, Strings);
    EXPECT_TRUE(
        std::any_of(strings.begin(), strings.end(), [](const std::string& s) { return s.rfind("a\t(", 0) == 0; }));
    for (const std::string& s : strings)
        EXPECT_EQ(s.find("\t(0)"), std::string::npos) << s;   // unused slots are not listed
}

TEST_F(DebugViewsTest, VariableLinesAndSet)
{
    Run("v := 1\nv[\"k\"] := 2\nv[3] := 4\nempty := empty()\nprocedure Q\nendprocedure");
    EXPECT_EQ(VariableLines(context, "v"),
              (std::vector<std::string>{"Content:\t1", "Procedure:\t-n.d.-", "[k]\t2", "[3]\t4"}));
    EXPECT_EQ(VariableLines(context, "empty")[0], "Content:\t-n.d.-");
    EXPECT_EQ(VariableLines(context, "missing"), std::vector<std::string>{"---Not defined---"});
    EXPECT_EQ(VariableLines(context, "Q").at(1), "Procedure:\tdefined");

    EXPECT_EQ(SetVariable(context, parser, "v", -1, "10 * 2"), "");
    EXPECT_EQ(VariableLines(context, "v")[0], "Content:\t20");
    EXPECT_EQ(SetVariable(context, parser, "v", 3, "\"four\""), "");   // line 3: the second element
    EXPECT_EQ(VariableLines(context, "v")[3], "[3]\tfour");
    EXPECT_EQ(SetVariable(context, parser, "v", 1, "v + 1"), "");
    EXPECT_EQ(VariableLines(context, "v")[0], "Content:\t21");
    EXPECT_EQ(SetVariable(context, parser, "v", 0, "1 +"), "Invalid expression!");
    // This text compiles and fails only when evaluated, so the message is a different one and is
    // checked just for not being empty.
    EXPECT_NE(SetVariable(context, parser, "v", 0, "1 / 0"), "");
    EXPECT_EQ(VariableLines(context, "v")[0], "Content:\t21");   // unchanged after both errors
}

TEST_F(DebugViewsTest, WatchesAndGlobalBreakpoints)
{
    Run("n := 3");
    std::unique_ptr<Ausdruck> watch = CompileTypedExpression(parser, "n * 2");
    ASSERT_TRUE(watch);
    // WatchLine evaluates at the time of the call and puts the result behind the expression's own
    // text.
    EXPECT_EQ(WatchLine(*watch, context), "n * 2=6");
    std::unique_ptr<Ausdruck> failing = CompileTypedExpression(parser, "undefined + 1");
    ASSERT_TRUE(failing);
    EXPECT_EQ(WatchLine(*failing, context), "undefined + 1=???");
    EXPECT_FALSE(CompileTypedExpression(parser, "n +"));
    EXPECT_EQ(parser.GetKeep(), 0);   // typed `eval` lines of the console still run

    AusdruckList list;
    EXPECT_FALSE(GlobalBreakpointHolds(list, &context));
    // The first entry cannot be evaluated and counts as not holding. It must not end the check
    // either: after n := 6 the list holds through its second entry, 6 > 5.
    list.AppendAusdruck(CompileTypedExpression(parser, "undefined > 1"));
    list.AppendAusdruck(CompileTypedExpression(parser, "n > 5"));
    EXPECT_FALSE(GlobalBreakpointHolds(list, &context));
    Run("n := 6");
    EXPECT_TRUE(GlobalBreakpointHolds(list, &context));
    // The second entry would hold for n = 6, but without a context nothing is evaluated and the
    // answer is false.
    EXPECT_FALSE(GlobalBreakpointHolds(list, nullptr));
}

TEST(DebugViews, LinesAreBounded)
{
    EXPECT_EQ(Bounded(std::string(5000, 'x')).size(), LineRoom);
    EvalContextFunc context("", 100, ScriptRights::Full);
    DBParser parser(&context);
    std::string script = "big := \"" + std::string(3000, 'b') + "\"\nquit\n";
    parser.lexstringdo(script.data(), long(script.size()));
    ASSERT_EQ(parser.yyparse(), 1);
    parser.lexendstringdo();
    // The limit counts the whole line, label and TAB included, and not just the value's 3000
    // characters.
    EXPECT_EQ(VariableLines(context, "big")[0].size(), LineRoom);
    std::unique_ptr<Ausdruck> watch = CompileTypedExpression(parser, "big + big");
    ASSERT_TRUE(watch);
    EXPECT_EQ(WatchLine(*watch, context).size(), LineRoom);
}

}   // namespace
