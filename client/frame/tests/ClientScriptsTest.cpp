// Script files and the console of the client run on the script engine with full rights.
#include "ClientScripts.h"
#include "ClientTexts.h"
#include "DataBase.h"
#include "FrameTestFolder.h"
#include "IOContext.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Checks that script files and the console reach the engine through the hooks of
// InstallClientScriptHooks, and that failures reach the report hook. The hooks are plain
// functions, so they leave their results in globals, which the tests read afterwards. SetUp
// installs a setup without a command window; tests that need another one install it over the
// first. Scripts prove that they ran by writing a file into the test folder.
struct Message {
    int id;
    std::string first, second;
};
std::vector<Message> g_messages;
void Record(int id, const std::string& first, const std::string& second)
{
    g_messages.push_back({id, first, second});
}

// Feeds console lines and keeps the output.
class FeedConsole : public IOContext {
public:
    // Static, because MakeFeedConsole creates a new console for each run and hands it away; the
    // test must still reach input and output afterwards.
    static std::deque<std::string> lines;
    static std::string output;
    void Output(const char* text) override { output += text; }
    // Takes one line off the queue per call, so what remains shows how far the console has read.
    // An empty queue gives -1 and leaves line alone.
    int Input(std::string& line) override
    {
        if (lines.empty())
            return -1;
        line = lines.front();
        lines.pop_front();
        return 0;
    }
};
std::deque<std::string> FeedConsole::lines;
std::string FeedConsole::output;
std::unique_ptr<IOContext> MakeFeedConsole()
{
    return std::make_unique<FeedConsole>();
}

// Makes a script string literal by doubling inner quotes: a"b becomes "a""b".
std::string Quoted(const std::string& path)
{
    std::string q = "\"";
    for (char c : path) {
        q += c;
        if (c == '"')
            q += '"';
    }
    return q + "\"";
}

class ClientScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is global, so messages of an earlier test would spoil the counts.
        g_messages.clear();
        ClientScriptSetup setup;
        setup.commandLine = "Tidora.exe /E x";
        setup.report = &Record;
        setup.makeConsole = &MakeFeedConsole;
        InstallClientScriptHooks(setup);
    }
    FrameTestFolder folder{"script"};
};

TEST_F(ClientScripts, ScriptFileRunsWithFullRights)
{
    std::string target = folder.File("out.txt");
    // The file must hold "answer 42": this shows the arithmetic, the joining of text and number,
    // and the right to write files.
    folder.Write("run.scr", "x := 6 * 7\nwritefile(" + Quoted(target) + ", \"answer \" + x)\n");
    EXPECT_EQ(DataBase::execfile(folder.File("run.scr").c_str()), 0);
    EXPECT_EQ(folder.Read("out.txt"), "answer 42");
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ClientScripts, FailuresAreReported)
{
    folder.Write("bad.scr", "x := undefinedvariable + 1\n");
    EXPECT_NE(DataBase::execfile(folder.File("bad.scr").c_str()), 0);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].id, IDS_SCRIPT_FAILED);
    EXPECT_EQ(g_messages[0].first, folder.File("bad.scr"));
    EXPECT_FALSE(g_messages[0].second.empty());

    // A missing file is reported under the same id as a script that fails while running; only the
    // empty name below has an id of its own.
    EXPECT_NE(DataBase::execfile(folder.File("missing.scr").c_str()), 0);
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[1].id, IDS_SCRIPT_FAILED);

    EXPECT_NE(DataBase::execfile(""), 0);
    ASSERT_EQ(g_messages.size(), 3u);
    EXPECT_EQ(g_messages[2].id, IDS_SCRIPT_NO_FILE);
}

TEST_F(ClientScripts, ConsoleRunsLinesUntilExit)
{
    std::string target = folder.File("console.txt");
    FeedConsole::output.clear();
    FeedConsole::lines = {"y := 5", "writefile(" + Quoted(target) + ", \"y=\" + y)", "exit", "y := 6"};
    EXPECT_EQ(DataBase::execinteraktiv(), 0);
    EXPECT_EQ(folder.Read("console.txt"), "y=5");
    EXPECT_EQ(FeedConsole::lines.size(), 1u);   // the line after exit was not read
    EXPECT_NE(FeedConsole::output.find("=>"), std::string::npos);

    // Without makeConsole and runCommandWindow there is nowhere to run the console, so the call
    // fails. The one message also shows that the successful run above reported nothing.
    ClientScriptSetup none;
    none.report = &Record;
    InstallClientScriptHooks(none);
    EXPECT_NE(DataBase::execinteraktiv(), 0);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].id, IDS_CONSOLE_NOT_AVAILABLE);
}

// Stands for a command window that cannot open: the reason goes back through error, the failure
// through -1.
int FailingCommandWindow(const std::string& commandLine, std::string& error)
{
    error = "tabscope.dll is missing";
    return -1;
}
int g_windowRuns = 0;
std::string g_windowCommandLine;
int RecordingCommandWindow(const std::string& commandLine, std::string&)
{
    ++g_windowRuns;
    g_windowCommandLine = commandLine;
    return 0;
}

TEST_F(ClientScripts, ConsoleInTheCommandWindowWhenInstalled)
{
    ClientScriptSetup setup;
    setup.commandLine = "Tidora.exe /I";
    setup.report = &Record;
    setup.makeConsole = &MakeFeedConsole;
    // Both ways are installed here, and the command window must win over makeConsole.
    setup.runCommandWindow = &RecordingCommandWindow;
    InstallClientScriptHooks(setup);
    FeedConsole::lines = {"exit"};
    EXPECT_EQ(DataBase::execinteraktiv(), 0);
    EXPECT_EQ(g_windowRuns, 1);
    EXPECT_EQ(g_windowCommandLine, "Tidora.exe /I");
    EXPECT_EQ(FeedConsole::lines.size(), 1u);   // the plain console was not used
    EXPECT_TRUE(g_messages.empty());

    // A failing command window makes the whole call fail although makeConsole is still set, and
    // its error text arrives as the first part of the message.
    setup.runCommandWindow = &FailingCommandWindow;
    InstallClientScriptHooks(setup);
    EXPECT_NE(DataBase::execinteraktiv(), 0);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].id, IDS_COMMAND_WINDOW_FAILED);
    EXPECT_EQ(g_messages[0].first, "tabscope.dll is missing");
}

}   // namespace
