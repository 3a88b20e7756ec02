// Two desktop clients on two program folders, each with a "qu.ini" in transaction mode 2, work
// through one database server: what one saves the other sees, also while both stay connected,
// and neither opens a data folder of its own. Each client is this program again (the test
// NetworkClient.Run), started the way the desktop client starts its data.
#include "ClientStartup.h"
#include "DbServedFolder.h"
#include "KalAMInst.h"
#include "KalPassword.h"
#include "OmbraKalender.h"
#include "StoreTestSupport.h"
#include "TestProcess.h"

#include "DataBase.h"
#include "FileManager.h"
#include "MemVerwalt.h"
#include "NetTransManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* const kIniVariable = "TIDORA_CLIENT_INI";
const char* const kRoleVariable = "TIDORA_CLIENT_ROLE";
const char* const kMeetingVariable = "TIDORA_CLIENT_MEETING";
const char* const kPassword = "Through-the-server-1";

XDatum TheDay()
{
    return XDatum(14, 3, 2027);
}

void Tell(const std::string& meeting, const std::string& what)
{
    std::ofstream(meeting + "/" + what) << "1\n";
}

// Waits up to three minutes: making the calendar database through the server under Wine takes
// about a second alone, and more than a minute on a machine busy with other test programs.
bool AwaitWord(const std::string& meeting, const std::string& what)
{
    for (int i = 0; i < 18000; ++i) {
        if (fs::exists(meeting + "/" + what))
            return true;
        SleepMs(10);
    }
    return false;
}

bool Shows(OmbraKalender& engine, const std::string& text)
{
    for (const auto& termin : engine.GetTermine(TheDay()))
        if (text == termin->GetText().GetS())
            return true;
    return false;
}

void SaveAppointment(OmbraKalender& engine, const char* text)
{
    auto termin = engine.CreateTermin();
    termin->SetText(text);
    termin->SetDatum(TheDay());
    termin->SetVon(XTime(9, 0, 0));
    termin->SetBis(XTime(10, 0, 0));
    ASSERT_EQ(engine.SaveObject(termin.get()), 0) << TakeErrorText();
}

std::string WriteIni(const std::string& folder, int port)
{
    fs::create_directories(folder);
    std::string ini = folder + "/qu.ini";
    // The data path names a folder that must never come to exist: in mode 2 the data is the
    // server's.
    std::ofstream(ini) << "[Pfade]\nDaten=" << folder << "/own-data\n"
                       << "[Datenbank_intern]\nTMMode=2\nServerIp=127.0.0.1\nServerPort=" << port << "\n";
    return ini;
}

}   // namespace

TEST(DbServerHost, Serve)
{
    if (!DbServedFolder::IsServerProcess())
        GTEST_SKIP() << "runs only as the database server of the two clients";
    DbServedFolder::ServeFolderOfThisProcess();
}

// One client: the first makes the calendar data and saves an appointment, then waits for the
// second's appointment while it stays connected; the second sees the first's and saves its own.
TEST(NetworkClient, Run)
{
    std::string ini = EnvOr(kIniVariable);
    if (ini.empty())
        GTEST_SKIP() << "runs only as one of the two clients";
    std::string role = EnvOr(kRoleVariable), meeting = EnvOr(kMeetingVariable);
    KalPassword::SetIterations(1000);
    FileManager files;
    MemVerwalt memory(2000000, 4000000, 8000000);
    DataBase database;
    KalAMInst instance(ini.c_str());
    ASSERT_EQ(instance.ReadAllgemein(), 0);
    ASSERT_EQ(OpenClientDatabase(instance), 0) << TakeErrorText();
    FileSet* calendarData = DataBase::GetFileset(30);
    ASSERT_NE(calendarData, nullptr);
    if (role == "first")
        ASSERT_EQ(OmbraKalender::CreateDatabase(calendarData, "admin", kPassword), 0) << TakeErrorText();
    else
        ASSERT_TRUE(AwaitWord(meeting, "first-saved"));
    OmbraKalender engine(calendarData);
    ASSERT_TRUE(engine.IsReady()) << TakeErrorText();
    ASSERT_EQ(engine.Login("admin", kPassword), 1);
    if (role == "first") {
        SaveAppointment(engine, "from the first client");
        Tell(meeting, "first-saved");
        ASSERT_TRUE(AwaitWord(meeting, "second-saved"));
        EXPECT_TRUE(Shows(engine, "from the second client"));
    } else {
        EXPECT_TRUE(Shows(engine, "from the first client"));
        SaveAppointment(engine, "from the second client");
        Tell(meeting, "second-saved");
    }
}

TEST(TwoClients, SeeEachOthersSavesThroughOneServer)
{
    if (DbServedFolder::IsServerProcess() || !EnvOr(kIniVariable).empty())
        GTEST_SKIP();
    std::string root = ScratchFolder("two_clients");
    std::string data = root + "/data", meeting = root + "/meeting";
    fs::create_directories(data);
    fs::create_directories(meeting);
    DbServedFolder server;
    int port = server.Start(data);
    ASSERT_NE(port, 0) << "the server did not start";
    std::string first = WriteIni(root + "/ws1", port), second = WriteIni(root + "/ws2", port);

    TestProcess a = TestProcess::Start("NetworkClient.Run",
                                       {{kIniVariable, first}, {kRoleVariable, "first"}, {kMeetingVariable, meeting}});
    TestProcess b = TestProcess::Start(
        "NetworkClient.Run", {{kIniVariable, second}, {kRoleVariable, "second"}, {kMeetingVariable, meeting}});
    EXPECT_EQ(b.Wait(), 0);
    EXPECT_EQ(a.Wait(), 0);
    server.Stop();

    EXPECT_TRUE(fs::exists(data + "/dblog.log"));
    EXPECT_FALSE(fs::exists(root + "/ws1/own-data"));
    EXPECT_FALSE(fs::exists(root + "/ws2/own-data"));
    RemoveFolder(root);
}
