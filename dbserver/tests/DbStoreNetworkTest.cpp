// The store's own API suite once more, with every store call going through a database server:
// each test's folder is served by a server in a child process (this program again, running
// DbServerHost.Serve), and the test works on it in network mode (transaction manager mode 2).
// Tests that open the store's files directly (damaged files, index rebuilds, the maintenance
// tool's files, linked folders) have no meaning over the network and are skipped.
#include "DbServedFolder.h"
#include "NetTransManager.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

DbServedFolder g_server;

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
    int port = g_server.Start(dir);
    ASSERT_NE(port, 0) << "the server did not start";
    DataBase::UseTransManager = 2;
    DataBase::SetDbServerIp("127.0.0.1");
    DataBase::DbServerPort = port;
    ASSERT_EQ(DataBase::InitTM(1, 1), 0) << TakeErrorText();
}

void StopServer()
{
    g_server.Stop();
}

class NetworkMode : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (DbServedFolder::IsServerProcess())
            return;
        NetTransManager::Install();
        g_storeStartHook = StartThroughServer;
        g_storeStopHook = StopServer;
    }
};
::testing::Environment* const g_networkMode = ::testing::AddGlobalTestEnvironment(new NetworkMode);

}   // namespace

TEST(DbServerHost, Serve)
{
    if (!DbServedFolder::IsServerProcess())
        GTEST_SKIP() << "runs only as the server of the network suite";
    DbServedFolder::ServeFolderOfThisProcess();
}
