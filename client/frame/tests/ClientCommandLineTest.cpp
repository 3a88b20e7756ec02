// The client's command line: scripts, the console, skipped words, files handed over.
#include "ClientCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the actions; the running clients take a file when `running` windows exist (after
// the own interface is built, `ownWindow` tells whether its calendar window opened).
class Recorder : public ClientCommandActions {
public:
    int running = 0;
    bool ownWindow = true;
    bool built = false;
    std::vector<std::string> log;

    void RunScriptFile(const std::string& file) override { log.push_back("script:" + file); }
    void RunScriptConsole() override { log.push_back("console"); }
    int HandFileToRunningClients(const std::string& name) override
    {
        int taken = running + (built && ownWindow ? 1 : 0);
        log.push_back("hand:" + name + "=" + std::to_string(taken));
        return taken;
    }
    void BuildUserInterface() override
    {
        built = true;
        log.push_back("build");
    }
    void ReportFileNotImported(const std::string& name) override { log.push_back("failed:" + name); }
};

struct Case {
    const char* line;
    int running;
    bool ownWindow;
    std::vector<std::string> log;
    bool runOn;
    bool built;
};

TEST(ClientCommandLine, ActionsAndFlags)
{
    const Case cases[] = {
        {"", 0, true, {}, true, false},
        {"   ", 0, true, {}, true, false},
        {"/e start.scr", 0, true, {"script:start.scr"}, false, false},
        {"/X  a.scr /E b.scr", 0, true, {"script:a.scr", "script:b.scr"}, false, false},
        {"/i", 0, true, {"console"}, false, false},
        {"/Fword file.ics", 1, true, {"hand:file.ics=1"}, false, false},
        {"/f word file.ics", 1, true, {"hand:file.ics=1"}, false, false},
        {"/q /z file.ics", 1, true, {"hand:file.ics=1"}, false, false},
        {"\"C:\\My Files\\a b.ics\"  next.vcs",
         2,
         true,
         {"hand:C:\\My Files\\a b.ics=2", "hand:next.vcs=2"},
         false,
         false},
        // No client runs: the own window opens, takes the file, and the client stays.
        {"file.ics", 0, true, {"hand:file.ics=0", "build", "hand:file.ics=1"}, true, true},
        // A second file after the own window exists goes to it as well.
        {"a.ics b.ics", 0, true, {"hand:a.ics=0", "build", "hand:a.ics=1", "hand:b.ics=1"}, true, true},
        // The own calendar window did not open (login cancelled): the user is told, the client ends.
        {"file.ics", 0, false, {"hand:file.ics=0", "build", "hand:file.ics=0", "failed:file.ics"}, false, true},
        // An empty quoted name is ignored.
        {"\"\" /i", 0, true, {"console"}, false, false},
        // A script and a file: the script runs, the file is handed on, the program ends.
        {"/E s.scr f.ics", 1, true, {"script:s.scr", "hand:f.ics=1"}, false, false},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.running = c.running;
        r.ownWindow = c.ownWindow;
        ClientRunFlags flags;
        RunClientCommandLine(c.line, r, flags);
        EXPECT_EQ(r.log, c.log) << c.line;
        EXPECT_EQ(flags.runOn, c.runOn) << c.line;
        EXPECT_EQ(flags.userInterfaceBuilt, c.built) << c.line;
    }
}

TEST(ClientCommandLine, NullLineChangesNothing)
{
    Recorder r;
    ClientRunFlags flags;
    RunClientCommandLine(nullptr, r, flags);
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(flags.runOn);
}

}   // namespace
