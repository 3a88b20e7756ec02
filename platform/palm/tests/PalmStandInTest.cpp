// The Sync Manager stand-in: the handheld's files, the reads and writes a conduit makes, and the
// faults a test can arm.
#include "PalmDevice.h"
#include "PalmHotSyncLog.h"
#include "PalmStandIn.h"
#include "PalmSyncApi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class PalmStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Seed and test name together keep tests of one run out of each other's folders.
        folder = (std::filesystem::temp_directory_path() /
                  ("tidora_palm_standin_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                     .string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        PalmDevice device(folder);
        device.userId = 77;
        device.userName = "Anna";
        // One record per case: unmarked, modified, deleted and private, and archived without
        // bytes. The tests rely on this order and on the count of four.
        auto& datebook = device.databases["DatebookDB"];
        datebook.Add({1, 2, 3}, 0);
        datebook.Add({4, 5}, PalmRecModified);
        datebook.Add({6}, PalmRecDeleted | PalmRecPrivate);
        datebook.Add({}, PalmRecArchived);
        ASSERT_EQ(device.Save(), 0);
        ASSERT_EQ(PalmStandInOpenDevice(folder.c_str()), 0);
        PalmStandInClearFaults();
        ASSERT_EQ(SyncRegisterConduit(&conduit), 0);
        // 0xD0 is read (0x80), write (0x40) and show secret (0x10); without the last, the private
        // record would drop out of the index and of the modified walk.
        ASSERT_EQ(SyncOpenDB("DatebookDB", 0, &db, 0xD0), 0);
    }
    void TearDown() override
    {
        // Closing saves into the folder, so it has to come before the folder is removed.
        PalmStandInCloseDevice();
        PalmStandInClearFaults();
        std::filesystem::remove_all(folder);
    }
    // Sets only handle and buffer; the test chooses recordIndex or recordId beforehand.
    long Read(long (*call)(PalmRawRecord*), PalmRawRecord& r)
    {
        r.dbHandle = db;
        r.data = buffer;
        r.bufferSize = sizeof buffer;
        return call(&r);
    }

    std::string folder;
    PalmConduitHandle conduit = 0;
    PalmDbHandle db = 0;
    uint8_t buffer[100] = {};
};

