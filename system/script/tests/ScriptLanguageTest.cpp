// The language: statements, expressions, values, procedures, errors with their places.
#include "ScriptTestHost.h"

#include "AusdruckList.h"
#include "String.h"

#include <gtest/gtest.h>

namespace {

// One script and the exact text it must print. The items of one print follow each other without a
// gap and end with a single newline, so expected digits can belong to several values.
struct OutputCase {
    const char* script;
    const char* output;
};

TEST(ScriptLanguage, ProgramsPrintWhatTheyShould)
{
    // Some rows read oddly because values run together: "3-13" is 3, -1 and 3, and "240" is
    // positions 2 and 4, counted from 1, then 0 for not found. In the while row the sum stops at
    // 1+2+3+4+5+6=21 because break comes before 7 is added. Text behind quit is not parsed, so the
    // @@@ there raises no error.
    const OutputCase cases[] = {
        {"print 1+2*3", "7\n"},
        {"print (1+2)*3, \" \", -2*-3, \" \", 7/2, \" \", 7%3, \" \", 7.0/2", "9 6 3 1 3.5\n"},
        {"print div(7,2), mod(-7,2), div(7.9,2)", "3-13\n"},
        {"print 2147483647+1", "-2147483648\n"},
        {"print 3000000000", "3000000000\n"},
        {"print \"Tidora\"+7, \"|\", \"say \"\"hi\"\"\"", "Tidora7|say \"hi\"\n"},
        {"print left(\"Tidora12\",6), mid(\"Tidora12\",7), right(\"abc\",2), len(\"abc\"), mid(\"abc\",5)",
         "Tidora12bc3\n"},
        {"print instr(\"a,b,c\",\",\"), instr(\"a,b,c\",\",\",3), instr(\"abc\",\"x\")", "240\n"},
        {"print upper(\"MixEd\"), lower(\"MixEd\"), \"[\"+trim(\"  x  \")+\"]\", val(\" -42x\"), val(\"2.5\")+1",
         "MIXEDmixed[x]-423.5\n"},
        {"print chr(65), asc(\"a\"), str(12)+str(3)", "A97123\n"},
        {"print 1<2, 2<=1, \"a\"<\"b\", \"b\">=\"b\", 1=1.0, \"1\"=1, 3<>4", "1011101\n"},
        {"print 0 and undefinedvariable, 1 or undefinedvariable, not 0, not \"x\"", "0110\n"},
        {"print date(3,5,2024), \" \", date(3,5,2024)+1, \" \", date(1,3,2024)-date(1,2,2024)",
         "03.05.2024 04.05.2024 29\n"},
        {"print day(date(29,2,2024)), month(date(29,2,2024)), year(date(29,2,2024)), date(30,2,2024)", "2922024\n"},
        {"x:=5\nif x>3 then\nprint \"big\"\nelseif x>1 then\nprint \"mid\"\nelse\nprint \"small\"\nendif", "big\n"},
        {"x:=2\nif x>3 then print \"big\" elseif x>1 then print \"mid\" endif", "mid\n"},
        {"i:=0\ns:=0\nwhile i<10 do\ni:=i+1\nif i=7 then\nbreak\nendif\ns:=s+i\nendwhile\nprint s, \" \", i", "21 7\n"},
        {"a[1]:=\"one\"\na[\"k\"]:=2\na[1]:=\"uno\"\nprint a[1], a[\"k\"], a[1.0]", "uno2uno\n"},
        {"procedure Fact(n)\nif n<=1 then\nreturn 1\nendif\nreturn n*Fact(n-1)\nendprocedure\nprint Fact(10)",
         "3628800\n"},
        {"procedure Set(v)\nlocal t\nt:=v\ng:=v*2\nendprocedure\ncall Set,4\nprint g, exists(\"t\"), exists(\"g\")",
         "801\n"},
        {"procedure P\nprint \"in\"\nendprocedure\ncall P\ncall P()\nP()", "in\nin\nin\n"},
        {"try\nx:=1/0\nprint \"not here\"\ncatch\nprint errortext()\nendtry",
         "Error in line 2, position 5: Division by zero\n"},
        {"try\ncall error,\"mine\"\ncatch\nprint \"caught\"\nendtry", "caught\n"},
        {"print \"a\"\nquit\nprint \"b\"\n@@@ not read", "a\n"},
        {"if 1 then\nprint \"x\"\nquit\nendif\nprint \"y\"", "x\n"},
        {"eval 6*7\neval \"t\"\neval empty()", "42\nt\n\n"},
        {"print cmdline()", "test.exe /x\n"},
        {"// comment\nx := 1 ; y := 2 // trailing\nprint x+y", "3\n"},
        {"x:=1\nx:=empty()\nprint exists(\"x\")", "0\n"},
        {"PRINT 1\nIf 1 Then Print 2 EndIf", "1\n2\n"},
    };
    for (const auto& c : cases) {
        // A new host for each script keeps variables and procedures of one row from changing the
        // result of the next.
        ScriptHost host;
        EXPECT_EQ(host.Run(c.script), 1) << c.script;
        EXPECT_EQ(host.io.output, c.output) << c.script;
        EXPECT_TRUE(host.io.errors.empty()) << c.script << ": " << (host.io.errors.empty() ? "" : host.io.errors[0]);
    }
}

// The answer separates the two kinds of failure: 0 when the text did not parse, 1 when it parsed
// and a statement failed while running. Line and column count from 1.
struct ErrorCase {
    const char* script;
    int answer;   // yyparse
    int code;
    int line;
    int column;
};

TEST(ScriptLanguage, ErrorsCarryLineAndPosition)
{
    // A failing operator is reported at its own sign: in "  b:=a/0" two blanks, b, := and a fill
    // six columns, so the division stands at 7. Something missing is reported just behind the last
    // character, as in "x:=(((((1", which has nine characters and fails at 10. An error in a
    // procedure body carries the place in the body, not that of the call.
    const ErrorCase cases[] = {
        {"x:=1\nprint y\n", 1, SE_UNDEFINED, 2, 7},
        {"a:=1\n  b:=a/0", 1, SE_DIVISION, 2, 7},
        {"if 1 then\nx:=\nendif", 0, SE_SYNTAX, 2, 4},
        {"print \"abc", 0, SE_SYNTAX, 1, 7},
        {"x:=1 @", 0, SE_SYNTAX, 1, 6},
        {"call nothing", 1, SE_NO_FUNCTION, 1, 1},
        {"procedure p\n  x:=1/0\nendprocedure\ncall p", 1, SE_DIVISION, 2, 7},
        {"endif", 0, SE_SYNTAX, 1, 1},
        {"x:=left(\"a\")", 1, SE_ARGUMENTS, 1, 4},
        {"while 1\nprint 1", 0, SE_SYNTAX, 2, 8},
        {"break", 0, SE_SYNTAX, 1, 1},
        {"x:=\"a\"-1", 1, SE_TYPE, 1, 7},
        {"x:=1 2", 0, SE_SYNTAX, 1, 6},
        {"procedure left\nendprocedure", 1, SE_NO_FUNCTION, 1, 1},
        {"x:=(((((1", 0, SE_SYNTAX, 1, 10},
        {"x:=12abc", 0, SE_SYNTAX, 1, 4},
    };
    for (const auto& c : cases) {
        ScriptHost host;
        EXPECT_EQ(host.Run(c.script), c.answer) << c.script;
        const ScriptError& e = host.context.GetLastError();
        EXPECT_EQ(e.code, c.code) << c.script << ": " << e.Text();
        EXPECT_EQ(e.line, c.line) << c.script << ": " << e.Text();
        EXPECT_EQ(e.column, c.column) << c.script << ": " << e.Text();
        // One failure gives one report, also when it passes through a procedure call on its way
        // out.
        ASSERT_EQ(host.io.errors.size(), 1u) << c.script;
        EXPECT_EQ(host.io.errors[0], e.Text());
    }
    ScriptHost host;
    host.Run("a:=1\n  b:=a/0");
    EXPECT_EQ(host.io.errors[0], "Error in line 2, position 7: Division by zero");
}

TEST(ScriptLanguage, SyntaxErrorRunsNothing)
{
    ScriptHost host;
    // The open parenthesis is in the last line, yet the valid lines before it have no effect
    // either, because the text is parsed as a whole before its first statement runs.
    EXPECT_EQ(host.Run("x:=1\nprint \"ran\"\ny:=(\n"), 0);
    EXPECT_EQ(host.io.output, "");
    EXPECT_EQ(host.context.GetVariable("x"), nullptr);
    EXPECT_EQ(host.parser.GetLastError().line, 3);
}

TEST(ScriptLanguage, RunTimeErrorStopsTheText)
{
    ScriptHost host;
    EXPECT_EQ(host.Run("x:=1\ny:=nothing\nx:=2"), 1);
    EXPECT_EQ(host.Long("x"), 1);
    // yyparse answers 1 for this failed run too, so a caller needs GetLastResult to tell it from
    // one that ended well.
    EXPECT_EQ(host.parser.GetLastResult(), EXEC_ERROR);
    // The context works on with the next text.
    EXPECT_EQ(host.Run("x:=3"), 1);
    EXPECT_EQ(host.Long("x"), 3);
    // A new run clears the error of the last one, while variables stay.
    EXPECT_FALSE(host.context.GetLastError().IsSet());
}

TEST(ScriptLanguage, ExitAnswersTwoAndQuitInsideProcedureEndsTheScript)
{
    ScriptHost host;
    // The answer 2 lets a caller tell exit from quit, which answers 1; the console loop ends on
    // exit.
    EXPECT_EQ(host.Run("print 1\nexit\nprint 2"), 2);
    EXPECT_EQ(host.io.output, "1\n");
    host.io.output.clear();
    // quit is reached in the middle of evaluating Q()+1. It has to end the expression, the
    // procedure and the main text together, without being reported as an error.
    EXPECT_EQ(host.Run("procedure Q\nprint \"q\"\nquit\nprint \"no\"\nendprocedure\nx:=Q()+1\nprint \"after\""), 1);
    EXPECT_EQ(host.io.output, "q\n");
    EXPECT_TRUE(host.io.errors.empty());
}

TEST(ScriptLanguage, InputOnlyWhenInteractive)
{
    ScriptHost host;
    host.io.inputs = {"Meier"};
    host.Run("n:=input(\"Name? \")\nprint \"[\"+n+\"]\"");
    // The prompt is printed in both cases and input gives an empty text here. The queued line
    // stays unread, so the second run can fetch it.
    EXPECT_EQ(host.io.output, "Name? []\n") << "not interactive: no input is read";
    host.io.output.clear();
    host.context.SetInteractive(1);
    host.Run("n:=input(\"Name? \")\nprint \"[\"+n+\"]\"");
    EXPECT_EQ(host.io.output, "Name? [Meier]\n");
}

// The source text of an expression reads back as the same expression with the same value.
TEST(ScriptLanguage, SourceTextReadsBack)
{
    // Many rows come in pairs that differ only in brackets. 1 - (2 - 3) is 2 but 1 - 2 - 3 is -4,
    // so a source text that dropped the brackets would change the value.
    const char* expressions[] = {
        "1 + 2 * 3",
        "(1 + 2) * 3",
        "1 - (2 - 3)",
        "1 - 2 - 3",
        "-(1 + 2)",
        "- -5",
        "2 * -3",
        "not (1 = 2)",
        "(not 1) = 0",
        "(1 < 2) = 1",
        "\"a\"\"b\" + \"c\"",
        "left(\"Tidora5\",6) = \"Tidora\"",
        "1 or 0 and 0",
        "(1 or 0) and 0",
        "a[1 + 1] * 2",
        "2.5 * 4",
        "1e300 * 1",
        "date(3,5,2024) + 1",
        "#2 >= 36524 and #2 < 36600",
        "empty()",
        "x % 3 <> 0",
    };
    for (const char* text : expressions) {
        ScriptError e;
        std::unique_ptr<Ausdruck> first = DBParser::ParseExpression(text, e);
        ASSERT_NE(first, nullptr) << text << ": " << e.Text();
        std::string source = first->GetSourceText();
        std::unique_ptr<Ausdruck> second = DBParser::ParseExpression(source, e);
        ASSERT_NE(second, nullptr) << source << ": " << e.Text();
        // Compared with the first source text rather than the row, since writing out may change
        // the spacing; a second round must change nothing more.
        EXPECT_EQ(second->GetSourceText(), source) << text;
        std::unique_ptr<Ausdruck> copy = first->Clone();
        EXPECT_EQ(copy->GetSourceText(), source);

        EvalContextFunc context("", 100);
        context.SetLong("x", 7);
        context.SetVariable("a", nullptr);
        // Gives the rows something to read: a[1 + 1] * 2 finds element 2 and yields 42, and x % 3
        // <> 0 is 7 % 3 = 1, hence true.
        context.MakeVariable("a")->MakeElement(AusdruckLong(2))->value = std::make_unique<AusdruckLong>(21);
        std::unique_ptr<Ausdruck> v1(first->Evaluate(&context));
        std::unique_ptr<Ausdruck> v2(second->Evaluate(&context));
        // An expression may yield no value in this context. Then its re-read form must yield none
        // either, and there is nothing to compare.
        ASSERT_EQ(v1 == nullptr, v2 == nullptr) << text;
        if (v1) {
            EXPECT_EQ(v1->GetValueText(), v2->GetValueText()) << text;
        }
    }
    EXPECT_EQ(DBParser::ParseExpression("1+2*3", ScratchError())->GetSourceText(), "1 + 2 * 3");
}

TEST(ScriptLanguage, TruthOfValues)
{
    EvalContextFunc context("", 100);
    // The rows hold bare pointers; the loop below takes each one over and deletes it. Text counts
    // as true when it is not empty, so "0" is true although the number 0 is false.
    struct {
        Ausdruck* value;
        int truth;
    } cases[] = {
        {new AusdruckLong(0), 0},     {new AusdruckLong(-1), 1},     {new AusdruckDouble(0.0), 0},
        {new AusdruckDouble(0.5), 1}, {new AusdruckString(""), 0},   {new AusdruckString("0"), 1},
        {new AusdruckDatum(0), 0},    {new AusdruckDatum(45000), 1}, {new AusdruckEmpty, 0},
    };
    for (auto& c : cases) {
        std::unique_ptr<Ausdruck> v(c.value);
        EXPECT_EQ(v->IsTrue(&context), c.truth) << v->GetSourceText();
        EXPECT_EQ(v->GetError(), 0);
    }
    AusdruckVariable missing("nothing");
    // The answer 0 alone looks like an ordinary false. Only GetError on the expression shows that
    // it could not be evaluated.
    EXPECT_EQ(missing.IsTrue(&context), 0);
    EXPECT_EQ(missing.GetError(), SE_UNDEFINED);
    EXPECT_STREQ(context.GetErrorString(missing.GetError()), "Variable without value");
}

TEST(ScriptLanguage, VariablesFromCpp)
{
    EvalContextFunc context("", 100);
    String text("from String");
    context.SetString("a", text);
    context.SetLong("n", 12);
    context.SetString("t", " 34");
    int32_t v = 0;
    EXPECT_EQ(context.GetLongVariable("n", v), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(context.GetLongVariable("t", v), 0);
    // The text " 34" is converted on reading, with its leading blank skipped.
    EXPECT_EQ(v, 34);
    // A missing variable is told by the answer -1, not by the value, so callers must check the
    // answer first.
    EXPECT_EQ(context.GetLongVariable("none", v), -1);
    std::string s;
    EXPECT_EQ(context.GetTextVariable("a", s), 0);
    EXPECT_EQ(s, "from String");
    EXPECT_EQ(context.DeleteVariable("a"), 0);
    EXPECT_EQ(context.GetTextVariable("a", s), -1);

    // Arguments for a procedure called from C++.
    ScriptHost host;
    // The procedure stays defined in the context after its text has ended, which is what lets C++
    // call it by name.
    host.Run("procedure Add(a,b)\nsum:=a+b\nendprocedure");
    AusdruckList args;
    args.AppendAusdruck(new AusdruckLong(2));
    args.AppendAusdruck(new AusdruckString("x"));
    ScriptError error;
    EXPECT_EQ(host.context.CallProcedure("Add", &args, &error), 0);
    // With a text on one side, + joins instead of adding: 2 and "x" give "2x". The arguments are
    // bound in the order they were appended.
    EXPECT_EQ(host.Text("sum"), "2x");
    // No argument list is needed here, and the failure comes back both as the answer and in
    // `error`.
    EXPECT_EQ(host.context.CallProcedure("Missing", nullptr, &error), SE_NO_FUNCTION);
    EXPECT_EQ(error.code, SE_NO_FUNCTION);
}

TEST(ScriptLanguage, ProcedureRedefinedWhileRunning)
{
    ScriptHost host;
    // The first call runs the old body, whose first statement replaces P. That body must stay
    // alive until it ends, so "old" is still printed; the second call finds the new one.
    EXPECT_EQ(
        host.Run("procedure P\nprocedure P\nprint \"new\"\nendprocedure\nprint \"old\"\nendprocedure\ncall P\ncall P"),
        1);
    EXPECT_EQ(host.io.output, "old\nnew\n");
}

}   // namespace
