// The worker's context on a real data folder: the workstation number (first, next, two
// processes at once), the reminder time across a reload, a start-up without database, and a
// started web server that serves files and templates over HTTP and HTTPS and logs into the
// worker's log files.
#include "KalWebServer.h"
#include "StoreTestSupport.h"
#include "TestProcess.h"
#include "WorkerContext.h"

#include <gtest/gtest.h>

#include <set>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The tests drive WorkerContext through its life cycle: InitFramework opens the data folder named
// in an ini file, ReadSettings takes over the stored settings, Start begins the work, Tick runs
// one round and Shutdown ends it. Settings that a test needs are stored after InitFramework and
// before ReadSettings. Most contexts live in a block of their own, so each is gone before the next
// one opens the same folder or before the ini and log files are read. The fixture gives each test
// a scratch folder and resets the process-wide extensions.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The environment variable goes before the path built in at compile time. On Windows a path that
// starts with "/" gets the drive Z:, where Wine shows the Unix root. The one caller is not
// compiled on Windows, hence the attribute.
[[maybe_unused]] std::string TestData(const std::string& relative)
{
    std::string root = std::getenv("TIDORA_TESTDATA") ? std::getenv("TIDORA_TESTDATA") : TIDORA_TESTDATA;
#ifdef _WIN32
    if (!root.empty() && root[0] == '/')
        root = "Z:" + root;
#endif
    return root + "/" + relative;
}

// A "qu.ini" on the data folder, without a workstation number.
std::string MakeIni(const std::string& folder, const std::string& name, const std::string& data)
{
    std::string path = folder + "/" + name;
    // Without an "UnserPlatz" entry, InitFramework has to choose a workstation number itself.
    WriteAll(path, "[Pfade]\r\nDaten=" + data + "\r\n");
    return path;
}

// Time stands still at 1 July 2026, 08:00:00 until a test moves `now`.
class ManualClock : public WorkerClock {
public:
    XDateTime Now() override { return now; }
    XDateTime now{1, 7, 2026, 8, 0, 0};
};

class CountingReminders : public WorkerReminderHandler {
public:
    void DuePass(KalReminderList&, const XDateTime&, const XDateTime&) override { ++passes; }
    int passes = 0;
};

class WorkerContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = ScratchFolder("worker");
        data = folder + "/data";
        std::filesystem::create_directories(data);
        // WorkerExtensions::Current() is shared by the whole process, so a handler factory set by
        // one test would otherwise still be there in the next.
        WorkerExtensions::Current() = WorkerExtensions();
    }
    void TearDown() override
    {
        WorkerExtensions::Current() = WorkerExtensions();
        RemoveFolder(folder);
    }
    std::string Setting(WorkerContext& c, const std::string& key)
    {
        return c.GetKalender()->GetSetting(key.c_str()).GetS();
    }

    std::string folder, data;
};

TEST_F(WorkerContextTest, FirstWorkerTakesWorkstation0AndTheNextOne1)
{
    std::string first = MakeIni(folder, "first.ini", data);
    std::string second = MakeIni(folder, "second.ini", data);
    {
        WorkerContext c(0, 0);
        ASSERT_EQ(c.InitFramework(first.c_str()), 0);
        EXPECT_EQ(c.GetPlatz(), 0);
        c.ReadSettings();
        // Nothing was stored for this setting, so 200 is its default.
        EXPECT_EQ(c.settings.iServerMaxClients, 200);
    }
    EXPECT_NE(ReadAll(first).find("UnserPlatz=0"), std::string::npos) << ReadAll(first);
    {
        // The second ini has no number but names the same data folder. It gets 1 although the
        // first context is already gone, so a number stays taken after its worker ends.
        WorkerContext c(0, 0);
        ASSERT_EQ(c.InitFramework(second.c_str()), 0);
        EXPECT_EQ(c.GetPlatz(), 1);
    }
    {
        WorkerContext c(0, 0);   // the first again: keeps its number
        ASSERT_EQ(c.InitFramework(first.c_str()), 0);
        EXPECT_EQ(c.GetPlatz(), 0);
    }
}

TEST(WorkerContextChild, TakesAWorkstationNumber)
{
    // Without the variable this is an ordinary run of the tests and there is nothing to do; the
    // parent test sets it for each child.
    std::string ini = EnvOr("TIDORA_WORKER_CHILD_INI");
    if (ini.empty())
        GTEST_SKIP() << "runs as a child of TwoProcessesAtOnceNeverShareANumber";
    WorkerContext c(0, 0);
    // A failed assertion makes the child exit with something other than 0, which the parent sees
    // in Wait.
    ASSERT_EQ(c.InitFramework(ini.c_str()), 0);
    ASSERT_GE(c.GetPlatz(), 0);
}

