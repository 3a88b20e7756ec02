// Restricted contexts, limits and stopping a runaway script.
#include "FakeOutlook.h"
#include "ScriptTestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// TempDir ends with a path separator, so the name can be appended as it is.
std::string TempFile(const char* name)
{
    return (std::string(::testing::TempDir()) + name);
}

TEST(ScriptSafety, RestrictedContextRefusesWhatReachesOutside)
{
    std::string path = TempFile("tidora_script_safety.txt");
    // A file left by an earlier run would make the check at the end fail.
    std::remove(path.c_str());
    const std::string statements[] = {
        "call initcom",
        "call closecom",
        "o:=createinstance(\"Outlook.Application\")",
        "x:=invoke(0,\"Save\")",
        "x:=propget(0,\"Name\")",
        "call propset,0,\"Name\",1",
        "call run,\"echo hello\"",
        "x:=readfile(\"" + path + "\")",
        "call writefile,\"" + path + "\",\"data\"",
        "call appendfile,\"" + path + "\",\"data\"",
        "x:=fileexists(\"" + path + "\")",
        "call execfile,\"" + path + "\"",
        "try\ncall writefile,\"" + path + "\",\"x\"\ncatch\nx:=1\nendtry\ny:=z",
    };
    for (const auto& s : statements) {
        ScriptHost host(ScriptRights::Restricted);
        auto outlook = std::make_shared<FakeOutlook>();
        // The fake stands in for the automation object and records calls, so a refusal that came
        // too late, after the object was reached, would show.
        host.context.SetAutomation(outlook);
        // A refusal is an error at run time, not a syntax error, so the text still parses and
        // answers 1.
        EXPECT_EQ(host.Run(s), 1) << s;
        const ScriptError& e = host.context.GetLastError();
        // The last statement of this row reads an undefined `z`. Ending with that error proves
        // that the refused write was caught and the statements after endtry ran.
        if (s.rfind("try", 0) == 0) {
            EXPECT_EQ(e.code, SE_UNDEFINED) << "a refusal can be caught, the script goes on";
        } else {
            EXPECT_EQ(e.code, SE_NOT_ALLOWED) << s << ": " << e.Text();
            EXPECT_NE(e.message.find("not allowed in a restricted script"), std::string::npos);
        }
        EXPECT_TRUE(outlook->calls.empty()) << s;
        EXPECT_EQ(outlook->initCount, 0);
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(f, nullptr) << "no file was written";
    if (f)
        std::fclose(f);
}

TEST(ScriptSafety, FullRightsMayUseFilesAndScripts)
{
    std::string data = TempFile("tidora_script_full.txt");
    std::string script = TempFile("tidora_script_full.scr");
    ScriptHost host(ScriptRights::Full);
    ASSERT_EQ(host.Run("call writefile,\"" + script +
                       "\",\"included:=41+1\"\n"
                       "call writefile,\"" +
                       data +
                       "\",\"line1\"\n"
                       "call appendfile,\"" +
                       data +
                       "\",\"+line2\"\n"
                       "text:=readfile(\"" +
                       data +
                       "\")\n"
                       "there:=fileexists(\"" +
                       data +
                       "\")\n"
                       "call execfile,\"" +
                       script + "\""),
              1);
    // The message is built only when the expectation fails, and then there is at least one error
    // to index.
    EXPECT_TRUE(host.io.errors.empty()) << host.io.errors[0];
    EXPECT_EQ(host.Text("text"), "line1+line2");
    EXPECT_EQ(host.Long("there"), 1);
    // The executed file ran in this same context, so its variable can be read here afterwards.
    EXPECT_EQ(host.Long("included"), 42);
    EXPECT_EQ(host.Run("x:=readfile(\"" + data + ".missing\")"), 1);
    EXPECT_EQ(host.context.GetLastError().code, SE_FILE);
    std::remove(data.c_str());
    std::remove(script.c_str());
}

TEST(ScriptSafety, RestrictedLimitsEndEndlessLoops)
{
    ScriptHost host(ScriptRights::Restricted);
    auto start = std::chrono::steady_clock::now();
    // The loop has no statement in its body, so the limit has to count the rounds themselves.
    EXPECT_EQ(host.Run("while 1\nendwhile"), 1);
    EXPECT_EQ(host.context.GetLastError().code, SE_LIMIT);
    EXPECT_EQ(host.context.GetLastError().line, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // try does not catch a limit.
    EXPECT_EQ(host.Run("try\nwhile 1\nx:=1\nendwhile\ncatch\ncaught:=1\nendtry"), 1);
    EXPECT_EQ(host.context.GetLastError().code, SE_LIMIT);
    EXPECT_EQ(host.context.GetVariable("caught"), nullptr);

    // Endless recursion ends by depth, not by the stack.
    EXPECT_EQ(host.Run("procedure R(n)\nreturn R(n+1)\nendprocedure\nx:=R(1)"), 1);
    EXPECT_EQ(host.context.GetLastError().code, SE_DEPTH);

    // Texts cannot grow without bound.
    EXPECT_EQ(host.Run("s:=\"x\"\nwhile 1\ns:=s+s\nendwhile"), 1);
    EXPECT_EQ(host.context.GetLastError().code, SE_TOO_LONG);

    // A time limit alone stops a loop too.
    host.context.SetStepLimit(0);
    host.context.SetTimeLimit(200);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(host.Run("i:=0\nwhile 1\ni:=i+1\nendwhile"), 1);
    EXPECT_EQ(host.context.GetLastError().code, SE_LIMIT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ScriptSafety, RunawayScriptIsStoppedFromAnotherThread)
{
    ScriptHost host(ScriptRights::Full);
    // Run keeps this thread busy, so the request must come from another one. The delay gives the
    // loop time to start.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        host.context.RequestStop();
    });
    EXPECT_EQ(host.Run("i:=0\nwhile 1\ni:=i+1\nendwhile"), 1);
    // The thread uses `host` by reference and must have ended before the host is destroyed.
    stopper.join();
    EXPECT_EQ(host.context.GetLastError().code, SE_STOPPED);
    // The loop had really been running, and its variables are still there after the stop.
    EXPECT_GT(host.Long("i"), 0);
    ASSERT_EQ(host.io.errors.size(), 1u);
    // The next run starts afresh.
    EXPECT_EQ(host.Run("j:=1"), 1);
    EXPECT_EQ(host.Long("j"), 1);
}

// An IOContext that cancels after a number of statements, as the command window's Cancel.
class CancellingIO : public RecordingIO {
public:
    int left = 5;
    // Replaces the statement's own result once the count is used up, and does so for any statement
    // after that too.
    ExecuteReturn AfterExecute(Command*, ExecuteReturn r) override { return --left <= 0 ? EXEC_STOP : r; }
};

TEST(ScriptSafety, IOContextCancelStopsTheScript)
{
    EvalContextFunc context("", 100, ScriptRights::Full);
    CancellingIO io;
    context.SetIOContext(&io);
    DBParser parser(&context);
    std::string text = "i:=0\nwhile 1\ni:=i+1\nendwhile";
    parser.lexstringdo(text.c_str(), static_cast<long>(text.size()));
    EXPECT_EQ(parser.yyparse(), 1);
    parser.lexendstringdo();
    EXPECT_EQ(parser.GetLastResult(), EXEC_STOP);
    EXPECT_EQ(context.GetLastError().code, SE_STOPPED);
    int32_t i = 0;
    context.GetLongVariable("i", i);
    // Five statements end before the stop: i:=0 and four times i:=i+1. The while itself has not
    // ended yet and does not count.
    EXPECT_EQ(i, 4);
}

TEST(ScriptSafety, HostileTextsFailCleanly)
{
    std::string deep(5000, '(');
    std::string chain = "x:=1";
    for (int i = 0; i < 5000; ++i)
        chain += "+1";
    std::string blocks;
    for (int i = 0; i < 500; ++i)
        blocks += "if 1 then\n";
    // The zero byte is added as a single char, since a literal containing it would end there and
    // lose the rest.
    std::string nul = std::string("x:=1\n") + '\0' + "y:=2";
    for (const std::string& text : {deep, chain, blocks, nul, std::string("\"\n"), std::string("#"),
                                    std::string("x:=1e999"), std::string("x:=9999999999999999999999")}) {
        ScriptHost host(ScriptRights::Restricted);
        int r = host.Run(text);
        // Either answer will do; what matters is that Run comes back with one of them for such
        // texts.
        EXPECT_TRUE(r == 0 || r == 1);
    }
    ScriptHost host;
    EXPECT_EQ(host.Run("x:=9999999999999999999999"), 1) << "large integers become numbers with a fraction";
    EXPECT_EQ(host.context.GetVariable("x")->GetKind(), AusdruckKind::Double);
    // The 5000 additions are refused while parsing, so the answer is 0 and nothing runs, instead
    // of a very deep expression being evaluated.
    EXPECT_EQ(host.Run(chain), 0);
    EXPECT_NE(host.context.GetLastError().message.find("too complex"), std::string::npos);
}

}   // namespace

