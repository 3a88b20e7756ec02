// The workstation number: read from "qu.ini", or taken from the "NextPlatz" counter of the
// calendar data and written back.
#include "ClientEngineLink.h"
#include "ClientStartup.h"
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "FrameTestFolder.h"
#include "KalAMInst.h"
#include "MemVerwalt.h"
#include "Table.h"
#include "TableZugriff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// Checks how a workstation gets its number by running the client's start steps on a scratch folder
// and comparing three places: the number held by KalAMInst, the number in "qu.ini" when read
// again, and the counter row in the data. The order is fixed: ReadAllgemein loads the ini,
// OpenClientDatabase opens the data it names, and only then does DataBase::GetFileset(30) give the
// file set that FixWorkstationNumber and ClientEngineLink work on. The fixture holds the managers
// these calls rely on, so they exist before each test body and are gone after it.
class WorkstationNumber : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = std::make_unique<FileManager>();
        memory = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
        database = std::make_unique<DataBase>();
    }
    // Releases in the reverse order of SetUp, so the database goes while the file and memory
    // managers still exist.
    void TearDown() override
    {
        database.reset();
        memory.reset();
        files.reset();
    }
    // A workstation's "qu.ini" naming the shared data folder.
    std::string Workstation(const std::string& name, const std::string& allgemein = "")
    {
        // The extra text stands before [Pfade], so it must consist of whole sections ending in a
        // newline; left empty, the ini has no number entry at all.
        folder.Write(name + "/qu.ini", allgemein + "[Pfade]\nDaten=" + folder.File("data") + "\n");
        std::filesystem::create_directories(folder.File("data"));
        return folder.File(name + "/qu.ini");
    }
    // Reads the counter straight from its row, past the code under test. The row holds the next
    // number to hand out, not the last one given: after 0 was taken it reads 1.
    long Counter()
    {
        FileSet* fs = DataBase::GetFileset(30);
        char key[20] = "NextPlatz";
        Table* row = fs->GetTable(14, key);
        long value = -1;
        // A missing or new row leaves -1, which can't be confused with a counter that stands at 0.
        if (row && !row->isnew())
            (*row)(2) >> value;
        if (row)
            fs->FreeTable(row);
        return value;
    }

    // Declared first, so it is destroyed last, after the managers.
    FrameTestFolder folder{"platz"};
    std::unique_ptr<FileManager> files;
    std::unique_ptr<MemVerwalt> memory;
    std::unique_ptr<DataBase> database;
};

TEST_F(WorkstationNumber, FreshDataFolderGivesZeroThenOne)
{
    KalAMInst first(Workstation("ws1").c_str());
    ASSERT_EQ(first.ReadAllgemein(), 0);
    // -1 means that the ini gave no number; FixWorkstationNumber then has to take one.
    EXPECT_EQ(first.GetPlatz(), -1);
    ASSERT_EQ(OpenClientDatabase(first), 0);
    FileSet* fs = DataBase::GetFileset(30);
    ASSERT_NE(fs, nullptr);
    EXPECT_STREQ(fs->GetLocation(0), folder.File("data").c_str());
    ASSERT_EQ(FixWorkstationNumber(first, fs), 0);
    EXPECT_EQ(first.GetPlatz(), 0);
    {
        // A separate instance reads the file from disk, which proves that the number was written
        // and not just set in memory.
        KalAMInst reread(folder.File("ws1/qu.ini").c_str());
        ASSERT_EQ(reread.ReadAllgemein(), 0);
        EXPECT_EQ(reread.GetPlatz(), 0);
        EXPECT_STREQ(reread.GetPfad(0), folder.File("data").c_str());   // the rest of the file stays
    }
    EXPECT_EQ(Counter(), 1);

    // The second workstation names the same data folder, so it draws from the same counter through
    // the file set that is already open.
    KalAMInst second(Workstation("ws2").c_str());
    ASSERT_EQ(second.ReadAllgemein(), 0);
    ASSERT_EQ(FixWorkstationNumber(second, fs), 0);
    EXPECT_EQ(second.GetPlatz(), 1);
    EXPECT_EQ(Counter(), 2);

    // Read again, the first one keeps its number and takes none.
    KalAMInst again(folder.File("ws1/qu.ini").c_str());
    ASSERT_EQ(again.ReadAllgemein(), 0);
    EXPECT_EQ(again.GetPlatz(), 0);
    ASSERT_EQ(FixWorkstationNumber(again, fs), 0);
    EXPECT_EQ(again.GetPlatz(), 0);
    EXPECT_EQ(Counter(), 2);
}

