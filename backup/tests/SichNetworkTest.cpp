// The tool in transaction manager mode 2: the tables of a file set read through a running
// database server (a child process: this program again, running SichServerHost.Serve on a
// filled data folder), the refused restore over the network, and a server that is not there.
#include "SichTestSupport.h"

#include "SichArchive.h"
#include "SichDriver.h"
#include "SichTexts.h"

#include "DbServer.h"
#include "FieldTypes.h"
#include "FileSet.h"
#include "NetTransManager.h"
#include "Table.h"
#include "TableZugriff.h"
#include "TestProcess.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

const char* const kDirVariable = "TIDORA_SICHHOST_DIR";
const char* const kPortFileVariable = "TIDORA_SICHHOST_PORTFILE";

TableInfo::Definition Appointments()
{
    TableInfo::Definition d;
    d.table = 5;
    d.name = "Appointments";
    d.fields = {
        {1, FieldType::Long, 4, "Id"}, {2, FieldType::String, 30, "Title"}, {3, FieldType::Double, 8, "Amount"}};
    d.primary = {1};
    return d;
}

TableInfo::Definition Notes()
{
    TableInfo::Definition d;
    d.table = 6;
    d.name = "Notes";
    d.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::String, 20, "Subject"}, {3, FieldType::Memo, 12, "Body"}};
    d.primary = {1};
    return d;
}

// File set 30 with two tables, deleted records among live ones and memo values of several
// continuation records.
void Fill()
{
    FileSet* fs = DataBase::GetFileset(30);
    ASSERT_NE(fs, nullptr);
    ASSERT_NE(fs->DefineTable(Appointments()), nullptr) << TakeErrorText();
    ASSERT_NE(fs->DefineTable(Notes()), nullptr) << TakeErrorText();
    for (long id = 1; id <= 40; ++id) {
        Table* t = fs->GetTable(5, &id);
        ASSERT_NE(t, nullptr);
        (*t)(2) << ("Termin " + std::to_string(id)).c_str();
        (*t)(3) << id * 1.25;
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        fs->FreeTable(t);
    }
    for (long id = 1; id <= 20; ++id) {
        std::string body = "note " + std::to_string(id) + ":" + std::string(size_t(id * 23), char('a' + id % 26));
        Table* t = fs->GetTable(6, &id);
        ASSERT_NE(t, nullptr);
        (*t)(2) << ("Subject " + std::to_string(id)).c_str();
        ASSERT_EQ((*t)(3).setmemo(body.data(), long(body.size())), 0);
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        fs->FreeTable(t);
    }
    for (long id : {2L, 7L, 31L}) {
        Table* t = fs->GetTable(5, &id);
        ASSERT_NE(t, nullptr);
        t->makeempty();
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        fs->FreeTable(t);
    }
}

// One run of the tool as the program makes it, the network client handed to the driver.
struct ToolRun {
    TestCallback cb;
    std::unique_ptr<SichArchive> archive;
    std::unique_ptr<SichDriver> driver;
    int exitCode = -1;

    explicit ToolRun(const std::string& line, bool network = true)
    {
        archive = std::make_unique<SichArchive>(&cb);
        driver = std::make_unique<SichDriver>(cb, *archive, cb);
        if (network)
            driver->SetNetworkInstaller(&NetTransManager::Install);
        exitCode = driver->Run(line);
    }
};

class SichNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!EnvOr(kDirVariable).empty())
            GTEST_SKIP() << "the server's own process";
        std::filesystem::create_directories(dataDir);
        std::filesystem::create_directories(clientDir);
        FileManager::ClearError();
    }
    void TearDown() override
    {
        StopFramework();
        StopServer();
        FileManager::ClearError();
    }

    // The framework objects as the program constructs them; the driver enters the paths.
    void StartFramework()
    {
        StopFramework();
        fm = std::make_unique<FileManager>();
        mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
        db = std::make_unique<DataBase>();
    }
    void StopFramework()
    {
        db.reset();
        mv.reset();
        fm.reset();
    }

    void StartServer()
    {
        portFile = scratch / "server.port";
        host = TestProcess::Start("SichServerHost.Serve", {{kDirVariable, dataDir}, {kPortFileVariable, portFile}});
        ASSERT_TRUE(host.Started());
        for (int i = 0; i < 3000 && port == 0 && host.Running(); ++i) {
            std::ifstream in(portFile);
            if (!(in >> port))
                port = 0;
            if (port == 0)
                SleepMs(10);
        }
        ASSERT_NE(port, 0) << "the server did not start";
    }
    // The server ends cleanly (its log taken into the files); one that does not end is killed.
    void StopServer()
    {
        if (!host.Started())
            return;
        {
            std::ofstream(portFile + ".stop") << "stop\n";
        }
        for (int i = 0; i < 1000 && host.Running(); ++i)
            SleepMs(10);
        if (host.Running())
            host.Kill();
        host.Wait();
        host = TestProcess();
    }

    // Options of a run against the server; the client's own data folder stays empty.
    std::string Network() const
    {
        return "/nowait /data " + clientDir + " /tmmode 2 /dbserver 127.0.0.1 /dbport " + std::to_string(port) + " ";
    }

    ScratchFolder scratch{"network"};
    std::string dataDir = scratch / ("data" + Sep());
    std::string clientDir = scratch / ("client" + Sep());
    std::string portFile;
    TestProcess host;
    int port = 0;
    std::unique_ptr<FileManager> fm;
    std::unique_ptr<MemVerwalt> mv;
    std::unique_ptr<DataBase> db;
};

