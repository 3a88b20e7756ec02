// The store's own API suite once more, with every store call going through a database server:
// each test's folder is served by a server in a child process (this program again, running
// DbServerHost.Serve), and the test works on it in network mode (transaction manager mode 2).
// Tests that open the store's files directly (damaged files, index rebuilds, the maintenance
// tool's files, linked folders) have no meaning over the network and are skipped.
#include "DbServer.h"
#include "NetTransManager.h"
#include "StoreTestSupport.h"
#include "TestProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace {

const char* const kDirVariable = "TIDORA_DBHOST_DIR";
const char* const kPortFileVariable = "TIDORA_DBHOST_PORTFILE";

TestProcess g_host;
std::string g_portFile;

bool FileLevelTest()
{
    static const std::set<std::string> names = {
        "IndicesAreRebuiltFromTheTableFile", "DamagedOrForeignTableFilesGiveAnError",
        "InstalledErrorHandlerHearsOfDamagedFiles", "MaintenanceGetsTheFileOfARegisteredTable",
        "LinkedFileSetFromAnotherInstallation",
        // the files without their log, and the page memory of a long transaction of the
        // store's own process (through the server every memo record would be a round trip)
        "ScatteredChangesOnNeighbouringPagesKeepTheRowsBetweenThem",
        "ATransactionOfThousandsOfPagesKeepsEveryRowAfterItsEndAndARestart"};
    return names.count(::testing::UnitTest::GetInstance()->current_test_info()->name()) != 0;
}

void StartThroughServer(const std::string& dir)
{
    if (FileLevelTest())
        GTEST_SKIP() << "works on the store's files or its memory directly";
    g_portFile = dir + ".port";
    std::remove(g_portFile.c_str());
    g_host = TestProcess::Start("DbServerHost.Serve", {{kDirVariable, dir}, {kPortFileVariable, g_portFile}});
    ASSERT_TRUE(g_host.Started());
    int port = 0;
    for (int i = 0; i < 3000 && port == 0 && g_host.Running(); ++i) {
        std::ifstream in(g_portFile);
        if (!(in >> port))
            port = 0;
        if (port == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(port, 0) << "the server did not start";
    DataBase::UseTransManager = 2;
    DataBase::SetDbServerIp("127.0.0.1");
    DataBase::DbServerPort = port;
    ASSERT_EQ(DataBase::InitTM(1, 1), 0) << TakeErrorText();
}

// The server ends cleanly (its database closed, its log taken into the files), as a local
// program would at its end; one that does not end in time is killed.
void StopServer()
{
    if (g_host.Started()) {
        { std::ofstream(g_portFile + ".stop") << "stop\n"; }
        for (int i = 0; i < 1000 && g_host.Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (g_host.Running())
            g_host.Kill();
        g_host.Wait();
        g_host = TestProcess();
    }
    if (!g_portFile.empty()) {
        std::remove(g_portFile.c_str());
        std::remove((g_portFile + ".stop").c_str());
    }
}

class NetworkMode : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!EnvOr(kDirVariable).empty())
            return;   // the server's own process
        NetTransManager::Install();
        g_storeStartHook = StartThroughServer;
        g_storeStopHook = StopServer;
    }
};
::testing::Environment* const g_networkMode = ::testing::AddGlobalTestEnvironment(new NetworkMode);

}  // namespace

// The server of one test's folder: starts the database on it (mode 1), serves it on a free
// loopback port, writes the port into the port file and serves until the stop file appears
// (at most ten minutes).
TEST(DbServerHost, Serve)
{
    std::string dir = EnvOr(kDirVariable);
    if (dir.empty())
        GTEST_SKIP() << "runs only as the server of the network suite";
    FileManager fm;
    FileManager::enterpfad(0, dir.c_str());
    FileManager::enterpfad(1, dir.c_str());
    FileManager::enterpfad(2, dir.c_str());
    MemVerwalt mv(2000000, 4000000, 8000000);
    DataBase db;
    DataBase::UseTransManager = 1;
    ASSERT_EQ(DataBase::InitTM(1, 1), 0) << TakeErrorText();
    DbServer server;
    server.port = 0;
    server.logMask = 1;
    server.Start();
    for (int i = 0; i < 1000 && !server.GetListeningPort(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(server.GetListeningPort(), 0);
    std::string portFile = EnvOr(kPortFileVariable);
    {
        std::ofstream out(portFile + ".new");
        out << server.GetListeningPort() << "\n";
    }
    std::filesystem::rename(portFile + ".new", portFile);
    for (int i = 0; i < 60000 && !std::filesystem::exists(portFile + ".stop"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.Stop();
}