TEST_F(WorkerContextTest, TwoProcessesAtOnceNeverShareANumber)
{
    // The calendar data exists (a first worker took 0); four more start at once.
    std::string first = MakeIni(folder, "first.ini", data);
    {
        WorkerContext c(0, 0);
        ASSERT_EQ(c.InitFramework(first.c_str()), 0);
        ASSERT_EQ(c.GetPlatz(), 0);
    }
    std::vector<std::string> inis;
    std::vector<TestProcess> children;
    for (int i = 0; i < 4; ++i) {
        inis.push_back(MakeIni(folder, "child" + std::to_string(i) + ".ini", data));
        // All four children are started before the first Wait, so that they look for a number at
        // the same time.
        children.push_back(TestProcess::Start("WorkerContextChild.TakesAWorkstationNumber",
                                              {{"TIDORA_WORKER_CHILD_INI", inis.back()}}));
        ASSERT_TRUE(children.back().Started());
    }
    for (auto& child : children)
        EXPECT_EQ(child.Wait(), 0);
    std::set<std::string> numbers;
    for (const std::string& ini : inis) {
        std::string text = ReadAll(ini);
        size_t at = text.find("UnserPlatz=");
        ASSERT_NE(at, std::string::npos) << text;
        // 11 is the length of "UnserPlatz=", and the value ends at the line break: "UnserPlatz=3"
        // gives "3".
        numbers.insert(text.substr(at + 11, text.find_first_of("\r\n", at) - at - 11));
    }
    // A set drops duplicates, so a number taken twice would leave fewer than four entries. Which
    // child got which number does not matter.
    EXPECT_EQ(numbers, (std::set<std::string>{"1", "2", "3", "4"}));
}

TEST_F(WorkerContextTest, ReloadStoresTheReminderTimeOnlyWhenItChanged)
{
    std::string ini = MakeIni(folder, "qu.ini", data);
    // The factory has to be in place before Start, as the handler is fetched from the context
    // afterwards.
    WorkerExtensions::Current().makeReminderHandler = [](WorkerContext&) {
        return std::make_unique<CountingReminders>();
    };
    ManualClock clock;
    // 1 January 2099, 12:00, written as day, month, year, hour and minute without separators.
    const std::string future = "010120991200";
    {
        WorkerContext c(0, 0);
        ASSERT_EQ(c.InitFramework(ini.c_str()), 0);
        c.GetKalender()->SetSetting("TDWAlarmForKals0Platz0", "101");
        c.GetKalender()->SetSetting("TDWAlarmPlatz0", future.c_str());
        c.ReadSettings();
        c.SetClock(&clock);
        c.Start();
        EXPECT_EQ(c.Tick(), 1);
        // 125000 ms are 2 minutes and 5 seconds, so the clock shows 08:02:05. The time stored
        // below is "010720260802": the seconds are cut off.
        clock.now.Add(125000);
        EXPECT_EQ(c.Tick(), 1);
        // One pass for each of the two ticks. The cast is right because the factory above made the
        // handler.
        EXPECT_EQ(static_cast<CountingReminders*>(c.GetReminderHandler())->passes, 2);
        c.Shutdown();
        // The context is opened again after Shutdown, just to read what it stored.
        c.InitFramework(ini.c_str());
        EXPECT_EQ(Setting(c, "TDWAlarmPlatz0"), "010720260802");
        // Puts the far time back. The next block starts and shuts down without a Tick, so any
        // write of the reminder time would replace this value.
        c.GetKalender()->SetSetting("TDWAlarmPlatz0", future.c_str());
    }
    {
        WorkerContext c(0, 0);   // the reload: nothing handled, nothing written
        ASSERT_EQ(c.InitFramework(ini.c_str()), 0);
        c.ReadSettings();
        c.SetClock(&clock);
        c.Start();
        c.Shutdown();
        c.InitFramework(ini.c_str());
        EXPECT_EQ(Setting(c, "TDWAlarmPlatz0"), future);
    }
}