TEST_F(PalmStandIn, DatabaseFileRoundTripsAndRefusesDamage)
{
    PalmDeviceDatabase d;
    d.Add({9, 8, 7}, PalmRecModified, 0x200, 3);
    auto bytes = PalmDevice::EncodeDatabase(d);
    // magic, version 1, next id 0x100001 (an explicit lower id leaves it), one record
    const std::vector<uint8_t> golden = {'T',  'P',  'D', 'R', 1,    0, 0x01, 0x00, 0x10, 0x00, 1, 0, 0, 0,
                                         0x00, 0x02, 0,   0,   0x40, 3, 3,    0,    0,    0,    9, 8, 7};
    // Numbers are stored low byte first: id 0x200 appears as 00 02 00 00, followed by attributes
    // 0x40, category 3, the length 3 in four bytes and then the data.
    EXPECT_EQ(bytes, golden);
    PalmDeviceDatabase back;
    std::string error;
    ASSERT_EQ(PalmDevice::DecodeDatabase(bytes, back, error), 0);
    EXPECT_EQ(back.records[0].bytes, (std::vector<uint8_t>{9, 8, 7}));
    // The record still announces three bytes but only two are left. The refused decode must also
    // leave the earlier contents of back in place, as the last check shows.
    bytes.pop_back();
    EXPECT_EQ(PalmDevice::DecodeDatabase(bytes, back, error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(back.records.size(), 1u);
}

TEST_F(PalmStandIn, ReadsByIndexModifiedAndId)
{
    PalmUserInfo user;
    ASSERT_EQ(SyncReadUserID(&user), 0);
    EXPECT_EQ(user.userId, 77u);
    EXPECT_STREQ(user.userName, "Anna");

    PalmRawRecord r;
    r.recordIndex = 2;
    ASSERT_EQ(Read(SyncReadRecordByIndex, r), 0);
    EXPECT_EQ(r.attributes, PalmRecDeleted | PalmRecPrivate);
    EXPECT_EQ(r.recordSize, 1u);
    // The four records have indexes 0 to 3, so 4 is the first one past the end.
    r.recordIndex = 4;
    EXPECT_EQ(Read(SyncReadRecordByIndex, r), PalmSyncErrNotFound);

    // Modified, deleted and archived records, in index order.
    ASSERT_EQ(SyncResetRecordIndex(db), 0);
    std::vector<uint32_t> seen;
    while (Read(SyncReadNextModifiedRec, r) == 0)
        seen.push_back(r.recordId);
    // The unmarked first record is skipped, so seen[0] is the id of the record {4, 5}, which the
    // read by id below confirms.
    EXPECT_EQ(seen.size(), 3u);

    r.recordId = seen[0];
    ASSERT_EQ(Read(SyncReadRecordById, r), 0);
    EXPECT_EQ(r.data[0], 4);
    r.recordId = 12345;
    EXPECT_EQ(Read(SyncReadRecordById, r), PalmSyncErrNotFound);

    // A buffer too small is refused, not overrun.
    r.recordIndex = 0;
    // Calls the function directly because Read would set bufferSize back to 100. Record 0 has
    // three bytes, one more than the 2 offered.
    r.dbHandle = db;
    r.bufferSize = 2;
    EXPECT_EQ(SyncReadRecordByIndex(&r), PalmSyncErrBadArgument);
}

TEST_F(PalmStandIn, WritesDeletesAndResetsTheMarks)
{
    uint8_t bytes[] = {0xAA, 0xBB};
    PalmRawRecord w;
    w.dbHandle = db;
    w.data = bytes;
    w.recordSize = 2;
    // The deleted bit is set on purpose: the write has to drop it and keep only the private bit.
    w.attributes = PalmRecPrivate | PalmRecDeleted;
    ASSERT_EQ(SyncWriteRec(&w), 0);
    EXPECT_NE(w.recordId, 0u);
    const uint32_t added = w.recordId;
    ASSERT_EQ(SyncResetSyncFlags(db), 0);
    ASSERT_EQ(SyncCloseDB(db), 0);

    PalmDevice device(folder);
    std::string error;
    ASSERT_EQ(device.Load(error), 0) << error;
    auto& records = device.databases["DatebookDB"].records;
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records.back().id, added);
    EXPECT_EQ(records.back().attributes, PalmRecPrivate);   // a desktop write is in step, not deleted
    for (auto& r : records)
        EXPECT_EQ(r.attributes & PalmRecModified, 0);

    // The old handle ended with SyncCloseDB, so deleting needs a newly opened one.
    ASSERT_EQ(SyncOpenDB("DatebookDB", 0, &db, 0xD0), 0);
    PalmRawRecord d;
    d.dbHandle = db;
    d.recordId = added;
    EXPECT_EQ(SyncDeleteRec(&d), 0);
    EXPECT_EQ(SyncDeleteRec(&d), PalmSyncErrNotFound);
    EXPECT_EQ(SyncOpenDB("NoSuchDB", 0, &db, 0xD0), PalmSyncErrNoDatabase);
}

TEST_F(PalmStandIn, FaultsFailOnceAndDisconnectionFailsEverything)
{
    PalmRawRecord r;
    PalmStandInArmFault("SyncReadRecordByIndex", 1, PalmSyncErrGeneral);
    EXPECT_EQ(Read(SyncReadRecordByIndex, r), 0);
    EXPECT_EQ(Read(SyncReadRecordByIndex, r), PalmSyncErrGeneral);
    EXPECT_EQ(Read(SyncReadRecordByIndex, r), 0);
    // Three calls were made and one of them failed by the armed fault; the failed one counts too.
    EXPECT_EQ(PalmStandInCallCount("SyncReadRecordByIndex"), 3);

    // One more call goes through and the next ends the connection. From then on even closing and
    // yielding fail, until TearDown clears the state.
    PalmStandInDisconnectAfter(1);
    EXPECT_EQ(Read(SyncReadRecordByIndex, r), 0);
    EXPECT_EQ(Read(SyncReadRecordByIndex, r), PalmSyncErrLostConnection);
    EXPECT_EQ(SyncCloseDB(db), PalmSyncErrLostConnection);
    EXPECT_EQ(SyncYieldCycles(1), PalmSyncErrLostConnection);
}

TEST_F(PalmStandIn, HotSyncLogKeepsEntriesAndWritesItsFile)
{
    // The log is shared by the whole process and not reset by the fixture, so earlier entries
    // would spoil the count.
    PalmStandInLogClear();
    const std::string file = folder + "/HotSync.log";
    PalmStandInLogToFile(file.c_str());
    LogAddEntry("first", 17, 0);
    LogAddEntry("second", 9, 1);
    // A null path stops the file output; otherwise later entries would still aim at a folder that
    // TearDown removes.
    PalmStandInLogToFile(nullptr);
    EXPECT_EQ(PalmStandInLogCount(), 2);
    char text[4];
    int activity = 0;
    ASSERT_EQ(PalmStandInLogEntry(1, text, sizeof text, &activity), 0);
    EXPECT_STREQ(text, "sec");
    EXPECT_EQ(activity, 9);
    EXPECT_EQ(PalmStandInLogEntry(2, text, sizeof text, &activity), -1);
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "17\tfirst");
    std::getline(in, line);
    EXPECT_EQ(line.substr(0, 2), "9\t");
    // The time stamp varies, so only the two ends of the line are compared; 7 is the length of "
    // second" with its leading space.
    EXPECT_EQ(line.substr(line.size() - 7), " second");
}

}   // namespace