#include "ScriptRunner.h"

namespace {

TEST(ScriptRunner, FileAndConsole)
{
    std::string path = TempFile("tidora_runner.scr");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Written in binary mode so that the line ends stay CR LF on every platform; the script reader
    // has to accept them.
    std::fputs("x:=20\r\nprint x+1\r\nquit\r\n", f);
    std::fclose(f);
    ScriptHost host(ScriptRights::Full);
    // Answers 0 for a script that ran, also when quit ended it, and an error code when the file
    // cannot be read.
    EXPECT_EQ(ExecScriptFile(path.c_str(), host.context), 0);
    EXPECT_EQ(host.io.output, "21\n");
    EXPECT_EQ(ExecScriptFile((path + ".none").c_str(), host.context), SE_FILE);
    std::remove(path.c_str());

    host.io.output.clear();
    // `x` is still 20 from the file, so y becomes 40. The failing third line must not end the
    // console, and exit leaves the last line unread.
    host.io.inputs = {"y:=x*2", "print y", "print nothing", "exit", "print 9"};
    EXPECT_EQ(RunScriptConsole(host.context, host.parser), 0);
    // One "=>" stands for each line read, four in all. The failed print adds nothing here because
    // errors are collected separately.
    EXPECT_EQ(host.io.output, "=>=>40\n=>=>");
    EXPECT_EQ(host.io.inputs, std::vector<std::string>{"print 9"});
    ASSERT_FALSE(host.io.errors.empty());
    EXPECT_EQ(host.io.errors.back(), "Error in line 1, position 7: Variable 'nothing' has no value");
}

}   // namespace