TEST_F(WorkerContextTest, WithoutDatabaseTheStartupErrorEndsTheCycle)
{
    // A plain file stands where the data folder should be, so no database can be opened there.
    WriteAll(folder + "/not-a-folder", "x");
    std::string ini = MakeIni(folder, "qu.ini", folder + "/not-a-folder");
    WorkerContext c(1, 0);
    // The log folder is set by hand, since the settings that could name it are in the database
    // that does not open.
    c.log.folder = folder;
    EXPECT_NE(c.InitFramework(ini.c_str()), 0);
    EXPECT_NE(c.startupError, 0);
    c.ReadSettings();
    c.Start();
    // A running worker's Tick returns 1; the 0 here tells the caller to end its loop.
    // ReadSettings, Start and Shutdown are called all the same and have to cope with the failed
    // start.
    EXPECT_EQ(c.Tick(), 0);
    c.Shutdown();
    EXPECT_NE(ReadAll(folder + "/TDWLog0.Log").find("E: The database could not be started"), std::string::npos);
}

#ifndef _WIN32
std::string Curl(const std::string& arguments)
{
    std::string out;
    // The error output is joined to the normal output, so a curl error appears in the text that
    // the test compares.
    FILE* p = popen(("curl -s -S --max-time 10 " + arguments + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

TEST_F(WorkerContextTest, StartedWebServerServesFilesAndTemplatesOverHttpAndHttpsAndLogs)
{
    if (std::system("curl --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is not installed";
    std::string ini = MakeIni(folder, "qu.ini", data);
    std::string web = folder + "/web";
    std::filesystem::create_directories(web);
    WriteAll(web + "/hello.htm", "<p>hello</p>");
    WriteAll(web + "/page.xtm", "<p><!--@@Anything@@--></p>");
    {
        WorkerContext c(0, 0);
        ASSERT_EQ(c.InitFramework(ini.c_str()), 0);
        // Both ports are "0", so the system picks them; with mode "2" the plain and the TLS
        // listener both come up. The values have to be stored before the ReadSettings below.
        const std::pair<const char*, std::string> values[] = {
            {"TDWStartIServerPlatz0", "Ja"},
            {"TDWIServerPortPlatz0", "0"},
            {"TDWIServerSslModePlatz0", "2"},
            {"TDWIServerSslPortPlatz0", "0"},
            {"TDWIServerCertNamePlatz0", TestData("net/server.pem")},
            {"TDWIServerContentPathPlatz0", web},
            {"TDWIServerListenAddressPlatz0", "127.0.0.1"},
            {"TDWLogDirPlatz0", folder + "/Log"},
            {"TDWLogWhatToFilePlatz0", "Information1"},
        };
        for (const auto& [key, value] : values)
            c.GetKalender()->SetSetting(key, value.c_str());
        c.ReadSettings();
        c.Start();
        KalWebServer* w = c.GetWebServer();
        ASSERT_NE(w, nullptr);
        // Waits up to 5 s until both listeners have a port: index 0 is plain, index 1 is TLS.
        for (int i = 0; i < 500 && (!w->GetListeningPort(0) || !w->GetListeningPort(1)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string plain = std::to_string(w->GetListeningPort(0));
        std::string tls = std::to_string(w->GetListeningPort(1));
        EXPECT_EQ(Curl("http://127.0.0.1:" + plain + "/hello.htm"), "<p>hello</p>");
        EXPECT_EQ(Curl("--cacert " + TestData("net/ca.pem") + " https://localhost:" + tls + "/hello.htm"),
                  "<p>hello</p>");
        EXPECT_EQ(Curl("--cacert " + TestData("net/ca.pem") + " https://127.0.0.1:" + tls + "/page.xtm"),
                  "<p><!--@@Anything@@--><b>Replacetag not known!</b></p>");
        // The option -i puts the status line into the output, where the 404 can be found.
        EXPECT_NE(Curl("-i http://127.0.0.1:" + plain + "/tidoralogin.add").find("404 Not Found"), std::string::npos);
        // The log is read after Shutdown because "Server stopped" is one of the expected lines.
        c.Shutdown();
    }
    std::string log = ReadAll(folder + "/Log/TDWLog0.Log");
    EXPECT_NE(log.find(") I: Server running"), std::string::npos) << log;
    EXPECT_NE(log.find(") I: Ssl Server running"), std::string::npos) << log;
    EXPECT_NE(log.find("I: 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("Not found URL"), std::string::npos) << log;
    EXPECT_NE(log.find(") I: Server stopped"), std::string::npos) << log;
}
#endif

}   // namespace