// The archive written through the server holds the same bytes as one written from the
// folder itself once the server has ended; a restore of tables over the network is refused
// (listed, the run fails) and leaves nothing in the server's folder.
TEST_F(SichNetworkTest, FileSetIsBackedUpThroughTheServerAndItsRestoreIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const std::string viaServer = scratch / "net.qus";
    StartFramework();
    {
        ToolRun backup(Network() + "compress " + viaServer + " fileset 30");
        ASSERT_EQ(backup.exitCode, SichDriver::ExitDone) << backup.archive->GetMessage();
        EXPECT_TRUE(backup.driver->DatabaseSetUp());
        EXPECT_EQ(backup.archive->GetTransManagerMode(), 2);
        EXPECT_TRUE(backup.cb.Listed("Fileset 30 Table 5"));
        EXPECT_TRUE(backup.cb.Listed("Fileset 30 Table 6"));
    }
    bool ok = false;
    const std::string stream = InflateArchive(viaServer, &ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> entries = ListEntries(stream);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "end");
    bool appointments = false, notes = false;
    for (const std::string& e : entries) {
        appointments = appointments || e.rfind("table 30 5 ", 0) == 0;
        notes = notes || e.rfind("table 30 6 ", 0) == 0;
    }
    EXPECT_TRUE(appointments && notes) << ::testing::PrintToString(entries);
    // Nothing was read from the client's own folder.
    EXPECT_TRUE(TreeOf(clientDir).empty());

    StartFramework();
    {
        ToolRun restore(Network() + "decompress " + viaServer + " fileset 30");
        EXPECT_EQ(restore.exitCode, SichDriver::ExitFailed);
        EXPECT_TRUE(restore.cb.Listed(SichTexts::Get(7)));
        EXPECT_GE(restore.cb.GetProblemCount(), 1);
    }
    StopFramework();
    StopServer();
    for (const auto& e : std::filesystem::directory_iterator(dataDir + "fs030"))
        EXPECT_EQ(e.path().string().find(".rst"), std::string::npos) << e.path();

    const std::string fromFolder = scratch / "local.qus";
    StartFramework();
    {
        ToolRun backup("/nowait /data " + dataDir + " compress " + fromFolder + " fileset 30", false);
        ASSERT_EQ(backup.exitCode, SichDriver::ExitDone) << backup.archive->GetMessage();
    }
    EXPECT_EQ(InflateArchive(fromFolder), stream);
}

// Mode 2 with no server to reach, or without the network client, fails at the database
// set-up with the tool's message; it never reports success.
TEST_F(SichNetworkTest, NoServerMeansAFailedRun)
{
    struct Case {
        const char* name;
        bool installer;
    };
    for (const Case& c : {Case{"closed port", true}, Case{"no network client", false}}) {
        SCOPED_TRACE(c.name);
        port = 1;   // nothing listens there
        if (!c.installer)
            DataBase::SetNetworkFactory({});
        StartFramework();
        const std::string x = scratch / "none.qus";
        ToolRun backup(Network() + "compress " + x + " fileset 30", c.installer);
        EXPECT_EQ(backup.exitCode, SichDriver::ExitFailed);
        EXPECT_EQ(backup.archive->GetMessage(), SichTexts::Get(109));
        EXPECT_TRUE(TreeOf(clientDir).empty());
    }
    port = 0;
}

}   // namespace

// The server of the folder: fills file set 30 (mode 1, as the server's own program would
// work on it), serves it on a free loopback port, writes the port into the port file and
// serves until the stop file appears (at most ten minutes).
TEST(SichServerHost, Serve)
{
    std::string dir = EnvOr(kDirVariable);
    if (dir.empty())
        GTEST_SKIP() << "runs only as the server of the network tests";
    FileManager fm;
    for (int kind = 0; kind <= 2; ++kind)
        FileManager::enterpfad(kind, dir.c_str());
    MemVerwalt mv(2000000, 4000000, 8000000);
    DataBase db;
    DataBase::UseTransManager = 1;
    ASSERT_EQ(DataBase::InitTM(1, 1), 0) << TakeErrorText();
    ASSERT_NO_FATAL_FAILURE(Fill());
    DbServer server;
    server.port = 0;
    server.logMask = 1;
    server.Start();
    for (int i = 0; i < 1000 && !server.GetListeningPort(); ++i)
        SleepMs(10);
    ASSERT_NE(server.GetListeningPort(), 0);
    std::string portFile = EnvOr(kPortFileVariable);
    {
        std::ofstream out(portFile + ".new");
        out << server.GetListeningPort() << "\n";
    }
    std::filesystem::rename(portFile + ".new", portFile);
    for (int i = 0; i < 60000 && !std::filesystem::exists(portFile + ".stop"); ++i)
        SleepMs(10);
    server.Stop();
}