TEST_F(WorkstationNumber, NoneInIniTakesTheCounter)
{
    // A written -1 counts the same as a missing entry.
    KalAMInst inst(Workstation("ws", "[Allgemein]\nUnserPlatz=-1\n").c_str());
    ASSERT_EQ(inst.ReadAllgemein(), 0);
    EXPECT_EQ(inst.GetPlatz(), -1);
    ASSERT_EQ(OpenClientDatabase(inst), 0);
    FileSet* fs = DataBase::GetFileset(30);
    ClientEngineLink link(fs);
    // Bring the counter to 7.
    for (long expected = 0; expected < 7; ++expected)
        ASSERT_EQ(link.TakeWorkstationNumber(), expected);
    ASSERT_EQ(FixWorkstationNumber(inst, fs), 0);
    EXPECT_EQ(inst.GetPlatz(), 7);
    EXPECT_EQ(Counter(), 8);
    KalAMInst reread(folder.File("ws/qu.ini").c_str());
    reread.ReadAllgemein();
    EXPECT_EQ(reread.GetPlatz(), 7);
}

// Mode 2 reaches the data through the database server: with none listening the start fails with
// the network's error instead of opening the data folder itself.
TEST_F(WorkstationNumber, NetworkModeWithoutAServerFailsWithTheNetworksError)
{
    KalAMInst inst(Workstation("ws", "[Datenbank_intern]\nTMMode=2\nServerIp=127.0.0.1\nServerPort=1\n").c_str());
    ASSERT_EQ(inst.ReadAllgemein(), 0);
    int rc = OpenClientDatabase(inst);
    if (rc == 0) {
        // The connection may be made at the first use of the file set.
        EXPECT_EQ(ClientEngineLink(DataBase::GetFileset(30)).TakeWorkstationNumber(), -1);
    }
    ASSERT_TRUE(FileManager::ep != nullptr);
    EXPECT_EQ(FileManager::ep->GetCode(), int(FileManagerError::Network)) << FileManager::ep->GetShortText();
    // The client has the network's transaction manager: it tried the server.
    EXPECT_EQ(std::string(FileManager::ep->GetShortText()).find("no network transaction manager"), std::string::npos)
        << FileManager::ep->GetShortText();
    // The error is static state of FileManager, so it is cleared here rather than left for the
    // next test.
    FileManager::ClearError();
    // A log file in the data folder would show that the client had opened the data itself.
    EXPECT_FALSE(std::filesystem::exists(folder.File("data/dblog.log")));
}

TEST_F(WorkstationNumber, ThreadsStartingTogetherGetDistinctNumbers)
{
    KalAMInst inst(Workstation("ws").c_str());
    ASSERT_EQ(inst.ReadAllgemein(), 0);
    ASSERT_EQ(OpenClientDatabase(inst), 0);
    FileSet* fs = DataBase::GetFileset(30);
    constexpr int kThreads = 6, kEach = 5;
    // Sized before the threads start; each thread appends to its own inner list, so the lists need
    // no lock.
    std::vector<std::vector<long>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread brackets its database work with ThreadStart and ThreadEnd and uses its
            // own link on the shared file set.
            DataBase::ThreadStart();
            ClientEngineLink link(fs);
            for (int i = 0; i < kEach; ++i)
                taken[t].push_back(link.TakeWorkstationNumber());
            DataBase::ThreadEnd();
        });
    }
    for (auto& th : threads)
        th.join();
    std::set<long> all;
    for (const auto& list : taken)
        for (long n : list) {
            EXPECT_GE(n, 0);
            all.insert(n);
        }
    // The set drops duplicates, so 30 entries from 6 threads with 5 takes each mean that no number
    // was given twice. With none below 0 and the highest at 29, they are exactly 0 to 29, without
    // gaps.
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
    EXPECT_EQ(*all.rbegin(), long(kThreads * kEach - 1));
    EXPECT_EQ(Counter(), long(kThreads * kEach));
}

TEST_F(WorkstationNumber, NoFileSetIsAnError)
{
    // Without a file set the take reports failure twice, by -1 and by the FileManager error.
    ClientEngineLink link(nullptr);
    EXPECT_EQ(link.TakeWorkstationNumber(), -1);
    EXPECT_TRUE(FileManager::HasError());
    FileManager::ClearError();
}

}   // namespace
